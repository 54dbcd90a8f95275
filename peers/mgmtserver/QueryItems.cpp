/*
 * Looks up one request's query items by key; a pointer from Find stays valid only while this
 * object lives.
 */
#include "QueryItems.h"

#include <utility>

QueryItems::QueryItems(std::multimap<std::string, std::string> items) : m_items(std::move(items)) {}

bool QueryItems::Has(const std::string& key) const {
    return m_items.find(key) != m_items.end();
}

const std::string* QueryItems::Find(const std::string& key) const {
    auto it = m_items.find(key);  // the first of equal keys, in the order they came
    return it == m_items.end() ? nullptr : &it->second;
}

// A missing item and an empty one look alike here.
std::string QueryItems::Value(const std::string& key) const {
    const std::string* value = Find(key);
    return value ? *value : std::string();
}

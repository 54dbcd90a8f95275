#pragma once

#include <map>
#include <string>

// The decoded query items of one request. A repeated key counts by its first value.
class QueryItems {
public:
    QueryItems() = default;
    explicit QueryItems(std::multimap<std::string, std::string> items);

    bool Has(const std::string& key) const;
    // The value, or null when the item is missing.
    const std::string* Find(const std::string& key) const;
    std::string Value(const std::string& key) const;

private:
    std::multimap<std::string, std::string> m_items;
};

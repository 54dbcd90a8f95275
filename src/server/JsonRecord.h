#pragma once

#include <array>
#include <string_view>

#include "server/JsonObject.h"

// The values of a fixed set of keys of one object, gathered in a single pass over its fields. A list element
// reads most of its keys, and one lookup per key would scan the object again each time; this is what keeps a
// list of thousands of records cheap. Keys are addressed by their index in the key array, which must outlive
// the record. The reading rules are those of JsonObject; with duplicate keys the first one counts.
template <size_t N>
class JsonRecord {
public:
    JsonRecord(const JsonObject& obj, const std::array<std::string_view, N>& keys) {
        if (!obj.IsValid()) {
            return;
        }
        size_t next = 0;  // objects usually list their keys in a fixed order: try the one after the last match
        for (simdjson::dom::key_value_pair field : obj.Native()) {
            for (size_t tried = 0; tried < N; ++tried) {
                const size_t i = (next + tried) % N;
                if (field.key == keys[i]) {
                    if (!m_bFound[i]) {
                        m_bFound[i] = true;
                        m_values[i] = field.value;
                    }
                    next = i + 1;
                    break;
                }
            }
        }
    }

    bool Has(size_t i) const { return m_bFound[i]; }
    // True when each of the first n keys is present (required keys go first in the key array).
    bool HasFirst(size_t n) const {
        for (size_t i = 0; i < n; ++i) {
            if (!m_bFound[i]) {
                return false;
            }
        }
        return true;
    }
    QString Text(size_t i) const { return m_bFound[i] ? JsonObject::TextOf(m_values[i]) : QString(); }
    int Int(size_t i) const { return m_bFound[i] ? JsonObject::IntOf(m_values[i]) : 0; }
    bool Bool(size_t i) const { return m_bFound[i] && JsonObject::BoolOf(m_values[i]); }

private:
    std::array<simdjson::dom::element, N> m_values{};
    std::array<bool, N> m_bFound{};
};

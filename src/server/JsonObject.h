#pragma once

#include <simdjson.h>

#include <QString>
#include <initializer_list>
#include <string_view>

// One JSON object of a server reply, read with the reply rules:
// - an absent key reads as empty text, 0 or false;
// - text reads give strings as they are, numbers and booleans as their JSON text, anything else as empty text;
// - integer reads take numbers (fractions truncated, clamped to the int range), anything else is 0;
// - boolean reads take booleans, and numbers as "not zero"; anything else is false.
// With duplicate keys the first one counts. A JsonObject points into its JsonReader and must not outlive it.
class JsonObject {
public:
    JsonObject() = default;  // no object: every key is absent
    explicit JsonObject(simdjson::dom::object obj) : m_obj(obj), m_bValid(true) {}

    bool IsValid() const { return m_bValid; }
    bool Has(std::string_view key) const;
    bool HasAll(std::initializer_list<std::string_view> keys) const;
    bool HasAny(std::initializer_list<std::string_view> keys) const;

    QString Text(std::string_view key) const;
    int Int(std::string_view key) const;
    bool Bool(std::string_view key) const;

    // The same rules on a value already found.
    static QString TextOf(const simdjson::dom::element& value);
    static int IntOf(const simdjson::dom::element& value);
    static bool BoolOf(const simdjson::dom::element& value);

    // The parsed object itself, for JsonRecord; empty when !IsValid().
    const simdjson::dom::object& Native() const { return m_obj; }

    bool IsArray(std::string_view key) const;
    // Number of elements of the array under key; 0 when there is none.
    int ArraySize(std::string_view key) const;
    // Calls fn(const JsonObject&) for each element of the array under key that is an object, in array order;
    // other elements are skipped. Returns false, calling nothing, when the key is absent or holds no array.
    template <typename Fn>
    bool ForEachObject(std::string_view key, Fn&& fn) const;

private:
    bool Find(std::string_view key, simdjson::dom::element& value) const;

    simdjson::dom::object m_obj;
    bool m_bValid = false;
};

template <typename Fn>
bool JsonObject::ForEachObject(std::string_view key, Fn&& fn) const {
    simdjson::dom::element value;
    simdjson::dom::array array;
    if (!Find(key, value) || value.get_array().get(array) != simdjson::SUCCESS) {
        return false;
    }
    for (simdjson::dom::element item : array) {
        simdjson::dom::object obj;
        if (item.get_object().get(obj) == simdjson::SUCCESS) {
            fn(JsonObject(obj));
        }
    }
    return true;
}

/*
 * Looks up keys in a parsed JSON object and converts the value found by its JSON type. Text, Int
 * and Bool share one path: Find gets the element, then the matching static method switches on its
 * type. None of them reports an error, so a default can mean an absent key or an unsuitable type;
 * Has tells the two apart.
 */
#include "server/JsonObject.h"

#include <climits>
#include <cmath>

// The flag is tested first, so a default-constructed object never reaches at_key. Use value only
// after a true result.
bool JsonObject::Find(std::string_view key, simdjson::dom::element& value) const {
    return m_bValid && m_obj.at_key(key).get(value) == simdjson::SUCCESS;
}

// Only presence counts: a key whose value is null is there.
bool JsonObject::Has(std::string_view key) const {
    simdjson::dom::element value;
    return Find(key, value);
}

// An empty list gives true here, and false in HasAny.
bool JsonObject::HasAll(std::initializer_list<std::string_view> keys) const {
    for (std::string_view key : keys) {
        if (!Has(key)) {
            return false;
        }
    }
    return true;
}

bool JsonObject::HasAny(std::initializer_list<std::string_view> keys) const {
    for (std::string_view key : keys) {
        if (Has(key)) {
            return true;
        }
    }
    return false;
}

QString JsonObject::Text(std::string_view key) const {
    simdjson::dom::element value;
    return Find(key, value) ? TextOf(value) : QString();
}

QString JsonObject::TextOf(const simdjson::dom::element& value) {
    switch (value.type()) {
        case simdjson::dom::element_type::STRING: {
            std::string_view text;
            if (value.get_string().get(text) != simdjson::SUCCESS) {
                return QString();
            }
            // The length is passed along, so a text with a NUL character inside is not cut short.
            return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
        }
        case simdjson::dom::element_type::INT64:
            // value_unsafe skips the error check, which the type switch has already made needless.
            return QString::number(static_cast<qint64>(value.get_int64().value_unsafe()));
        case simdjson::dom::element_type::UINT64:
            return QString::number(static_cast<quint64>(value.get_uint64().value_unsafe()));
        case simdjson::dom::element_type::DOUBLE:
        case simdjson::dom::element_type::BOOL:
            return QString::fromStdString(simdjson::to_string(value));
        default:
            return QString();
    }
}

int JsonObject::Int(std::string_view key) const {
    simdjson::dom::element value;
    return Find(key, value) ? IntOf(value) : 0;
}

int JsonObject::IntOf(const simdjson::dom::element& value) {
    switch (value.type()) {
        case simdjson::dom::element_type::INT64: {
            const int64_t n = value.get_int64().value_unsafe();
            return n < INT_MIN ? INT_MIN : n > INT_MAX ? INT_MAX : static_cast<int>(n);
        }
        // simdjson uses this type only for numbers too big for int64, so they end up clamped.
        case simdjson::dom::element_type::UINT64: {
            const uint64_t n = value.get_uint64().value_unsafe();
            return n > uint64_t(INT_MAX) ? INT_MAX : static_cast<int>(n);
        }
        case simdjson::dom::element_type::DOUBLE: {
            const double d = value.get_double().value_unsafe();
            if (std::isnan(d)) {
                return 0;
            }
            // The limits are tested before the cast, since casting a double outside the int range
            // is undefined. 3.9 gives 3, -3.9 gives -3 and 1e10 gives INT_MAX.
            return d <= double(INT_MIN) ? INT_MIN : d >= double(INT_MAX) ? INT_MAX : static_cast<int>(d);
        }
        default:
            return 0;
    }
}

bool JsonObject::Bool(std::string_view key) const {
    simdjson::dom::element value;
    return Find(key, value) ? BoolOf(value) : false;
}

bool JsonObject::BoolOf(const simdjson::dom::element& value) {
    switch (value.type()) {
        case simdjson::dom::element_type::BOOL:
            return value.get_bool().value_unsafe();
        case simdjson::dom::element_type::INT64:
            return value.get_int64().value_unsafe() != 0;
        case simdjson::dom::element_type::UINT64:
            return value.get_uint64().value_unsafe() != 0;
        case simdjson::dom::element_type::DOUBLE:
            // Compared without truncating: 0.5 is true here, though IntOf makes it 0.
            return value.get_double().value_unsafe() != 0.0;
        default:
            return false;
    }
}

bool JsonObject::IsArray(std::string_view key) const {
    simdjson::dom::element value;
    return Find(key, value) && value.type() == simdjson::dom::element_type::ARRAY;
}

// 0 also stands for an empty array; IsArray tells that from an absent key or another type.
int JsonObject::ArraySize(std::string_view key) const {
    simdjson::dom::element value;
    simdjson::dom::array array;
    if (!Find(key, value) || value.get_array().get(array) != simdjson::SUCCESS) {
        return 0;
    }
    const size_t n = array.size();
    return n > size_t(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

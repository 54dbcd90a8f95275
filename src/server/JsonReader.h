#pragma once

#include <simdjson.h>

#include <QByteArray>
#include <memory>

#include "server/JsonObject.h"

// Parses one server reply body and hands out its top-level object. The parse is bounded: bodies larger than
// the given size and documents nested deeper than kMaxDepth are refused, as is anything that is not a
// complete, valid JSON object. Never throws.
//
// The parser memory of the thread is reused from one reply to the next (a list refresh every few seconds
// would otherwise map and fault in fresh pages each time); a reader made while another one is alive on the
// same thread gets its own parser.
class JsonReader {
public:
    // Nested objects and arrays allowed, the top-level object included. Server replies use three (envelope,
    // list, element); the room above that is slack, not a promise.
    static constexpr size_t kMaxDepth = 32;
    // Bytes a body needs after its end to be parsed in place, without a copy.
    static constexpr int kPadding = static_cast<int>(simdjson::SIMDJSON_PADDING);

    JsonReader();
    ~JsonReader();
    JsonReader(const JsonReader&) = delete;
    JsonReader& operator=(const JsonReader&) = delete;

    // True when body is a JSON object of at most nMaxSize bytes. A new Parse invalidates the previous Root.
    bool Parse(const QByteArray& body, qint64 nMaxSize);
    // The top-level object of the last successful Parse; an invalid object otherwise.
    const JsonObject& Root() const { return m_root; }

private:
    simdjson::dom::parser* m_parser = nullptr;
    std::unique_ptr<simdjson::dom::parser> m_ownParser;
    bool m_bBorrowed = false;
    JsonObject m_root;
};

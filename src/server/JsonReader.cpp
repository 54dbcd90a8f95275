#include "server/JsonReader.h"

namespace {

// Parser memory above this is given back after use, so one huge reply does not stay resident.
constexpr size_t kKeepCapacity = 4 * 1024 * 1024;

struct ThreadParser {
    std::unique_ptr<simdjson::dom::parser> parser;
    bool bBusy = false;
};

thread_local ThreadParser t_parser;

std::unique_ptr<simdjson::dom::parser> MakeParser() {
    auto parser = std::make_unique<simdjson::dom::parser>();
    // Sets the depth bound (the parser counts one level more than there are nested containers); later growth
    // of the capacity keeps it.
    if (parser->allocate(simdjson::dom::MINIMAL_DOCUMENT_CAPACITY, JsonReader::kMaxDepth + 1) != simdjson::SUCCESS) {
        return nullptr;
    }
    return parser;
}

}  // namespace

JsonReader::JsonReader() {
    try {
        if (!t_parser.bBusy) {
            if (!t_parser.parser) {
                t_parser.parser = MakeParser();
            }
            if (t_parser.parser) {
                t_parser.bBusy = true;
                m_bBorrowed = true;
                m_parser = t_parser.parser.get();
                return;
            }
        }
        m_ownParser = MakeParser();
        m_parser = m_ownParser.get();
    } catch (...) {
        m_parser = nullptr;
    }
}

JsonReader::~JsonReader() {
    if (m_bBorrowed) {
        if (t_parser.parser && t_parser.parser->capacity() > kKeepCapacity) {
            t_parser.parser.reset();
        }
        t_parser.bBusy = false;
    }
}

bool JsonReader::Parse(const QByteArray& body, qint64 nMaxSize) {
    m_root = JsonObject();
    if (!m_parser || body.isEmpty() || body.size() > nMaxSize) {
        return false;
    }
    // A body that already has the padding behind it is parsed in place; otherwise the parser copies it into
    // its own padded buffer, which it keeps for the next reply.
    const bool bCopy = body.capacity() - body.size() < kPadding;
    simdjson::dom::element root;
    simdjson::dom::object obj;
    if (m_parser->parse(body.constData(), static_cast<size_t>(body.size()), bCopy).get(root) != simdjson::SUCCESS ||
        root.get_object().get(obj) != simdjson::SUCCESS) {
        return false;
    }
    m_root = JsonObject(obj);
    return true;
}

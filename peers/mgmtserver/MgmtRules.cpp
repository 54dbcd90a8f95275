/*
 * Parses JSON text in two steps: a scan measures the nesting, and only text within kMaxJsonDepth
 * reaches the parser. Both refusals come back as an empty optional.
 */
#include "MgmtRules.h"

#include <algorithm>

namespace MgmtRules {

namespace {

// Nesting depth of a JSON text, counted before parsing so that a hostile body cannot nest deeply.
std::size_t JsonDepth(const std::string& text) {
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        // Brackets inside strings do not count, so {"a":"[["} has depth 1. The escaped flag keeps
        // \" from ending the string.
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == '}' || c == ']') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

}  // namespace

std::optional<nlohmann::json> ParseJson(const std::string& text) {
    // Depth 16 passes and 17 is refused. The false passed to the parser selects a discarded value
    // instead of an exception.
    if (JsonDepth(text) > kMaxJsonDepth) return std::nullopt;
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

}  // namespace MgmtRules

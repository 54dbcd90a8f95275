#pragma once

// What the parts of MgmtService share: the account kinds and access bits, the size limits of request items,
// and reading a JSON request body.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "Database.h"

namespace MgmtRules {

constexpr int kAdmin = 0;
constexpr int kOrdinary = 1;
// Access bits of ordinary users.
constexpr int kMayAddBoxes = 1;
constexpr int kMayDeleteBoxes = 2;
constexpr int kMayEditBoxes = 4;

constexpr std::size_t kMaxNameLength = 32;
constexpr std::size_t kMaxRemarkLength = 250;
constexpr std::size_t kMaxPasswordItem = 64;
constexpr std::size_t kMaxConfigBytes = 1 << 20;
constexpr std::size_t kMaxSeedBytes = 4 << 20;
constexpr std::size_t kMaxJsonDepth = 16;
constexpr std::size_t kMaxPresences = 100000;
constexpr char kServerVersion[] = "2.0.1";

inline bool IsAdmin(const UserRow& user) {
    return user.auth == kAdmin;
}

// A JSON text, refused when it is not JSON or nests deeper than kMaxJsonDepth (counted before parsing, so
// that a hostile body cannot nest deeply).
std::optional<nlohmann::json> ParseJson(const std::string& text);

}  // namespace MgmtRules

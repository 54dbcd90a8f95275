/*
 * Prepares the state the server needs before it answers requests: an "admin" user, the VPN file
 * that Login hands out, and optional boxes and users from a JSON seed file. Each step throws
 * std::runtime_error on bad input. No step takes m_mutex, so they must run before any request is
 * handled. Passwords given here in plain text go through Md5Upper and then the slow hash, which is
 * the form Login verifies against.
 */
#include <fstream>
#include <stdexcept>

#include "MgmtRules.h"
#include "MgmtService.h"
#include "ServerLog.h"
#include "TextRules.h"

// Start-up: the administrator, the VPN configuration handed to clients and the seed file.

using nlohmann::json;
using nlohmann::ordered_json;
using namespace MgmtRules;

namespace {

// Asks for one byte more than allowed, so an oversized file shows itself without being read whole.
// With maxBytes 10, a file of 10 bytes gives gcount 10 and passes; one of 12 gives 11 and throws.
std::string ReadFile(const std::string& path, std::size_t maxBytes, const char* what) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(std::string("cannot read ") + what + " " + path);
    std::string text;
    text.resize(maxBytes + 1);
    in.read(&text[0], static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > maxBytes) throw std::runtime_error(std::string(what) + " " + path + " is too large");
    return text;
}

// "/etc/vpn/office.ovpn" gives "office.ovpn", and a path without a slash is returned as it is. A
// path ending in a slash gives an empty name, which LoadVpnConfig then refuses.
std::string BaseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void MgmtService::EnsureAdministrator(const MgmtOptions& options) {
    auto admin = m_db.FindUser(std::string("admin"));
    // With an administrator present and no reset asked for, a password in the options has no
    // effect.
    if (admin && !options.resetAdminPassword) return;
    if (options.adminPassword.empty()) {
        throw std::runtime_error(
            "the database has no administrator yet: give --admin-password or TARVO_ADMIN_PASSWORD");
    }
    // Stored as the slow hash of what the client sends for this password.
    const std::string hash = m_hasher.Hash(TextRules::Md5Upper(options.adminPassword));
    if (admin) {
        // A reset replaces the hash only; the row keeps its id, remark and permission.
        m_db.SetPasswordHash(admin->id, hash);
        ServerLog::Line("administrator password set");
    } else {
        m_db.AddUser("admin", hash, kAdmin, kMayAddBoxes | kMayDeleteBoxes | kMayEditBoxes, std::string());
        ServerLog::Line("administrator \"admin\" created");
    }
}

void MgmtService::LoadVpnConfig(const MgmtOptions& options) {
    if (!options.vpnConfigPath.empty()) {
        m_vpnConfigText = ReadFile(options.vpnConfigPath, kMaxConfigBytes, "VPN configuration");
        // The text travels inside Login's JSON reply, and nlohmann::json by default throws when it
        // serializes invalid UTF-8. IsValidUtf8 also refuses NUL bytes.
        if (!TextRules::IsValidUtf8(m_vpnConfigText)) {
            throw std::runtime_error("VPN configuration " + options.vpnConfigPath + " is not UTF-8 text");
        }
    }
    m_vpnConfigName = options.vpnConfigName;
    // An explicit name wins, then the base name of the configured path, then the fixed default.
    if (m_vpnConfigName.empty()) {
        m_vpnConfigName = options.vpnConfigPath.empty() ? "client.ovpn" : BaseName(options.vpnConfigPath);
    }
    // Clients write the file under this name into their own folder: a bare file name only.
    if (!TextRules::IsPlainText(m_vpnConfigName, 128, false) || m_vpnConfigName == "." || m_vpnConfigName == ".." ||
        m_vpnConfigName.find_first_of("/\\:") != std::string::npos) {
        throw std::runtime_error("VPN configuration name must be a plain file name");
    }
}

// Works in two passes: users are checked and hashed first, then boxes and users are written in one
// transaction. Entries already in the database keep their stored values, so the same seed can be
// applied at each start; existing ordinary users still gain the associations listed for them.
void MgmtService::LoadSeed(const std::string& path) {
    const auto seed = ParseJson(ReadFile(path, kMaxSeedBytes, "seed file"));
    if (!seed || !seed->is_object()) throw std::runtime_error("seed file " + path + " is not a JSON object");
    // A missing optional key gives an empty string, but a key of the wrong type throws whether it
    // is required or not.
    auto text = [&](const json& item, const char* key, bool required) -> std::string {
        if (!item.contains(key)) {
            if (required) throw std::runtime_error(std::string("seed file: \"") + key + "\" is required");
            return std::string();
        }
        if (!item[key].is_string()) throw std::runtime_error(std::string("seed file: \"") + key + "\" must be text");
        return item[key].get<std::string>();
    };
    // A named object, because the references below may bind to it and need it to live until the
    // end. The contains checks matter too: operator[] on a const json must not be given a missing
    // key.
    const json empty = json::array();
    const json& devices = seed->contains("devices") ? (*seed)["devices"] : empty;
    const json& users = seed->contains("users") ? (*seed)["users"] : empty;
    if (!devices.is_array() || !users.is_array()) {
        throw std::runtime_error("seed file: \"devices\" and \"users\" must be arrays");
    }

    // Hash outside the transaction; nothing else runs yet.
    struct SeedUser {
        std::string name, hash, remark;
        int permission;
        std::vector<std::string> boxes;
    };
    std::vector<SeedUser> newUsers;
    for (const json& item : users) {
        if (!item.is_object()) throw std::runtime_error("seed file: each user must be an object");
        SeedUser user;
        user.name = text(item, "user", true);
        user.remark = text(item, "remark", false);
        const std::string password = text(item, "password", true);
        if (!TextRules::IsPlainText(user.name, kMaxNameLength, false) ||
            !TextRules::IsPlainText(user.remark, kMaxRemarkLength, true)) {
            throw std::runtime_error("seed file: user name or remark invalid");
        }
        // A permission that is missing or not an integer counts as 0 and raises no error.
        user.permission =
            item.contains("permission") && item["permission"].is_number_integer() ? item["permission"].get<int>() : 0;
        if (item.contains("devices")) {
            if (!item["devices"].is_array()) throw std::runtime_error("seed file: a user's devices must be an array");
            for (const json& sn : item["devices"]) {
                if (!sn.is_string()) throw std::runtime_error("seed file: a user's devices are serial numbers");
                user.boxes.push_back(sn.get<std::string>());
            }
        }
        // Only new names pay for the slow hash; an empty hash marks a user who already exists.
        if (!m_db.FindUser(user.name)) user.hash = m_hasher.Hash(TextRules::Md5Upper(password));
        newUsers.push_back(std::move(user));
    }

    Database::Transaction transaction(m_db);
    int boxesAdded = 0;
    int usersAdded = 0;
    for (const json& item : devices) {
        if (!item.is_object()) throw std::runtime_error("seed file: each device must be an object");
        const std::string sn = text(item, "sn", true);
        // A missing alias falls back to the serial number, while an empty one is refused by the
        // check below.
        const std::string alias = item.contains("alias") ? text(item, "alias", true) : sn;
        const std::string remark = text(item, "remark", false);
        const std::string serverIp = text(item, "serverIP", false);
        if (!TextRules::IsSerialNumber(sn) || !TextRules::IsPlainText(alias, kMaxNameLength, false) ||
            !TextRules::IsPlainText(remark, kMaxRemarkLength, true) ||
            (!serverIp.empty() && !TextRules::IsIPv4(serverIp))) {
            throw std::runtime_error("seed file: device " + sn + " is invalid");
        }
        // This also skips a serial number repeated within the seed, since the first entry has been
        // added by then.
        if (m_db.FindBox(sn)) continue;
        const int64_t id = m_db.AddBox(sn, alias, remark);
        if (!serverIp.empty()) m_db.SetBox(id, alias, remark, serverIp);
        ++boxesAdded;
    }
    for (const SeedUser& user : newUsers) {
        // If the seed names a new user twice, the first entry creates the row and the second only
        // adds its boxes.
        auto row = m_db.FindUser(user.name);
        if (!row) {
            if (user.hash.empty()) continue;
            m_db.AddUser(user.name, user.hash, kOrdinary, user.permission, user.remark);
            row = m_db.FindUser(user.name);
            ++usersAdded;
        }
        for (const std::string& sn : user.boxes) {
            auto box = m_db.FindBox(sn);
            // Boxes were written first, so a user may name one from this same file. An unknown one
            // throws before Commit is reached.
            if (!box) throw std::runtime_error("seed file: user " + user.name + " names unknown device " + sn);
            if (!IsAdmin(*row)) m_db.SetContact(row->id, box->id, true);
        }
    }
    transaction.Commit();
    ServerLog::Line("seed file applied: " + std::to_string(usersAdded) + " users and " + std::to_string(boxesAdded) +
                    " boxes added");
}

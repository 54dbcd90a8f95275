#include "MgmtService.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <stdexcept>

#include "ServerLog.h"
#include "TextRules.h"

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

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
const char* const kServerVersion = "2.0.1";

bool IsAdmin(const UserRow& user) {
    return user.auth == kAdmin;
}

// Nesting depth of a JSON text, counted before parsing so that a hostile body cannot nest deeply.
std::size_t JsonDepth(const std::string& text) {
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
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

std::optional<json> ParseJson(const std::string& text) {
    if (JsonDepth(text) > kMaxJsonDepth) return std::nullopt;
    json parsed = json::parse(text, nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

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

std::string BaseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

constexpr int MgmtService::kBadRequest;
constexpr std::size_t MgmtService::kMaxBodyBytes;

MgmtService::MgmtService(const MgmtOptions& options)
    : m_db(options.dbPath),
      m_live(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.sessionTimeout)),
             std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.boxTimeout)),
             kMaxPresences),
      m_hasher(options.hashCost),
      m_vpnServerHost(options.vpnServerHost),
      m_vpnServerPort(options.vpnServerPort),
      m_defaultBoxMd5(TextRules::Md5Upper(options.defaultBoxPassword)),
      m_boxKey(options.boxKey),
      m_maxUsers(options.maxUsers),
      m_reportInterval(std::max(1, static_cast<int>(std::floor(options.boxTimeout / 3.0)))) {
    EnsureAdministrator(options);
    LoadVpnConfig(options);
    if (!options.seedPath.empty()) LoadSeed(options.seedPath);
}

ordered_json MgmtService::Envelope(bool succeed, int error, const std::string& info) {
    ordered_json reply;
    reply["succeed"] = succeed;
    reply["error"] = error;
    reply["info"] = info;
    return reply;
}

std::vector<std::pair<std::string, std::string>> MgmtService::Routes() {
    return {
        {"GET", "/user/login"},
        {"GET", "/user/logout"},
        {"GET", "/user/beats"},
        {"GET", "/user/list"},
        {"GET", "/user/info"},
        {"GET", "/user/info/set"},
        {"GET", "/user/add"},
        {"GET", "/user/remove"},
        {"GET", "/user/changePassword"},
        {"GET", "/user/device/contact/list"},
        {"POST", "/user/device/contact/set"},
        {"GET", "/device/user/contact/list"},
        {"POST", "/device/user/contact/set"},
        {"GET", "/user/addDevice"},
        {"GET", "/user/removeDevice"},
        {"GET", "/user/setDevice"},
        {"GET", "/user/device/list"},
        {"GET", "/user/device/status"},
        {"GET", "/user/device/instruct/vpn"},
        {"GET", "/box/report"},
        {"POST", "/box/report"},
    };
}

MgmtService::Handler MgmtService::FindHandler(const std::string& method, const std::string& path) {
    static const std::map<std::pair<std::string, std::string>, Handler> handlers = {
        {{"GET", "/user/login"}, &MgmtService::Login},
        {{"GET", "/user/logout"}, &MgmtService::Logout},
        {{"GET", "/user/beats"}, &MgmtService::Beats},
        {{"GET", "/user/list"}, &MgmtService::UserList},
        {{"GET", "/user/info"}, &MgmtService::UserInfo},
        {{"GET", "/user/info/set"}, &MgmtService::UserInfoSet},
        {{"GET", "/user/add"}, &MgmtService::UserAdd},
        {{"GET", "/user/remove"}, &MgmtService::UserRemove},
        {{"GET", "/user/changePassword"}, &MgmtService::ChangePassword},
        {{"GET", "/user/device/contact/list"}, &MgmtService::UserBoxContacts},
        {{"POST", "/user/device/contact/set"}, &MgmtService::SetUserBoxContacts},
        {{"GET", "/device/user/contact/list"}, &MgmtService::BoxUserContacts},
        {{"POST", "/device/user/contact/set"}, &MgmtService::SetBoxUserContacts},
        {{"GET", "/user/addDevice"}, &MgmtService::AddDevice},
        {{"GET", "/user/removeDevice"}, &MgmtService::RemoveDevice},
        {{"GET", "/user/setDevice"}, &MgmtService::SetDevice},
        {{"GET", "/user/device/list"}, &MgmtService::DeviceList},
        {{"GET", "/user/device/status"}, &MgmtService::DeviceStatus},
        {{"GET", "/user/device/instruct/vpn"}, &MgmtService::InstructVpn},
        {{"GET", "/box/report"}, &MgmtService::BoxReport},
        {{"POST", "/box/report"}, &MgmtService::BoxReport},
    };
    auto it = handlers.find({method, path});
    return it == handlers.end() ? nullptr : it->second;
}

MgmtReply MgmtService::Handle(const std::string& method, const std::string& path, const QueryItems& query,
                              const std::string& body) {
    MgmtReply reply;
    const Handler handler = FindHandler(method, path);
    if (!handler) {
        reply.httpStatus = 404;
        reply.body = Envelope(false, kBadRequest, "unknown request");
        return reply;
    }
    Call call{query, body, Clock::now(), std::string()};
    try {
        reply.body = (this->*handler)(call);
    } catch (const std::exception& e) {
        ServerLog::Line(method + " " + path + ": internal error: " + e.what());
        reply.httpStatus = 500;
        reply.body = Envelope(false, kBadRequest, "internal error");
        return reply;
    }
    // Box reports come every few seconds: log only refusals and changes (see BoxReport).
    const int code = reply.body.value("error", -1);
    if (path != "/box/report" || code != 0) {
        ServerLog::Line(method + " " + path + (call.who.empty() ? std::string() : " by " + call.who) + " -> " +
                        std::to_string(code) + " " + reply.body.value("info", std::string()));
    }
    return reply;
}

// ---- sign-in ----------------------------------------------------------------------------------

void MgmtService::PurgeLocked(Clock::time_point now) {
    for (const auto& expired : m_live.Purge(now)) {
        ServerLog::Line(expired.session ? "sign-in of " + expired.name + " expired"
                                        : "box " + expired.name + " timed out, now offline");
    }
}

std::optional<UserRow> MgmtService::Authenticate(Call& call) {
    PurgeLocked(call.now);
    const std::string* token = call.query.Find("token");
    if (!token || token->empty() || token->size() > 128) return std::nullopt;
    const LiveState::Session* session = m_live.Touch(*token, call.now);
    if (!session) return std::nullopt;
    auto user = m_db.FindUser(session->userId);
    if (!user) {
        m_live.CloseSession(*token);
        return std::nullopt;
    }
    call.who = user->name;
    return user;
}

ordered_json MgmtService::Login(Call& call) {
    // Codes: 0 signed in, 1 bad name or password, 2 already signed in, 11 name or password too long.
    const std::string* name = call.query.Find("user");
    const std::string* password = call.query.Find("password");
    if (!name || !password) return Envelope(false, kBadRequest, "user and password are required");
    if (name->size() > kMaxNameLength * 4 || password->size() > kMaxPasswordItem ||
        (TextRules::IsValidUtf8(*name) && TextRules::ClientLength(*name) > kMaxNameLength)) {
        return Envelope(false, 11, "user name or password too long");
    }
    if (!TextRules::IsPlainText(*name, kMaxNameLength, false)) return Envelope(false, 1, "invalid user or password");
    call.who = *name;

    std::optional<UserRow> user;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        PurgeLocked(call.now);
        user = m_db.FindUser(*name);
    }
    if (!user || !m_hasher.Verify(user->passwordHash, TextRules::ToUpperAscii(*password))) {
        return Envelope(false, 1, "invalid user or password");
    }

    std::lock_guard<std::mutex> lock(m_mutex);
    const auto now = Clock::now();
    PurgeLocked(now);
    user = m_db.FindUser(user->id);
    if (!user) return Envelope(false, 1, "invalid user or password");
    if (m_live.HasSession(user->id)) return Envelope(false, 2, "user already signed in");
    call.who = user->name;

    ordered_json reply = Envelope(true, 0, "signed in");
    reply["auth"] = user->auth;
    reply["permission"] = user->permission;
    reply["token"] = m_live.OpenSession(user->id, user->name, now);
    reply["ca-name"] = m_vpnConfigName;
    reply["ca-text"] = m_vpnConfigText;
    reply["ver"] = kServerVersion;
    return reply;
}

ordered_json MgmtService::Logout(Call& call) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto user = Authenticate(call);
    if (!user) return Envelope(false, 1, "not signed in");
    m_live.CloseSession(call.query.Value("token"));
    return Envelope(true, 0, "signed out");
}

ordered_json MgmtService::Beats(Call& call) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!Authenticate(call)) return Envelope(false, 1, "not signed in");
    return Envelope(true, 0, "alive");
}

// ---- users ------------------------------------------------------------------------------------

ordered_json MgmtService::UserList(Call& call) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto caller = Authenticate(call);
    if (!caller) return Envelope(false, 1, "not signed in");
    if (!IsAdmin(*caller)) return Envelope(false, 2, "administrators only");
    ordered_json reply = Envelope(true, 0, "user list");
    ordered_json list = ordered_json::array();
    for (const UserRow& user : m_db.Users(kOrdinary)) {
        ordered_json item;
        item["user"] = user.name;
        item["auth"] = user.auth;
        item["online"] = m_live.HasSession(user.id);
        item["permission"] = user.permission;
        item["remark"] = user.remark;
        list.push_back(std::move(item));
    }
    reply["userlist"] = std::move(list);
    return reply;
}

ordered_json MgmtService::UserInfo(Call& call) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto caller = Authenticate(call);
    if (!caller) return Envelope(false, 1, "not signed in");
    const std::string* name = call.query.Find("user");
    if (!name || !TextRules::IsPlainText(*name, kMaxNameLength, false)) {
        return Envelope(false, kBadRequest, "user is missing or invalid");
    }
    auto target = m_db.FindUser(*name);
    // Ordinary users may see themselves only, and learn nothing about others.
    if (!IsAdmin(*caller) && (!target || target->id != caller->id)) return Envelope(false, 2, "not allowed");
    if (!target) return Envelope(false, 3, "no such user");
    ordered_json reply = Envelope(true, 0, "user info");
    reply["user"] = target->name;
    reply["remark"] = target->remark;
    reply["online"] = m_live.HasSession(target->id);
    reply["auth"] = target->auth;
    reply["permission"] = target->permission;
    return reply;
}

ordered_json MgmtService::UserInfoSet(Call& call) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto caller = Authenticate(call);
    if (!caller) return Envelope(false, 1, "not signed in");
    if (!IsAdmin(*caller)) return Envelope(false, 2, "administrators only");
    const std::string* name = call.query.Find("user");
    const std::string* remark = call.query.Find("remark");
    const std::string* permission = call.query.Find("permission");
    if (!name || !TextRules::IsPlainText(*name, kMaxNameLength, false)) {
        return Envelope(false, kBadRequest, "user is missing or invalid");
    }
    if (remark && !TextRules::IsPlainText(*remark, kMaxRemarkLength, true)) {
        return Envelope(false, kBadRequest, "remark is invalid or too long");
    }
    std::optional<int32_t> bits;
    if (permission && !(bits = TextRules::ParseInt32(*permission))) {
        return Envelope(false, kBadRequest, "permission is not a number");
    }
    auto target = m_db.FindUser(*name);
    if (!target) return Envelope(false, 3, "no such user");
    m_db.SetUserInfo(target->id, remark ? *remark : target->remark, bits ? *bits : target->permission);
    return Envelope(true, 0, "user info saved");
}

ordered_json MgmtService::UserAdd(Call& call) {
    // Codes: 2 not an administrator, 3 name in use, 4 too many users.
    const std::string* name = call.query.Find("user");
    const std::string* password = call.query.Find("password");
    const std::string* remark = call.query.Find("remark");
    const std::string* permission = call.query.Find("permission");
    std::optional<int32_t> bits = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto caller = Authenticate(call);
        if (!caller) return Envelope(false, 1, "not signed in");
        if (!IsAdmin(*caller)) return Envelope(false, 2, "administrators only");
        if (!name || !TextRules::IsPlainText(*name, kMaxNameLength, false)) {
            return Envelope(false, kBadRequest, "user is missing or invalid");
        }
        if (!password || !TextRules::IsHex32(*password)) {
            return Envelope(false, kBadRequest, "password must be 32 hexadecimal digits");
        }
        if (remark && !TextRules::IsPlainText(*remark, kMaxRemarkLength, true)) {
            return Envelope(false, kBadRequest, "remark is invalid or too long");
        }
        if (permission && !(bits = TextRules::ParseInt32(*permission))) {
            return Envelope(false, kBadRequest, "permission is not a number");
        }
        if (m_db.FindUser(*name)) return Envelope(false, 3, "user name in use");
        if (m_db.CountUsers(kOrdinary) >= m_maxUsers) return Envelope(false, 4, "too many users");
    }
    const std::string hash = m_hasher.Hash(TextRules::ToUpperAscii(*password));

    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_db.FindUser(*name)) return Envelope(false, 3, "user name in use");
    if (m_db.CountUsers(kOrdinary) >= m_maxUsers) return Envelope(false, 4, "too many users");
    m_db.AddUser(*name, hash, kOrdinary, *bits, remark ? *remark : std::string());
    return Envelope(true, 0, "user added");
}

ordered_json MgmtService::UserRemove(Call& call) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto caller = Authenticate(call);
    if (!caller) return Envelope(false, 1, "not signed in");
    if (!IsAdmin(*caller)) return Envelope(false, 2, "administrators only");
    const std::string* name = call.query.Find("user");
    if (!name || !TextRules::IsPlainText(*name, kMaxNameLength, false)) {
        return Envelope(false, kBadRequest, "user is missing or invalid");
    }
    auto target = m_db.FindUser(*name);
    if (!target) return Envelope(false, 3, "no such user");
    if (IsAdmin(*target)) return Envelope(false, 2, "administrators cannot be removed");
    m_live.CloseSessionsOf(target->id);
    m_db.RemoveUser(target->id);  // its associations go with it
    return Envelope(true, 0, "user removed");
}

ordered_json MgmtService::ChangePassword(Call& call) {
    // Codes: 2 not allowed, 3 no such user, 4 old password wrong, 5 new password invalid.
    const std::string* name = call.query.Find("user");
    const std::string* oldPassword = call.query.Find("oldPassword");
    const std::string* newPassword = call.query.Find("newPassword");
    std::optional<UserRow> target;
    bool checkOld = true;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto caller = Authenticate(call);
        if (!caller) return Envelope(false, 1, "not signed in");
        if (!name || !oldPassword || !newPassword || !TextRules::IsPlainText(*name, kMaxNameLength, false) ||
            oldPassword->size() > kMaxPasswordItem) {
            return Envelope(false, kBadRequest, "user, oldPassword and newPassword are required");
        }
        target = m_db.FindUser(*name);
        if (!IsAdmin(*caller) && (!target || target->id != caller->id)) return Envelope(false, 2, "not allowed");
        if (!target) return Envelope(false, 3, "no such user");
        // An administrator sets other users' passwords without knowing the old one.
        checkOld = !IsAdmin(*caller) || target->id == caller->id;
    }
    const std::string newForm = TextRules::ToUpperAscii(*newPassword);
    if (!TextRules::IsHex32(newForm) || newForm == TextRules::Md5Upper(std::string())) {
        return Envelope(false, 5, "new password invalid");
    }
    if (checkOld && !m_hasher.Verify(target->passwordHash, TextRules::ToUpperAscii(*oldPassword))) {
        return Envelope(false, 4, "old password wrong");
    }
    const std::string hash = m_hasher.Hash(newForm);

    std::lock_guard<std::mutex> lock(m_mutex);
    auto current = m_db.FindUser(target->id);
    if (!current) return Envelope(false, 3, "no such user");
    // Refuse if the password changed meanwhile: the old one was checked against what is gone.
    if (current->passwordHash != target->passwordHash) return Envelope(false, 4, "old password wrong");
    m_db.SetPasswordHash(target->id, hash);
    return Envelope(true, 0, "password changed");
}

// ---- associations -----------------------------------------------------------------------------

ordered_json MgmtService::UserBoxContacts(Call& call) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto caller = Authenticate(call);
    if (!caller) return Envelope(false, 1, "not signed in");
    if (!IsAdmin(*caller)) return Envelope(false, 2, "administrators only");
    const std::string* name = call.query.Find("user");
    if (!name || !TextRules::IsPlainText(*name, kMaxNameLength, false)) {
        return Envelope(false, kBadRequest, "user is missing or invalid");
    }
    auto target = m_db.FindUser(*name);
    if (!target || IsAdmin(*target)) return Envelope(false, 3, "no such user");
    ordered_json reply = Envelope(true, 0, "boxes of the user");
    ordered_json list = ordered_json::array();
    for (const auto& entry : m_db.BoxesWithContact(target->id)) {
        ordered_json item;
        item["sn"] = entry.first.sn;
        item["alias"] = entry.first.alias;
        item["contact"] = entry.second;
        list.push_back(std::move(item));
    }
    reply["devices"] = std::move(list);
    return reply;
}

ordered_json MgmtService::SetUserBoxContacts(Call& call) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto caller = Authenticate(call);
    if (!caller) return Envelope(false, 1, "not signed in");
    if (!IsAdmin(*caller)) return Envelope(false, 2, "administrators only");
    const std::string* name = call.query.Find("user");
    if (!name || !TextRules::IsPlainText(*name, kMaxNameLength, false)) {
        return Envelope(false, kBadRequest, "user is missing or invalid");
    }
    const auto body = ParseJson(call.body);
    if (!body || !body->is_object() || !body->contains("devices") || !(*body)["devices"].is_array()) {
        return Envelope(false, kBadRequest, "body must be {\"devices\":[...]}");
    }
    const json& devices = (*body)["devices"];
    for (const json& item : devices) {
        if (!item.is_object() || !item.contains("sn") || !item["sn"].is_string() || !item.contains("contact") ||
            !item["contact"].is_boolean()) {
            return Envelope(false, kBadRequest, "each device needs \"sn\" and \"contact\"");
        }
    }
    auto target = m_db.FindUser(*name);
    if (!target || IsAdmin(*target)) return Envelope(false, 3, "no such user");

    Database::Transaction transaction(m_db);
    for (const json& item : devices) {
        auto box = m_db.FindBox(item["sn"].get<std::string>());
        if (!box) continue;  // deleted meanwhile: nothing left to associate
        const bool contact = item["contact"].get<bool>();
        m_db.SetContact(target->id, box->id, contact);
        if (!contact && m_live.BoundUser(box->sn) == target->id) m_live.Unbind(box->sn);
    }
    transaction.Commit();
    return Envelope(true, 0, "boxes of the user saved");
}

ordered_json MgmtService::BoxUserContacts(Call& call) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto caller = Authenticate(call);
    if (!caller) return Envelope(false, 1, "not signed in");
    if (!IsAdmin(*caller)) return Envelope(false, 2, "administrators only");
    const std::string* sn = call.query.Find("sn");
    if (!sn || !TextRules::IsPlainText(*sn, 64, false)) return Envelope(false, kBadRequest, "sn is missing or invalid");
    auto box = m_db.FindBox(*sn);
    if (!box) return Envelope(false, 3, "no such box");
    ordered_json reply = Envelope(true, 0, "users of the box");
    ordered_json list = ordered_json::array();
    for (const auto& entry : m_db.UsersWithContact(box->id)) {
        ordered_json item;
        item["user"] = entry.first.name;
        item["remark"] = entry.first.remark;
        item["contact"] = entry.second;
        list.push_back(std::move(item));
    }
    reply["users"] = std::move(list);
    return reply;
}

ordered_json MgmtService::SetBoxUserContacts(Call& call) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto caller = Authenticate(call);
    if (!caller) return Envelope(false, 1, "not signed in");
    if (!IsAdmin(*caller)) return Envelope(false, 2, "administrators only");
    const std::string* sn = call.query.Find("sn");
    if (!sn || !TextRules::IsPlainText(*sn, 64, false)) return Envelope(false, kBadRequest, "sn is missing or invalid");
    const auto body = ParseJson(call.body);
    if (!body || !body->is_object() || !body->contains("users") || !(*body)["users"].is_array()) {
        return Envelope(false, kBadRequest, "body must be {\"users\":[...]}");
    }
    const json& users = (*body)["users"];
    for (const json& item : users) {
        if (!item.is_object() || !item.contains("user") || !item["user"].is_string() || !item.contains("contact") ||
            !item["contact"].is_boolean()) {
            return Envelope(false, kBadRequest, "each user needs \"user\" and \"contact\"");
        }
    }
    auto box = m_db.FindBox(*sn);
    if (!box) return Envelope(false, 3, "no such box");

    Database::Transaction transaction(m_db);
    for (const json& item : users) {
        auto user = m_db.FindUser(item["user"].get<std::string>());
        if (!user || IsAdmin(*user)) continue;  // administrators reach every box anyway
        const bool contact = item["contact"].get<bool>();
        m_db.SetContact(user->id, box->id, contact);
        if (!contact && m_live.BoundUser(box->sn) == user->id) m_live.Unbind(box->sn);
    }
    transaction.Commit();
    return Envelope(true, 0, "users of the box saved");
}

// ---- boxes ------------------------------------------------------------------------------------

bool MgmtService::MayReach(const UserRow& caller, const BoxRow& box) {
    return IsAdmin(caller) || m_db.IsContact(caller.id, box.id);
}

bool MgmtService::BoxPasswordMatches(const std::string& sn, const std::string& passwordItem) const {
    const LiveState::Presence* presence = m_live.FindPresence(sn);
    const std::string& expected = presence ? presence->passwordMd5 : m_defaultBoxMd5;
    return PasswordHasher::SameText(expected, TextRules::ToUpperAscii(passwordItem));
}

int MgmtService::BoxState(const std::string& sn, int64_t viewerId) const {
    if (!m_live.FindPresence(sn)) return 0;  // offline
    const auto bound = m_live.BoundUser(sn);
    if (!bound) return 1;               // online, free
    return *bound == viewerId ? 3 : 2;  // connected for the viewer, or occupied by another user
}

std::string MgmtService::ServerIpOf(const BoxRow& box) const {
    return box.serverIp.value_or(m_vpnServerHost);
}

ordered_json MgmtService::BoxJson(const BoxRow& box, int64_t viewerId) const {
    const LiveState::Presence* presence = m_live.FindPresence(box.sn);
    ordered_json item;
    item["sn"] = box.sn;
    item["alias"] = box.alias;
    item["online"] = presence != nullptr;
    item["vpn"] = m_live.BoundUser(box.sn).has_value();
    item["remark"] = box.remark;
    item["ip"] = presence ? presence->vpnIp : std::string();
    item["serverIP"] = ServerIpOf(box);
    item["state"] = BoxState(box.sn, viewerId);
    return item;
}

ordered_json MgmtService::AddDevice(Call& call) {
    // Codes: 2 not allowed, 3 already added (and visible to the caller), 4 added by someone else.
    std::lock_guard<std::mutex> lock(m_mutex);
    auto caller = Authenticate(call);
    if (!caller) return Envelope(false, 1, "not signed in");
    if (!IsAdmin(*caller) && !(caller->permission & kMayAddBoxes)) return Envelope(false, 2, "not allowed");
    const std::string* sn = call.query.Find("sn");
    const std::string* alias = call.query.Find("alias");
    const std::string* remark = call.query.Find("remark");
    if (!sn || !TextRules::IsSerialNumber(*sn)) {
        return Envelope(false, kBadRequest, "sn must be 1 to 64 letters and digits");
    }
    if (!alias || !TextRules::IsPlainText(*alias, kMaxNameLength, false)) {
        return Envelope(false, kBadRequest, "alias is missing, invalid or too long");
    }
    if (remark && !TextRules::IsPlainText(*remark, kMaxRemarkLength, true)) {
        return Envelope(false, kBadRequest, "remark is invalid or too long");
    }
    // The "password" item is not kept: a box proves itself with its own password when it reports.
    if (auto existing = m_db.FindBox(*sn)) {
        return MayReach(*caller, *existing) ? Envelope(false, 3, "box already added")
                                            : Envelope(false, 4, "box added by someone else");
    }
    Database::Transaction transaction(m_db);
    const int64_t id = m_db.AddBox(*sn, *alias, remark ? *remark : std::string());
    if (!IsAdmin(*caller)) m_db.SetContact(caller->id, id, true);  // so that its owner sees it
    transaction.Commit();
    return Envelope(true, 0, "box added");
}

ordered_json MgmtService::RemoveDevice(Call& call) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto caller = Authenticate(call);
    if (!caller) return Envelope(false, 1, "not signed in");
    if (!IsAdmin(*caller) && !(caller->permission & kMayDeleteBoxes)) return Envelope(false, 2, "not allowed");
    const std::string* sn = call.query.Find("sn");
    if (!sn || !TextRules::IsPlainText(*sn, 64, false)) return Envelope(false, kBadRequest, "sn is missing or invalid");
    auto box = m_db.FindBox(*sn);
    if (!box) return Envelope(false, 3, "no such box");
    if (!MayReach(*caller, *box)) return Envelope(false, 2, "not allowed");
    m_live.Unbind(box->sn);
    m_db.RemoveBox(box->id);  // its associations go with it
    return Envelope(true, 0, "box removed");
}

ordered_json MgmtService::SetDevice(Call& call) {
    // Codes: 2 not allowed, 3 no such box, 4 server address invalid.
    std::lock_guard<std::mutex> lock(m_mutex);
    auto caller = Authenticate(call);
    if (!caller) return Envelope(false, 1, "not signed in");
    const std::string* sn = call.query.Find("sn");
    const std::string* alias = call.query.Find("alias");
    const std::string* remark = call.query.Find("remark");
    const std::string* serverIp = call.query.Find("serverIP");
    if (!IsAdmin(*caller) && !(caller->permission & kMayEditBoxes)) return Envelope(false, 2, "not allowed");
    if (!sn || !TextRules::IsPlainText(*sn, 64, false)) return Envelope(false, kBadRequest, "sn is missing or invalid");
    if (alias && !TextRules::IsPlainText(*alias, kMaxNameLength, false)) {
        return Envelope(false, kBadRequest, "alias is invalid or too long");
    }
    if (remark && !TextRules::IsPlainText(*remark, kMaxRemarkLength, true)) {
        return Envelope(false, kBadRequest, "remark is invalid or too long");
    }
    auto box = m_db.FindBox(*sn);
    if (!box) return Envelope(false, 3, "no such box");
    if (!MayReach(*caller, *box)) return Envelope(false, 2, "not allowed");
    std::optional<std::string> newServerIp = box->serverIp;
    if (serverIp) {
        if (!TextRules::IsIPv4(*serverIp)) return Envelope(false, 4, "server address invalid");
        // The default address is not stored, so such boxes follow --vpn-server.
        newServerIp = *serverIp == m_vpnServerHost ? std::nullopt : std::optional<std::string>(*serverIp);
    }
    m_db.SetBox(box->id, alias ? *alias : box->alias, remark ? *remark : box->remark, newServerIp);
    return Envelope(true, 0, "box saved");
}

ordered_json MgmtService::DeviceList(Call& call) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto caller = Authenticate(call);
    if (!caller) return Envelope(false, 1, "not signed in");
    ordered_json reply = Envelope(true, 0, "box list");
    ordered_json list = ordered_json::array();
    for (const BoxRow& box : IsAdmin(*caller) ? m_db.Boxes() : m_db.BoxesOf(caller->id)) {
        list.push_back(BoxJson(box, caller->id));
    }
    reply["devices"] = std::move(list);
    return reply;
}

ordered_json MgmtService::DeviceStatus(Call& call) {
    // Codes: 2 not allowed or wrong box password, 3 no such box.
    std::lock_guard<std::mutex> lock(m_mutex);
    auto caller = Authenticate(call);
    if (!caller) return Envelope(false, 1, "not signed in");
    const std::string* sn = call.query.Find("sn");
    const std::string* password = call.query.Find("password");
    if (!sn || !TextRules::IsPlainText(*sn, 64, false)) return Envelope(false, kBadRequest, "sn is missing or invalid");
    if (!password || password->size() > kMaxPasswordItem) {
        return Envelope(false, kBadRequest, "password is missing or invalid");
    }
    auto box = m_db.FindBox(*sn);
    if (!box) return Envelope(false, 3, "no such box");
    if (!MayReach(*caller, *box)) return Envelope(false, 2, "not allowed");
    if (!BoxPasswordMatches(box->sn, *password)) return Envelope(false, 2, "wrong box password");

    const LiveState::Presence* presence = m_live.FindPresence(box->sn);
    const auto bound = m_live.BoundUser(box->sn);
    std::string bindName;
    if (bound) {
        if (auto user = m_db.FindUser(*bound)) bindName = user->name;
    }
    ordered_json reply = Envelope(true, 0, "box status");
    reply["sn"] = box->sn;
    reply["ip"] = presence ? presence->vpnIp : std::string();
    reply["serverIP"] = ServerIpOf(*box);
    reply["vpn"] = bound.has_value();
    reply["serverPort"] = m_vpnServerPort;
    reply["bind"] = bindName;
    reply["online"] = presence != nullptr;
    reply["state"] = BoxState(box->sn, caller->id);
    return reply;
}

ordered_json MgmtService::InstructVpn(Call& call) {
    // Codes: 2 not allowed or wrong box password, 3 no such box, 4 occupied by another user, 5 offline.
    std::lock_guard<std::mutex> lock(m_mutex);
    auto caller = Authenticate(call);
    if (!caller) return Envelope(false, 1, "not signed in");
    const std::string* sn = call.query.Find("sn");
    const std::string* password = call.query.Find("password");
    const std::string* vpn = call.query.Find("vpn");
    if (!sn || !TextRules::IsPlainText(*sn, 64, false)) return Envelope(false, kBadRequest, "sn is missing or invalid");
    if (!password || password->size() > kMaxPasswordItem) {
        return Envelope(false, kBadRequest, "password is missing or invalid");
    }
    if (!vpn || (*vpn != "true" && *vpn != "false")) return Envelope(false, kBadRequest, "vpn must be true or false");
    const bool on = *vpn == "true";
    auto box = m_db.FindBox(*sn);
    if (!box) return Envelope(false, 3, "no such box");
    if (!MayReach(*caller, *box)) return Envelope(false, 2, "not allowed");
    const bool online = m_live.FindPresence(box->sn) != nullptr;
    if (on && !online) return Envelope(false, 5, "box offline");
    if (!BoxPasswordMatches(box->sn, *password)) return Envelope(false, 2, "wrong box password");
    const auto bound = m_live.BoundUser(box->sn);
    if (bound && *bound != caller->id && (on || !IsAdmin(*caller))) {
        return Envelope(false, 4, "box in use by another user");
    }
    if (on) {
        m_live.Bind(box->sn, caller->id);
    } else {
        m_live.Unbind(box->sn);
    }
    ordered_json reply = Envelope(true, 0, on ? "box networked" : "box networking ended");
    reply["sn"] = box->sn;
    reply["vpn"] = on;
    reply["serverIP"] = ServerIpOf(*box);
    reply["serverPort"] = m_vpnServerPort;
    return reply;
}

ordered_json MgmtService::BoxReport(Call& call) {
    if (!m_boxKey.empty()) {
        const std::string* key = call.query.Find("key");
        if (!key || !PasswordHasher::SameText(*key, m_boxKey)) return Envelope(false, 2, "wrong box key");
    }
    const std::string* sn = call.query.Find("sn");
    const std::string* online = call.query.Find("online");
    const std::string* password = call.query.Find("password");
    const std::string* ip = call.query.Find("ip");
    if (!sn || !TextRules::IsSerialNumber(*sn)) {
        return Envelope(false, kBadRequest, "sn must be 1 to 64 letters and digits");
    }
    if (online && *online != "true" && *online != "false") {
        return Envelope(false, kBadRequest, "online must be true or false");
    }
    if (password && !TextRules::IsHex32(*password)) {
        return Envelope(false, kBadRequest, "password must be the MD5 in 32 hexadecimal digits");
    }
    if (ip && !ip->empty() && !TextRules::IsIPv4(*ip)) return Envelope(false, kBadRequest, "ip is not an IPv4 address");
    const bool isOnline = !online || *online == "true";

    std::lock_guard<std::mutex> lock(m_mutex);
    PurgeLocked(call.now);
    const bool wasOnline = m_live.FindPresence(*sn) != nullptr;
    if (isOnline) {
        if (!m_live.ReportOnline(*sn, password ? TextRules::ToUpperAscii(*password) : m_defaultBoxMd5,
                                 ip ? *ip : std::string(), call.now)) {
            return Envelope(false, kBadRequest, "too many boxes");
        }
    } else {
        m_live.ReportOffline(*sn);
    }
    const bool registered = m_db.FindBox(*sn).has_value();
    if (wasOnline != isOnline) {
        ServerLog::Line("box " + *sn + (isOnline ? " online" : " offline") + (registered ? "" : " (not registered)"));
    }
    ordered_json reply = Envelope(true, 0, isOnline ? "online" : "offline");
    reply["online"] = isOnline;
    reply["registered"] = registered;
    reply["interval"] = m_reportInterval;
    return reply;
}

// ---- start-up ---------------------------------------------------------------------------------

void MgmtService::EnsureAdministrator(const MgmtOptions& options) {
    auto admin = m_db.FindUser(std::string("admin"));
    if (admin && !options.resetAdminPassword) return;
    if (options.adminPassword.empty()) {
        throw std::runtime_error(
            "the database has no administrator yet: give --admin-password or TARVO_ADMIN_PASSWORD");
    }
    // Stored as the slow hash of what the client sends for this password.
    const std::string hash = m_hasher.Hash(TextRules::Md5Upper(options.adminPassword));
    if (admin) {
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
        if (!TextRules::IsValidUtf8(m_vpnConfigText)) {
            throw std::runtime_error("VPN configuration " + options.vpnConfigPath + " is not UTF-8 text");
        }
    }
    m_vpnConfigName = options.vpnConfigName;
    if (m_vpnConfigName.empty()) {
        m_vpnConfigName = options.vpnConfigPath.empty() ? "client.ovpn" : BaseName(options.vpnConfigPath);
    }
    // Clients write the file under this name into their own folder: a bare file name only.
    if (!TextRules::IsPlainText(m_vpnConfigName, 128, false) || m_vpnConfigName == "." || m_vpnConfigName == ".." ||
        m_vpnConfigName.find_first_of("/\\:") != std::string::npos) {
        throw std::runtime_error("VPN configuration name must be a plain file name");
    }
}

void MgmtService::LoadSeed(const std::string& path) {
    const auto seed = ParseJson(ReadFile(path, kMaxSeedBytes, "seed file"));
    if (!seed || !seed->is_object()) throw std::runtime_error("seed file " + path + " is not a JSON object");
    auto text = [&](const json& item, const char* key, bool required) -> std::string {
        if (!item.contains(key)) {
            if (required) throw std::runtime_error(std::string("seed file: \"") + key + "\" is required");
            return std::string();
        }
        if (!item[key].is_string()) throw std::runtime_error(std::string("seed file: \"") + key + "\" must be text");
        return item[key].get<std::string>();
    };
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
        user.permission =
            item.contains("permission") && item["permission"].is_number_integer() ? item["permission"].get<int>() : 0;
        if (item.contains("devices")) {
            if (!item["devices"].is_array()) throw std::runtime_error("seed file: a user's devices must be an array");
            for (const json& sn : item["devices"]) {
                if (!sn.is_string()) throw std::runtime_error("seed file: a user's devices are serial numbers");
                user.boxes.push_back(sn.get<std::string>());
            }
        }
        if (!m_db.FindUser(user.name)) user.hash = m_hasher.Hash(TextRules::Md5Upper(password));
        newUsers.push_back(std::move(user));
    }

    Database::Transaction transaction(m_db);
    int boxesAdded = 0;
    int usersAdded = 0;
    for (const json& item : devices) {
        if (!item.is_object()) throw std::runtime_error("seed file: each device must be an object");
        const std::string sn = text(item, "sn", true);
        const std::string alias = item.contains("alias") ? text(item, "alias", true) : sn;
        const std::string remark = text(item, "remark", false);
        const std::string serverIp = text(item, "serverIP", false);
        if (!TextRules::IsSerialNumber(sn) || !TextRules::IsPlainText(alias, kMaxNameLength, false) ||
            !TextRules::IsPlainText(remark, kMaxRemarkLength, true) ||
            (!serverIp.empty() && !TextRules::IsIPv4(serverIp))) {
            throw std::runtime_error("seed file: device " + sn + " is invalid");
        }
        if (m_db.FindBox(sn)) continue;
        const int64_t id = m_db.AddBox(sn, alias, remark);
        if (!serverIp.empty()) m_db.SetBox(id, alias, remark, serverIp);
        ++boxesAdded;
    }
    for (const SeedUser& user : newUsers) {
        auto row = m_db.FindUser(user.name);
        if (!row) {
            if (user.hash.empty()) continue;
            m_db.AddUser(user.name, user.hash, kOrdinary, user.permission, user.remark);
            row = m_db.FindUser(user.name);
            ++usersAdded;
        }
        for (const std::string& sn : user.boxes) {
            auto box = m_db.FindBox(sn);
            if (!box) throw std::runtime_error("seed file: user " + user.name + " names unknown device " + sn);
            if (!IsAdmin(*row)) m_db.SetContact(row->id, box->id, true);
        }
    }
    transaction.Commit();
    ServerLog::Line("seed file applied: " + std::to_string(usersAdded) + " users and " + std::to_string(boxesAdded) +
                    " boxes added");
}

#pragma once

#include <chrono>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Database.h"
#include "LiveState.h"
#include "MgmtOptions.h"
#include "PasswordHasher.h"
#include "QueryItems.h"

struct MgmtReply {
    int httpStatus = 200;
    nlohmann::ordered_json body;
};

// Everything the management server answers, independent of HTTP: one handler per request path.
// Every reply is the envelope {"succeed", "error", "info"} plus the data keys of the request.
// Thread-safe: one lock covers the database and the live state; slow password hashing runs outside it.
class MgmtService {
public:
    // Error code of every reply to a request that is malformed (missing, oversized or invalid items
    // or body); the client shows its default "unknown error" text for it.
    static constexpr int kBadRequest = 100;
    static constexpr std::size_t kMaxBodyBytes = 1 << 20;

    // Opens the database, creates the administrator, reads the VPN configuration and the seed file.
    // Throws std::runtime_error with a message fit for the log.
    explicit MgmtService(const MgmtOptions& options);

    MgmtReply Handle(const std::string& method, const std::string& path, const QueryItems& query,
                     const std::string& body);

    // Every (method, path) pair the server answers.
    static std::vector<std::pair<std::string, std::string>> Routes();
    static nlohmann::ordered_json Envelope(bool succeed, int error, const std::string& info);

private:
    using Clock = LiveState::Clock;
    struct Call {
        const QueryItems& query;
        const std::string& body;
        Clock::time_point now;
        std::string who;  // the signed-in user, for the log
    };
    using Handler = nlohmann::ordered_json (MgmtService::*)(Call&);

    struct Route {
        const char* method;
        const char* path;
        Handler handler;
    };
    static const std::vector<Route>& RouteTable();
    static Handler FindHandler(const std::string& method, const std::string& path);

    // Sign-in and sessions (MgmtSessions.cpp).
    nlohmann::ordered_json Login(Call& call);
    nlohmann::ordered_json Logout(Call& call);
    nlohmann::ordered_json Beats(Call& call);
    // With m_mutex held: drops what timed out, then finds the caller of the "token" item.
    std::optional<UserRow> Authenticate(Call& call);
    void PurgeLocked(Clock::time_point now);

    // Users (MgmtUsers.cpp).
    nlohmann::ordered_json UserList(Call& call);
    nlohmann::ordered_json UserInfo(Call& call);
    nlohmann::ordered_json UserInfoSet(Call& call);
    nlohmann::ordered_json UserAdd(Call& call);
    nlohmann::ordered_json UserRemove(Call& call);
    nlohmann::ordered_json ChangePassword(Call& call);

    // Associations of users and boxes (MgmtAssociations.cpp).
    nlohmann::ordered_json UserBoxContacts(Call& call);
    nlohmann::ordered_json SetUserBoxContacts(Call& call);
    nlohmann::ordered_json BoxUserContacts(Call& call);
    nlohmann::ordered_json SetBoxUserContacts(Call& call);

    // Boxes and their reports (MgmtBoxes.cpp).
    nlohmann::ordered_json AddDevice(Call& call);
    nlohmann::ordered_json RemoveDevice(Call& call);
    nlohmann::ordered_json SetDevice(Call& call);
    nlohmann::ordered_json DeviceList(Call& call);
    nlohmann::ordered_json BoxReport(Call& call);
    bool MayReach(const UserRow& caller, const BoxRow& box);
    bool BoxPasswordMatches(const std::string& sn, const std::string& passwordItem) const;
    int BoxState(const std::string& sn, int64_t viewerId) const;
    std::string ServerIpOf(const BoxRow& box) const;
    nlohmann::ordered_json BoxJson(const BoxRow& box, int64_t viewerId) const;

    // VPN networking of a box (MgmtNetworking.cpp).
    nlohmann::ordered_json DeviceStatus(Call& call);
    nlohmann::ordered_json InstructVpn(Call& call);

    // Start-up (MgmtStartup.cpp).
    void EnsureAdministrator(const MgmtOptions& options);
    void LoadVpnConfig(const MgmtOptions& options);
    void LoadSeed(const std::string& path);

    std::mutex m_mutex;
    Database m_db;
    LiveState m_live;
    PasswordHasher m_hasher;
    std::string m_vpnServerHost;
    int m_vpnServerPort;
    std::string m_vpnConfigName;
    std::string m_vpnConfigText;
    std::string m_defaultBoxMd5;
    std::string m_boxKey;
    int m_maxUsers;
    int m_reportInterval;
};

/*
 * Sets up the service and passes each request to the handler for its method and path. One route
 * table feeds both the HTTP layer, which registers what Routes returns, and FindHandler, which
 * Handle uses to look up the member function to call. Handle turns exceptions from a handler into
 * a 500 reply and writes the log line, so handlers only need to return an envelope.
 */
#include "MgmtService.h"

#include <algorithm>
#include <cmath>

#include "MgmtRules.h"
#include "ServerLog.h"
#include "TextRules.h"
#include "wire/ServerPaths.h"

// Construction, the routes and the dispatch of a request to its handler. The handlers live by subject:
// MgmtSessions, MgmtUsers, MgmtAssociations, MgmtBoxes, MgmtNetworking; start-up in MgmtStartup.

using nlohmann::ordered_json;
using namespace MgmtRules;

constexpr int MgmtService::kBadRequest;
constexpr std::size_t MgmtService::kMaxBodyBytes;

// The report interval is a third of the box timeout, rounded down but at least 1: 15 s gives 5,
// and 2 s gives 1 instead of 0. The start-up steps in the body run once all members are
// initialised, and a standard exception from here makes MgmtServerApp::Main exit with 1.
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

// The ordered JSON type keeps insertion order, so these three fields come first and whatever a
// handler adds follows them.
ordered_json MgmtService::Envelope(bool succeed, int error, const std::string& info) {
    ordered_json reply;
    reply["succeed"] = succeed;
    reply["error"] = error;
    reply["info"] = info;
    return reply;
}

// Every request the server answers: its method, its path and its handler.
const std::vector<MgmtService::Route>& MgmtService::RouteTable() {
    using P = ServerPaths;
    // Built once, on the first call, and shared by all threads afterwards. Method and path
    // together form the key, which is why the box report has two rows. MgmtHttpServer registers
    // every method other than GET as POST, so a row with another method needs a change there too.
    static const std::vector<Route> routes = {
        {"GET", P::PathLogin, &MgmtService::Login},
        {"GET", P::PathLogout, &MgmtService::Logout},
        {"GET", P::PathBeats, &MgmtService::Beats},
        {"GET", P::PathUsrList, &MgmtService::UserList},
        {"GET", P::PathUsrInfo, &MgmtService::UserInfo},
        {"GET", P::PathUsrInfoSet, &MgmtService::UserInfoSet},
        {"GET", P::PathUsrAdd, &MgmtService::UserAdd},
        {"GET", P::PathUsrRemove, &MgmtService::UserRemove},
        {"GET", P::PathUsrChangePassword, &MgmtService::ChangePassword},
        {"GET", P::PathUsrDeviceContactList, &MgmtService::UserBoxContacts},
        {"POST", P::PathUsrDeviceContactSet, &MgmtService::SetUserBoxContacts},
        {"GET", P::PathDeviceUsrContactList, &MgmtService::BoxUserContacts},
        {"POST", P::PathDeviceUsrContactSet, &MgmtService::SetBoxUserContacts},
        {"GET", P::PathAddDevice, &MgmtService::AddDevice},
        {"GET", P::PathRemoveDevice, &MgmtService::RemoveDevice},
        {"GET", P::PathSetDevice, &MgmtService::SetDevice},
        {"GET", P::PathDeviceList, &MgmtService::DeviceList},
        {"GET", P::PathDeviceStatus, &MgmtService::DeviceStatus},
        {"GET", P::PathDeviceVpn, &MgmtService::InstructVpn},
        {"GET", P::PathBoxReport, &MgmtService::BoxReport},
        {"POST", P::PathBoxReport, &MgmtService::BoxReport},
    };
    return routes;
}

std::vector<std::pair<std::string, std::string>> MgmtService::Routes() {
    std::vector<std::pair<std::string, std::string>> routes;
    for (const Route& route : RouteTable()) routes.emplace_back(route.method, route.path);
    return routes;
}

// Compares method and path exactly and returns a null handler when no row matches, which Handle
// answers with 404.
MgmtService::Handler MgmtService::FindHandler(const std::string& method, const std::string& path) {
    for (const Route& route : RouteTable()) {
        if (method == route.method && path == route.path) return route.handler;
    }
    return nullptr;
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
    // The clock is read once per request and handed over in the call. The last field, who, starts
    // empty and is read again for the log line after the handler has run.
    Call call{query, body, Clock::now(), std::string()};
    try {
        reply.body = (this->*handler)(call);
    } catch (const std::exception& e) {
        // The exception text goes to the log only; the client gets a fixed message.
        ServerLog::Line(method + " " + path + ": internal error: " + e.what());
        reply.httpStatus = 500;
        reply.body = Envelope(false, kBadRequest, "internal error");
        return reply;
    }
    // Box reports come every few seconds: log only refusals and changes (see BoxReport).
    const int code = reply.body.value("error", -1);
    // A reply without an error field counts as -1 and is therefore logged, even for a box report.
    // The name is added only if who was filled in, giving a line such as "GET /path by name -> 0
    // info".
    if (path != ServerPaths::PathBoxReport || code != 0) {
        ServerLog::Line(method + " " + path + (call.who.empty() ? std::string() : " by " + call.who) + " -> " +
                        std::to_string(code) + " " + reply.body.value("info", std::string()));
    }
    return reply;
}

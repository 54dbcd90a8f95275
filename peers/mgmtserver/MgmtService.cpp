#include "MgmtService.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "MgmtRules.h"
#include "ServerLog.h"
#include "TextRules.h"

// Construction, the routes and the dispatch of a request to its handler. The handlers live by subject:
// MgmtSessions, MgmtUsers, MgmtAssociations, MgmtBoxes, MgmtNetworking; start-up in MgmtStartup.

using nlohmann::ordered_json;
using namespace MgmtRules;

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

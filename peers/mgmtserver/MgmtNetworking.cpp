/*
 * Answers two requests about a single box: what state it is in, and whether it is bound to the
 * caller. Both handlers hold m_mutex and run a chain of checks that returns an error envelope at
 * the first failure. The box row comes from m_db, presence and binding from m_live, so a reply
 * joins stored data with live state. Switching the binding goes through m_live.Bind and
 * m_live.Unbind.
 */
#include "MgmtRules.h"
#include "MgmtService.h"
#include "ServerLog.h"
#include "TextRules.h"

// VPN networking: the status of one box and the switch that binds it to a user.

using nlohmann::json;
using nlohmann::ordered_json;
using namespace MgmtRules;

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
    // Reach is tested before the password, so a caller without access gets the same answer whether
    // or not the password is right.
    if (!MayReach(*caller, *box)) return Envelope(false, 2, "not allowed");
    if (!BoxPasswordMatches(box->sn, *password)) return Envelope(false, 2, "wrong box password");

    // A null presence means offline: ip is then empty and online is false. The pointer is used
    // only while the lock is held.
    const LiveState::Presence* presence = m_live.FindPresence(box->sn);
    const auto bound = m_live.BoundUser(box->sn);
    std::string bindName;
    if (bound) {
        // When the bound user has no row, bind stays empty while vpn is still true.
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
    // Only switching on needs the box online, so a binding to an offline box can still be ended.
    // This test precedes the password check: an offline box answers 5 even to a wrong password.
    if (on && !online) return Envelope(false, 5, "box offline");
    if (!BoxPasswordMatches(box->sn, *password)) return Envelope(false, 2, "wrong box password");
    const auto bound = m_live.BoundUser(box->sn);
    // With the box bound to user 7 and user 9 calling, on is refused even for an administrator,
    // while off is refused unless user 9 is one. The user who already holds the box passes both
    // ways.
    if (bound && *bound != caller->id && (on || !IsAdmin(*caller))) {
        return Envelope(false, 4, "box in use by another user");
    }
    if (on) {
        m_live.Bind(box->sn, caller->id);
    } else {
        // Also reached when nothing is bound; the reply then reports success all the same.
        m_live.Unbind(box->sn);
    }
    ordered_json reply = Envelope(true, 0, on ? "box networked" : "box networking ended");
    reply["sn"] = box->sn;
    reply["vpn"] = on;
    reply["serverIP"] = ServerIpOf(*box);
    reply["serverPort"] = m_vpnServerPort;
    return reply;
}

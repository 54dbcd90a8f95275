/*
 * Joins two sources: the database knows which boxes are registered and who may reach them, the
 * live state knows which are online and who has networked them. User requests pass sign-in, then
 * the permission bit for the action where one applies, then MayReach() for the particular box.
 * BoxReport() needs no session; it feeds the live state and accepts boxes that nobody has
 * registered yet. The handlers take the mutex themselves, so the helpers that read shared state
 * must be called with it held.
 */
#include "MgmtRules.h"
#include "MgmtService.h"
#include "ServerLog.h"
#include "TextRules.h"

// Boxes: what a user may reach, adding, editing, removing and listing them, and the reports the boxes send.

using nlohmann::json;
using nlohmann::ordered_json;
using namespace MgmtRules;

// Administrators pass without a contacts row, which is why AddDevice() writes none for them.
bool MgmtService::MayReach(const UserRow& caller, const BoxRow& box) {
    return IsAdmin(caller) || m_db.IsContact(caller.id, box.id);
}

// A box that is not online has no reported password, so the default is compared instead. Reported
// values are stored in upper case by BoxReport(), hence the conversion of the received item.
bool MgmtService::BoxPasswordMatches(const std::string& sn, const std::string& passwordItem) const {
    const LiveState::Presence* presence = m_live.FindPresence(sn);
    const std::string& expected = presence ? presence->passwordMd5 : m_defaultBoxMd5;
    return PasswordHasher::SameText(expected, TextRules::ToUpperAscii(passwordItem));
}

// Presence is tested first, so an offline box is 0 whatever its binding. For a box bound to user
// 7, viewer 7 gets 3 and viewer 9 gets 2; an administrator who is not the bound user also gets 2.
int MgmtService::BoxState(const std::string& sn, int64_t viewerId) const {
    if (!m_live.FindPresence(sn)) return 0;  // offline
    const auto bound = m_live.BoundUser(sn);
    if (!bound) return 1;               // online, free
    return *bound == viewerId ? 3 : 2;  // connected for the viewer, or occupied by another user
}

std::string MgmtService::ServerIpOf(const BoxRow& box) const {
    return box.serverIp.value_or(m_vpnServerHost);
}

// Registered data comes from the row, the rest from the live state; for an offline box "ip" is an
// empty text, so the item is still present.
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
    // Permission is a set of bits, and each action tests its own; administrators need none of
    // them.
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
        // Code 4 tells a user that the serial number is taken although the box is missing from
        // their own list.
        return MayReach(*caller, *existing) ? Envelope(false, 3, "box already added")
                                            : Envelope(false, 4, "box added by someone else");
    }
    // Box and association are stored together; a box without the second row would be invisible to
    // the user who added it.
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
    // The permission bit allows deleting in general; this limits it to boxes the user is
    // associated with.
    if (!MayReach(*caller, *box)) return Envelope(false, 2, "not allowed");
    // Ends only the binding. The presence stays, so a box that keeps reporting remains online and
    // is answered as not registered.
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
    // Optional here, unlike in AddDevice(): a missing item means no change, so it is checked only
    // when sent.
    if (alias && !TextRules::IsPlainText(*alias, kMaxNameLength, false)) {
        return Envelope(false, kBadRequest, "alias is invalid or too long");
    }
    if (remark && !TextRules::IsPlainText(*remark, kMaxRemarkLength, true)) {
        return Envelope(false, kBadRequest, "remark is invalid or too long");
    }
    auto box = m_db.FindBox(*sn);
    if (!box) return Envelope(false, 3, "no such box");
    if (!MayReach(*caller, *box)) return Envelope(false, 2, "not allowed");
    // Starts from the stored value, so a request without serverIP keeps an address set earlier, or
    // its absence.
    std::optional<std::string> newServerIp = box->serverIp;
    if (serverIp) {
        if (!TextRules::IsIPv4(*serverIp)) return Envelope(false, 4, "server address invalid");
        // The default address is not stored, so such boxes follow --vpn-server.
        newServerIp = *serverIp == m_vpnServerHost ? std::nullopt : std::optional<std::string>(*serverIp);
    }
    // SetBox() writes all columns, so the items that were not sent are filled in from the row just
    // read.
    m_db.SetBox(box->id, alias ? *alias : box->alias, remark ? *remark : box->remark, newServerIp);
    return Envelope(true, 0, "box saved");
}

ordered_json MgmtService::DeviceList(Call& call) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto caller = Authenticate(call);
    if (!caller) return Envelope(false, 1, "not signed in");
    ordered_json reply = Envelope(true, 0, "box list");
    ordered_json list = ordered_json::array();
    // Both branches return a vector by value, and the range-for keeps that temporary alive for the
    // whole loop.
    for (const BoxRow& box : IsAdmin(*caller) ? m_db.Boxes() : m_db.BoxesOf(caller->id)) {
        list.push_back(BoxJson(box, caller->id));
    }
    reply["devices"] = std::move(list);
    return reply;
}

ordered_json MgmtService::BoxReport(Call& call) {
    // The key is checked before any other item, and only when one is configured.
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
    // A report without "online" counts as online, so a box needs to send the item only to sign
    // off.
    const bool isOnline = !online || *online == "true";

    // Locked only now, because the tests above look at nothing but the request and the box key; a
    // malformed report never waits for the mutex.
    std::lock_guard<std::mutex> lock(m_mutex);
    // Purging first makes a box that was silent for too long count as offline, so its return is
    // logged as a change. It also frees places before the limit is applied.
    PurgeLocked(call.now);
    const bool wasOnline = m_live.FindPresence(*sn) != nullptr;
    if (isOnline) {
        // Without a password item the default applies, even if an earlier report had set another
        // one.
        if (!m_live.ReportOnline(*sn, password ? TextRules::ToUpperAscii(*password) : m_defaultBoxMd5,
                                 ip ? *ip : std::string(), call.now)) {
            return Envelope(false, kBadRequest, "too many boxes");
        }
    } else {
        m_live.ReportOffline(*sn);
    }
    const bool registered = m_db.FindBox(*sn).has_value();
    // Boxes repeat their report regularly; logging only the change gives one line on arrival and
    // one on leaving.
    if (wasOnline != isOnline) {
        ServerLog::Line("box " + *sn + (isOnline ? " online" : " offline") + (registered ? "" : " (not registered)"));
    }
    ordered_json reply = Envelope(true, 0, isOnline ? "online" : "offline");
    reply["online"] = isOnline;
    reply["registered"] = registered;
    // Tells the box how often to report.
    reply["interval"] = m_reportInterval;
    return reply;
}

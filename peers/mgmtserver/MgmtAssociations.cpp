/*
 * Four administrator-only handlers that read and write the same contacts table, two starting from
 * a user and two from a box. Each holds the service mutex from sign-in check to reply, since
 * neither the database nor the live state locks for itself. The setters check the whole body
 * before opening a transaction, then apply the entries in order. Taking an association away also
 * releases the box if that user has it networked.
 */
#include "MgmtRules.h"
#include "MgmtService.h"
#include "ServerLog.h"
#include "TextRules.h"

// Associations between users and boxes, seen and set from either side.

using nlohmann::json;
using nlohmann::ordered_json;
using namespace MgmtRules;

// Lists every box, not just the associated ones, so that a client can show the full set with a
// flag on each.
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
    // An administrator as target gets the same answer as an unknown name, because administrators
    // reach boxes without associations.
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

// Changes only the boxes named in the body; those left out keep their association. If a box is
// named twice, the later entry decides: true followed by false ends without the association.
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
    // The order of the tests matters: the body is const, and operator[] on a const json object
    // requires that the key exists, so contains() must come first.
    if (!body || !body->is_object() || !body->contains("devices") || !(*body)["devices"].is_array()) {
        return Envelope(false, kBadRequest, "body must be {\"devices\":[...]}");
    }
    const json& devices = (*body)["devices"];
    // A separate pass over all entries, so that a malformed one at the end is refused before
    // anything has been written. It also lets the loop below call get() without type checks.
    for (const json& item : devices) {
        if (!item.is_object() || !item.contains("sn") || !item["sn"].is_string() || !item.contains("contact") ||
            !item["contact"].is_boolean()) {
            return Envelope(false, kBadRequest, "each device needs \"sn\" and \"contact\"");
        }
    }
    auto target = m_db.FindUser(*name);
    if (!target || IsAdmin(*target)) return Envelope(false, 3, "no such user");

    // Makes the list one unit: if an exception leaves the loop, the destructor rolls back the
    // associations set so far.
    Database::Transaction transaction(m_db);
    for (const json& item : devices) {
        auto box = m_db.FindBox(item["sn"].get<std::string>());
        if (!box) continue;  // deleted meanwhile: nothing left to associate
        const bool contact = item["contact"].get<bool>();
        m_db.SetContact(target->id, box->id, contact);
        // BoundUser() returns an optional, and an empty one never equals an id, so a free box is
        // left alone. So is a box that another user has networked.
        if (!contact && m_live.BoundUser(box->sn) == target->id) m_live.Unbind(box->sn);
    }
    transaction.Commit();
    return Envelope(true, 0, "boxes of the user saved");
}

// The mirror of UserBoxContacts(): the ordinary users, each with a flag for this box.
ordered_json MgmtService::BoxUserContacts(Call& call) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto caller = Authenticate(call);
    if (!caller) return Envelope(false, 1, "not signed in");
    if (!IsAdmin(*caller)) return Envelope(false, 2, "administrators only");
    const std::string* sn = call.query.Find("sn");
    // Looser than the serial number test used when a box is added; a text that passes but matches
    // no box ends in code 3 below.
    if (!sn || !TextRules::IsPlainText(*sn, 64, false)) return Envelope(false, kBadRequest, "sn is missing or invalid");
    auto box = m_db.FindBox(*sn);
    if (!box) return Envelope(false, 3, "no such box");
    ordered_json reply = Envelope(true, 0, "users of the box");
    ordered_json list = ordered_json::array();
    // The rows carry password hashes as well, so the reply is built from chosen fields instead of
    // the whole row.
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

// Works like SetUserBoxContacts() with the roles exchanged, and likewise leaves users not named in
// the body as they are.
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
    // Checked completely before the transaction, for the same reason as the device list above.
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
        // Unknown names are passed over too, so one account deleted in the meantime does not spoil
        // the rest of the list.
        if (!user || IsAdmin(*user)) continue;  // administrators reach every box anyway
        const bool contact = item["contact"].get<bool>();
        m_db.SetContact(user->id, box->id, contact);
        // Without this, a user who just lost the box would still count as its bound user until
        // signing out or the box going offline.
        if (!contact && m_live.BoundUser(box->sn) == user->id) m_live.Unbind(box->sn);
    }
    transaction.Commit();
    return Envelope(true, 0, "users of the box saved");
}

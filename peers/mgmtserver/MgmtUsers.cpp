/*
 * Answers the requests that list, show, edit, add and remove users and change passwords. Each
 * handler authenticates the caller under m_mutex before it looks at anything else, so a caller
 * without a session learns only that. Handlers that need no hashing keep the lock to the end.
 * UserAdd and ChangePassword release it for the slow hash, then take it again and repeat the
 * database checks that may have gone stale.
 */
#include "MgmtRules.h"
#include "MgmtService.h"
#include "ServerLog.h"
#include "TextRules.h"

// Users: the list, one user, adding, removing, remarks, access bits and passwords.

using nlohmann::json;
using nlohmann::ordered_json;
using namespace MgmtRules;

ordered_json MgmtService::UserList(Call& call) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto caller = Authenticate(call);
    if (!caller) return Envelope(false, 1, "not signed in");
    if (!IsAdmin(*caller)) return Envelope(false, 2, "administrators only");
    ordered_json reply = Envelope(true, 0, "user list");
    ordered_json list = ordered_json::array();
    // Only ordinary users are asked for, so administrators do not appear in the list.
    for (const UserRow& user : m_db.Users(kOrdinary)) {
        ordered_json item;
        item["user"] = user.name;
        item["auth"] = user.auth;
        // Online means that the user holds a session right now; it is not a stored column.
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
    // Reached by administrators only: an ordinary caller who asks for an unknown name has already
    // got code 2, the same as for somebody else's name.
    if (!target) return Envelope(false, 3, "no such user");
    ordered_json reply = Envelope(true, 0, "user info");
    reply["user"] = target->name;
    reply["remark"] = target->remark;
    reply["online"] = m_live.HasSession(target->id);
    reply["auth"] = target->auth;
    reply["permission"] = target->permission;
    return reply;
}

// Remark and permission are both optional, and an item that is not sent leaves the stored value
// alone. An empty remark that is sent does clear it.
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
    // The assignment runs only when the item was sent, so empty bits later mean "keep".
    // "permission=5" stores 5, "permission=x" is refused, and no item at all leaves bits empty.
    if (permission && !(bits = TextRules::ParseInt32(*permission))) {
        return Envelope(false, kBadRequest, "permission is not a number");
    }
    auto target = m_db.FindUser(*name);
    if (!target) return Envelope(false, 3, "no such user");
    // SetUserInfo takes both values, so the one not sent is filled in from the row read under this
    // same lock.
    m_db.SetUserInfo(target->id, remark ? *remark : target->remark, bits ? *bits : target->permission);
    return Envelope(true, 0, "user info saved");
}

// Checks everything once before hashing, so that a doomed request costs no slow hash, and checks
// the name and the user limit again afterwards.
ordered_json MgmtService::UserAdd(Call& call) {
    // Codes: 2 not an administrator, 3 name in use, 4 too many users.
    const std::string* name = call.query.Find("user");
    const std::string* password = call.query.Find("password");
    const std::string* remark = call.query.Find("remark");
    const std::string* permission = call.query.Find("permission");
    // Starts at 0 rather than empty, so the dereference at the end is valid when no permission was
    // sent.
    std::optional<int32_t> bits = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto caller = Authenticate(call);
        if (!caller) return Envelope(false, 1, "not signed in");
        if (!IsAdmin(*caller)) return Envelope(false, 2, "administrators only");
        if (!name || !TextRules::IsPlainText(*name, kMaxNameLength, false)) {
            return Envelope(false, kBadRequest, "user is missing or invalid");
        }
        // The client sends a digest, not the password itself, so the form can be checked but not
        // the strength of what was typed.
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
    // Upper case is the stored form; Login converts in the same way, so the case of the
    // hexadecimal digits does not matter.
    const std::string hash = m_hasher.Hash(TextRules::ToUpperAscii(*password));

    std::lock_guard<std::mutex> lock(m_mutex);
    // Another request may have taken the name or the last place meanwhile. With a limit of 50 and
    // 49 users, two requests can both pass the first check; the later one finds 50 here and gets
    // code 4.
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
    // This covers the caller as well, who is an administrator by now, so nobody can remove their
    // own account here.
    if (IsAdmin(*target)) return Envelope(false, 2, "administrators cannot be removed");
    // Sessions and row go under one lock, so no other request sees a removed user still signed in.
    m_live.CloseSessionsOf(target->id);
    m_db.RemoveUser(target->id);  // its associations go with it
    return Envelope(true, 0, "user removed");
}

// Runs in three steps: permission checks under the lock, verifying and hashing without it, then a
// second look at the row before writing.
ordered_json MgmtService::ChangePassword(Call& call) {
    // Codes: 2 not allowed, 3 no such user, 4 old password wrong, 5 new password invalid.
    const std::string* name = call.query.Find("user");
    const std::string* oldPassword = call.query.Find("oldPassword");
    const std::string* newPassword = call.query.Find("newPassword");
    // A copy of the row that outlives the first lock; its hash is compared with the current one at
    // the end.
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
    // Converted first, because Md5Upper gives upper case and the comparison below must work for
    // either case.
    const std::string newForm = TextRules::ToUpperAscii(*newPassword);
    if (!TextRules::IsHex32(newForm) || newForm == TextRules::Md5Upper(std::string())) {
        return Envelope(false, 5, "new password invalid");
    }
    // The new password was checked first, so an invalid one gets code 5 even when the old one is
    // wrong too.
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

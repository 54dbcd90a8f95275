/*
 * Turns each server operation into a path with an escaped query and hands it to Get, or to Post
 * for the two calls that replace a contact list and carry a JSON body. The reply comes back while
 * the request is still pending, with TLS fault recording and body collection already attached, and
 * its body is later taken with ReadReplyBody. No state is kept here: the server address and token
 * arrive as arguments, and the token from a login has to accompany the other calls. Passwords
 * arrive as plain text and leave as a digest from Md5Upper. The manager must not be null, since
 * Get and Post use it unchecked.
 */
#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <nlohmann/json.hpp>
#include <utility>

#include "server/ServerProtocol.h"

// Building the requests: path, query and body of each call; sending goes through Get and Post.

namespace {

using QueryItem = std::pair<const char*, QString>;

// Joins the items in the order given: path "/x" with token "a b" and user "c&d" becomes
// "/x?token=a%20b&user=c%26d". An empty value still leaves its "name=" in place, and an empty list
// returns the bare path. Escaped values are pure ASCII, which is what lets Request turn the result
// back into text with fromLatin1.
QByteArray PathAndQuery(const char* szPath, std::initializer_list<QueryItem> items) {
    QByteArray out(szPath);
    // The first item follows "?" and later ones "&", so szPath must not bring a query of its own.
    char separator = '?';
    for (const QueryItem& item : items) {
        out += separator;
        // Names go out unescaped, so they have to be plain literals without reserved characters.
        out += item.first;
        out += '=';
        // Everything but the unreserved characters is escaped, so "&", "=", "+" or "#" in a name stay in it.
        out += item.second.toUtf8().toPercentEncoding();
        separator = '&';
    }
    return out;
}

// Spells a flag for a query string; the JSON bodies store their bools directly and do not pass
// through here.
QString Bool(bool b) {
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

std::string Utf8(const QString& text) {
    return text.toStdString();
}

// The ordered type writes keys in the order they were inserted, so the order of assignments in the
// callers is the order on the wire.
QByteArray Dump(const nlohmann::ordered_json& doc) {
    // Compact, UTF-8 kept as is; texts that cannot be encoded are replaced rather than thrown at.
    const std::string text = doc.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    // The constructor copies the bytes, so the result outlives the local string.
    return QByteArray(text.data(), static_cast<int>(text.size()));
}
}  // namespace

// Gives 32 upper-case hex digits, e.g. "abc" becomes 900150983CD24FB0D6963F7D28E17F72.
// Registration, login and password change all rely on the same steps: a change to the encoding,
// the cut or the letter case would give a different digest for an unchanged password. An empty
// password still yields 32 digits, not an empty value.
QString ServerProtocol::Md5Upper(const QString& strPasswd) {
    QByteArray bytes = strPasswd.toUtf8();
    // Only the bytes before the first NUL count, so "ab\0cd" hashes the same as "ab".
    const int nZero = bytes.indexOf('\0');
    if (nZero >= 0) {
        bytes.truncate(nZero);
    }
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
}

// The one call without a token. The domain is sent as an empty "domain=" item rather than left
// out.
QNetworkReply* ServerProtocol::Login(QNetworkAccessManager* manager, const stLoginData& data) const {
    return Get(manager, data.strServer,
               PathAndQuery(PathLogin, {{"user", data.strUsrName},
                                        {"domain", QString()},
                                        {"password", Md5Upper(data.strUsrPasswd)},
                                        {"ver", data.strVersion}}));
}

QNetworkReply* ServerProtocol::Logout(QNetworkAccessManager* manager, const QString& strServer,
                                      const QString& strToken) const {
    return Get(manager, strServer, PathAndQuery(PathLogout, {{"token", strToken}}));
}

QNetworkReply* ServerProtocol::QueryAllUsrs(QNetworkAccessManager* manager, const QString& strServer,
                                            const QString& strToken) const {
    return Get(manager, strServer, PathAndQuery(PathUsrList, {{"token", strToken}}));
}

QNetworkReply* ServerProtocol::QuerySingleUsr(QNetworkAccessManager* manager, const QString& strServer,
                                              const QString& strToken, const QString& strUsrName) const {
    return Get(manager, strServer, PathAndQuery(PathUsrInfo, {{"token", strToken}, {"user", strUsrName}}));
}

// The password in data must be plain text, as an already hashed one would be hashed again. The
// access flags travel as one decimal number: bits 1 and 4 together are sent as "5".
QNetworkReply* ServerProtocol::RegisterUsr(QNetworkAccessManager* manager, const QString& strServer,
                                           const QString& strToken, const stUsrInfoData& data) const {
    return Get(manager, strServer,
               PathAndQuery(PathUsrAdd, {{"token", strToken},
                                         {"user", data.strUsrName},
                                         {"password", Md5Upper(data.strUsrPasswd)},
                                         {"remark", data.strComment},
                                         {"permission", QString::number(data.nAccessFlags)}}));
}

QNetworkReply* ServerProtocol::DropUsr(QNetworkAccessManager* manager, const QString& strServer,
                                       const QString& strToken, const QString& strUsrName) const {
    return Get(manager, strServer, PathAndQuery(PathUsrRemove, {{"token", strToken}, {"user", strUsrName}}));
}

// The old password is read from data and the new one from the last argument; swapping them still
// compiles. The comment and access flags in data are not sent.
QNetworkReply* ServerProtocol::ModifyUsrPasswd(QNetworkAccessManager* manager, const QString& strServer,
                                               const QString& strToken, const stUsrInfoData& data,
                                               const QString& strUsrPasswd) const {
    return Get(manager, strServer,
               PathAndQuery(PathUsrChangePassword, {{"token", strToken},
                                                    {"user", data.strUsrName},
                                                    {"oldPassword", Md5Upper(data.strUsrPasswd)},
                                                    {"newPassword", Md5Upper(strUsrPasswd)}}));
}

// Sends the access flags along with the comment, so data must hold the intended flags even when
// only the comment changes.
QNetworkReply* ServerProtocol::ModifyUsrComment(QNetworkAccessManager* manager, const QString& strServer,
                                                const QString& strToken, const stUsrInfoData& data) const {
    return Get(manager, strServer,
               PathAndQuery(PathUsrInfoSet, {{"token", strToken},
                                             {"user", data.strUsrName},
                                             {"remark", data.strComment},
                                             {"permission", QString::number(data.nAccessFlags)}}));
}

QNetworkReply* ServerProtocol::QueryUsrDeviceAssocInfo(QNetworkAccessManager* manager, const QString& strServer,
                                                       const QString& strToken, const QString& strUsrName) const {
    return Get(manager, strServer, PathAndQuery(PathUsrDeviceContactList, {{"token", strToken}, {"user", strUsrName}}));
}

// The user goes in the query and the list in the body, e.g.
// {"devices":[{"sn":"A1","contact":true}]}.
QNetworkReply* ServerProtocol::SetUsrDeviceAssocInfo(QNetworkAccessManager* manager, const QString& strServer,
                                                     const QString& strToken, const QString& strUsrName,
                                                     const QVector<stBoxAssocData>& data) const {
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    // Created explicitly as an array so that empty data is sent as "devices":[] and not as null.
    nlohmann::ordered_json devices = nlohmann::ordered_json::array();
    for (const stBoxAssocData& box : data) {
        nlohmann::ordered_json item = nlohmann::ordered_json::object();
        item["sn"] = Utf8(box.strSN);
        item["contact"] = box.bContact;
        devices.push_back(std::move(item));
    }
    doc["devices"] = std::move(devices);
    return Post(manager, strServer, PathAndQuery(PathUsrDeviceContactSet, {{"token", strToken}, {"user", strUsrName}}),
                Dump(doc));
}

QNetworkReply* ServerProtocol::QueryDeviceAssocUsrInfo(QNetworkAccessManager* manager, const QString& strServer,
                                                       const QString& strToken, const QString& strBoxSN) const {
    return Get(manager, strServer, PathAndQuery(PathDeviceUsrContactList, {{"token", strToken}, {"sn", strBoxSN}}));
}

// The counterpart of SetUsrDeviceAssocInfo seen from the device: its serial is in the query and
// the body reads {"users":[{"user":"bob","contact":false}]}. Empty data likewise gives an empty
// array.
QNetworkReply* ServerProtocol::SetDeviceAssocUsrInfo(QNetworkAccessManager* manager, const QString& strServer,
                                                     const QString& strToken, const QString& strBoxSN,
                                                     const QVector<stUsrAssocData>& data) const {
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    nlohmann::ordered_json users = nlohmann::ordered_json::array();
    for (const stUsrAssocData& usr : data) {
        nlohmann::ordered_json item = nlohmann::ordered_json::object();
        item["user"] = Utf8(usr.strUsrName);
        item["contact"] = usr.bContact;
        users.push_back(std::move(item));
    }
    doc["users"] = std::move(users);
    return Post(manager, strServer, PathAndQuery(PathDeviceUsrContactSet, {{"token", strToken}, {"sn", strBoxSN}}),
                Dump(doc));
}

// The device's strName is sent as "alias". Its strServerIP is not sent here; ModifyDevice carries
// it.
QNetworkReply* ServerProtocol::AddDevice(QNetworkAccessManager* manager, const QString& strServer,
                                         const QString& strToken, const stBoxData& data) const {
    return Get(manager, strServer,
               PathAndQuery(PathAddDevice, {{"token", strToken},
                                            {"sn", data.strSN},
                                            {"alias", data.strName},
                                            {"password", Md5Upper(data.strPasswd)},
                                            {"remark", data.strComment}}));
}

QNetworkReply* ServerProtocol::RemoveDevice(QNetworkAccessManager* manager, const QString& strServer,
                                            const QString& strToken, const stBoxData& data) const {
    return Get(manager, strServer, PathAndQuery(PathRemoveDevice, {{"token", strToken}, {"sn", data.strSN}}));
}

// All the listed fields go out on every call, an empty one as "alias=" for instance, so data
// should be filled completely and not just with what changed. The password is not among them.
QNetworkReply* ServerProtocol::ModifyDevice(QNetworkAccessManager* manager, const QString& strServer,
                                            const QString& strToken, const stBoxData& data) const {
    return Get(manager, strServer,
               PathAndQuery(PathSetDevice, {{"token", strToken},
                                            {"sn", data.strSN},
                                            {"alias", data.strName},
                                            {"remark", data.strComment},
                                            {"serverIP", data.strServerIP}}));
}

QNetworkReply* ServerProtocol::QueryBoxList(QNetworkAccessManager* manager, const QString& strServer,
                                            const QString& strToken) const {
    return Get(manager, strServer, PathAndQuery(PathDeviceList, {{"token", strToken}}));
}

// Besides the serial, data must hold the device's plain password, which is hashed here; its other
// fields are ignored.
QNetworkReply* ServerProtocol::QueryBoxInfo(QNetworkAccessManager* manager, const QString& strServer,
                                            const QString& strToken, const stBoxData& data) const {
    return Get(manager, strServer,
               PathAndQuery(PathDeviceStatus,
                            {{"token", strToken}, {"sn", data.strSN}, {"password", Md5Upper(data.strPasswd)}}));
}

// Switching on and off is the same request, differing only in "vpn=true" or "vpn=false".
QNetworkReply* ServerProtocol::SetBoxVpn(QNetworkAccessManager* manager, const QString& strServer,
                                         const QString& strToken, const QString& strSN, const QString& strPasswd,
                                         bool bOn) const {
    return Get(
        manager, strServer,
        PathAndQuery(PathDeviceVpn,
                     {{"token", strToken}, {"sn", strSN}, {"password", Md5Upper(strPasswd)}, {"vpn", Bool(bOn)}}));
}

// Sends a single beat per call; there is no timer here, so repeating it is up to the caller, who
// gets a separate reply each time.
QNetworkReply* ServerProtocol::SendHeartBeats(QNetworkAccessManager* manager, const QString& strServer,
                                              const QString& strToken) const {
    return Get(manager, strServer, PathAndQuery(PathBeats, {{"token", strToken}}));
}

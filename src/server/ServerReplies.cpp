/*
 * Turns a reply of the management server into a success flag, a text for the user, a lost-sign-in
 * flag and filled records. A QNetworkReply overload reads the body and passes it to the body
 * overload of the same name, where a local ReplyEnvelope parses the JSON, checks the shared keys
 * and applies the operation's code table. Records are then taken from the root object, by
 * ParseList or by hand, while Guarded turns an exception into a failed parse. Last, WithTlsText
 * may replace the text of a failure. Nothing is kept between calls: results live in the envelope
 * and the caller's out-parameters.
 */
#include <QNetworkReply>
#include <QUrl>
#include <QUrlQuery>
#include <array>
#include <utility>

#include "server/JsonReader.h"
#include "server/JsonRecord.h"
#include "server/ReplyTexts.h"
#include "server/ServerProtocol.h"

// Reading the replies: the envelope every reply shares, the records of each, and the result text picked from
// ReplyTexts.

namespace {

using namespace ReplyTexts;

// Lists are reserved up front, but never more than this: the element count comes from the peer.
constexpr int kReserveLimit = 65536;

// How much of the envelope a body must show before its code is looked at: each of "succeed",
// "info" and "error", or at least one of them.
enum class EnvelopeKeys { All, Any };

// Steps every reply shares: default text, the envelope, the code table and the success flag.
class ReplyEnvelope {
public:
    // szPrefix fills the "%1" of the rule's texts.
    ReplyEnvelope(const ReplyRule& rule, QString& strErrMsg, bool& bDropLine, const char* szPrefix = nullptr)
        : m_rule(rule), m_strErrMsg(strErrMsg), m_bDropLine(bDropLine), m_szPrefix(szPrefix) {
        // Both outputs are set before any parsing, so a parse that stops early can simply return
        // false: the default text and a cleared flag are already in place.
        m_bDropLine = false;
        m_strErrMsg = Text(m_rule.szDefault);
    }

    // False when the body is empty, not a JSON object or lacks the envelope keys.
    bool Read(const QByteArray& body, EnvelopeKeys keys = EnvelopeKeys::All) {
        // The size bound applies here too, since the body overloads can be called with bytes that
        // never went through ReadReplyBody.
        if (!m_reader.Parse(body, ServerProtocol::kMaxReplyBodySize)) {
            return false;
        }
        const JsonObject& root = m_reader.Root();
        const bool bEnvelope = keys == EnvelopeKeys::All ? root.HasAll({"succeed", "info", "error"})
                                                         : root.HasAny({"succeed", "info", "error"});
        // A JSON object without the envelope is refused before "error" is read, so its code cannot
        // pick a text or raise the lost-sign-in flag.
        if (!bEnvelope) {
            return false;
        }
        m_nCode = root.Int("error");
        m_bSuc = root.Bool("succeed");
        // A code missing from the rule's table leaves the default text and the cleared flag alone,
        // and "succeed" alone decides. An entry with CodeSucRegardless is applied after "succeed"
        // was read and overrides it: with such an entry, a reply saying "succeed": false still
        // makes Succeeded() true.
        if (const CodeText* entry = FindCode(m_rule, m_nCode)) {
            m_strErrMsg = Text(entry->szText);
            m_bDropLine = (entry->nFlags & CodeLost) != 0;
            if (entry->nFlags & CodeSucRegardless) {
                m_bSuc = true;
            }
        }
        // True means only that the envelope was readable; whether the server did what was asked is
        // Succeeded()'s answer, so callers test both, Read first.
        return true;
    }

    // The object belongs to m_reader, so a reference to it must not outlive the envelope, and it
    // is of use only after Read returned true.
    const JsonObject& Root() const { return m_reader.Root(); }
    bool Succeeded() const { return m_bSuc; }
    int Code() const { return m_nCode; }
    // Replaces the text picked by Read, with the same prefix filled in; the lost-sign-in flag
    // stays as the code table set it.
    void SetText(const char* szText) { m_strErrMsg = Text(szText); }
    // After an exception: nothing of the reply counts.
    void Reset() {
        // The flag is cleared first because building the text may allocate and throw again.
        // m_nCode and m_bSuc can keep their values, as Guarded returns false without asking for
        // them.
        m_bDropLine = false;
        m_strErrMsg = Text(m_rule.szDefault);
    }

private:
    QString Text(const char* szText) const { return ReplyTexts::Text(szText, m_szPrefix); }

    // The rule and both outputs are held by reference, so the envelope must not outlive the call
    // that received them; each parser makes it a local variable.
    const ReplyRule& m_rule;
    QString& m_strErrMsg;
    bool& m_bDropLine;
    const char* m_szPrefix = nullptr;
    JsonReader m_reader;
    int m_nCode = 0;
    // False until Read has found a valid envelope, so an unread envelope never counts as a
    // success.
    bool m_bSuc = false;
};

// Runs one parse; anything thrown (allocation failure) ends as a failed parse with the default text.
template <typename Fn, typename Reset>
bool Guarded(ReplyEnvelope& envelope, Fn&& fn, Reset&& reset) noexcept {
    // A throw first runs the parser's own reset, which drops half-filled records, and then the
    // envelope's. The inner try is needed because restoring the text can fail for lack of memory
    // as well, and an exception leaving this noexcept function would end the program.
    try {
        return fn();
    } catch (...) {
        try {
            reset();
            envelope.Reset();
        } catch (...) {
        }
        return false;
    }
}

bool ParseSimple(const QByteArray& body, const ReplyRule& rule, QString& strErrMsg, bool& bDropLine,
                 EnvelopeKeys keys = EnvelopeKeys::All) noexcept {
    // For operations whose reply carries nothing beyond the envelope. The outer try covers the
    // ReplyEnvelope constructor, which builds the default text before Guarded is entered; without
    // it, a failed allocation there would hit noexcept and terminate.
    try {
        ReplyEnvelope envelope(rule, strErrMsg, bDropLine);
        return Guarded(
            envelope, [&] { return envelope.Read(body, keys) && envelope.Succeeded(); }, [] {});
    } catch (...) {
        bDropLine = false;
        return false;
    }
}

// Reads a list reply: every object under key that has the first `required` keys becomes a record through
// make. A failed read, or one that throws, leaves the list empty.
template <size_t KeyCount, typename Record, typename Make>
bool ParseList(const QByteArray& body, const ReplyRule& rule, std::string_view key,
               const std::array<std::string_view, KeyCount>& keys, size_t required, QVector<Record>& list,
               QString& strErrMsg, bool& bDropLine, Make make) {
    // Emptied before anything can fail, so records of an earlier call never pass for the result of
    // this one.
    list.clear();
    ReplyEnvelope envelope(rule, strErrMsg, bDropLine);
    return Guarded(
        envelope,
        [&] {
            if (!envelope.Read(body) || !envelope.Succeeded()) {
                return false;
            }
            const JsonObject& root = envelope.Root();
            // Reserving only saves reallocations: an array of 10,000 elements reserves 10,000
            // places, one of 1,000,000 reserves 65,536 and append grows the list from there. The
            // limit does not cut the list short.
            list.reserve(qMin(root.ArraySize(key), kReserveLimit));
            // The result of ForEachObject becomes the result of the parse, unlike in
            // ParseQueryBoxList, which ignores it.
            return root.ForEachObject(key, [&](const JsonObject& item) {
                const JsonRecord<KeyCount> fields(item, keys);
                // An element lacking a required key is skipped without failing the list, so the
                // list may be shorter than the array the server sent.
                if (fields.HasFirst(required)) {
                    list.append(make(fields));
                }
            });
        },
        [&] { list.clear(); });
}

// Keys of the records, required ones first.
enum UsrKey : size_t { UsrUser, UsrAuth, UsrOnline, UsrPermission, UsrRemark, UsrKeyCount };
// The order must match UsrKey, whose values are used as indexes into the fields, and required keys
// must stay in front because HasFirst counts from the start.
constexpr std::array<std::string_view, UsrKeyCount> kUsrKeys{"user", "auth", "online", "permission", "remark"};
// UsrRemark is 4, so the first four keys, "user" to "permission", are demanded. A new required key
// has to go before "remark" in both the enum and the array.
constexpr size_t kUsrListRequired = UsrRemark;  // in the list, "remark" may be missing

enum BoxKey : size_t { BoxSn, BoxAlias, BoxOnline, BoxVpn, BoxRemark, BoxIp, BoxServerIP, BoxState, BoxKeyCount };
// Same order as BoxKey; swapping two names in one place only would put values into the wrong
// members without any compile error.
constexpr std::array<std::string_view, BoxKeyCount> kBoxKeys{"sn",     "alias", "online",   "vpn",
                                                             "remark", "ip",    "serverIP", "state"};
// BoxState is 7, so the seven keys from "sn" to "serverIP" are demanded and "state" may be
// missing.
constexpr size_t kBoxRequired = BoxState;

enum BoxAssocKey : size_t { BoxAssocSn, BoxAssocAlias, BoxAssocContact, BoxAssocKeyCount };
// Its parser passes BoxAssocKeyCount as the required number, so an entry needs all three keys and
// their order matters only for matching the enum.
constexpr std::array<std::string_view, BoxAssocKeyCount> kBoxAssocKeys{"sn", "alias", "contact"};

enum UsrAssocKey : size_t { UsrAssocUser, UsrAssocRemark, UsrAssocContact, UsrAssocKeyCount };
constexpr std::array<std::string_view, UsrAssocKeyCount> kUsrAssocKeys{"user", "remark", "contact"};

// Shared by the user list and the single-user reply. In the list it may run on an entry without
// "remark"; strUsrPasswd is left empty, as no reply key feeds it.
stUsrInfoData UsrFrom(const JsonRecord<UsrKeyCount>& fields) {
    stUsrInfoData usr;
    usr.bOnline = fields.Bool(UsrOnline);
    usr.nUsrType = fields.Int(UsrAuth);
    usr.nAccessFlags = fields.Int(UsrPermission);
    usr.strUsrName = fields.Text(UsrUser);
    usr.strComment = fields.Text(UsrRemark);
    return usr;
}

QString QueryValue(const QUrl& url, const QString& key) {
    // FullyDecoded undoes the percent-encoding of the request, so a value sent as A%2F1 comes back
    // as A/1. A missing key, or a URL without a query, gives an empty string.
    return QUrlQuery(url).queryItemValue(key, QUrl::FullyDecoded);
}

}  // namespace

bool ServerProtocol::ParseLogin(const QByteArray& body, stLoginResult& result, QString& strErrMsg,
                                bool& bDropLine) const {
    // Starts from a blank result, so a refused sign-in cannot leave a token from an earlier one
    // behind.
    result = stLoginResult();
    ReplyEnvelope envelope(kLoginRule, strErrMsg, bDropLine);
    return Guarded(
        envelope,
        [&] {
            if (!envelope.Read(body)) {
                return false;
            }
            const JsonObject& root = envelope.Root();
            // Read before the success check, so the user type of a refused sign-in still reaches
            // the caller when the envelope was readable. The remaining members stay at their
            // defaults in that case.
            result.nUsrType = root.Int("auth");
            if (!envelope.Succeeded()) {
                return false;
            }
            // A server that reports success without these five keys cannot be worked with, so the
            // sign-in fails with a text of its own instead of the one chosen by the code. "auth"
            // is not among the keys demanded.
            if (!root.HasAll({"token", "ca-text", "ca-name", "ver", "permission"})) {
                envelope.SetText(kIncompatibleServer);
                return false;
            }
            result.strToken = root.Text("token");
            result.strConfName = root.Text("ca-name");
            result.strConfText = root.Text("ca-text");
            result.strVersion = root.Text("ver");
            result.nAccessFlags = root.Int("permission");
            return true;
        },
        [&] { result = stLoginResult(); });
}

bool ServerProtocol::ParseLogout(const QByteArray& body, QString& strErrMsg, bool& bDropLine) const {
    ReplyEnvelope envelope(kLogoutRule, strErrMsg, bDropLine);
    return Guarded(
        envelope,
        [&] {
            // A token the server has already dropped is as good as signed out.
            if (!envelope.Read(body) || !(envelope.Succeeded() || envelope.Code() == 1)) {
                return false;
            }
            // Overwrites the text Read chose, because for code 1 that text may describe an error
            // although the sign-out counts as done.
            envelope.SetText(kLogoutDone);
            return true;
        },
        [] {});
}

bool ServerProtocol::ParseHeartBeats(const QByteArray& body, QString& strErrMsg, bool& bDropLine) const {
    ReplyEnvelope envelope(kBeatsRule, strErrMsg, bDropLine);
    return Guarded(
        envelope, [&] { return envelope.Read(body) && envelope.Code() != 1 && envelope.Succeeded(); }, [] {});
}

bool ServerProtocol::ParseQueryAllUsrs(const QByteArray& body, QVector<stUsrInfoData>& usrs, QString& strErrMsg,
                                       bool& bDropLine) const {
    // An entry with "user", "auth", "online" and "permission" but no "remark" still becomes a
    // record.
    return ParseList(body, kUsrListRule, "userlist", kUsrKeys, kUsrListRequired, usrs, strErrMsg, bDropLine,
                     [](const JsonRecord<UsrKeyCount>& fields) { return UsrFrom(fields); });
}

bool ServerProtocol::ParseQuerySingleUsr(const QByteArray& body, stUsrInfoData& usr, QString& strErrMsg,
                                         bool& bDropLine) const {
    usr = stUsrInfoData();
    ReplyEnvelope envelope(kUsrInfoRule, strErrMsg, bDropLine);
    return Guarded(
        envelope,
        [&] {
            if (!envelope.Read(body) || !envelope.Succeeded()) {
                return false;
            }
            // The user's fields sit directly in the root object beside the envelope keys, not in
            // an object of their own.
            const JsonRecord<UsrKeyCount> fields(envelope.Root(), kUsrKeys);
            // Stricter than the list: all five keys are needed, "remark" included. The check comes
            // before usr is filled, so a failure hands back a default record.
            if (!fields.HasFirst(UsrKeyCount)) {
                return false;
            }
            usr = UsrFrom(fields);
            return true;
        },
        [&] { usr = stUsrInfoData(); });
}

bool ServerProtocol::ParseRegisterUsr(const QByteArray& body, QString& strErrMsg, bool& bDropLine) const {
    // The rule is the one thing that differs between this parser and the other ParseSimple callers
    // with a full envelope; it brings the default text and the code table.
    return ParseSimple(body, kUsrAddRule, strErrMsg, bDropLine);
}

bool ServerProtocol::ParseDropUsr(const QByteArray& body, QString& strErrMsg, bool& bDropLine) const {
    return ParseSimple(body, kUsrRemoveRule, strErrMsg, bDropLine);
}

bool ServerProtocol::ParseModifyUsrPasswd(const QByteArray& body, QString& strErrMsg, bool& bDropLine) const {
    return ParseSimple(body, kUsrPasswdRule, strErrMsg, bDropLine);
}

bool ServerProtocol::ParseModifyUsrComment(const QByteArray& body, QString& strErrMsg, bool& bDropLine) const {
    return ParseSimple(body, kUsrInfoSetRule, strErrMsg, bDropLine);
}

bool ServerProtocol::ParseQueryUsrDeviceAssocInfo(const QByteArray& body, QVector<stBoxAssocData>& data,
                                                  QString& strErrMsg, bool& bDropLine) const {
    // A device entry missing any of the three keys, "contact" for instance, is left out of the
    // list.
    return ParseList(body, kUsrDeviceListRule, "devices", kBoxAssocKeys, BoxAssocKeyCount, data, strErrMsg, bDropLine,
                     [](const JsonRecord<BoxAssocKeyCount>& fields) {
                         stBoxAssocData box;
                         box.bContact = fields.Bool(BoxAssocContact);
                         box.strName = fields.Text(BoxAssocAlias);
                         box.strSN = fields.Text(BoxAssocSn);
                         return box;
                     });
}

bool ServerProtocol::ParseSetUsrDeviceAssocInfo(const QByteArray& body, QString& strErrMsg, bool& bDropLine) const {
    return ParseSimple(body, kUsrDeviceSetRule, strErrMsg, bDropLine);
}

bool ServerProtocol::ParseQueryDeviceAssocUsrInfo(const QByteArray& body, QVector<stUsrAssocData>& data,
                                                  QString& strErrMsg, bool& bDropLine) const {
    // Mirrors ParseQueryUsrDeviceAssocInfo from the device's side: entries sit under "users", and
    // each must have "user", "remark" and "contact".
    return ParseList(body, kDeviceUsrListRule, "users", kUsrAssocKeys, UsrAssocKeyCount, data, strErrMsg, bDropLine,
                     [](const JsonRecord<UsrAssocKeyCount>& fields) {
                         stUsrAssocData usr;
                         usr.bContact = fields.Bool(UsrAssocContact);
                         usr.strUsrName = fields.Text(UsrAssocUser);
                         usr.strComment = fields.Text(UsrAssocRemark);
                         return usr;
                     });
}

bool ServerProtocol::ParseSetDeviceAssocUsrInfo(const QByteArray& body, QString& strErrMsg, bool& bDropLine) const {
    // This endpoint has always been accepted with a partial envelope.
    return ParseSimple(body, kDeviceUsrSetRule, strErrMsg, bDropLine, EnvelopeKeys::Any);
}

bool ServerProtocol::ParseAddDevice(const QByteArray& body, QString& strErrMsg, bool& bDropLine) const {
    return ParseSimple(body, kAddDeviceRule, strErrMsg, bDropLine);
}

bool ServerProtocol::ParseRemoveDevice(const QByteArray& body, QString& strErrMsg, bool& bDropLine) const {
    return ParseSimple(body, kRemoveDeviceRule, strErrMsg, bDropLine);
}

bool ServerProtocol::ParseModifyDevice(const QByteArray& body, QString& strErrMsg, bool& bDropLine) const {
    return ParseSimple(body, kSetDeviceRule, strErrMsg, bDropLine);
}

bool ServerProtocol::ParseQueryBoxList(const QByteArray& body, QVector<stBoxData>& boxes, QString& strErrMsg,
                                       bool& bDropLine) const {
    // Written out instead of using ParseList because the two treat "devices" differently: here the
    // key must exist, but what it holds cannot make the parse fail.
    boxes.clear();
    ReplyEnvelope envelope(kDeviceListRule, strErrMsg, bDropLine);
    return Guarded(
        envelope,
        [&] {
            if (!envelope.Read(body) || !envelope.Succeeded()) {
                return false;
            }
            const JsonObject& root = envelope.Root();
            // A successful envelope without "devices" is a failed parse, so the caller can tell it
            // from a server that has no boxes.
            if (!root.Has("devices")) {
                return false;
            }
            // Anything but an array under "devices" is an empty list, not an error.
            boxes.reserve(qMin(root.ArraySize("devices"), kReserveLimit));
            root.ForEachObject("devices", [&](const JsonObject& item) {
                const JsonRecord<BoxKeyCount> fields(item, kBoxKeys);
                if (fields.HasFirst(kBoxRequired)) {
                    // nServerPort and strBind keep their defaults, since the list does not fill
                    // them; ParseQueryBoxInfo does. A caller merging both replies must not let one
                    // record overwrite the other whole.
                    stBoxData box;
                    box.bVpn = fields.Bool(BoxVpn);
                    box.bOnline = fields.Bool(BoxOnline);
                    box.strName = fields.Text(BoxAlias);
                    box.strSN = fields.Text(BoxSn);
                    box.nState = fields.Int(BoxState);
                    box.strComment = fields.Text(BoxRemark);
                    box.strIP = fields.Text(BoxIp);
                    box.strServerIP = fields.Text(BoxServerIP);
                    boxes.append(std::move(box));
                }
            });
            return true;
        },
        [&] { boxes.clear(); });
}

bool ServerProtocol::ParseQueryBoxInfo(const QByteArray& body, const QUrl& url, stBoxData& box, QString& strErrMsg,
                                       bool& bDropLine) const {
    box = stBoxData();
    ReplyEnvelope envelope(kDeviceStatusRule, strErrMsg, bDropLine);
    return Guarded(
        envelope,
        [&] {
            // The reply body is not read for a serial number, so it comes from the URL. It is set
            // before the body is read, which lets the caller match even a failed reply to its box.
            box.strSN = QueryValue(url, QStringLiteral("sn"));
            if (!envelope.Read(body) || !envelope.Succeeded()) {
                return false;
            }
            const JsonObject& root = envelope.Root();
            // Checked together before any of them is copied, so an incomplete reply leaves every
            // member but strSN at its default.
            if (!root.HasAll({"ip", "serverIP", "vpn", "serverPort", "bind"})) {
                return false;
            }
            // bOnline, nState, strName and strComment are not filled here; their default values
            // say nothing about the box.
            box.bVpn = root.Bool("vpn");
            box.strBind = root.Text("bind");
            box.strIP = root.Text("ip");
            box.strServerIP = root.Text("serverIP");
            box.nServerPort = root.Int("serverPort");
            return true;
        },
        [] {});
}

bool ServerProtocol::ParseSetBoxVpn(const QByteArray& body, const QUrl& url, stBoxData& box, QString& strErrMsg,
                                    bool& bDropLine) const {
    box = stBoxData();
    // Cleared here as well as in the envelope, because the URL lookup below can throw before an
    // envelope exists.
    bDropLine = false;
    try {
        // The direction has to be known before the envelope is built, as it picks the prefix for
        // the "%1" of the texts. Only the exact "true" means on; "True", "1" or a missing item
        // selects kVpnOffFailed.
        const bool bOn = QueryValue(url, QStringLiteral("vpn")) == QLatin1String("true");
        ReplyEnvelope envelope(kDeviceVpnRule, strErrMsg, bDropLine, bOn ? kVpnOnFailed : kVpnOffFailed);
        return Guarded(
            envelope,
            [&] {
                box.strSN = QueryValue(url, QStringLiteral("sn"));
                if (!envelope.Read(body) || !envelope.Succeeded()) {
                    return false;
                }
                const JsonObject& root = envelope.Root();
                if (!root.HasAll({"serverIP", "serverPort"})) {
                    return false;
                }
                // bVpn stays false even after a successful switch-on, so the caller has to take
                // the direction from its own request.
                box.strServerIP = root.Text("serverIP");
                box.nServerPort = root.Int("serverPort");
                return true;
            },
            [] {});
    } catch (...) {
        // Reached when the URL lookup or the envelope's constructor throws; strErrMsg may then
        // still hold what the caller passed in.
        return false;
    }
}

// ---------------------------------------------------------------- replies on a finished QNetworkReply

namespace {

// A request refused in the TLS handshake has no body; the parser's text would only say "unknown error".
bool WithTlsText(QNetworkReply* reply, QString& strErrMsg, bool bOk) {
    // The parse has already run as an argument of this call, so strErrMsg holds the parser's text
    // by now. It is replaced only if the parse failed and a TLS text exists; the success and
    // lost-sign-in flags pass through unchanged.
    if (!bOk) {
        const QString tls = ServerProtocol::TlsFailureText(reply);
        if (!tls.isEmpty()) strErrMsg = tls;
    }
    return bOk;
}

}  // namespace

bool ServerProtocol::ParseLogin(QNetworkReply* reply, stLoginResult& result, QString& strErrMsg,
                                bool& bDropLine) const {
    // Parse each reply once: for requests sent by Get or Post, ReadReplyBody hands the collected
    // body over a single time. The other reply overloads below follow the same pattern.
    return WithTlsText(reply, strErrMsg, ParseLogin(ReadReplyBody(reply), result, strErrMsg, bDropLine));
}

bool ServerProtocol::ParseLogout(QNetworkReply* reply, QString& strErrMsg, bool& bDropLine) const {
    return WithTlsText(reply, strErrMsg, ParseLogout(ReadReplyBody(reply), strErrMsg, bDropLine));
}

bool ServerProtocol::ParseHeartBeats(QNetworkReply* reply, QString& strErrMsg, bool& bDropLine) const {
    return WithTlsText(reply, strErrMsg, ParseHeartBeats(ReadReplyBody(reply), strErrMsg, bDropLine));
}

bool ServerProtocol::ParseQueryAllUsrs(QNetworkReply* reply, QVector<stUsrInfoData>& usrs, QString& strErrMsg,
                                       bool& bDropLine) const {
    return WithTlsText(reply, strErrMsg, ParseQueryAllUsrs(ReadReplyBody(reply), usrs, strErrMsg, bDropLine));
}

bool ServerProtocol::ParseQuerySingleUsr(QNetworkReply* reply, stUsrInfoData& usr, QString& strErrMsg,
                                         bool& bDropLine) const {
    return WithTlsText(reply, strErrMsg, ParseQuerySingleUsr(ReadReplyBody(reply), usr, strErrMsg, bDropLine));
}

bool ServerProtocol::ParseRegisterUsr(QNetworkReply* reply, QString& strErrMsg, bool& bDropLine) const {
    return WithTlsText(reply, strErrMsg, ParseRegisterUsr(ReadReplyBody(reply), strErrMsg, bDropLine));
}

bool ServerProtocol::ParseDropUsr(QNetworkReply* reply, QString& strErrMsg, bool& bDropLine) const {
    return WithTlsText(reply, strErrMsg, ParseDropUsr(ReadReplyBody(reply), strErrMsg, bDropLine));
}

bool ServerProtocol::ParseModifyUsrPasswd(QNetworkReply* reply, QString& strErrMsg, bool& bDropLine) const {
    return WithTlsText(reply, strErrMsg, ParseModifyUsrPasswd(ReadReplyBody(reply), strErrMsg, bDropLine));
}

bool ServerProtocol::ParseModifyUsrComment(QNetworkReply* reply, QString& strErrMsg, bool& bDropLine) const {
    return WithTlsText(reply, strErrMsg, ParseModifyUsrComment(ReadReplyBody(reply), strErrMsg, bDropLine));
}

bool ServerProtocol::ParseQueryUsrDeviceAssocInfo(QNetworkReply* reply, QVector<stBoxAssocData>& data,
                                                  QString& strErrMsg, bool& bDropLine) const {
    return WithTlsText(reply, strErrMsg,
                       ParseQueryUsrDeviceAssocInfo(ReadReplyBody(reply), data, strErrMsg, bDropLine));
}

bool ServerProtocol::ParseSetUsrDeviceAssocInfo(QNetworkReply* reply, QString& strErrMsg, bool& bDropLine) const {
    return WithTlsText(reply, strErrMsg, ParseSetUsrDeviceAssocInfo(ReadReplyBody(reply), strErrMsg, bDropLine));
}

bool ServerProtocol::ParseQueryDeviceAssocUsrInfo(QNetworkReply* reply, QVector<stUsrAssocData>& data,
                                                  QString& strErrMsg, bool& bDropLine) const {
    return WithTlsText(reply, strErrMsg,
                       ParseQueryDeviceAssocUsrInfo(ReadReplyBody(reply), data, strErrMsg, bDropLine));
}

bool ServerProtocol::ParseSetDeviceAssocUsrInfo(QNetworkReply* reply, QString& strErrMsg, bool& bDropLine) const {
    return WithTlsText(reply, strErrMsg, ParseSetDeviceAssocUsrInfo(ReadReplyBody(reply), strErrMsg, bDropLine));
}

bool ServerProtocol::ParseAddDevice(QNetworkReply* reply, QString& strErrMsg, bool& bDropLine) const {
    return WithTlsText(reply, strErrMsg, ParseAddDevice(ReadReplyBody(reply), strErrMsg, bDropLine));
}

bool ServerProtocol::ParseRemoveDevice(QNetworkReply* reply, QString& strErrMsg, bool& bDropLine) const {
    return WithTlsText(reply, strErrMsg, ParseRemoveDevice(ReadReplyBody(reply), strErrMsg, bDropLine));
}

bool ServerProtocol::ParseModifyDevice(QNetworkReply* reply, QString& strErrMsg, bool& bDropLine) const {
    return WithTlsText(reply, strErrMsg, ParseModifyDevice(ReadReplyBody(reply), strErrMsg, bDropLine));
}

bool ServerProtocol::ParseQueryBoxList(QNetworkReply* reply, QVector<stBoxData>& boxes, QString& strErrMsg,
                                       bool& bDropLine) const {
    return WithTlsText(reply, strErrMsg, ParseQueryBoxList(ReadReplyBody(reply), boxes, strErrMsg, bDropLine));
}

bool ServerProtocol::ParseQueryBoxInfo(QNetworkReply* reply, stBoxData& box, QString& strErrMsg,
                                       bool& bDropLine) const {
    // The reply's URL goes along because the serial number is looked up in its query. A null reply
    // gives an empty QUrl and so an empty strSN.
    return WithTlsText(
        reply, strErrMsg,
        ParseQueryBoxInfo(ReadReplyBody(reply), reply ? reply->url() : QUrl(), box, strErrMsg, bDropLine));
}

bool ServerProtocol::ParseSetBoxVpn(QNetworkReply* reply, stBoxData& box, QString& strErrMsg, bool& bDropLine) const {
    // With a null reply the empty QUrl has no "vpn" item, so the texts get the kVpnOffFailed
    // prefix.
    return WithTlsText(reply, strErrMsg,
                       ParseSetBoxVpn(ReadReplyBody(reply), reply ? reply->url() : QUrl(), box, strErrMsg, bDropLine));
}

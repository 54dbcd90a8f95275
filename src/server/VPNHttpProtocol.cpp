/*
 * Builds the HTTP requests to the server and turns its JSON replies into data structures, a
 * message and a flag for a dropped sign-in. A request method puts path and escaped query together
 * and sends them through Get or Post, which attach handlers that note TLS faults and collect the
 * body under a size limit. Once the reply has finished, the matching Parse overload takes that
 * body, reads the common envelope against a table of error codes and then the fields of its own.
 * The body and the TLS faults travel on the QNetworkReply itself, so nothing about a single
 * request is kept in the protocol object.
 */
#include "VPNHttpProtocol.h"

#include <QCryptographicHash>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslError>
#include <QSslSocket>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <utility>

#include "JsonReader.h"
#include "JsonRecord.h"

namespace {

// ---------------------------------------------------------------- requests

using QueryItem = std::pair<const char*, QString>;

// Joins path and items into one string: for the items sn = "A&1" and vpn = "true" it gives
// path?sn=A%261&vpn=true. Item names are appended unescaped, so they must be plain literals. An
// empty value still leaves its "name=" in the query.
QByteArray PathAndQuery(const char* szPath, std::initializer_list<QueryItem> items) {
    QByteArray out(szPath);
    char separator = '?';
    for (const QueryItem& item : items) {
        out += separator;
        out += item.first;
        out += '=';
        // Everything but the unreserved characters is escaped, so "&", "=", "+" or "#" in a name stay in it.
        out += item.second.toUtf8().toPercentEncoding();
        // Only the first item follows a "?"; from the second on the separator is "&".
        separator = '&';
    }
    return out;
}

// ParseSetBoxVpn compares the "vpn" value of the request URL with "true", so the spelling here and
// there must stay the same.
QString Bool(bool b) {
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// nlohmann::json expects its strings in UTF-8, which is what toStdString yields.
std::string Utf8(const QString& text) {
    return text.toStdString();
}

QByteArray Dump(const nlohmann::ordered_json& doc) {
    // Compact, UTF-8 kept as is; texts that cannot be encoded are replaced rather than thrown at.
    const std::string text = doc.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    // The length is passed along, so the copy does not depend on a terminating zero.
    return QByteArray(text.data(), static_cast<int>(text.size()));
}

// ---------------------------------------------------------------- replies

enum CodeFlag { CodeNone = 0, CodeLost = 1, CodeSucRegardless = 2 };

// One line of a reply table: the server's error code, the message for it and how the code affects
// the outcome. The flags are bits and can be combined with "|".
struct CodeText {
    int nCode = 0;
    const char* szText = nullptr;  // nullptr ends the table
    int nFlags = CodeNone;
};

// Messages for one kind of request. Entries not listed are value-initialised and so have a null
// szText, which is what ends the search in FindCode. A table can hold at most 8 codes; with all 8
// in use the end of the array ends the search.
struct ReplyRule {
    const char* szDefault = "";
    std::array<CodeText, 8> codes{};
};

// The first entry with the code wins. Null means the code is not listed, and the caller then keeps
// the default text. The pointer leads into the rule and is valid as long as the rule is.
const CodeText* FindCode(const ReplyRule& rule, int nCode) {
    for (const CodeText& entry : rule.codes) {
        if (!entry.szText) {
            break;
        }
        if (entry.nCode == nCode) {
            return &entry;
        }
    }
    return nullptr;
}

// clang-format off
const ReplyRule kLoginRule{"登录失败，未知错误", {{
    {0, "登录成功"},
    {1, "登录失败，用户名或密码无效"},
    {2, "登录失败，用户已登录"},
    {11, "登录失败，用户名密码过长"}}}};
// No codes are listed: a failed sign-out shows the default text whatever the code, and ParseLogout
// judges code 1 itself.
const ReplyRule kLogoutRule{"注销失败，未知错误", {}};
// The default text is empty, so a failed heartbeat brings a message only for code 1, the one that
// also reports the sign-in as lost.
const ReplyRule kBeatsRule{"", {{
    {1, "连接超时", CodeLost}}}};

// Code 1 means a lost sign-in here and in the tables below, hence CodeLost. In kLoginRule the same
// number stands for a wrong name or password, so the flag must not be carried over to that table.
const ReplyRule kUsrAddRule{"新增用户失败，未知错误", {{
    {0, "新增用户成功"},
    {1, "新增用户失败，连接超时", CodeLost},
    {2, "新增用户失败，用户无权限"},
    {3, "新增用户失败，用户名已被使用"},
    {4, "新增用户失败，用户数量过多"}}}};
// Code 3 says the user is already gone. That is the state the request wanted, so CodeSucRegardless
// turns it into a success even when the server sends "succeed" as false.
const ReplyRule kUsrRemoveRule{"删除用户失败，未知错误", {{
    {0, "删除用户成功"},
    {1, "删除用户失败，连接超时", CodeLost},
    {2, "删除用户失败，用户无权限"},
    {3, "删除用户失败，用户名已已被删除", CodeSucRegardless}}}};
const ReplyRule kUsrPasswdRule{"修改用户密码失败，未知错误", {{
    {0, "修改用户密码成功"},
    {1, "修改用户密码失败，连接超时", CodeLost},
    {2, "修改用户密码失败，用户无权限"},
    {3, "修改用户密码失败，用户名不存在"},
    {4, "修改用户密码失败，旧密码错误"},
    {5, "修改用户密码失败，新密码无效"}}}};
const ReplyRule kUsrInfoSetRule{"修改用户备注信息失败，未知错误", {{
    {0, "修改用户备注信息成功"},
    {1, "修改用户备注信息失败，连接超时", CodeLost},
    {2, "修改用户备注信息失败，用户无权限"},
    {3, "修改用户备注信息失败，用户名不存在"}}}};
// Code 2 is about the caller not being an administrator; the single-user table below words the
// same number as a missing permission.
const ReplyRule kUsrListRule{"拉取用户列表信息失败，未知错误", {{
    {0, "拉取用户列表信息成功"},
    {1, "拉取用户列表信息失败，连接超时", CodeLost},
    {2, "拉取用户列表信息失败，用户不是管理员"}}}};
const ReplyRule kUsrInfoRule{"拉取用户信息失败，未知错误", {{
    {0, "拉取用户信息成功"},
    {1, "拉取用户信息失败，连接超时", CodeLost},
    {2, "拉取用户信息失败，用户无权限"},
    {3, "拉取用户信息失败，用户名不存在"}}}};

const ReplyRule kUsrDeviceListRule{"拉取用户关联的设备列表失败，未知错误", {{
    {0, "拉取用户关联的设备列表成功"},
    {1, "拉取用户关联的设备列表失败，连接超时", CodeLost},
    {2, "拉取用户关联的设备列表失败，用户无权限"},
    {3, "拉取用户关联的设备列表失败，用户不存在"}}}};
const ReplyRule kUsrDeviceSetRule{"设置用户关联的设备列表失败，未知错误", {{
    {0, "设置用户关联的设备列表成功"},
    {1, "设置用户关联的设备列表失败，连接超时", CodeLost},
    {2, "设置用户关联的设备列表失败，用户无权限"},
    {3, "设置用户关联的设备列表失败，用户不存在"}}}};
const ReplyRule kDeviceUsrListRule{"拉取设备关联的用户列表失败，未知错误", {{
    {0, "拉取设备关联的用户列表成功"},
    {1, "拉取设备关联的用户列表失败，连接超时", CodeLost},
    {2, "拉取设备关联的用户列表失败，用户无权限"},
    {3, "拉取设备关联的用户列表失败，设备不存在"}}}};
const ReplyRule kDeviceUsrSetRule{"拉取设备关联的用户列表相关信息失败，未知错误", {{
    {0, "拉取设备关联的用户列表相关信息成功"},
    {1, "拉取设备关联的用户列表相关信息失败，连接超时", CodeLost},
    {2, "拉取设备关联的用户列表相关信息失败，用户无权限"},
    {3, "拉取设备关联的用户列表相关信息失败，设备不存在"}}}};

const ReplyRule kAddDeviceRule{"添加设备失败，未知错误", {{
    {0, "添加设备成功"},
    {1, "添加设备失败，连接超时", CodeLost},
    {2, "添加设备失败，用户无权限"},
    {3, "添加设备失败，不能重复添加"},
    {4, "添加设备失败，该设备已经被其他域添加"}}}};
// As with users, removing a device that no longer exists counts as done.
const ReplyRule kRemoveDeviceRule{"删除设备失败，未知错误", {{
    {0, "删除设备成功"},
    {1, "删除设备失败，连接超时", CodeLost},
    {2, "删除设备失败，用户无权限"},
    {3, "删除设备失败，设备不存在", CodeSucRegardless}}}};
const ReplyRule kSetDeviceRule{"修改设备失败，未知错误", {{
    {0, "修改设备成功"},
    {1, "修改设备失败，连接超时", CodeLost},
    {2, "修改设备失败，用户无权限"},
    {3, "修改设备失败，设备不存在", CodeSucRegardless},
    {4, "修改设备失败，服务器IP地址无效"}}}};
const ReplyRule kDeviceListRule{"拉取设备列表状态相关信息失败，未知错误", {{
    {0, "拉取设备列表状态相关信息成功"},
    {1, "拉取设备列表状态相关信息失败，连接超时", CodeLost}}}};
// Code 3 is a real failure here: a status cannot be read from a device that does not exist.
const ReplyRule kDeviceStatusRule{"拉取设备状态信息失败，未知错误", {{
    {0, "拉取设备状态信息成功"},
    {1, "拉取设备状态信息失败，连接超时", CodeLost},
    {2, "拉取设备状态信息失败，用户无权限"},
    {3, "拉取设备状态信息失败，设备不存在"}}}};
// "%1" is the direction of the switch, taken from the request.
const ReplyRule kDeviceVpnRule{"%1，未知错误", {{
    {0, "设置组网成功"},
    {1, "%1，连接超时", CodeLost},
    {2, "%1，用户无权限"},
    {3, "%1，设备不存在"},
    {4, "%1，设备已占用"},
    {5, "%1，设备不在线"},
    {10, "%1，过多用户在使用设备"}}}};
// clang-format on

// Lists are reserved up front, but never more than this: the element count comes from the peer.
constexpr int kReserveLimit = 65536;

// How much of "succeed", "info" and "error" a reply must carry to be taken as an answer: all
// three, or at least one.
enum class EnvelopeKeys { All, Any };

// Steps every reply shares: default text, the envelope, the code table and the success flag.
class ReplyEnvelope {
public:
    // Writes the outcome of a failure into the caller's variables at once, so each early exit
    // later on already has the default text and no drop flag. The envelope keeps references to the
    // rule, the text and the flag, so all three must outlive it.
    ReplyEnvelope(const ReplyRule& rule, QString& strErrMsg, bool& bDropLine, QString strPrefix = QString())
        : m_rule(rule), m_strErrMsg(strErrMsg), m_bDropLine(bDropLine), m_strPrefix(std::move(strPrefix)) {
        m_bDropLine = false;
        m_strErrMsg = Text(m_rule.szDefault);
    }

    // False when the body is empty, not a JSON object or lacks the envelope keys.
    bool Read(const QByteArray& body, EnvelopeKeys keys = EnvelopeKeys::All) {
        // A body that is too long or cannot be parsed leaves the default text from the constructor
        // in place.
        if (!m_reader.Parse(body, VPNHttpProtocol::kMaxReplyBodySize)) {
            return false;
        }
        const JsonObject& root = m_reader.Root();
        const bool bEnvelope = keys == EnvelopeKeys::All ? root.HasAll({"succeed", "info", "error"})
                                                         : root.HasAny({"succeed", "info", "error"});
        if (!bEnvelope) {
            return false;
        }
        // The error code picks the message and the drop flag, while success is taken from
        // "succeed". With kUsrRemoveRule, a reply of succeed=false and error=3 first sets m_bSuc
        // to false, then finds the entry with CodeSucRegardless and ends as a success.
        m_nCode = root.Int("error");
        m_bSuc = root.Bool("succeed");
        if (const CodeText* entry = FindCode(m_rule, m_nCode)) {
            m_strErrMsg = Text(entry->szText);
            // A bit test: for CodeLost 1 & 1 is 1 and the flag is set, for CodeSucRegardless 2 & 1
            // is 0 and it is not.
            m_bDropLine = (entry->nFlags & CodeLost) != 0;
            if (entry->nFlags & CodeSucRegardless) {
                m_bSuc = true;
            }
        }
        // True says only that the envelope could be read; whether the server agreed to the request
        // is answered by Succeeded.
        return true;
    }

    // Belongs to the reader in this envelope, so the reference must not be kept beyond the
    // envelope's life.
    const JsonObject& Root() const { return m_reader.Root(); }
    bool Succeeded() const { return m_bSuc; }
    int Code() const { return m_nCode; }
    // Replaces the message from the table, for outcomes that a parser detects on its own.
    void SetText(const char* szText) { m_strErrMsg = Text(szText); }
    // After an exception: nothing of the reply counts.
    void Reset() {
        m_bDropLine = false;
        m_strErrMsg = Text(m_rule.szDefault);
    }

private:
    // Puts the prefix in place of "%1": "%1，设备不在线" with the prefix "设备组网失败" becomes
    // "设备组网失败，设备不在线". Texts without the mark pass through unchanged, and with no prefix nothing is
    // replaced.
    QString Text(const char* szText) const {
        QString text = QString::fromUtf8(szText);
        if (!m_strPrefix.isEmpty()) {
            text.replace(QLatin1String("%1"), m_strPrefix);
        }
        return text;
    }

    const ReplyRule& m_rule;
    QString& m_strErrMsg;
    bool& m_bDropLine;
    // Must be set before the constructor body runs, because the default text is already built with
    // it there.
    QString m_strPrefix;
    // Holds the parsed document that Root refers to.
    JsonReader m_reader;
    int m_nCode = 0;
    bool m_bSuc = false;
};

// Runs one parse; anything thrown (allocation failure) ends as a failed parse with the default text.
template <typename Fn, typename Reset>
bool Guarded(ReplyEnvelope& envelope, Fn&& fn, Reset&& reset) noexcept {
    // Only an exception leads to the reset; a plain false from fn keeps the message and the drop
    // flag that the envelope has set, so the caller still learns why the server refused.
    try {
        return fn();
    } catch (...) {
        // Clearing up builds strings and can itself throw. The function is noexcept, so an
        // exception escaping from here would end the program.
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
    // The envelope's constructor builds the default text before Guarded can catch anything, so
    // this outer block covers an exception from there.
    try {
        ReplyEnvelope envelope(rule, strErrMsg, bDropLine);
        return Guarded(
            envelope, [&] { return envelope.Read(body, keys) && envelope.Succeeded(); }, [] {});
    } catch (...) {
        // The message is left alone, since assigning a new text could throw once more.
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
    // Emptied before anything that can fail, so entries from an earlier call never survive a
    // failed one.
    list.clear();
    ReplyEnvelope envelope(rule, strErrMsg, bDropLine);
    return Guarded(
        envelope,
        [&] {
            // Read has to come first: until it has run, Succeeded is false and there is no root to
            // look at.
            if (!envelope.Read(body) || !envelope.Succeeded()) {
                return false;
            }
            const JsonObject& root = envelope.Root();
            // A list announced with a million elements reserves room for 65536 and grows by append
            // beyond that; one with 20 elements reserves 20.
            list.reserve(qMin(root.ArraySize(key), kReserveLimit));
            // What ForEachObject reports becomes the result of the whole parse, unlike in
            // ParseQueryBoxList, which ignores it.
            return root.ForEachObject(key, [&](const JsonObject& item) {
                const JsonRecord<KeyCount> fields(item, keys);
                // An element without its required keys is skipped, and the others still reach the
                // list.
                if (fields.HasFirst(required)) {
                    list.append(make(fields));
                }
            });
        },
        [&] { list.clear(); });
}

// Keys of the records, required ones first.
enum UsrKey : size_t { UsrUser, UsrAuth, UsrOnline, UsrPermission, UsrRemark, UsrKeyCount };
// The enum values serve as indexes into this array, so both must keep the same order, and a new
// key has to be added to both.
constexpr std::array<std::string_view, UsrKeyCount> kUsrKeys{"user", "auth", "online", "permission", "remark"};
// UsrRemark has the value 4, so the first four keys, "user" to "permission", are required. A key
// that becomes optional has to move behind this boundary.
constexpr size_t kUsrListRequired = UsrRemark;  // in the list, "remark" may be missing

// "state" comes last because it is the only optional key; anything placed before BoxState is
// required of every box in the list.
enum BoxKey : size_t { BoxSn, BoxAlias, BoxOnline, BoxVpn, BoxRemark, BoxIp, BoxServerIP, BoxState, BoxKeyCount };
constexpr std::array<std::string_view, BoxKeyCount> kBoxKeys{"sn",     "alias", "online",   "vpn",
                                                             "remark", "ip",    "serverIP", "state"};
// BoxState has the value 7, which covers the seven keys from "sn" to "serverIP".
constexpr size_t kBoxRequired = BoxState;

enum BoxAssocKey : size_t { BoxAssocSn, BoxAssocAlias, BoxAssocContact, BoxAssocKeyCount };
// The parser passes the full count of 3 as required, so an element lacking any of these keys is
// dropped.
constexpr std::array<std::string_view, BoxAssocKeyCount> kBoxAssocKeys{"sn", "alias", "contact"};

enum UsrAssocKey : size_t { UsrAssocUser, UsrAssocRemark, UsrAssocContact, UsrAssocKeyCount };
// The counterpart for the users of a device; again all three keys are required.
constexpr std::array<std::string_view, UsrAssocKeyCount> kUsrAssocKeys{"user", "remark", "contact"};

// Shared by the user list and the single-user query. The two differ only in which keys they demand
// beforehand, so this function does no checking. The password field is left at its default, as
// replies are not read for one.
stUsrInfoData UsrFrom(const JsonRecord<UsrKeyCount>& fields) {
    stUsrInfoData usr;
    usr.bOnline = fields.Bool(UsrOnline);
    usr.nUsrType = fields.Int(UsrAuth);
    usr.nAccessFlags = fields.Int(UsrPermission);
    usr.strUsrName = fields.Text(UsrUser);
    usr.strComment = fields.Text(UsrRemark);
    return usr;
}

// Undoes the escaping of PathAndQuery: from "sn=A%261" it returns "A&1". A key that is not in the
// query gives an empty string.
QString QueryValue(const QUrl& url, const QString& key) {
    return QUrlQuery(url).queryItemValue(key, QUrl::FullyDecoded);
}

}  // namespace

VPNHttpProtocol::~VPNHttpProtocol() = default;

// Gives the form in which passwords go into requests: the MD5 digest of the UTF-8 bytes as 32
// hexadecimal digits in upper case. An empty password also gives 32 digits, so the result never
// tells whether one was entered.
QString VPNHttpProtocol::Md5Upper(const QString& strPasswd) {
    QByteArray bytes = strPasswd.toUtf8();
    // toUtf8 keeps a zero character inside the text. Hashing stops in front of it, so "ab", a zero
    // and "cd" give the same digest as "ab".
    const int nZero = bytes.indexOf('\0');
    if (nZero >= 0) {
        bytes.truncate(nZero);
    }
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
}

// ---------------------------------------------------------------- transport

QString VPNHttpProtocol::ServerBase(const QString& strServer, QString* error) {
    if (!strServer.contains(QLatin1String("://"))) return QStringLiteral("http://") + strServer;
    const QUrl url(strServer, QUrl::StrictMode);
    const QString scheme = url.scheme();
    // Path and query of each request are appended to the base, so the address may bring none of
    // its own, apart from a lone "/". User information is refused as well.
    const bool bOk = url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
                     !url.host().isEmpty() && url.userInfo().isEmpty() && !url.hasQuery() && !url.hasFragment() &&
                     (url.path().isEmpty() || url.path() == QLatin1String("/"));
    if (!bOk) {
        // Callers that need no message pass null; for them the empty result alone signals the
        // refusal.
        if (error) *error = QStringLiteral("登录服务器地址无效：%1").arg(strServer);
        return QString();
    }
    return scheme + QStringLiteral("://") + url.authority(QUrl::FullyEncoded);
}

// Prepares the TLS settings for the connections, with the certificates of an optional PEM file
// added to the system's. The file can be left out by passing an empty name. On failure error holds
// the message.
bool VPNHttpProtocol::MakeSslConfiguration(const QString& caFile, QSslConfiguration& out, QString& error) {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    // Demands a valid server certificate; a fault in it then fails the handshake instead of
    // passing unnoticed.
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    config.setProtocol(QSsl::TlsV1_2OrLater);
    if (!caFile.isEmpty()) {
        // A CA file far larger than any bundle is not read whole.
        constexpr qint64 kMaxCaFileSize = 4 * 1024 * 1024;
        QFile file(caFile);
        // Tested apart from opening, so that a wrong path and an unreadable file get different
        // messages.
        if (!file.exists()) {
            error = QStringLiteral("服务器CA证书文件不存在：%1").arg(caFile);
            return false;
        }
        if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxCaFileSize) {
            error = QStringLiteral("服务器CA证书文件无法读取：%1").arg(caFile);
            return false;
        }
        // The read has the same limit of 4 * 1024 * 1024 = 4194304 bytes as the size check, so it
        // stays bounded even if the file grows in between.
        QList<QSslCertificate> certificates = QSslCertificate::fromData(file.read(kMaxCaFileSize), QSsl::Pem);
        // Null certificates are removed first, so a file that holds nothing usable ends up as an
        // empty list and is reported below.
        certificates.erase(std::remove_if(certificates.begin(), certificates.end(),
                                          [](const QSslCertificate& c) { return c.isNull(); }),
                           certificates.end());
        if (certificates.isEmpty()) {
            error = QStringLiteral("服务器CA证书文件中没有证书：%1").arg(caFile);
            return false;
        }
        // Naming CA certificates ends Qt's loading of the system's on demand, so they are named too (read
        // once: the system's store does not change while the client runs).
        static const QList<QSslCertificate> systemCertificates = QSslConfiguration::systemCaCertificates();
        // setCaCertificates replaces the whole list. Joining both lists lets servers signed by a
        // system authority go on working beside those signed by one from the file.
        config.setCaCertificates(systemCertificates + certificates);
    }
    // Assigned only after everything has worked, so a failed call leaves the caller's
    // configuration as it was.
    out = config;
    return true;
}

namespace {

// Gives the user a reason in place of Qt's error code. Faults not listed keep Qt's own
// description.
QString CertificateFault(const QSslError& fault) {
    switch (fault.error()) {
        case QSslError::HostNameMismatch:
            return QStringLiteral("证书上的名称与服务器地址不符");
        case QSslError::CertificateExpired:
            return QStringLiteral("证书已过期");
        case QSslError::CertificateNotYetValid:
            return QStringLiteral("证书尚未生效");
        case QSslError::CertificateRevoked:
            return QStringLiteral("证书已被吊销");
        // These codes all concern the chain up to a trusted authority. Qt may report several of
        // them for one certificate, and they share one text, which KeepTlsErrors then shows once.
        case QSslError::SelfSignedCertificate:
        case QSslError::SelfSignedCertificateInChain:
        case QSslError::UnableToGetLocalIssuerCertificate:
        case QSslError::UnableToGetIssuerCertificate:
        case QSslError::UnableToVerifyFirstCertificate:
        case QSslError::CertificateUntrusted:
        case QSslError::CertificateRejected:
            return QStringLiteral("证书的签发者不受信任");
        default:
            return fault.errorString();
    }
}

// Name of the dynamic property through which KeepTlsErrors hands the collected texts to
// TlsFailureText. As it sits on the reply, it vanishes together with it.
constexpr char kTlsErrorsProperty[] = "tarvoTlsErrors";

}  // namespace

// Has to be called right after the request is started, before the event loop runs again, or the
// signal could be missed. The reply is also the context of the connection, so the handler cannot
// outlive it.
void VPNHttpProtocol::KeepTlsErrors(QNetworkReply* reply) {
    // Nothing ignores the faults, so the handshake fails and the request is never sent.
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [reply](const QList<QSslError>& faults) {
        // Starts from what is already stored, because the signal can come more than once for a
        // reply; duplicates are dropped and the order of arrival is kept.
        QStringList texts = reply->property(kTlsErrorsProperty).toStringList();
        for (const QSslError& fault : faults) {
            const QString text = CertificateFault(fault);
            if (!texts.contains(text)) texts << text;
        }
        reply->setProperty(kTlsErrorsProperty, texts);
    });
}

// An empty result means that the failure, if there was one, had nothing to do with TLS. Callers
// rely on that to keep their own message.
QString VPNHttpProtocol::TlsFailureText(QNetworkReply* reply) {
    if (!reply) return QString();
    const QStringList faults = reply->property(kTlsErrorsProperty).toStringList();
    // Certificate faults come first since they name the cause; the handshake error that follows
    // from them says less.
    if (!faults.isEmpty()) return QStringLiteral("服务器证书无效：") + faults.join(QStringLiteral("；"));
    // Covers a handshake that broke without a certificate fault, for instance when the two sides
    // share no protocol version.
    if (reply->error() == QNetworkReply::SslHandshakeFailedError)
        return QStringLiteral("无法与服务器建立加密连接：") + reply->errorString();
    return QString();
}

// Common start of Get and Post. ServerBase is called without an error pointer, so an address it
// refuses yields a URL without a host and shows up as a failed reply, not as a message from here.
QNetworkRequest VPNHttpProtocol::Request(const QString& strServer, const QByteArray& pathAndQuery) const {
    QNetworkRequest request(QUrl(ServerBase(strServer) + QString::fromLatin1(pathAndQuery)));
    // A redirect could take the request, token and all, to another server or to plain HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // A null configuration means none has been set; the request then keeps Qt's default.
    if (!m_ssl.isNull()) request.setSslConfiguration(m_ssl);
    return request;
}

// Sends the request and attaches the handlers before returning to the event loop, so no arrival or
// fault slips past them. The manager is used without a null check. The caller has to delete the
// reply, as usual with Qt.
QNetworkReply* VPNHttpProtocol::Get(QNetworkAccessManager* manager, const QString& strServer,
                                    const QByteArray& pathAndQuery) const {
    QNetworkReply* reply = manager->get(Request(strServer, pathAndQuery));
    KeepTlsErrors(reply);
    LimitReplySize(reply);
    return reply;
}

QNetworkReply* VPNHttpProtocol::Post(QNetworkAccessManager* manager, const QString& strServer,
                                     const QByteArray& pathAndQuery, const QByteArray& body) const {
    QNetworkRequest request = Request(strServer, pathAndQuery);
    // Without this header Qt would warn and send the JSON as form data.
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json;charset=UTF-8"));
    // From here on a POST is treated like a GET, so its reply can go through the same parsers.
    QNetworkReply* reply = manager->post(request, body);
    KeepTlsErrors(reply);
    LimitReplySize(reply);
    return reply;
}

namespace {

// The body of a reply sent through Get/Post, taken from the reply as it arrives. Reading it at once is what
// lets the network thread go on reading while the size is checked (see LimitReplySize).
class ReplyBody : public QObject {
public:
    // The class has no Q_OBJECT, so Qt cannot tell it from other children by type. The object name
    // is what Of finds it by, and no other child of a reply may use it.
    static constexpr char kName[] = "tarvoReplyBody";
    // Being a child of the reply, the object is deleted along with it and needs no clean-up.
    explicit ReplyBody(QNetworkReply* reply) : QObject(reply) { setObjectName(QLatin1String(kName)); }
    static ReplyBody* Of(QNetworkReply* reply) {
        return reply->findChild<ReplyBody*>(QLatin1String(kName), Qt::FindDirectChildrenOnly);
    }
    // What has been taken from the reply so far, never more than kMaxReplyBodySize.
    QByteArray bytes;
    // Stays set once the limit is passed; from then on bytes is empty and ReadReplyBody returns
    // nothing.
    bool bTooLarge = false;
};

}  // namespace

void VPNHttpProtocol::LimitReplySize(QNetworkReply* reply) {
    if (!reply) {
        return;
    }
    // Left to itself the network thread reads as fast as the sender writes and queues it all for this
    // thread, which sees the size only once that queue is worked off: hundreds of megabytes from a fast
    // sender before the bound below is checked. A read buffer holds it to a little ahead of what this
    // thread has taken, and taking every arrival at once keeps it reading.
    reply->setReadBufferSize(kReadAheadSize);
    // Not leaked: the constructor makes the reply its parent.
    auto* body = new ReplyBody(reply);
    auto abortIf = [reply, body](bool bTooLarge) {
        // A reply that has already finished is not aborted and not marked; ReadReplyBody adds up
        // the sizes again and refuses it there.
        if (bTooLarge && reply->isRunning()) {
            // The mark is set before abort(), because abort() emits finished while it is still
            // running, and a handler of that signal may call ReadReplyBody at once.
            body->bTooLarge = true;
            body->bytes.clear();
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, body, abortIf] {
        bool bOk = false;
        const qint64 nLength = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&bOk);
        // An announced length over the limit ends the transfer before the body is collected.
        // Without a usable header bOk is false, and only the count of received bytes decides.
        abortIf(bOk && nLength > kMaxReplyBodySize);
        // One allocation for a body of announced size, with room for an in-place parse behind it.
        if (bOk && nLength > 0 && nLength <= kMaxReplyBodySize && body->bytes.isEmpty())
            body->bytes.reserve(static_cast<int>(nLength) + JsonReader::kPadding);
    });
    // Every arrival of data is checked (readyRead); the progress signal alone is throttled.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body, abortIf] {
        // Data that still arrives after the abort must not fill the cleared buffer again.
        if (body->bTooLarge) return;
        const qint64 nAvailable = reply->bytesAvailable();
        // Checked before the buffer grows. The sum is formed in 64 bits, so it cannot overflow,
        // and passing this test keeps the casts to int below in range.
        if (body->bytes.size() + nAvailable > kMaxReplyBodySize) {
            abortIf(true);
            return;
        }
        const int nOld = body->bytes.size();
        body->bytes.resize(nOld + static_cast<int>(nAvailable));
        const qint64 nRead = reply->read(body->bytes.data() + nOld, nAvailable);
        // Cuts the buffer back to what was really read. With 1000 bytes held and 500 available, a
        // read of 480 leaves 1480 bytes, and a failed read of -1 counts as 0 and leaves 1000.
        body->bytes.resize(nOld + static_cast<int>(qMax<qint64>(nRead, 0)));
    });
}

// Joins what LimitReplySize has collected with what is still waiting in the reply. Null, an
// aborted transfer and too much data all give an empty body, which the parsers treat as a failure.
// The reply's HTTP status and error are not looked at.
QByteArray VPNHttpProtocol::ReadReplyBody(QNetworkReply* reply) {
    if (!reply) {
        return QByteArray();
    }
    QByteArray body;
    // A reply that did not go through LimitReplySize has no such child; its body is then read from
    // the reply alone.
    if (ReplyBody* taken = ReplyBody::Of(reply)) {
        if (taken->bTooLarge) return QByteArray();
        // Moves the bytes out without a copy and leaves the child empty. A second call would
        // therefore return only what has arrived since, so each reply can be parsed just once.
        body = std::exchange(taken->bytes, QByteArray());
    }
    const qint64 nAvailable = reply->bytesAvailable();
    // The limit applies to both parts together. A negative count is refused too, as it could not
    // serve as a size.
    if (nAvailable < 0 || body.size() + nAvailable > kMaxReplyBodySize) {
        return QByteArray();
    }
    const int nOld = body.size();
    const int nSize = nOld + static_cast<int>(nAvailable);
    // Spare capacity behind the data lets the JSON reader work in place. If the length was
    // announced, the buffer was already reserved as length plus padding, and no new allocation is
    // needed here.
    if (body.capacity() < nSize + JsonReader::kPadding) {
        body.reserve(nSize + JsonReader::kPadding);
    }
    body.resize(nSize);
    // The read is skipped when nothing is waiting; as above, a failed read adds no bytes.
    const qint64 nRead = nAvailable > 0 ? reply->read(body.data() + nOld, nAvailable) : 0;
    body.resize(nOld + static_cast<int>(qMax<qint64>(nRead, 0)));
    return body;
}

// ---------------------------------------------------------------- requests

QNetworkReply* VPNHttpProtocol::Login(QNetworkAccessManager* manager, const stLoginData& data) const {
    // The only request without a token: a successful reply supplies the one that the other
    // requests need.
    return Get(manager, data.strServer,
               PathAndQuery(PathLogin, {{"user", data.strUsrName},
                                        {"domain", QString()},
                                        {"password", Md5Upper(data.strUsrPasswd)},
                                        {"ver", data.strVersion}}));
}

QNetworkReply* VPNHttpProtocol::Logout(QNetworkAccessManager* manager, const QString& strServer,
                                       const QString& strToken) const {
    return Get(manager, strServer, PathAndQuery(PathLogout, {{"token", strToken}}));
}

QNetworkReply* VPNHttpProtocol::QueryAllUsrs(QNetworkAccessManager* manager, const QString& strServer,
                                             const QString& strToken) const {
    return Get(manager, strServer, PathAndQuery(PathUsrList, {{"token", strToken}}));
}

QNetworkReply* VPNHttpProtocol::QuerySingleUsr(QNetworkAccessManager* manager, const QString& strServer,
                                               const QString& strToken, const QString& strUsrName) const {
    return Get(manager, strServer, PathAndQuery(PathUsrInfo, {{"token", strToken}, {"user", strUsrName}}));
}

// The permission flags travel as a decimal number, and ParseQueryAllUsrs reads them back from the
// same key as an integer.
QNetworkReply* VPNHttpProtocol::RegisterUsr(QNetworkAccessManager* manager, const QString& strServer,
                                            const QString& strToken, const stUsrInfoData& data) const {
    return Get(manager, strServer,
               PathAndQuery(PathUsrAdd, {{"token", strToken},
                                         {"user", data.strUsrName},
                                         {"password", Md5Upper(data.strUsrPasswd)},
                                         {"remark", data.strComment},
                                         {"permission", QString::number(data.nAccessFlags)}}));
}

QNetworkReply* VPNHttpProtocol::DropUsr(QNetworkAccessManager* manager, const QString& strServer,
                                        const QString& strToken, const QString& strUsrName) const {
    return Get(manager, strServer, PathAndQuery(PathUsrRemove, {{"token", strToken}, {"user", strUsrName}}));
}

// data carries the old password and strUsrPasswd the new one. Both are hashed here, so callers
// must pass them as typed; an already hashed value would be hashed again.
QNetworkReply* VPNHttpProtocol::ModifyUsrPasswd(QNetworkAccessManager* manager, const QString& strServer,
                                                const QString& strToken, const stUsrInfoData& data,
                                                const QString& strUsrPasswd) const {
    return Get(manager, strServer,
               PathAndQuery(PathUsrChangePassword, {{"token", strToken},
                                                    {"user", data.strUsrName},
                                                    {"oldPassword", Md5Upper(data.strUsrPasswd)},
                                                    {"newPassword", Md5Upper(strUsrPasswd)}}));
}

// Remark and permission are both sent in each call, so data must hold the wanted value of both
// even if only one is to change.
QNetworkReply* VPNHttpProtocol::ModifyUsrComment(QNetworkAccessManager* manager, const QString& strServer,
                                                 const QString& strToken, const stUsrInfoData& data) const {
    return Get(manager, strServer,
               PathAndQuery(PathUsrInfoSet, {{"token", strToken},
                                             {"user", data.strUsrName},
                                             {"remark", data.strComment},
                                             {"permission", QString::number(data.nAccessFlags)}}));
}

QNetworkReply* VPNHttpProtocol::QueryUsrDeviceAssocInfo(QNetworkAccessManager* manager, const QString& strServer,
                                                        const QString& strToken, const QString& strUsrName) const {
    return Get(manager, strServer, PathAndQuery(PathUsrDeviceContactList, {{"token", strToken}, {"user", strUsrName}}));
}

// The assignments go into a JSON body, since their number is open; token and user stay in the
// query. One box gives {"devices":[{"sn":"A1","contact":true}]}.
QNetworkReply* VPNHttpProtocol::SetUsrDeviceAssocInfo(QNetworkAccessManager* manager, const QString& strServer,
                                                      const QString& strToken, const QString& strUsrName,
                                                      const QVector<stBoxAssocData>& data) const {
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    // Created as an array explicitly: with no boxes the body then holds [] and not null, which a
    // default-constructed value would give.
    nlohmann::ordered_json devices = nlohmann::ordered_json::array();
    for (const stBoxAssocData& box : data) {
        nlohmann::ordered_json item = nlohmann::ordered_json::object();
        // ordered_json writes keys in the order of insertion, so "sn" stands before "contact".
        item["sn"] = Utf8(box.strSN);
        item["contact"] = box.bContact;
        devices.push_back(std::move(item));
    }
    doc["devices"] = std::move(devices);
    return Post(manager, strServer, PathAndQuery(PathUsrDeviceContactSet, {{"token", strToken}, {"user", strUsrName}}),
                Dump(doc));
}

QNetworkReply* VPNHttpProtocol::QueryDeviceAssocUsrInfo(QNetworkAccessManager* manager, const QString& strServer,
                                                        const QString& strToken, const QString& strBoxSN) const {
    return Get(manager, strServer, PathAndQuery(PathDeviceUsrContactList, {{"token", strToken}, {"sn", strBoxSN}}));
}

// The same assignment seen from the device: the serial number is in the query, and the body lists
// users, as in {"users":[{"user":"u1","contact":false}]}.
QNetworkReply* VPNHttpProtocol::SetDeviceAssocUsrInfo(QNetworkAccessManager* manager, const QString& strServer,
                                                      const QString& strToken, const QString& strBoxSN,
                                                      const QVector<stUsrAssocData>& data) const {
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    // Again an explicit array, so that an empty selection is sent as [].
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

QNetworkReply* VPNHttpProtocol::AddDevice(QNetworkAccessManager* manager, const QString& strServer,
                                          const QString& strToken, const stBoxData& data) const {
    return Get(manager, strServer,
               PathAndQuery(PathAddDevice, {{"token", strToken},
                                            {"sn", data.strSN},
                                            {"alias", data.strName},
                                            {"password", Md5Upper(data.strPasswd)},
                                            {"remark", data.strComment}}));
}

// Only the serial number of data is used; the device password is not sent.
QNetworkReply* VPNHttpProtocol::RemoveDevice(QNetworkAccessManager* manager, const QString& strServer,
                                             const QString& strToken, const stBoxData& data) const {
    return Get(manager, strServer, PathAndQuery(PathRemoveDevice, {{"token", strToken}, {"sn", data.strSN}}));
}

// Sends name, remark and server address together, so data must be complete for all three. The
// password is not part of the change.
QNetworkReply* VPNHttpProtocol::ModifyDevice(QNetworkAccessManager* manager, const QString& strServer,
                                             const QString& strToken, const stBoxData& data) const {
    return Get(manager, strServer,
               PathAndQuery(PathSetDevice, {{"token", strToken},
                                            {"sn", data.strSN},
                                            {"alias", data.strName},
                                            {"remark", data.strComment},
                                            {"serverIP", data.strServerIP}}));
}

QNetworkReply* VPNHttpProtocol::QueryBoxList(QNetworkAccessManager* manager, const QString& strServer,
                                             const QString& strToken) const {
    return Get(manager, strServer, PathAndQuery(PathDeviceList, {{"token", strToken}}));
}

// The serial number in this URL has a second use: ParseQueryBoxInfo reads it back to tell which
// box the reply is about.
QNetworkReply* VPNHttpProtocol::QueryBoxInfo(QNetworkAccessManager* manager, const QString& strServer,
                                             const QString& strToken, const stBoxData& data) const {
    return Get(manager, strServer,
               PathAndQuery(PathDeviceStatus,
                            {{"token", strToken}, {"sn", data.strSN}, {"password", Md5Upper(data.strPasswd)}}));
}

// One request for both directions. ParseSetBoxVpn takes "sn" and "vpn" from the URL of the reply,
// so renaming either item here means changing it there as well.
QNetworkReply* VPNHttpProtocol::SetBoxVpn(QNetworkAccessManager* manager, const QString& strServer,
                                          const QString& strToken, const QString& strSN, const QString& strPasswd,
                                          bool bOn) const {
    return Get(
        manager, strServer,
        PathAndQuery(PathDeviceVpn,
                     {{"token", strToken}, {"sn", strSN}, {"password", Md5Upper(strPasswd)}, {"vpn", Bool(bOn)}}));
}

QNetworkReply* VPNHttpProtocol::SendHeartBeats(QNetworkAccessManager* manager, const QString& strServer,
                                               const QString& strToken) const {
    return Get(manager, strServer, PathAndQuery(PathBeats, {{"token", strToken}}));
}

// ---------------------------------------------------------------- replies on a body

bool VPNHttpProtocol::ParseLogin(const QByteArray& body, stLoginResult& result, QString& strErrMsg,
                                 bool& bDropLine) const {
    // Cleared first, so a failed sign-in cannot leave an older token behind.
    result = stLoginResult();
    ReplyEnvelope envelope(kLoginRule, strErrMsg, bDropLine);
    return Guarded(
        envelope,
        [&] {
            if (!envelope.Read(body)) {
                return false;
            }
            const JsonObject& root = envelope.Root();
            // Read before the success check, so the user type is filled in from a refused sign-in
            // too.
            result.nUsrType = root.Int("auth");
            if (!envelope.Succeeded()) {
                return false;
            }
            // The server accepted the sign-in, but without all of these keys the client cannot go
            // on. By now the table has set the success text for code 0, so it has to be replaced.
            if (!root.HasAll({"token", "ca-text", "ca-name", "ver", "permission"})) {
                envelope.SetText("服务器版本与当前客户端不兼容");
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

// Judges success partly by the code, which is why it does not use ParseSimple. kLogoutRule lists
// no codes, so bDropLine stays false even for code 1.
bool VPNHttpProtocol::ParseLogout(const QByteArray& body, QString& strErrMsg, bool& bDropLine) const {
    ReplyEnvelope envelope(kLogoutRule, strErrMsg, bDropLine);
    return Guarded(
        envelope,
        [&] {
            // A token the server has already dropped is as good as signed out.
            if (!envelope.Read(body) || !(envelope.Succeeded() || envelope.Code() == 1)) {
                return false;
            }
            // The table has no text for success, and the default one speaks of a failure.
            envelope.SetText("注销成功");
            return true;
        },
        [] {});
}

// Code 1 fails the heartbeat even if "succeed" is true, and the table sets bDropLine for it. A
// false result with bDropLine unset therefore means another fault, such as an unreadable body.
bool VPNHttpProtocol::ParseHeartBeats(const QByteArray& body, QString& strErrMsg, bool& bDropLine) const {
    ReplyEnvelope envelope(kBeatsRule, strErrMsg, bDropLine);
    return Guarded(
        envelope, [&] { return envelope.Read(body) && envelope.Code() != 1 && envelope.Succeeded(); }, [] {});
}

bool VPNHttpProtocol::ParseQueryAllUsrs(const QByteArray& body, QVector<stUsrInfoData>& usrs, QString& strErrMsg,
                                        bool& bDropLine) const {
    return ParseList(body, kUsrListRule, "userlist", kUsrKeys, kUsrListRequired, usrs, strErrMsg, bDropLine,
                     [](const JsonRecord<UsrKeyCount>& fields) { return UsrFrom(fields); });
}

// Here the user's fields stand beside the envelope keys at the top level, so the record is read
// from the root and not from a list.
bool VPNHttpProtocol::ParseQuerySingleUsr(const QByteArray& body, stUsrInfoData& usr, QString& strErrMsg,
                                          bool& bDropLine) const {
    usr = stUsrInfoData();
    ReplyEnvelope envelope(kUsrInfoRule, strErrMsg, bDropLine);
    return Guarded(
        envelope,
        [&] {
            if (!envelope.Read(body) || !envelope.Succeeded()) {
                return false;
            }
            const JsonRecord<UsrKeyCount> fields(envelope.Root(), kUsrKeys);
            // All five keys are needed, including "remark", which the user list may omit. Without
            // them the parse fails as a whole, as there is no element to skip.
            if (!fields.HasFirst(UsrKeyCount)) {
                return false;
            }
            usr = UsrFrom(fields);
            return true;
        },
        [&] { usr = stUsrInfoData(); });
}

bool VPNHttpProtocol::ParseRegisterUsr(const QByteArray& body, QString& strErrMsg, bool& bDropLine) const {
    return ParseSimple(body, kUsrAddRule, strErrMsg, bDropLine);
}

// Also true for a user who was already deleted, through the flag at code 3 of the table.
bool VPNHttpProtocol::ParseDropUsr(const QByteArray& body, QString& strErrMsg, bool& bDropLine) const {
    return ParseSimple(body, kUsrRemoveRule, strErrMsg, bDropLine);
}

bool VPNHttpProtocol::ParseModifyUsrPasswd(const QByteArray& body, QString& strErrMsg, bool& bDropLine) const {
    return ParseSimple(body, kUsrPasswdRule, strErrMsg, bDropLine);
}

bool VPNHttpProtocol::ParseModifyUsrComment(const QByteArray& body, QString& strErrMsg, bool& bDropLine) const {
    return ParseSimple(body, kUsrInfoSetRule, strErrMsg, bDropLine);
}

// Each element says whether the box is assigned to the user; those with "contact" false are in the
// list as well.
bool VPNHttpProtocol::ParseQueryUsrDeviceAssocInfo(const QByteArray& body, QVector<stBoxAssocData>& data,
                                                   QString& strErrMsg, bool& bDropLine) const {
    return ParseList(body, kUsrDeviceListRule, "devices", kBoxAssocKeys, BoxAssocKeyCount, data, strErrMsg, bDropLine,
                     [](const JsonRecord<BoxAssocKeyCount>& fields) {
                         stBoxAssocData box;
                         box.bContact = fields.Bool(BoxAssocContact);
                         box.strName = fields.Text(BoxAssocAlias);
                         box.strSN = fields.Text(BoxAssocSn);
                         return box;
                     });
}

bool VPNHttpProtocol::ParseSetUsrDeviceAssocInfo(const QByteArray& body, QString& strErrMsg, bool& bDropLine) const {
    return ParseSimple(body, kUsrDeviceSetRule, strErrMsg, bDropLine);
}

// Built like the parser above with the roles exchanged; the remark of the user takes the place of
// the box's name.
bool VPNHttpProtocol::ParseQueryDeviceAssocUsrInfo(const QByteArray& body, QVector<stUsrAssocData>& data,
                                                   QString& strErrMsg, bool& bDropLine) const {
    return ParseList(body, kDeviceUsrListRule, "users", kUsrAssocKeys, UsrAssocKeyCount, data, strErrMsg, bDropLine,
                     [](const JsonRecord<UsrAssocKeyCount>& fields) {
                         stUsrAssocData usr;
                         usr.bContact = fields.Bool(UsrAssocContact);
                         usr.strUsrName = fields.Text(UsrAssocUser);
                         usr.strComment = fields.Text(UsrAssocRemark);
                         return usr;
                     });
}

bool VPNHttpProtocol::ParseSetDeviceAssocUsrInfo(const QByteArray& body, QString& strErrMsg, bool& bDropLine) const {
    // This endpoint has always been accepted with a partial envelope.
    return ParseSimple(body, kDeviceUsrSetRule, strErrMsg, bDropLine, EnvelopeKeys::Any);
}

bool VPNHttpProtocol::ParseAddDevice(const QByteArray& body, QString& strErrMsg, bool& bDropLine) const {
    return ParseSimple(body, kAddDeviceRule, strErrMsg, bDropLine);
}

// A device that no longer exists is reported as removed, as set in the table.
bool VPNHttpProtocol::ParseRemoveDevice(const QByteArray& body, QString& strErrMsg, bool& bDropLine) const {
    return ParseSimple(body, kRemoveDeviceRule, strErrMsg, bDropLine);
}

bool VPNHttpProtocol::ParseModifyDevice(const QByteArray& body, QString& strErrMsg, bool& bDropLine) const {
    return ParseSimple(body, kSetDeviceRule, strErrMsg, bDropLine);
}

// Does not use ParseList because it draws another line between failure and emptiness: a missing
// "devices" key fails, while a key with the wrong type gives an empty list.
bool VPNHttpProtocol::ParseQueryBoxList(const QByteArray& body, QVector<stBoxData>& boxes, QString& strErrMsg,
                                        bool& bDropLine) const {
    boxes.clear();
    ReplyEnvelope envelope(kDeviceListRule, strErrMsg, bDropLine);
    return Guarded(
        envelope,
        [&] {
            if (!envelope.Read(body) || !envelope.Succeeded()) {
                return false;
            }
            const JsonObject& root = envelope.Root();
            if (!root.Has("devices")) {
                return false;
            }
            // Anything but an array under "devices" is an empty list, not an error.
            boxes.reserve(qMin(root.ArraySize("devices"), kReserveLimit));
            // The result is dropped on purpose, in keeping with the rule for a value that is not
            // an array.
            root.ForEachObject("devices", [&](const JsonObject& item) {
                const JsonRecord<BoxKeyCount> fields(item, kBoxKeys);
                // "state" lies outside the required keys, so a box without it is still listed.
                if (fields.HasFirst(kBoxRequired)) {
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

// The reply does not name its box, so the URL of the request is needed too. The online state is
// not part of this reply and has to come from the device list.
bool VPNHttpProtocol::ParseQueryBoxInfo(const QByteArray& body, const QUrl& url, stBoxData& box, QString& strErrMsg,
                                        bool& bDropLine) const {
    box = stBoxData();
    ReplyEnvelope envelope(kDeviceStatusRule, strErrMsg, bDropLine);
    return Guarded(
        envelope,
        [&] {
            // Set before the reply is read, so the caller can tell which box is meant after a
            // failure as well. For the same reason the reset below does nothing.
            box.strSN = QueryValue(url, QStringLiteral("sn"));
            if (!envelope.Read(body) || !envelope.Succeeded()) {
                return false;
            }
            const JsonObject& root = envelope.Root();
            // A success without these keys is of no use and counts as a failure; the box then
            // holds only its serial number.
            if (!root.HasAll({"ip", "serverIP", "vpn", "serverPort", "bind"})) {
                return false;
            }
            box.bVpn = root.Bool("vpn");
            box.strBind = root.Text("bind");
            box.strIP = root.Text("ip");
            box.strServerIP = root.Text("serverIP");
            box.nServerPort = root.Int("serverPort");
            return true;
        },
        [] {});
}

// One parser for switching on and off. The reply does not say which was asked for, so the
// direction is taken from the request URL, where SetBoxVpn has put it.
bool VPNHttpProtocol::ParseSetBoxVpn(const QByteArray& body, const QUrl& url, stBoxData& box, QString& strErrMsg,
                                     bool& bDropLine) const {
    box = stBoxData();
    // Set by hand because the URL is examined before the envelope exists, and that step could
    // already throw.
    bDropLine = false;
    try {
        // Any other value, or none, counts as switching off; it affects only the wording of the
        // messages.
        const bool bOn = QueryValue(url, QStringLiteral("vpn")) == QLatin1String("true");
        // The prefix replaces "%1" in the table: for vpn=false and error 5 the message becomes
        // "设备解除组网失败，设备不在线".
        ReplyEnvelope envelope(kDeviceVpnRule, strErrMsg, bDropLine,
                               bOn ? QStringLiteral("设备组网失败") : QStringLiteral("设备解除组网失败"));
        return Guarded(
            envelope,
            [&] {
                box.strSN = QueryValue(url, QStringLiteral("sn"));
                if (!envelope.Read(body) || !envelope.Succeeded()) {
                    return false;
                }
                const JsonObject& root = envelope.Root();
                // Required in both directions, so a reply to switching off must carry address and
                // port too.
                if (!root.HasAll({"serverIP", "serverPort"})) {
                    return false;
                }
                box.strServerIP = root.Text("serverIP");
                box.nServerPort = root.Int("serverPort");
                return true;
            },
            [] {});
    } catch (...) {
        // Reached when the URL or the envelope could not be handled; box is empty and bDropLine is
        // false at this point.
        return false;
    }
}

// ---------------------------------------------------------------- replies on a finished QNetworkReply

namespace {

// A request refused in the TLS handshake has no body; the parser's text would only say "unknown error".
bool WithTlsText(QNetworkReply* reply, QString& strErrMsg, bool bOk) {
    // bOk is the parser's result, passed as an argument, so the parser has already written its
    // text when this runs. A TLS cause then overrides it; after a success the text is left alone.
    if (!bOk) {
        const QString tls = VPNHttpProtocol::TlsFailureText(reply);
        if (!tls.isEmpty()) strErrMsg = tls;
    }
    return bOk;
}

}  // namespace

bool VPNHttpProtocol::ParseLogin(QNetworkReply* reply, stLoginResult& result, QString& strErrMsg,
                                 bool& bDropLine) const {
    // The overloads from here on follow one pattern: take the body from the reply, run the parser
    // above on it and let WithTlsText correct the message. A null reply gives an empty body and so
    // an ordinary failed parse.
    return WithTlsText(reply, strErrMsg, ParseLogin(ReadReplyBody(reply), result, strErrMsg, bDropLine));
}

bool VPNHttpProtocol::ParseLogout(QNetworkReply* reply, QString& strErrMsg, bool& bDropLine) const {
    return WithTlsText(reply, strErrMsg, ParseLogout(ReadReplyBody(reply), strErrMsg, bDropLine));
}

bool VPNHttpProtocol::ParseHeartBeats(QNetworkReply* reply, QString& strErrMsg, bool& bDropLine) const {
    return WithTlsText(reply, strErrMsg, ParseHeartBeats(ReadReplyBody(reply), strErrMsg, bDropLine));
}

bool VPNHttpProtocol::ParseQueryAllUsrs(QNetworkReply* reply, QVector<stUsrInfoData>& usrs, QString& strErrMsg,
                                        bool& bDropLine) const {
    // Reading the body uses it up, so a handler must keep the result and not parse the same reply
    // twice.
    return WithTlsText(reply, strErrMsg, ParseQueryAllUsrs(ReadReplyBody(reply), usrs, strErrMsg, bDropLine));
}

bool VPNHttpProtocol::ParseQuerySingleUsr(QNetworkReply* reply, stUsrInfoData& usr, QString& strErrMsg,
                                          bool& bDropLine) const {
    return WithTlsText(reply, strErrMsg, ParseQuerySingleUsr(ReadReplyBody(reply), usr, strErrMsg, bDropLine));
}

bool VPNHttpProtocol::ParseRegisterUsr(QNetworkReply* reply, QString& strErrMsg, bool& bDropLine) const {
    return WithTlsText(reply, strErrMsg, ParseRegisterUsr(ReadReplyBody(reply), strErrMsg, bDropLine));
}

bool VPNHttpProtocol::ParseDropUsr(QNetworkReply* reply, QString& strErrMsg, bool& bDropLine) const {
    return WithTlsText(reply, strErrMsg, ParseDropUsr(ReadReplyBody(reply), strErrMsg, bDropLine));
}

bool VPNHttpProtocol::ParseModifyUsrPasswd(QNetworkReply* reply, QString& strErrMsg, bool& bDropLine) const {
    return WithTlsText(reply, strErrMsg, ParseModifyUsrPasswd(ReadReplyBody(reply), strErrMsg, bDropLine));
}

bool VPNHttpProtocol::ParseModifyUsrComment(QNetworkReply* reply, QString& strErrMsg, bool& bDropLine) const {
    return WithTlsText(reply, strErrMsg, ParseModifyUsrComment(ReadReplyBody(reply), strErrMsg, bDropLine));
}

bool VPNHttpProtocol::ParseQueryUsrDeviceAssocInfo(QNetworkReply* reply, QVector<stBoxAssocData>& data,
                                                   QString& strErrMsg, bool& bDropLine) const {
    return WithTlsText(reply, strErrMsg,
                       ParseQueryUsrDeviceAssocInfo(ReadReplyBody(reply), data, strErrMsg, bDropLine));
}

bool VPNHttpProtocol::ParseSetUsrDeviceAssocInfo(QNetworkReply* reply, QString& strErrMsg, bool& bDropLine) const {
    return WithTlsText(reply, strErrMsg, ParseSetUsrDeviceAssocInfo(ReadReplyBody(reply), strErrMsg, bDropLine));
}

bool VPNHttpProtocol::ParseQueryDeviceAssocUsrInfo(QNetworkReply* reply, QVector<stUsrAssocData>& data,
                                                   QString& strErrMsg, bool& bDropLine) const {
    return WithTlsText(reply, strErrMsg,
                       ParseQueryDeviceAssocUsrInfo(ReadReplyBody(reply), data, strErrMsg, bDropLine));
}

bool VPNHttpProtocol::ParseSetDeviceAssocUsrInfo(QNetworkReply* reply, QString& strErrMsg, bool& bDropLine) const {
    // The looser envelope check lies in the overload for a body, so it applies here without being
    // named again.
    return WithTlsText(reply, strErrMsg, ParseSetDeviceAssocUsrInfo(ReadReplyBody(reply), strErrMsg, bDropLine));
}

bool VPNHttpProtocol::ParseAddDevice(QNetworkReply* reply, QString& strErrMsg, bool& bDropLine) const {
    return WithTlsText(reply, strErrMsg, ParseAddDevice(ReadReplyBody(reply), strErrMsg, bDropLine));
}

bool VPNHttpProtocol::ParseRemoveDevice(QNetworkReply* reply, QString& strErrMsg, bool& bDropLine) const {
    return WithTlsText(reply, strErrMsg, ParseRemoveDevice(ReadReplyBody(reply), strErrMsg, bDropLine));
}

bool VPNHttpProtocol::ParseModifyDevice(QNetworkReply* reply, QString& strErrMsg, bool& bDropLine) const {
    return WithTlsText(reply, strErrMsg, ParseModifyDevice(ReadReplyBody(reply), strErrMsg, bDropLine));
}

bool VPNHttpProtocol::ParseQueryBoxList(QNetworkReply* reply, QVector<stBoxData>& boxes, QString& strErrMsg,
                                        bool& bDropLine) const {
    return WithTlsText(reply, strErrMsg, ParseQueryBoxList(ReadReplyBody(reply), boxes, strErrMsg, bDropLine));
}

bool VPNHttpProtocol::ParseQueryBoxInfo(QNetworkReply* reply, stBoxData& box, QString& strErrMsg,
                                        bool& bDropLine) const {
    // A null reply has no URL to ask for; an empty one is passed, and the serial number of the box
    // is then empty.
    return WithTlsText(
        reply, strErrMsg,
        ParseQueryBoxInfo(ReadReplyBody(reply), reply ? reply->url() : QUrl(), box, strErrMsg, bDropLine));
}

bool VPNHttpProtocol::ParseSetBoxVpn(QNetworkReply* reply, stBoxData& box, QString& strErrMsg, bool& bDropLine) const {
    // The request's own URL supplies serial number and direction. Redirects are not followed, so
    // it is still the one that SetBoxVpn has built.
    return WithTlsText(reply, strErrMsg,
                       ParseSetBoxVpn(ReadReplyBody(reply), reply ? reply->url() : QUrl(), box, strErrMsg, bDropLine));
}

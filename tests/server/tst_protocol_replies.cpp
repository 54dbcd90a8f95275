// Reply parsing on bodies: every result code of every endpoint, the data rules, and bodies that are not what
// they should be.

#include <QRandomGenerator>
#include <QUrl>
#include <QtTest>
#include <functional>
#include <vector>

#include "server/ServerProtocol.h"

namespace {

// What one parser call left behind, in one shape for all endpoints, so that the table-driven slots
// can compare any of them alike.
struct Outcome {
    bool bSuc = false;
    QString text;
    bool bDropLine = false;
    // The number of entries for lists; for single records 1 if the marker field still has content
    // and 0 if it was emptied or never filled.
    int nRecords = 0;
};

// The switch parser takes the serial number and the direction from the request URL, as the reply
// does not have to repeat them. The %20 must come out as a space.
const QUrl kVpnOnUrl("http://127.0.0.1:1/user/device/instruct/vpn?token=t&sn=SN%201&password=X&vpn=true");
const QUrl kVpnOffUrl("http://127.0.0.1:1/user/device/instruct/vpn?token=t&sn=SN%201&password=X&vpn=false");
// The serial number decodes to an ampersand followed by a Chinese character, so splitting the
// query after decoding would cut it in two.
const QUrl kStatusUrl("http://127.0.0.1:1/user/device/status?token=t&sn=SN%26%E4%B8%AD&password=X");

// Runs the parser of an endpoint ("vpn on" / "vpn off" for the two directions of the networking switch).
Outcome Parse(const QString& endpoint, const QByteArray& body) {
    const ServerProtocol protocol;
    Outcome out;
    out.bDropLine = true;  // every parser must set it
    // A parser that leaves the text alone is caught, because this word is not among the expected
    // texts.
    out.text = QStringLiteral("untouched");
    if (endpoint == ServerPaths::PathLogin) {
        stLoginResult result;
        out.bSuc = protocol.ParseLogin(body, result, out.text, out.bDropLine);
        // The token stands for the whole sign-in result: present counts as one record, empty as
        // none.
        out.nRecords = result.strToken.isEmpty() ? 0 : 1;
    } else if (endpoint == ServerPaths::PathLogout) {
        out.bSuc = protocol.ParseLogout(body, out.text, out.bDropLine);
    } else if (endpoint == ServerPaths::PathBeats) {
        out.bSuc = protocol.ParseHeartBeats(body, out.text, out.bDropLine);
    } else if (endpoint == ServerPaths::PathUsrList) {
        // The list starts with one default entry. A parser that fails without clearing its output
        // would show nRecords 1 instead of 0; the other list branches do the same.
        QVector<stUsrInfoData> usrs{stUsrInfoData()};
        out.bSuc = protocol.ParseQueryAllUsrs(body, usrs, out.text, out.bDropLine);
        out.nRecords = usrs.size();
    } else if (endpoint == ServerPaths::PathUsrInfo) {
        stUsrInfoData usr;
        // A single record is given old content for the same purpose: after a failed parse the name
        // must be empty, not stale.
        usr.strUsrName = "stale";
        out.bSuc = protocol.ParseQuerySingleUsr(body, usr, out.text, out.bDropLine);
        out.nRecords = usr.strUsrName.isEmpty() ? 0 : 1;
    } else if (endpoint == ServerPaths::PathUsrAdd) {
        out.bSuc = protocol.ParseRegisterUsr(body, out.text, out.bDropLine);
    } else if (endpoint == ServerPaths::PathUsrRemove) {
        out.bSuc = protocol.ParseDropUsr(body, out.text, out.bDropLine);
    } else if (endpoint == ServerPaths::PathUsrChangePassword) {
        out.bSuc = protocol.ParseModifyUsrPasswd(body, out.text, out.bDropLine);
    } else if (endpoint == ServerPaths::PathUsrInfoSet) {
        out.bSuc = protocol.ParseModifyUsrComment(body, out.text, out.bDropLine);
    } else if (endpoint == ServerPaths::PathUsrDeviceContactList) {
        QVector<stBoxAssocData> data{stBoxAssocData()};
        out.bSuc = protocol.ParseQueryUsrDeviceAssocInfo(body, data, out.text, out.bDropLine);
        out.nRecords = data.size();
    } else if (endpoint == ServerPaths::PathUsrDeviceContactSet) {
        out.bSuc = protocol.ParseSetUsrDeviceAssocInfo(body, out.text, out.bDropLine);
    } else if (endpoint == ServerPaths::PathDeviceUsrContactList) {
        QVector<stUsrAssocData> data{stUsrAssocData()};
        out.bSuc = protocol.ParseQueryDeviceAssocUsrInfo(body, data, out.text, out.bDropLine);
        out.nRecords = data.size();
    } else if (endpoint == ServerPaths::PathDeviceUsrContactSet) {
        out.bSuc = protocol.ParseSetDeviceAssocUsrInfo(body, out.text, out.bDropLine);
    } else if (endpoint == ServerPaths::PathAddDevice) {
        out.bSuc = protocol.ParseAddDevice(body, out.text, out.bDropLine);
    } else if (endpoint == ServerPaths::PathRemoveDevice) {
        out.bSuc = protocol.ParseRemoveDevice(body, out.text, out.bDropLine);
    } else if (endpoint == ServerPaths::PathSetDevice) {
        out.bSuc = protocol.ParseModifyDevice(body, out.text, out.bDropLine);
    } else if (endpoint == ServerPaths::PathDeviceList) {
        QVector<stBoxData> boxes{stBoxData()};
        out.bSuc = protocol.ParseQueryBoxList(body, boxes, out.text, out.bDropLine);
        out.nRecords = boxes.size();
    } else if (endpoint == ServerPaths::PathDeviceStatus) {
        stBoxData box;
        // The address is the marker here and not the serial number, because the parser fills the
        // serial number from the URL even when the body is unusable.
        box.strIP = "stale";
        out.bSuc = protocol.ParseQueryBoxInfo(body, kStatusUrl, box, out.text, out.bDropLine);
        out.nRecords = box.strIP.isEmpty() ? 0 : 1;
    } else if (endpoint == "vpn on" || endpoint == "vpn off") {
        stBoxData box;
        box.strServerIP = "stale";
        out.bSuc =
            protocol.ParseSetBoxVpn(body, endpoint == "vpn on" ? kVpnOnUrl : kVpnOffUrl, box, out.text, out.bDropLine);
        out.nRecords = box.strServerIP.isEmpty() ? 0 : 1;
    } else {
        // Ends the whole run, so a misspelt endpoint in a data row cannot pass for a result.
        qFatal("unknown endpoint");
    }
    return out;
}

// One result code with its text. The text alone does not decide the return value, which normally
// follows the "succeed" key.
struct Code {
    int nCode;
    const char* szText;
    // True for codes that mean the wanted state already exists, such as code 3 when removing a
    // user: the parser returns true even if "succeed" is false.
    bool bSucRegardless = false;
};

struct Endpoint {
    const char* szPath;
    // The text for a code that is not in the list, and also the one for a body that cannot be
    // read.
    const char* szDefault;
    std::vector<Code> codes;  // code 1 sets the lost flag on all of these
};

// The result texts, transcribed for the tests.
const std::vector<Endpoint>& GenericEndpoints() {
    // Built once on the first call and then shared by reference, so the pointers and texts stay
    // valid for all data functions.
    static const std::vector<Endpoint> endpoints{
        {ServerPaths::PathUsrAdd,
         "新增用户失败，未知错误",
         {{0, "新增用户成功"},
          {1, "新增用户失败，连接超时"},
          {2, "新增用户失败，用户无权限"},
          {3, "新增用户失败，用户名已被使用"},
          {4, "新增用户失败，用户数量过多"}}},
        {ServerPaths::PathUsrRemove,
         "删除用户失败，未知错误",
         {{0, "删除用户成功"},
          {1, "删除用户失败，连接超时"},
          {2, "删除用户失败，用户无权限"},
          {3, "删除用户失败，用户名已已被删除", true}}},
        {ServerPaths::PathUsrChangePassword,
         "修改用户密码失败，未知错误",
         {{0, "修改用户密码成功"},
          {1, "修改用户密码失败，连接超时"},
          {2, "修改用户密码失败，用户无权限"},
          {3, "修改用户密码失败，用户名不存在"},
          {4, "修改用户密码失败，旧密码错误"},
          {5, "修改用户密码失败，新密码无效"}}},
        {ServerPaths::PathUsrInfoSet,
         "修改用户备注信息失败，未知错误",
         {{0, "修改用户备注信息成功"},
          {1, "修改用户备注信息失败，连接超时"},
          {2, "修改用户备注信息失败，用户无权限"},
          {3, "修改用户备注信息失败，用户名不存在"}}},
        {ServerPaths::PathUsrList,
         "拉取用户列表信息失败，未知错误",
         {{0, "拉取用户列表信息成功"},
          {1, "拉取用户列表信息失败，连接超时"},
          {2, "拉取用户列表信息失败，用户不是管理员"}}},
        {ServerPaths::PathUsrInfo,
         "拉取用户信息失败，未知错误",
         {{0, "拉取用户信息成功"},
          {1, "拉取用户信息失败，连接超时"},
          {2, "拉取用户信息失败，用户无权限"},
          {3, "拉取用户信息失败，用户名不存在"}}},
        {ServerPaths::PathUsrDeviceContactList,
         "拉取用户关联的设备列表失败，未知错误",
         {{0, "拉取用户关联的设备列表成功"},
          {1, "拉取用户关联的设备列表失败，连接超时"},
          {2, "拉取用户关联的设备列表失败，用户无权限"},
          {3, "拉取用户关联的设备列表失败，用户不存在"}}},
        {ServerPaths::PathUsrDeviceContactSet,
         "设置用户关联的设备列表失败，未知错误",
         {{0, "设置用户关联的设备列表成功"},
          {1, "设置用户关联的设备列表失败，连接超时"},
          {2, "设置用户关联的设备列表失败，用户无权限"},
          {3, "设置用户关联的设备列表失败，用户不存在"}}},
        {ServerPaths::PathDeviceUsrContactList,
         "拉取设备关联的用户列表失败，未知错误",
         {{0, "拉取设备关联的用户列表成功"},
          {1, "拉取设备关联的用户列表失败，连接超时"},
          {2, "拉取设备关联的用户列表失败，用户无权限"},
          {3, "拉取设备关联的用户列表失败，设备不存在"}}},
        {ServerPaths::PathDeviceUsrContactSet,
         "拉取设备关联的用户列表相关信息失败，未知错误",
         {{0, "拉取设备关联的用户列表相关信息成功"},
          {1, "拉取设备关联的用户列表相关信息失败，连接超时"},
          {2, "拉取设备关联的用户列表相关信息失败，用户无权限"},
          {3, "拉取设备关联的用户列表相关信息失败，设备不存在"}}},
        {ServerPaths::PathAddDevice,
         "添加设备失败，未知错误",
         {{0, "添加设备成功"},
          {1, "添加设备失败，连接超时"},
          {2, "添加设备失败，用户无权限"},
          {3, "添加设备失败，不能重复添加"},
          {4, "添加设备失败，该设备已经被其他域添加"}}},
        {ServerPaths::PathRemoveDevice,
         "删除设备失败，未知错误",
         {{0, "删除设备成功"},
          {1, "删除设备失败，连接超时"},
          {2, "删除设备失败，用户无权限"},
          {3, "删除设备失败，设备不存在", true}}},
        {ServerPaths::PathSetDevice,
         "修改设备失败，未知错误",
         {{0, "修改设备成功"},
          {1, "修改设备失败，连接超时"},
          {2, "修改设备失败，用户无权限"},
          {3, "修改设备失败，设备不存在", true},
          {4, "修改设备失败，服务器IP地址无效"}}},
        {ServerPaths::PathDeviceList,
         "拉取设备列表状态相关信息失败，未知错误",
         {{0, "拉取设备列表状态相关信息成功"}, {1, "拉取设备列表状态相关信息失败，连接超时"}}},
        {ServerPaths::PathDeviceStatus,
         "拉取设备状态信息失败，未知错误",
         {{0, "拉取设备状态信息成功"},
          {1, "拉取设备状态信息失败，连接超时"},
          {2, "拉取设备状态信息失败，用户无权限"},
          {3, "拉取设备状态信息失败，设备不存在"}}},
        {"vpn on",
         "设备组网失败，未知错误",
         {{0, "设置组网成功"},
          {1, "设备组网失败，连接超时"},
          {2, "设备组网失败，用户无权限"},
          {3, "设备组网失败，设备不存在"},
          {4, "设备组网失败，设备已占用"},
          {5, "设备组网失败，设备不在线"},
          {10, "设备组网失败，过多用户在使用设备"}}},
        {"vpn off",
         "设备解除组网失败，未知错误",
         {{0, "设置组网成功"},
          {1, "设备解除组网失败，连接超时"},
          {4, "设备解除组网失败，设备已占用"},
          {5, "设备解除组网失败，设备不在线"},
          {10, "设备解除组网失败，过多用户在使用设备"}}},
    };
    return endpoints;
}

// Every endpoint with the text a broken body must end in.
QVector<QPair<QString, QString>> AllDefaults() {
    // Sign-in, sign-out and the heartbeat are entered by hand because they do not follow the
    // common table; a broken heartbeat reply gives no text at all.
    QVector<QPair<QString, QString>> all{{ServerPaths::PathLogin, QString::fromUtf8("登录失败，未知错误")},
                                         {ServerPaths::PathLogout, QString::fromUtf8("注销失败，未知错误")},
                                         {ServerPaths::PathBeats, QString()}};
    for (const Endpoint& endpoint : GenericEndpoints()) {
        all.append({endpoint.szPath, QString::fromUtf8(endpoint.szDefault)});
    }
    return all;
}

// A reply whose data keys satisfy every endpoint, so that only the envelope decides.
QByteArray Envelope(const char* succeed, int code) {
    // The first argument is pasted in as raw JSON, so it must be true or false without quotes.
    // Envelope("false", 3) starts with "succeed":false,"info":"x","error":3. Without the data
    // keys, success rows would fail for lack of data and hide what the code itself does.
    return QByteArray(R"({"succeed":)") + succeed + R"(,"info":"x","error":)" + QByteArray::number(code) +
           R"(,"token":"tok","ca-text":"","ca-name":"c.ovpn","ver":"1","permission":0,"auth":1,)"
           R"("user":"u","remark":"","online":true,"ip":"10.8.0.2","serverIP":"1.2.3.4","vpn":true,)"
           R"("serverPort":1194,"bind":"","userlist":[],"devices":[],"users":[]})";
}

QByteArray Nested(int depth) {
    // Nested(2) gives [[]]: valid JSON whose only burden is its depth.
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

}  // namespace

// The first slots run one body through Parse for many endpoints and compare the common outcome.
// The later ones call a single parser directly and look at the fields it fills. A slot ending in
// _data supplies the rows for the slot it is named after.
class TestProtocolReplies : public QObject {
    Q_OBJECT

private slots:
    void resultCodes_data();
    void resultCodes();
    void envelopeKeys_data();
    void envelopeKeys();
    void badBodies_data();
    void badBodies();

    void loginData_data();
    void loginData();
    void loginFailureReadsNoData();
    void usrList();
    void usrInfo();
    void assocLists();
    void boxList();
    void boxListDevicesNotArray_data();
    void boxListDevicesNotArray();
    void boxStatus();
    void vpnSwitch();
    void valueConversions();
};

void TestProtocolReplies::resultCodes_data() {
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("bSuc");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bDropLine");

    // Puts one row together from an endpoint and a code. The row name holds the endpoint, the flag
    // and the code, so a failure names the exact case.
    auto row = [](const QString& endpoint, const char* succeed, int code, bool bSuc, const QString& text,
                  bool bDropLine) {
        QTest::addRow("%s %s %d", qPrintable(endpoint), succeed, code)
            << endpoint << Envelope(succeed, code) << bSuc << text << bDropLine;
    };
    // Each code in the table gives two rows, one with "succeed" false and one with true, so text
    // and return value are checked independently of each other.
    for (const Endpoint& endpoint : GenericEndpoints()) {
        const QString path = endpoint.szPath;
        for (const Code& code : endpoint.codes) {
            const QString text = QString::fromUtf8(code.szText);
            // With the flag false, code 0 still gives the success text while the return value is
            // false; only codes marked bSucRegardless return true.
            row(path, "false", code.nCode, code.bSucRegardless, text, code.nCode == 1);
            // The flag is "succeed"; code 1 drops the sign-in even alongside success.
            row(path, "true", code.nCode, true, text, code.nCode == 1);
        }
        // Codes outside the table take the default text, but the return value still follows the
        // flag: -1 with true returns true together with the failure text.
        row(path, "false", 99, false, QString::fromUtf8(endpoint.szDefault), false);
        row(path, "true", -1, true, QString::fromUtf8(endpoint.szDefault), false);
    }
    // Codes 6 to 9 of the switch keep the default.
    row("vpn on", "false", 7, false, QString::fromUtf8("设备组网失败，未知错误"), false);
    row("vpn off", "false", 6, false, QString::fromUtf8("设备解除组网失败，未知错误"), false);

    const QString login = ServerPaths::PathLogin;
    row(login, "true", 0, true, QString::fromUtf8("登录成功"), false);
    // For sign-in, code 1 is a wrong name or password, so unlike in the common table it must not
    // set the lost flag.
    row(login, "false", 1, false, QString::fromUtf8("登录失败，用户名或密码无效"), false);
    row(login, "false", 2, false, QString::fromUtf8("登录失败，用户已登录"), false);
    row(login, "false", 11, false, QString::fromUtf8("登录失败，用户名密码过长"), false);
    // Code 3 has a meaning for many other endpoints but none for sign-in, so it falls back to the
    // default.
    row(login, "false", 3, false, QString::fromUtf8("登录失败，未知错误"), false);

    const QString logout = ServerPaths::PathLogout;
    const QString loggedOut = QString::fromUtf8("注销成功");
    const QString logoutFailed = QString::fromUtf8("注销失败，未知错误");
    row(logout, "true", 0, true, loggedOut, false);
    // With "succeed" true the code does not matter when signing out.
    row(logout, "true", 7, true, loggedOut, false);
    // Code 1 says the token is no longer known, and that is what signing out is meant to reach, so
    // it counts as success and leaves the flag false.
    row(logout, "false", 1, true, loggedOut, false);
    // Code 0 is not enough on its own: with the flag false, signing out has failed.
    row(logout, "false", 0, false, logoutFailed, false);
    row(logout, "false", 2, false, logoutFailed, false);

    const QString beats = ServerPaths::PathBeats;
    row(beats, "true", 0, true, QString(), false);
    // For the heartbeat code 1 outweighs the flag. The common table would return true here; this
    // must return false and set the lost flag.
    row(beats, "true", 1, false, QString::fromUtf8("连接超时"), true);
    row(beats, "false", 1, false, QString::fromUtf8("连接超时"), true);
    // Other failed beats neither give a text nor set the flag, so a single bad beat does not end
    // the session.
    row(beats, "false", 0, false, QString(), false);
    row(beats, "false", 4, false, QString(), false);
}

void TestProtocolReplies::resultCodes() {
    QFETCH(QString, endpoint);
    QFETCH(QByteArray, body);
    QFETCH(bool, bSuc);
    QFETCH(QString, text);
    QFETCH(bool, bDropLine);

    const Outcome out = Parse(endpoint, body);
    // Text, return value and lost flag are compared one by one because they follow separate rules;
    // none can be worked out from the others.
    QCOMPARE(out.text, text);
    QCOMPARE(out.bSuc, bSuc);
    QCOMPARE(out.bDropLine, bDropLine);
}

void TestProtocolReplies::envelopeKeys_data() {
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("bSuc");
    QTest::addColumn<QString>("text");

    const QString removeFailed = QString::fromUtf8("删除用户失败，未知错误");
    // Code 3 would return true for this endpoint if it were looked up. The expected default text
    // shows that the missing key is found before the code is used.
    QTest::newRow("no succeed") << ServerPaths::PathUsrRemove << QByteArray(R"({"info":"","error":3})") << false
                                << removeFailed;
    // "info" is not used for the outcome, yet it must be there: even a success with code 0 is
    // refused without it.
    QTest::newRow("no info") << ServerPaths::PathUsrRemove << QByteArray(R"({"succeed":true,"error":0})") << false
                             << removeFailed;
    QTest::newRow("no error") << ServerPaths::PathUsrRemove << QByteArray(R"({"succeed":true,"info":""})") << false
                              << removeFailed;
    // Presence is what counts, not the value, so null satisfies the check.
    QTest::newRow("info null is present")
        << ServerPaths::PathUsrRemove << QByteArray(R"({"succeed":true,"info":null,"error":0})") << true
        << QString::fromUtf8("删除用户成功");
    QTest::newRow("no succeed, beats") << ServerPaths::PathBeats << QByteArray(R"({"info":"","error":0})") << false
                                       << QString();

    // The box-users association update takes any one of the three keys.
    const QString set = ServerPaths::PathDeviceUsrContactSet;
    // One key is enough here. The missing "succeed" reads as false, and code 2 still picks its own
    // text.
    QTest::newRow("set: error only") << set << QByteArray(R"({"error":2})") << false
                                     << QString::fromUtf8("拉取设备关联的用户列表相关信息失败，用户无权限");
    // The missing "error" reads as code 0, which gives the success text.
    QTest::newRow("set: succeed only") << set << QByteArray(R"({"succeed":true})") << true
                                       << QString::fromUtf8("拉取设备关联的用户列表相关信息成功");
    // Neither flag nor code is there, so the result is false together with the text of code 0.
    QTest::newRow("set: info only") << set << QByteArray(R"({"info":1})") << false
                                    << QString::fromUtf8("拉取设备关联的用户列表相关信息成功");
    QTest::newRow("set: none") << set << QByteArray(R"({"other":1})") << false
                               << QString::fromUtf8("拉取设备关联的用户列表相关信息失败，未知错误");
}

void TestProtocolReplies::envelopeKeys() {
    QFETCH(QString, endpoint);
    QFETCH(QByteArray, body);
    QFETCH(bool, bSuc);
    QFETCH(QString, text);

    const Outcome out = Parse(endpoint, body);
    QCOMPARE(out.bSuc, bSuc);
    QCOMPARE(out.text, text);
    // No row holds code 1, so the flag must be cleared in all of them, whichever key is missing.
    QVERIFY(!out.bDropLine);
}

void TestProtocolReplies::badBodies_data() {
    QTest::addColumn<QByteArray>("body");

    // This body would succeed for each endpoint, so where a row is made from it, the damage alone
    // causes the failure.
    const QByteArray good = Envelope("true", 0);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("blank") << QByteArray(" \r\n\t ");
    // Cuts the body in half, somewhere inside its keys.
    QTest::newRow("truncated") << good.left(good.size() / 2);
    QTest::newRow("last brace missing") << good.chopped(1);
    // The part before the x is a complete reply. Content after the root has to make the whole body
    // invalid, not just be left unread.
    QTest::newRow("trailing garbage") << good + "x";
    QTest::newRow("two objects") << good + good;
    QTest::newRow("not json") << QByteArray("<html><body>502 Bad Gateway</body></html>");
    // The reply inside is good, but the root must be an object itself.
    QTest::newRow("array root") << QByteArray("[" + good + "]");
    QTest::newRow("string root") << QByteArray("\"succeed\"");
    QTest::newRow("null root") << QByteArray("null");
    QTest::newRow("single quotes") << QByteArray("{'succeed':true,'info':'','error':0}");
    // At this depth a parser that recurses without a limit could exhaust the stack, so the refusal
    // has to come from the depth bound.
    QTest::newRow("deeply nested") << QByteArray(R"({"succeed":true,"info":)" + Nested(100000) + R"(,"error":0})");
    // 40 arrays inside the object make 41 levels: harmless to the stack, but more than a reply may
    // have.
    QTest::newRow("nested past the bound") << QByteArray(R"({"succeed":true,"info":)" + Nested(40) + R"(,"error":0})");
    // 1048576 opening brackets with no end; the parser must give up on depth and not wait for the
    // closing ones.
    QTest::newRow("unterminated nesting") << QByteArray(R"({"succeed":true,"info":)" + QByteArray(1 << 20, '['));
    QTest::newRow("invalid utf-8") << QByteArray(R"({"succeed":true,"info":"\xff\xfe","error":0})");
    // The zero is added as a counted array because a plain literal would end at it. JSON does not
    // allow a raw control character inside a string.
    QTest::newRow("zero byte inside") << QByteArray(R"({"succeed":true,"info":")" + QByteArray(1, '\0') +
                                                    R"(","error":0})");
    QByteArray binary(64 * 1024, Qt::Uninitialized);
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator rng(20240601);
    for (char& c : binary) {
        // bounded(256) yields 0 to 255, so all byte values can occur; the loop also fills the
        // whole uninitialised buffer.
        c = static_cast<char>(rng.bounded(256));
    }
    QTest::newRow("binary") << binary;
    // With an opening brace the parser gets past the check for the root and meets the random bytes
    // inside an object.
    QTest::newRow("binary after a brace") << QByteArray("{") + binary;

    // Valid JSON, but larger than any reply is allowed to be.
    QByteArray huge = R"({"succeed":true,"info":")";
    // The value alone is 41943040 bytes. Sign-in and the box list would find their keys in this
    // body, so for them only the size stands in the way.
    huge += QByteArray(40 * 1024 * 1024, 'a');
    huge += R"(","error":0,"token":"t","ca-text":"","ca-name":"","ver":"","permission":0,"devices":[]})";
    QTest::newRow("40 MB") << huge;
    QByteArray justOver = good;
    // The padding brings the length to kMaxReplyBodySize + 1. Blanks after the root are legal
    // JSON, so the size check is the only possible ground for refusal.
    justOver.append(QByteArray(ServerProtocol::kMaxReplyBodySize - good.size() + 1, ' '));
    QTest::newRow("one byte over the bound") << justOver;
}

void TestProtocolReplies::badBodies() {
    QFETCH(QByteArray, body);
    // Each bad body goes through all endpoints, including the three with rules of their own.
    for (const auto& endpoint : AllDefaults()) {
        const Outcome out = Parse(endpoint.first, body);
        QVERIFY2(!out.bSuc, qPrintable(endpoint.first));
        // The expected text is the default of that endpoint, which is an empty string for the
        // heartbeat.
        QCOMPARE(out.text, endpoint.second);
        QVERIFY2(!out.bDropLine, qPrintable(endpoint.first));
        // Parse hands lists and single records over with old content, so zero proves that the
        // parser cleared them although it could not read the body.
        QVERIFY2(out.nRecords == 0, qPrintable(endpoint.first));
    }
}

void TestProtocolReplies::loginData_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("bSuc");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("nUsrType");

    // A successful sign-in that lacks a required key is reported as a version mismatch and not as
    // an unknown error.
    const QString incompatible = QString::fromUtf8("服务器版本与当前客户端不兼容");
    // The object is left open here; the lambda below adds the data keys and the closing brace.
    const QByteArray head = R"({"succeed":true,"info":"","error":0)";
    // In a raw literal the \n stays two characters, a JSON escape, which the parser must turn into
    // the line break that loginData compares with.
    const QList<QByteArray> keys{R"("token":"tok-1")", R"("ca-text":"client\nremote x")", R"("ca-name":"c.ovpn")",
                                 R"("ver":"3.1")", R"("permission":5)"};
    // Leaves out the key with the index skip; -1 keeps all five. body(3, ...) is a reply without
    // "ver".
    auto body = [&](int skip, const QByteArray& extra) {
        QByteArray b = head;
        for (int i = 0; i < keys.size(); ++i) {
            if (i != skip) {
                b += "," + keys[i];
            }
        }
        return b + extra + "}";
    };
    QTest::newRow("administrator") << body(-1, R"(,"auth":0)") << true << QString::fromUtf8("登录成功") << 0;
    QTest::newRow("user") << body(-1, R"(,"auth":1)") << true << QString::fromUtf8("登录成功") << 1;
    // A reply without "auth" is still accepted, and the type is then 0, the same as for an
    // administrator.
    QTest::newRow("no auth is type 0") << body(-1, "") << true << QString::fromUtf8("登录成功") << 0;
    // Type 1 is expected even though the sign-in is refused: "auth" is read before the check for
    // the required keys can end the parse.
    QTest::newRow("no token") << body(0, R"(,"auth":1)") << false << incompatible << 1;
    QTest::newRow("no ca-text") << body(1, R"(,"auth":1)") << false << incompatible << 1;
    QTest::newRow("no ca-name") << body(2, R"(,"auth":1)") << false << incompatible << 1;
    QTest::newRow("no ver") << body(3, R"(,"auth":1)") << false << incompatible << 1;
    QTest::newRow("no permission") << body(4, R"(,"auth":1)") << false << incompatible << 1;
}

void TestProtocolReplies::loginData() {
    QFETCH(QByteArray, body);
    QFETCH(bool, bSuc);
    QFETCH(QString, text);
    QFETCH(int, nUsrType);

    const ServerProtocol protocol;
    stLoginResult result;
    QString strErrMsg;
    bool bDropLine = true;
    QCOMPARE(protocol.ParseLogin(body, result, strErrMsg, bDropLine), bSuc);
    QCOMPARE(strErrMsg, text);
    // Being incompatible is no lost session, so the flag is false in all rows.
    QVERIFY(!bDropLine);
    QCOMPARE(result.nUsrType, nUsrType);
    if (bSuc) {
        QCOMPARE(result.strToken, QStringLiteral("tok-1"));
        QCOMPARE(result.strConfText, QStringLiteral("client\nremote x"));
        QCOMPARE(result.strConfName, QStringLiteral("c.ovpn"));
        QCOMPARE(result.strVersion, QStringLiteral("3.1"));
        // The value of "permission" arrives unchanged as the access flags.
        QCOMPARE(result.nAccessFlags, 5);
    } else {
        // Even when only "ver" is missing and the token was in the body, no token may be handed
        // out.
        QVERIFY(result.strToken.isEmpty());
    }
}

void TestProtocolReplies::loginFailureReadsNoData() {
    const ServerProtocol protocol;
    stLoginResult result;
    QString text;
    bool bDropLine = false;
    // All data keys are there, so only the false flag can keep the parser from reading them.
    const QByteArray body = R"({"succeed":false,"info":"","error":2,"auth":0,"token":"t","ca-text":"x",)"
                            R"("ca-name":"n","ver":"1","permission":7})";
    QVERIFY(!protocol.ParseLogin(body, result, text, bDropLine));
    QCOMPARE(text, QString::fromUtf8("登录失败，用户已登录"));
    QCOMPARE(result.nUsrType, 0);  // read whether or not the sign-in succeeded
    QVERIFY(result.strToken.isEmpty());
    QVERIFY(result.strConfText.isEmpty());
    // The body says 7; the flags must stay 0 because the sign-in was refused.
    QCOMPARE(result.nAccessFlags, 0);
}

void TestProtocolReplies::usrList() {
    const ServerProtocol protocol;
    QVector<stUsrInfoData> usrs;
    QString text;
    bool bDropLine = true;
    // Nine entries, of which three survive. Those without "online" or "user" are dropped, the four
    // that are no objects are passed over, and a missing "remark" is accepted.
    const QByteArray body = R"({"succeed":true,"info":"","error":0,"userlist":[)"
                            R"({"user":"admin","auth":0,"online":true,"permission":7,"remark":"boss"},)"
                            R"({"user":"no-remark","auth":1,"online":false,"permission":1},)"
                            R"({"user":"no-online","auth":1,"permission":1,"remark":""},)"
                            R"({"auth":1,"online":false,"permission":1},)"
                            R"("not an object",42,null,[],)"
                            R"({"user":"last","auth":1,"online":true,"permission":-3,"password":"leak"}]})";
    // Bad entries cost only themselves: the call still returns true with the success text.
    QVERIFY(protocol.ParseQueryAllUsrs(body, usrs, text, bDropLine));
    QCOMPARE(text, QString::fromUtf8("拉取用户列表信息成功"));
    QVERIFY(!bDropLine);
    QCOMPARE(usrs.size(), 3);
    QCOMPARE(usrs[0].strUsrName, QStringLiteral("admin"));
    QCOMPARE(usrs[0].nUsrType, 0);
    QCOMPARE(usrs[0].bOnline, true);
    QCOMPARE(usrs[0].nAccessFlags, 7);
    QCOMPARE(usrs[0].strComment, QStringLiteral("boss"));
    QCOMPARE(usrs[1].strUsrName, QStringLiteral("no-remark"));
    QVERIFY(usrs[1].strComment.isEmpty());
    QCOMPARE(usrs[1].bOnline, false);
    QCOMPARE(usrs[2].strUsrName, QStringLiteral("last"));
    // Flags are taken as a plain number; a negative one is neither refused nor clamped.
    QCOMPARE(usrs[2].nAccessFlags, -3);
    // The last entry carries a "password" key, which must not reach the record.
    for (const stUsrInfoData& usr : usrs) {
        QVERIFY(usr.strUsrPasswd.isEmpty());
    }

    // The list key must hold an array.
    const QList<QByteArray> broken{R"({"succeed":true,"info":"","error":0})",
                                   R"({"succeed":true,"info":"","error":0,"userlist":{"user":"a"}})",
                                   R"({"succeed":true,"info":"","error":0,"userlist":"[]"})"};
    // On the first pass usrs still holds the three entries from above, so the empty list shows
    // that the parser clears it before it gives up.
    for (const QByteArray& b : broken) {
        QVERIFY(!protocol.ParseQueryAllUsrs(b, usrs, text, bDropLine));
        QVERIFY(usrs.isEmpty());
        // The return value reports the missing data, while the text still belongs to code 0. A
        // caller must go by the return value.
        QCOMPARE(text, QString::fromUtf8("拉取用户列表信息成功"));
    }
    // Data is read only on success.
    QVERIFY(!protocol.ParseQueryAllUsrs(R"({"succeed":false,"info":"","error":2,"userlist":[)"
                                        R"({"user":"a","auth":1,"online":true,"permission":0}]})",
                                        usrs, text, bDropLine));
    // The entry in that body is complete, so it is the false flag and not the data that keeps the
    // list empty.
    QVERIFY(usrs.isEmpty());
    QCOMPARE(text, QString::fromUtf8("拉取用户列表信息失败，用户不是管理员"));
}

void TestProtocolReplies::usrInfo() {
    const ServerProtocol protocol;
    stUsrInfoData usr;
    QString text;
    bool bDropLine = true;
    // For a single user the fields stand next to the envelope keys in the root object, not in an
    // array.
    QVERIFY(protocol.ParseQuerySingleUsr(
        R"({"succeed":true,"info":"","error":0,"user":"bob","remark":"r","online":true,"auth":1,"permission":6})", usr,
        text, bDropLine));
    // The name comes from the reply itself, whereas the box status parser takes its serial number
    // from the request.
    QCOMPARE(usr.strUsrName, QStringLiteral("bob"));
    QCOMPARE(usr.strComment, QStringLiteral("r"));
    QCOMPARE(usr.bOnline, true);
    QCOMPARE(usr.nUsrType, 1);
    QCOMPARE(usr.nAccessFlags, 6);
    // The password is not part of what this reply fills in, so it stays empty.
    QVERIFY(usr.strUsrPasswd.isEmpty());

    // Success without "permission" fails, and the text stays the one for code 0.
    QVERIFY(!protocol.ParseQuerySingleUsr(
        R"({"succeed":true,"info":"","error":0,"user":"bob","remark":"r","online":true,"auth":1})", usr, text,
        bDropLine));
    QCOMPARE(text, QString::fromUtf8("拉取用户信息成功"));
    QVERIFY(!bDropLine);
    // Unlike the list, "remark" is required here.
    QVERIFY(!protocol.ParseQuerySingleUsr(
        R"({"succeed":true,"info":"","error":0,"user":"bob","online":true,"auth":1,"permission":6})", usr, text,
        bDropLine));
}

// The two directions of the association follow the same rules with different keys: sn and alias in
// "devices" for the boxes of a user, user and remark in "users" for the users of a box.
void TestProtocolReplies::assocLists() {
    const ServerProtocol protocol;
    QString text;
    bool bDropLine = true;

    QVector<stBoxAssocData> boxes;
    // A2 has no "alias" and is dropped. A3 stays although "contact" is false, since false is a
    // value and not a missing key.
    QVERIFY(protocol.ParseQueryUsrDeviceAssocInfo(R"({"succeed":true,"info":"","error":0,"devices":[)"
                                                  R"({"sn":"A1","alias":"Press 1","contact":true},)"
                                                  R"({"sn":"A2","contact":true},)"
                                                  R"({"sn":"A3","alias":"Press 3","contact":false}]})",
                                                  boxes, text, bDropLine));
    QCOMPARE(text, QString::fromUtf8("拉取用户关联的设备列表成功"));
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes[0].strSN, QStringLiteral("A1"));
    QCOMPARE(boxes[0].strName, QStringLiteral("Press 1"));
    QCOMPARE(boxes[0].bContact, true);
    QCOMPARE(boxes[1].strSN, QStringLiteral("A3"));
    QCOMPARE(boxes[1].bContact, false);
    // Null is present but no array, and that fails here. The box list accepts the same value, see
    // boxListDevicesNotArray.
    QVERIFY(!protocol.ParseQueryUsrDeviceAssocInfo(R"({"succeed":true,"info":"","error":0,"devices":null})", boxes,
                                                   text, bDropLine));
    // The two entries of the first parse must be gone after the failure.
    QVERIFY(boxes.isEmpty());

    QVector<stUsrAssocData> usrs;
    // Here eve is dropped for lack of "remark", while amy, whose "remark" is there but empty, is
    // kept.
    QVERIFY(protocol.ParseQueryDeviceAssocUsrInfo(R"({"succeed":true,"info":"","error":0,"users":[)"
                                                  R"({"user":"bob","remark":"night shift","contact":true},)"
                                                  R"({"user":"eve","contact":true},)"
                                                  R"({"user":"amy","remark":"","contact":false}]})",
                                                  usrs, text, bDropLine));
    QCOMPARE(text, QString::fromUtf8("拉取设备关联的用户列表成功"));
    QCOMPARE(usrs.size(), 2);
    QCOMPARE(usrs[0].strUsrName, QStringLiteral("bob"));
    QCOMPARE(usrs[0].strComment, QStringLiteral("night shift"));
    QCOMPARE(usrs[0].bContact, true);
    QCOMPARE(usrs[1].strUsrName, QStringLiteral("amy"));
    QVERIFY(!protocol.ParseQueryDeviceAssocUsrInfo(R"({"succeed":true,"info":"","error":0})", usrs, text, bDropLine));
}

// Covers which keys a box entry needs, which it may lack, and which are ignored in a list even
// though the record has a field for them.
void TestProtocolReplies::boxList() {
    const ServerProtocol protocol;
    QVector<stBoxData> boxes;
    QString text;
    bool bDropLine = true;
    const QByteArray body =
        R"({"succeed":true,"info":"","error":0,"devices":[)"
        R"({"sn":"SN1","alias":"Press","online":true,"vpn":true,"state":3,"remark":"hall","ip":"10.8.0.6",)"
        R"("serverIP":"203.0.113.5","serverPort":1194,"bind":"x","password":"p"},)"
        R"({"sn":"SN2","alias":"Lathe","online":false,"vpn":false,"remark":"","ip":"","serverIP":""},)"
        R"({"sn":"SN3","alias":"a","online":true,"vpn":true,"remark":"","ip":"","state":1},)"
        R"({"sn":"SN4","alias":"中文","online":true,"vpn":false,"remark":"r","ip":"i","serverIP":"s","state":2}]})";
    QVERIFY(protocol.ParseQueryBoxList(body, boxes, text, bDropLine));
    QCOMPARE(text, QString::fromUtf8("拉取设备列表状态相关信息成功"));
    QCOMPARE(boxes.size(), 3);  // SN3 lacks "serverIP"

    // Refers into the vector, so it must not be used after the next parse into boxes, which
    // empties it.
    const stBoxData& first = boxes[0];
    QCOMPARE(first.strSN, QStringLiteral("SN1"));
    QCOMPARE(first.strName, QStringLiteral("Press"));
    QCOMPARE(first.bOnline, true);
    QCOMPARE(first.bVpn, true);
    QCOMPARE(first.nState, 3);
    QCOMPARE(first.strComment, QStringLiteral("hall"));
    QCOMPARE(first.strIP, QStringLiteral("10.8.0.6"));
    QCOMPARE(first.strServerIP, QStringLiteral("203.0.113.5"));
    // Only the status and the switch replies fill these.
    QCOMPARE(first.nServerPort, 0);
    // SN1 does carry "bind", "password" and "serverPort" in the body above, so these empty fields
    // show that the list parser leaves them out on purpose of its rules and not for lack of data.
    QVERIFY(first.strBind.isEmpty());
    QVERIFY(first.strPasswd.isEmpty());

    QCOMPARE(boxes[1].strSN, QStringLiteral("SN2"));
    QCOMPARE(boxes[1].nState, 0);  // "state" is optional
    QCOMPARE(boxes[2].strName, QString::fromUtf8("中文"));
    QCOMPARE(boxes[2].nState, 2);

    // "devices" must be present.
    QVERIFY(!protocol.ParseQueryBoxList(R"({"succeed":true,"info":"","error":0})", boxes, text, bDropLine));
    QCOMPARE(text, QString::fromUtf8("拉取设备列表状态相关信息成功"));
    // The three boxes read before must be cleared even though the reply says it succeeded.
    QVERIFY(boxes.isEmpty());
}

// The box list asks only that "devices" be present. Any of these values counts as a list without
// entries, whereas the user list and both association lists fail on a value that is no array.
void TestProtocolReplies::boxListDevicesNotArray_data() {
    QTest::addColumn<QByteArray>("devices");
    QTest::newRow("object") << QByteArray(R"({"sn":"SN1"})");
    QTest::newRow("null") << QByteArray("null");
    QTest::newRow("text") << QByteArray(R"("SN1")");
    QTest::newRow("number") << QByteArray("3");
}

void TestProtocolReplies::boxListDevicesNotArray() {
    QFETCH(QByteArray, devices);
    const ServerProtocol protocol;
    // Starts with one entry, so the empty vector afterwards is the parser's work.
    QVector<stBoxData> boxes{stBoxData()};
    QString text;
    bool bDropLine = true;
    QVERIFY(protocol.ParseQueryBoxList(R"({"succeed":true,"info":"","error":0,"devices":)" + devices + "}", boxes, text,
                                       bDropLine));
    QVERIFY(boxes.isEmpty());
    QCOMPARE(text, QString::fromUtf8("拉取设备列表状态相关信息成功"));
}

void TestProtocolReplies::boxStatus() {
    const ServerProtocol protocol;
    stBoxData box;
    QString text;
    bool bDropLine = true;
    // The body names another serial number under "sn", which must lose against the one in the
    // request URL.
    QVERIFY(protocol.ParseQueryBoxInfo(R"({"succeed":true,"info":"","error":0,"ip":"10.8.0.6","serverIP":"1.2.3.4",)"
                                       R"("vpn":true,"serverPort":1194,"bind":"bound to bob","sn":"ignored"})",
                                       kStatusUrl, box, text, bDropLine));
    QCOMPARE(text, QString::fromUtf8("拉取设备状态信息成功"));
    QCOMPARE(box.strSN, QString::fromUtf8("SN&中"));  // from the request, decoded
    QCOMPARE(box.strIP, QStringLiteral("10.8.0.6"));
    QCOMPARE(box.strServerIP, QStringLiteral("1.2.3.4"));
    QCOMPARE(box.bVpn, true);
    QCOMPARE(box.nServerPort, 1194);
    QCOMPARE(box.strBind, QStringLiteral("bound to bob"));

    // The serial number is there on failure too, and nothing of the reply is.
    box.bVpn = true;
    // Only "bind" is missing compared with the reply above, which makes it a required key.
    QVERIFY(!protocol.ParseQueryBoxInfo(R"({"succeed":true,"info":"","error":0,"ip":"10.8.0.6","serverIP":"1.2.3.4",)"
                                        R"("vpn":true,"serverPort":1194})",
                                        kStatusUrl, box, text, bDropLine));
    QCOMPARE(text, QString::fromUtf8("拉取设备状态信息成功"));
    QCOMPARE(box.strSN, QString::fromUtf8("SN&中"));
    // The flag was true before the call and is true in the body as well; false shows that the
    // record was reset and nothing was taken from the incomplete reply.
    QCOMPARE(box.bVpn, false);
    // This is no JSON at all, so the serial number can only come from the URL, and the text is the
    // default instead of that of code 0.
    QVERIFY(!protocol.ParseQueryBoxInfo("garbage", kStatusUrl, box, text, bDropLine));
    QCOMPARE(box.strSN, QString::fromUtf8("SN&中"));
    QCOMPARE(text, QString::fromUtf8("拉取设备状态信息失败，未知错误"));
}

void TestProtocolReplies::vpnSwitch() {
    const ServerProtocol protocol;
    stBoxData box;
    QString text;
    bool bDropLine = true;
    // The port is sent as text. The key is there, so the reply is accepted, but a text is not
    // converted and the port reads 0.
    QVERIFY(protocol.ParseSetBoxVpn(R"({"succeed":true,"info":"","error":0,"serverIP":"198.51.100.7",)"
                                    R"("serverPort":"1195"})",
                                    kVpnOnUrl, box, text, bDropLine));
    QCOMPARE(text, QString::fromUtf8("设置组网成功"));
    // The %20 of the request has become a space.
    QCOMPARE(box.strSN, QStringLiteral("SN 1"));
    QCOMPARE(box.strServerIP, QStringLiteral("198.51.100.7"));
    QCOMPARE(box.nServerPort, 0);  // present, but not a number
    QVERIFY(!bDropLine);

    // Without "serverPort" the reply fails in either direction. The success text is the same for
    // on and off, so it does not show which was asked for.
    QVERIFY(!protocol.ParseSetBoxVpn(R"({"succeed":true,"info":"","error":0,"serverIP":"198.51.100.7"})", kVpnOffUrl,
                                     box, text, bDropLine));
    QCOMPARE(text, QString::fromUtf8("设置组网成功"));
    QCOMPARE(box.strSN, QStringLiteral("SN 1"));
    // The address was in the body and also left from the call before; after the failure neither
    // may remain.
    QVERIFY(box.strServerIP.isEmpty());

    // The direction is "true" exactly; anything else switches off.
    const QUrl upper("http://h/user/device/instruct/vpn?token=t&sn=S&password=X&vpn=TRUE");
    // Code 5 has a text for each direction, so the reply shows how TRUE in capitals was
    // understood: as switching off.
    QVERIFY(!protocol.ParseSetBoxVpn(R"({"succeed":false,"info":"","error":5})", upper, box, text, bDropLine));
    QCOMPARE(text, QString::fromUtf8("设备解除组网失败，设备不在线"));
}

void TestProtocolReplies::valueConversions() {
    // Texts accept numbers as their JSON text; integers and flags accept numbers only.
    const ServerProtocol protocol;
    QVector<stBoxData> boxes;
    QString text;
    bool bDropLine = true;
    // The envelope is converted as well: "succeed" 1 counts as true and "error" 0.0 as code 0.
    QVERIFY(protocol.ParseQueryBoxList(
        R"({"succeed":1,"info":"","error":0.0,"devices":[)"
        R"({"sn":20230001,"alias":1.5,"online":1,"vpn":"true","remark":null,"ip":true,"serverIP":-7,"state":2.9},)"
        R"({"sn":"x","alias":"","online":0,"vpn":false,"remark":"","ip":"","serverIP":"","state":99999999999},)"
        R"({"sn":"y","alias":"","online":false,"vpn":false,"remark":"","ip":"","serverIP":"","state":"3"}]})",
        boxes, text, bDropLine));
    QCOMPARE(text, QString::fromUtf8("拉取设备列表状态相关信息成功"));
    // A value of an unexpected type does not drop an entry; only a missing key does.
    QCOMPARE(boxes.size(), 3);
    QCOMPARE(boxes[0].strSN, QStringLiteral("20230001"));
    QCOMPARE(boxes[0].strName, QStringLiteral("1.5"));
    // The number 1 sets the flag, but the text "true" in "vpn" does not.
    QCOMPARE(boxes[0].bOnline, true);
    QCOMPARE(boxes[0].bVpn, false);
    // Null satisfies the check for the key and reads as an empty text.
    QVERIFY(boxes[0].strComment.isEmpty());
    QCOMPARE(boxes[0].strIP, QStringLiteral("true"));
    QCOMPARE(boxes[0].strServerIP, QStringLiteral("-7"));
    // The fraction is cut off, not rounded: 2.9 becomes 2.
    QCOMPARE(boxes[0].nState, 2);
    // 99999999999 does not fit an int and is held at the largest value instead of wrapping round.
    QCOMPARE(boxes[1].nState, 2147483647);
    // The text "3" is not converted to a number, so the state is 0.
    QCOMPARE(boxes[2].nState, 0);

    // A result code that is not a number is code 0, and an out-of-range one is no code of the table.
    QVERIFY(!protocol.ParseDropUsr(R"({"succeed":false,"info":"","error":"1"})", text, bDropLine));
    // The text "1" under "error" reads as 0, so the text of code 0 appears beside a false result,
    // and the lost flag of code 1 is not set.
    QCOMPARE(text, QString::fromUtf8("删除用户成功"));
    QVERIFY(!bDropLine);
    // 4294967297 is 2^32 + 1. Cut to 32 bits it would become code 1 and end the session; it has to
    // stay outside the table and give the default text.
    QVERIFY(!protocol.ParseDropUsr(R"({"succeed":false,"info":"","error":4294967297})", text, bDropLine));
    QCOMPARE(text, QString::fromUtf8("删除用户失败，未知错误"));
    QVERIFY(!bDropLine);
}

// The parsers work on bodies in memory, so a main without a GUI is enough.
QTEST_GUILESS_MAIN(TestProtocolReplies)
#include "tst_protocol_replies.moc"

// The server's result texts in English: real replies of the management server and the networking sequence's
// own. What goes on the wire stays the same bytes.

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "boxlink/BoxConnectSequence.h"
#include "EnglishUi.h"
#include "MgmtServerProcess.h"
#include "ProtocolCalls.h"
#include "RawHttpServer.h"
#include "server/ServerProtocol.h"

namespace {

const QString kUsr = QString::fromUtf8("值班员");

}  // namespace

class TestEnglishServer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void requestsAreTheSameBytes();
    void serverResults();
    void networkingSequence();

private:
    // The requests a few calls put on the wire, as a small responder receives them.
    QList<RawHttpServer::Request> SendSome();
    QString SignIn(const QString& name, const QString& passwd, QString* text = nullptr);

    MgmtServerProcess m_server;
    QNetworkAccessManager m_manager;
    ServerProtocol m_protocol;
    QString m_address;
    QList<RawHttpServer::Request> m_chineseRequests;
};

QList<RawHttpServer::Request> TestEnglishServer::SendSome() {
    RawHttpServer raw;
    if (!raw.Listen()) return {};
    stLoginData login;
    login.strServer = raw.Address();
    login.strUsrName = kUsr;
    login.strUsrPasswd = QStringLiteral("pass");
    login.strVersion = kClientProtocolVersion;
    Wait(m_protocol.Login(&m_manager, login));
    stBoxAssocData box;
    box.strSN = QStringLiteral("TB7001");
    box.bContact = true;
    Wait(m_protocol.SetUsrDeviceAssocInfo(&m_manager, raw.Address(), QStringLiteral("t"), kUsr, {box}));
    Wait(m_protocol.SetBoxVpn(&m_manager, raw.Address(), QStringLiteral("t"), QStringLiteral("TB7001"),
                              QStringLiteral("box-pass"), true));
    QList<RawHttpServer::Request> requests = raw.m_requests;
    // Only the port differs from one responder to the next.
    for (RawHttpServer::Request& request : requests) request.head.replace(raw.Address().toLatin1(), "HOST");
    return requests;
}

QString TestEnglishServer::SignIn(const QString& name, const QString& passwd, QString* text) {
    return SignInAt(m_protocol, m_manager, m_address, name, passwd, nullptr, text);
}

void TestEnglishServer::initTestCase() {
    // Before English is installed: the requests as the Chinese interface sends them.
    m_chineseRequests = SendSome();
    QCOMPARE(m_chineseRequests.size(), 3);
    QVERIFY(UseEnglish());
    QVERIFY2(m_server.Start({"--vpn-server", "10.9.0.1:1195"}), qPrintable(m_server.Log()));
    m_address = QStringLiteral("127.0.0.1:%1").arg(m_server.Port());
}

void TestEnglishServer::cleanupTestCase() {
    QCOMPARE(m_server.Stop(), 0);
}

void TestEnglishServer::requestsAreTheSameBytes() {
    const QList<RawHttpServer::Request> english = SendSome();
    QCOMPARE(english.size(), m_chineseRequests.size());
    for (int i = 0; i < english.size(); ++i) {
        QCOMPARE(english[i].head, m_chineseRequests[i].head);
        QCOMPARE(english[i].body, m_chineseRequests[i].body);
    }
    // The user name travels as its UTF-8 bytes, whatever the language.
    QVERIFY(english[0].RequestLine().contains(kUsr.toUtf8().toPercentEncoding()));
}

void TestEnglishServer::serverResults() {
    QString text;
    QVERIFY(SignIn("admin", "wrong", &text).isEmpty());
    QCOMPARE(text, QStringLiteral("Sign-in failed: invalid user name or password"));
    const QString admin = SignIn("admin", MgmtServerProcess::kAdminPassword, &text);
    QVERIFY(!admin.isEmpty());
    QCOMPARE(text, QStringLiteral("Signed in"));

    bool bDropLine = true;
    stUsrInfoData usr;
    usr.strUsrName = kUsr;
    usr.strUsrPasswd = QStringLiteral("user-pass");
    Reply added = Wait(m_protocol.RegisterUsr(&m_manager, m_address, admin, usr));
    QVERIFY(m_protocol.ParseRegisterUsr(added.get(), text, bDropLine));
    QCOMPARE(text, QStringLiteral("User added"));
    Reply twice = Wait(m_protocol.RegisterUsr(&m_manager, m_address, admin, usr));
    QVERIFY(!m_protocol.ParseRegisterUsr(twice.get(), text, bDropLine));
    QCOMPARE(text, QStringLiteral("Could not add the user: the user name is already in use"));

    stBoxData box;
    box.strSN = QStringLiteral("TB7001");
    box.strName = QString::fromUtf8("泵房");
    Reply boxAdded = Wait(m_protocol.AddDevice(&m_manager, m_address, admin, box));
    QVERIFY(m_protocol.ParseAddDevice(boxAdded.get(), text, bDropLine));
    Reply boxTwice = Wait(m_protocol.AddDevice(&m_manager, m_address, admin, box));
    QVERIFY(!m_protocol.ParseAddDevice(boxTwice.get(), text, bDropLine));
    QCOMPARE(text, QStringLiteral("Could not add the box: the box was already added"));

    // The switch's direction fills the text; the box has not reported, so it is offline.
    Reply vpn = Wait(m_protocol.SetBoxVpn(&m_manager, m_address, admin, box.strSN, "box-pass", true));
    stBoxData status;
    QVERIFY(!m_protocol.ParseSetBoxVpn(vpn.get(), status, text, bDropLine));
    QCOMPARE(text, QStringLiteral("Could not connect the box to the VPN: the box is offline"));

    // The box list's name is data from the server and stays as it came.
    Reply list = Wait(m_protocol.QueryBoxList(&m_manager, m_address, admin));
    QVector<stBoxData> boxes;
    QVERIFY(m_protocol.ParseQueryBoxList(list.get(), boxes, text, bDropLine));
    QCOMPARE(boxes.value(0).strName, QString::fromUtf8("泵房"));
    QVERIFY2(!HasChinese(text), qPrintable(text));

    Reply out = Wait(m_protocol.Logout(&m_manager, m_address, admin));
    QVERIFY(m_protocol.ParseLogout(out.get(), text, bDropLine));
    QCOMPARE(text, QStringLiteral("Signed out"));
    // The token is gone: the server's "not signed in" code is the lost sign-in.
    Reply lost = Wait(m_protocol.QueryBoxList(&m_manager, m_address, admin));
    QVERIFY(!m_protocol.ParseQueryBoxList(lost.get(), boxes, text, bDropLine));
    QVERIFY(bDropLine);
    QCOMPARE(text, QStringLiteral("Could not get the status of the boxes: connection timed out"));

    QString error;
    QVERIFY(ServerProtocol::ServerBase(QStringLiteral("ftp://x"), &error).isEmpty());
    QCOMPARE(error, QStringLiteral("Invalid sign-in server address: ftp://x"));
}

void TestEnglishServer::networkingSequence() {
    // A sequence started without a sign-in ends at once with its own text.
    BoxConnectSequence sequence;
    QSignalSpy done(&sequence, &BoxConnectSequence::Complete);
    stBoxData box;
    box.strSN = QStringLiteral("TB7001");
    box.strPasswd = QStringLiteral("box-pass");
    sequence.Start(stSignInState(), box);
    QCOMPARE(done.count(), 1);
    QCOMPARE(done.at(0).at(3).toString(), QStringLiteral("Connection lost"));
}

QTEST_GUILESS_MAIN(TestEnglishServer)
#include "tst_english_server.moc"

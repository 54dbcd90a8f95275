// VPNRpcObject against the box simulator's VPN service (its fixed port, on an address of this test's own), run
// on a real dispatcher thread with the password prompt answered from the test's thread.

#include "lumo/IClientFactory.h"

#include <QTcpServer>
#include <QtTest>
#include <stdexcept>

#include "boxrpc/ConnJob.h"
#include "MessageTestSupport.h"
#include "boxrpc/VPNRpcObject.h"

using MessageTest::BaseState;
using MessageTest::Box;
using MessageTest::Run;

namespace {

// Addresses of this test only: the VPN service port is fixed.
const char* const kBoxAddress = "127.0.9.1";
const char* const kSilentAddress = "127.0.9.2";    // nothing listens
const char* const kListenerAddress = "127.0.9.3";  // a bare listener of the test's

const char* const kCompleteSignal = SIGNAL(Complete(bool, QString));

QStringList VpnPortArgs() {
    return {"--vpn-port", QString::number(VPNRpcObject::kVpnServicePort)};
}

QProcessEnvironment WithVpnPassword(const QString& password) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TARVO_BOX_VPN_PASSWORD", password);
    return env;
}

// What the box's VPN service logged since it started, up to a mark made through its configuration service
// (the box logs before it answers, so everything earlier has arrived once the mark has).
QStringList VpnLog(Box& box) {
    BoxRpcClient client;
    int ignored = 0;
    if (!client.Connect(box.ConfigAddress()) || !client.Set_Wifi_WorkMode(9, 0, ignored)) return {"no mark"};
    if (!box.WaitForLog("Set_Wifi_WorkMode(9)")) return {"no mark"};
    static const QRegularExpression line("((checkPassword|changeServerIP): [^\\n]*)");
    QStringList lines;
    for (auto it = line.globalMatch(box.Log()); it.hasNext();) lines << it.next().captured(1).trimmed();
    return lines;
}

// A factory whose streams cannot be made: the connection's constructor throws after taking it over.
class ThrowingFactory : public Lumo::Net::IClientFactory {
public:
    static int s_deleted;
    ~ThrowingFactory() override { ++s_deleted; }
    std::unique_ptr<Lumo::Net::IClient> connect(const Lumo::Net::Address&, unsigned) override {
        throw std::runtime_error("no stream");
    }
};
int ThrowingFactory::s_deleted = 0;

class VPNRpcObjectWithThrowingFactory : public VPNRpcObject {
public:
    using VPNRpcObject::VPNRpcObject;

protected:
    Lumo::Net::IClientFactory* NewClientFactory() override { return new ThrowingFactory; }
};

}  // namespace

class TestVPNRpcObject : public QObject {
    Q_OBJECT

    BoxJobQueue m_dispatcher;

private slots:
    void initTestCase() {
        QVERIFY2(QFileInfo::exists(BoxSimProcess::Executable()), qPrintable(BoxSimProcess::Executable()));
        m_dispatcher.Start();
    }

    void addressPattern_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matches");
        QTest::newRow("plain") << "10.8.0.1" << true;
        QTest::newRow("zeros") << "0.0.0.0" << true;
        QTest::newRow("top") << "255.255.255.255" << true;
        QTest::newRow("octet 256") << "10.8.0.256" << false;
        QTest::newRow("octet 300") << "300.1.1.1" << false;
        QTest::newRow("leading zero") << "10.08.0.1" << false;
        QTest::newRow("three parts") << "10.8.0" << false;
        QTest::newRow("five parts") << "10.8.0.1.2" << false;
        QTest::newRow("blank around") << " 10.8.0.1" << false;
        QTest::newRow("port") << "10.8.0.1:9009" << false;
        QTest::newRow("name") << "vpn.example" << false;
        QTest::newRow("empty") << "" << false;
    }
    void addressPattern() {
        QFETCH(QString, text);
        QFETCH(bool, matches);
        QCOMPARE(VPNRpcObject::IsIPv4Address(text), matches);
    }

    void read_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QList<QVariant>>("expected");
        QTest::newRow("box") << kBoxAddress << QList<QVariant>{true, "10.8.0.1"};
        // A box that does not answer has no address to report; that is a failure, not an empty address.
        QTest::newRow("no service") << kSilentAddress << QList<QVariant>{false, "连接设备失败"};
        QTest::newRow("malformed device address") << "127.0.9" << QList<QVariant>{false, "连接设备失败"};
    }
    void read() {
        QFETCH(QString, device);
        QFETCH(QList<QVariant>, expected);
        Box box;
        QVERIFY(box.Start(kBoxAddress, BaseState(), VpnPortArgs(), WithVpnPassword("vpn-pw")));
        QCOMPARE(
            Run(m_dispatcher, std::make_unique<VPNRpcObject>(QString(), device, VPNRpcObject::kRead), kCompleteSignal),
            expected);
    }

    void change_data() {
        QTest::addColumn<QString>("boxPassword");  // empty: none
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("answer");  // the prompt's answer; empty: cancelled
        QTest::addColumn<bool>("prompted");
        QTest::addColumn<QList<QVariant>>("expected");
        QTest::addColumn<QStringList>("boxLog");

        QTest::newRow("no password") << ""
                                     << "10.8.0.99"
                                     << "" << false << QList<QVariant>{true, "修改设备服务器IP地址成功"}
                                     << QStringList{"changeServerIP: now 10.8.0.99"};
        QTest::newRow("right password") << "vpn-密码"
                                        << "10.8.0.99"
                                        << "vpn-密码" << true << QList<QVariant>{true, "修改设备服务器IP地址成功"}
                                        << QStringList{"checkPassword: accepted", "changeServerIP: now 10.8.0.99"};
        QTest::newRow("prompt cancelled") << "vpn-pw"
                                          << "10.8.0.99"
                                          << "" << true << QList<QVariant>{false, "取消连接成功"} << QStringList{};
        QTest::newRow("wrong password") << "vpn-pw"
                                        << "10.8.0.99"
                                        << "vpn-PW" << true << QList<QVariant>{false, "密码错误，连接失败"}
                                        << QStringList{"checkPassword: rejected"};
        QTest::newRow("box refuses the address") << ""
                                                 << "0.0.0.0"
                                                 << "" << false << QList<QVariant>{false, "设备服务器IP地址无效"}
                                                 << QStringList{"changeServerIP: refused with 2"};
        QTest::newRow("malformed address")
            << "vpn-pw"
            << "10.8.0.256"
            << "" << false << QList<QVariant>{false, "服务器IP地址格式错误"} << QStringList{};
    }
    void change() {
        QFETCH(QString, boxPassword);
        QFETCH(QString, server);
        QFETCH(QString, answer);
        QFETCH(bool, prompted);
        QFETCH(QList<QVariant>, expected);
        QFETCH(QStringList, boxLog);

        Box box;
        QVERIFY(box.Start(kBoxAddress, BaseState(), VpnPortArgs(),
                          boxPassword.isEmpty() ? QProcessEnvironment() : WithVpnPassword(boxPassword)));
        auto msg = std::make_unique<VPNRpcObject>(server, kBoxAddress, VPNRpcObject::kChange);
        QueuedSpy done(msg.get(), kCompleteSignal);
        int asked = 0;
        connect(msg.get(), &VPNRpcObject::GetPasswd, this, [&](VPNRpcObject* waiting) {
            QCOMPARE(QThread::currentThread(), thread());
            ++asked;
            waiting->SetPasswd(answer.toUtf8().toStdString());
        });
        m_dispatcher.Post(std::move(msg));
        QVERIFY(done.Wait());
        QCOMPARE(done.At(0), expected);
        QCOMPARE(asked, prompted ? 1 : 0);
        QCOMPARE(VpnLog(box), boxLog);

        const QString now = expected.value(0).toBool() ? server : QString("10.8.0.1");
        QCOMPARE(Run(m_dispatcher, std::make_unique<VPNRpcObject>(QString(), kBoxAddress, VPNRpcObject::kRead),
                     kCompleteSignal),
                 (QList<QVariant>{true, now}));
    }

    // A connection whose constructor throws is a failed connection; its factory is deleted once.
    void throwingConnectionFailsCleanly() {
        ThrowingFactory::s_deleted = 0;
        VPNRpcObjectWithThrowingFactory msg(QString(), kSilentAddress, VPNRpcObject::kRead);
        QSignalSpy done(&msg, kCompleteSignal);
        msg.Execute();
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0), (QList<QVariant>{false, "连接设备失败"}));
        QCOMPARE(ThrowingFactory::s_deleted, 1);
    }

    // A malformed new address is refused before any connection is made; a read to the same listener shows
    // that a connection would have been seen.
    void malformedServerOpensNoConnection() {
        QTcpServer listener;
        QVERIFY2(listener.listen(QHostAddress(kListenerAddress), VPNRpcObject::kVpnServicePort),
                 qPrintable(listener.errorString()));
        QCOMPARE(Run(m_dispatcher, std::make_unique<VPNRpcObject>("1.2.3.256", kListenerAddress, VPNRpcObject::kChange),
                     kCompleteSignal),
                 (QList<QVariant>{false, "服务器IP地址格式错误"}));
        QVERIFY(!listener.waitForNewConnection(0));

        // The listener never answers: the read gives up and fails.
        QCOMPARE(Run(m_dispatcher, std::make_unique<VPNRpcObject>(QString(), kListenerAddress, VPNRpcObject::kRead),
                     kCompleteSignal),
                 (QList<QVariant>{false, "连接设备失败"}));
        QVERIFY(listener.hasPendingConnections() || listener.waitForNewConnection(0));
    }

    // The dialog closes while the prompt is unanswered: the stop ends the wait as a cancellation, and nothing
    // is checked or changed.
    void stopEndsAnUnansweredPrompt() {
        Box box;
        QVERIFY(box.Start(kBoxAddress, BaseState(), VpnPortArgs(), WithVpnPassword("vpn-pw")));
        auto msg = std::make_unique<VPNRpcObject>("10.8.0.99", kBoxAddress, VPNRpcObject::kChange);
        QueuedSpy asked(msg.get(), SIGNAL(GetPasswd(VPNRpcObject*)));
        QueuedSpy done(msg.get(), kCompleteSignal);
        m_dispatcher.Post(std::move(msg));
        QVERIFY(asked.Wait());
        m_dispatcher.Stop();
        QVERIFY(done.Wait());
        QCOMPARE(done.At(0), (QList<QVariant>{false, "取消连接成功"}));
        QCOMPARE(VpnLog(box), QStringList());
        m_dispatcher.Start();
    }
};

QTEST_GUILESS_MAIN(TestVPNRpcObject)
#include "tst_vpnrpcobject.moc"

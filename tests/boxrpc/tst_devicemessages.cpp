// The single-request messages and the password hand-over, run on a real dispatcher thread against the box
// simulator, with their signals received on the test's thread as the dialog receives them.

#include <QtTest>

#include "boxrpc/AdapterReadJob.h"
#include "boxrpc/AdapterWriteJob.h"
#include "boxrpc/ConnJob.h"
#include "boxrpc/DisconnJob.h"
#include "boxrpc/HotspotInfoReadJob.h"
#include "boxrpc/HotspotInfoWriteJob.h"
#include "MessageTestSupport.h"
#include "boxrpc/NetListJob.h"
#include "boxrpc/PasswdJob.h"
#include "boxrpc/QueryLoginJob.h"
#include "boxrpc/RunTimeInfoJob.h"
#include "boxrpc/SpaceInfoJob.h"
#include "boxrpc/SysInfoJob.h"
#include "boxrpc/WifiInfoReadJob.h"
#include "boxrpc/WifiInfoWriteJob.h"
#include "boxrpc/WifiListJob.h"
#include "boxrpc/WifiModeReadJob.h"
#include "boxrpc/WifiModeWriteJob.h"
#include "boxrpc/_4GInfoReadJob.h"
#include "boxrpc/_4GInfoWriteJob.h"
#include "wire/BoxMethods.h"

using MessageTest::Box;
using MessageTest::Run;

// A column of factories rather than jobs: writes() needs two jobs from one row, and a job is
// handed over when it is run. The alias below names the same type, so this registration covers it.
Q_DECLARE_METATYPE(std::function<BoxJob*(BoxRpcClient*)>)
using MakeMsg = std::function<BoxJob*(BoxRpcClient*)>;
// A check receives the client after the write and reads the box back through it. An empty function
// means that the row has nothing to read back.
Q_DECLARE_METATYPE(std::function<bool(BoxRpcClient&)>)
using Check = std::function<bool(BoxRpcClient&)>;

namespace {

// SIGNAL makes a string that Qt matches at run time, so a wrong signature compiles and shows up
// only when the tests run.
const char* const kWriteSignal = SIGNAL(Complete(bool, QString));

// Serves both as the record to write and as the record expected from the box, so the gateway and
// DNS here have to agree with the simulator's starting state.
stAdapterCommonInfo StaticEthernet(const char* ip, const char* mask) {
    stAdapterCommonInfo info;
    info.bDhcp = 0;
    info.nFlag = 1;
    info.nType = 0;
    info.strIP = ip;
    info.strMask = mask;
    info.strGateway = "10.1.2.1";
    info.strDNS = "10.1.2.53";
    return info;
}

// Starts from the environment of the test process and adds one variable, so the simulator keeps
// settings such as PATH that it may need to run.
QProcessEnvironment WithProjectPassword(const QString& password) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TARVO_BOX_PROJECT_PASSWORD", password);
    return env;
}

}  // namespace

// Qt Test runs all slots on one object, so the client and the dispatcher thread are shared between
// tests. Each test starts its own box, and cleanup() ends the connection so that the next one
// begins offline.
class TestDeviceMessages : public QObject {
    Q_OBJECT

    // The client before the dispatcher: messages use the client until the dispatcher has stopped.
    BoxRpcClient m_client;
    // Members are destroyed in reverse order of declaration, so the dispatcher goes first, while
    // the client its jobs point to still exists.
    BoxJobQueue m_dispatcher;

    // Runs the connection as a job on the dispatcher thread and waits for its signal. If the
    // result list is empty, value(0) is an invalid QVariant and the answer is false.
    bool Connect(const Lumo::Net::Address& address) {
        const QList<QVariant> r =
            Run(m_dispatcher, std::make_unique<ConnJob>(&m_client, address), SIGNAL(Complete(bool)));
        return r.value(0).toBool();
    }

private slots:
    // The record types have to be registered before the first job runs, because queued signals
    // carry them between threads as metatypes. A missing simulator is reported here once, by path,
    // instead of as a failed start in every test.
    void initTestCase() {
        RegisterDeviceMetaTypes();
        QVERIFY2(QFileInfo::exists(BoxSimProcess::Executable()), qPrintable(BoxSimProcess::Executable()));
        m_dispatcher.Start();
    }
    // Runs after every test and every data row, at a time when the local Box of the test has
    // already been destroyed. The disconnect therefore has to complete without a box at the other
    // end.
    void cleanup() {
        Run(m_dispatcher, std::make_unique<DisconnJob>(&m_client), SIGNAL(Complete()));
        QVERIFY(!m_client.IsOnline());
    }

    // All reads go one after another over a single connection. Each signal carries the success
    // flag at index 0 and the value read at index 1.
    void readsReportTheBox() {
        Box box;
        QVERIFY(box.Start("127.0.0.1"));
        QVERIFY(Connect(box.ConfigAddress()));
        QVERIFY(m_client.IsOnline());

        // The signature has to name the record type exactly as the job declares it, since the
        // match is made on text.
        QList<QVariant> r =
            Run(m_dispatcher, std::make_unique<RunTimeInfoJob>(&m_client), SIGNAL(Complete(bool, stRunTimeInfo)));
        QCOMPARE(r.value(0).toBool(), true);
        // Converting an argument of another type would quietly give a default record, so the
        // comparisons with real values below also prove the type.
        const auto runTime = r.value(1).value<stRunTimeInfo>();
        QCOMPARE(runTime.strAppVersion, std::string("9.1.0"));
        QCOMPARE(runTime.strSN, std::string("TB-TEST-0001"));
        QCOMPARE(runTime.strAuxText, std::string("aux"));
        QCOMPARE(runTime.strProductConf, std::string("ETH+4G+WIFI"));

        r = Run(m_dispatcher, std::make_unique<SysInfoJob>(&m_client), SIGNAL(Complete(bool, stSysInfo)));
        QCOMPARE(r.value(0).toBool(), true);
        QCOMPARE(r.value(1).value<stSysInfo>().strPublishTime, std::string("2024-01-02 03:04:05"));

        r = Run(m_dispatcher, std::make_unique<SpaceInfoJob>(&m_client), SIGNAL(Complete(bool, stSpaceInfo)));
        QCOMPARE(r.value(0).toBool(), true);
        const auto space = r.value(1).value<stSpaceInfo>();
        QCOMPARE(space.nDiskSize, 1000);
        // Checks that the two parts make up the total of 1000 without fixing how the box divides
        // them.
        QCOMPARE(space.nUsedDiskSize + space.nAvailDiskSize, 1000);

        // The full std types are spelled out because the string match does not see through the
        // AdapterList alias.
        r = Run(m_dispatcher, std::make_unique<NetListJob>(&m_client),
                SIGNAL(Complete(bool, std::vector<std::pair<std::string, int>>)));
        QCOMPARE(r.value(0).toBool(), true);
        // The extra parentheses keep the macro from splitting its arguments at the commas inside
        // the braces. The numbers paired with the names are the adapter indexes that the reads
        // below use: 0, 1 and 2.
        QCOMPARE(r.value(1).value<AdapterList>(), (AdapterList{{"eth0", 0}, {"4G", 1}, {"wlan0", 2}}));

        r = Run(m_dispatcher, std::make_unique<WifiListJob>(&m_client, 2),
                SIGNAL(Complete(bool, std::vector<std::string>)));
        QCOMPARE(r.value(0).toBool(), true);
        QCOMPARE(r.value(1).value<NetworkNameList>(), (NetworkNameList{"Workshop-AP", "车间无线"}));

        r = Run(m_dispatcher, std::make_unique<AdapterReadJob>(&m_client, 0),
                SIGNAL(Complete(bool, stAdapterCommonInfo)));
        QCOMPARE(r.value(0).toBool(), true);
        QVERIFY(r.value(1).value<stAdapterCommonInfo>() == StaticEthernet("10.1.2.3", "255.255.255.0"));

        r = Run(m_dispatcher, std::make_unique<_4GInfoReadJob>(&m_client, 1), SIGNAL(Complete(bool, st4GConnectInfo)));
        QCOMPARE(r.value(0).toBool(), true);
        QCOMPARE(r.value(1).value<st4GConnectInfo>().strParam2, std::string("CMNET"));

        r = Run(m_dispatcher, std::make_unique<WifiModeReadJob>(&m_client, 2), SIGNAL(Complete(bool, int)));
        // Comparing the whole list checks the number of signal arguments as well as their values.
        QCOMPARE(r, (QList<QVariant>{true, 0}));

        r = Run(m_dispatcher, std::make_unique<WifiInfoReadJob>(&m_client, 2),
                SIGNAL(Complete(bool, stWifiConnectInfo)));
        QCOMPARE(r.value(0).toBool(), true);
        QCOMPARE(r.value(1).value<stWifiConnectInfo>().strSSID, std::string("Workshop-AP"));
        QCOMPARE(r.value(1).value<stWifiConnectInfo>().nState, 1);

        r = Run(m_dispatcher, std::make_unique<HotspotInfoReadJob>(&m_client, 2),
                SIGNAL(Complete(bool, stWifiHotspotInfo)));
        QCOMPARE(r.value(0).toBool(), true);
        QCOMPARE(r.value(1).value<stWifiHotspotInfo>().strLocalIP, std::string("192.168.100.1"));

        // An adapter of another kind: the box answers with a record of initial values, and the read succeeds.
        r = Run(m_dispatcher, std::make_unique<WifiModeReadJob>(&m_client, 0), SIGNAL(Complete(bool, int)));
        // This -1 comes from the box: the job's own starting value is 0, as the test without a
        // connection shows.
        QCOMPARE(r, (QList<QVariant>{true, -1}));
    }

    void readsWithoutConnectionReportInitialValues() {
        // No box is started, and nothing is expected to listen on port 1 of the local machine. The
        // jobs below must still complete and emit their signal, so that a receiver is not left
        // waiting.
        QVERIFY(!Connect(Lumo::Net::Address("127.0.0.1", 1)));

        QList<QVariant> r =
            Run(m_dispatcher, std::make_unique<SpaceInfoJob>(&m_client), SIGNAL(Complete(bool, stSpaceInfo)));
        // Compared as a QVariant on purpose: toBool() would also turn a missing result into false,
        // and a signal that never came would pass.
        QCOMPARE(r.value(0), QVariant(false));
        QVERIFY(r.value(1).value<stSpaceInfo>() == stSpaceInfo());

        r = Run(m_dispatcher, std::make_unique<NetListJob>(&m_client),
                SIGNAL(Complete(bool, std::vector<std::pair<std::string, int>>)));
        QCOMPARE(r.value(0), QVariant(false));
        QVERIFY(r.value(1).value<AdapterList>().empty());

        // The mode starts at 0, not -1.
        r = Run(m_dispatcher, std::make_unique<WifiModeReadJob>(&m_client, 2), SIGNAL(Complete(bool, int)));
        QCOMPARE(r, (QList<QVariant>{false, 0}));

        r = Run(m_dispatcher, std::make_unique<HotspotInfoReadJob>(&m_client, 2),
                SIGNAL(Complete(bool, stWifiHotspotInfo)));
        QCOMPARE(r.value(0), QVariant(false));
        QVERIFY(r.value(1).value<stWifiHotspotInfo>() == stWifiHotspotInfo());
    }

    void writes_data() {
        // The factory is called in writes(), once the client is connected, and again after it is
        // disconnected.
        QTest::addColumn<MakeMsg>("make");
        QTest::addColumn<bool>("bSuc");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Check>("check");  // the box afterwards

        QTest::newRow("ethernet static") << MakeMsg([](BoxRpcClient* c) {
            return new AdapterWriteJob(c, 0, StaticEthernet("10.1.2.77", "255.255.255.0"));
        }) << true << "保存成功" << Check([](BoxRpcClient& c) {
            stAdapterCommonInfo info;
            return c.GetNetworkAdapterCommonInfo(0, info) && info.strIP == "10.1.2.77";
        });
        QTest::newRow("ethernet bad mask refused") << MakeMsg([](BoxRpcClient* c) {
            return new AdapterWriteJob(c, 0, StaticEthernet("10.1.2.77", "255.0.255.0"));
        }) << false << "保存失败" << Check([](BoxRpcClient& c) {
            stAdapterCommonInfo info;
            return c.GetNetworkAdapterCommonInfo(0, info) && info.strIP == "10.1.2.3";
        });
        // Fields that are not set here go out with their initial values, such as nState at -1.
        QTest::newRow("4G") << MakeMsg([](BoxRpcClient* c) {
            st4GConnectInfo info;
            info.nEnable = 0;
            info.strParam1 = "46001";
            return new _4GInfoWriteJob(c, 1, info);
        }) << true << "保存成功"
                            << Check([](BoxRpcClient& c) {
                                   st4GConnectInfo info;
                                   return c.Get4GConnectInfo(1, info) && info.nEnable == 0 && info.strParam1 == "46001";
                               });
        // Adapter 0 is the Ethernet one, so the connection works and the refusal is the box's own
        // answer. The text therefore differs from the one for a failed connection.
        QTest::newRow("4G record to the Ethernet adapter") << MakeMsg([](BoxRpcClient* c) {
            st4GConnectInfo info;
            info.nEnable = 1;
            return new _4GInfoWriteJob(c, 0, info);
        }) << false << "保存失败" << Check();
        // The local variable starts at -5, which is neither an expected mode nor the -1 of an
        // initial record, so a read that stored nothing cannot pass.
        QTest::newRow("wifi mode hotspot") << MakeMsg([](BoxRpcClient* c) { return new WifiModeWriteJob(c, 2, 1); })
                                           << true << "保存成功" << Check([](BoxRpcClient& c) {
                                                  int mode = -5;
                                                  return c.Get_Wifi_WorkMode(2, mode) && mode == 1;
                                              });
        // The mode read back is still the 0 the box started with, so the refused value has not
        // replaced it.
        QTest::newRow("wifi mode 7 refused") << MakeMsg([](BoxRpcClient* c) { return new WifiModeWriteJob(c, 2, 7); })
                                             << false << "保存失败" << Check([](BoxRpcClient& c) {
                                                    int mode = -5;
                                                    return c.Get_Wifi_WorkMode(2, mode) && mode == 0;
                                                });
        // Sends a non-ASCII network name through the job and reads it back. nState is not set in
        // the record sent here, so the 1 in the check is not an echo of a value from this row.
        QTest::newRow("wifi client") << MakeMsg([](BoxRpcClient* c) {
            stWifiConnectInfo info;
            info.nEnable = 1;
            info.strSSID = "车间无线";
            info.strPasswd = "12345678";
            return new WifiInfoWriteJob(c, 2, info);
        }) << true << "保存成功" << Check([](BoxRpcClient& c) {
            stWifiConnectInfo info;
            return c.GetWifiConnectInfo(2, info) && info.strSSID == "车间无线" && info.nState == 1;
        });
        QTest::newRow("hotspot") << MakeMsg([](BoxRpcClient* c) {
            stWifiHotspotInfo info;
            info.nEnable = 1;
            info.strSSID = "Line-7";
            info.strPasswd = "0123456789";
            return new HotspotInfoWriteJob(c, 2, info);
        }) << true << "保存成功" << Check([](BoxRpcClient& c) {
            stWifiHotspotInfo info;
            return c.Get_WifiHotspotInfo(2, info) && info.strSSID == "Line-7";
        });
        // The key has five characters, while a WPA passphrase needs at least eight; the hotspot
        // row above uses ten.
        QTest::newRow("hotspot key too short refused") << MakeMsg([](BoxRpcClient* c) {
            stWifiHotspotInfo info;
            info.nEnable = 1;
            info.strSSID = "Line-7";
            info.strPasswd = "short";
            return new HotspotInfoWriteJob(c, 2, info);
        }) << false << "保存失败" << Check();
    }
    // Runs one row twice: first against a live box, where the box decides the result, then
    // offline, where every row has to give the same network error, the refused ones included.
    void writes() {
        QFETCH(MakeMsg, make);
        QFETCH(bool, bSuc);
        QFETCH(QString, text);
        QFETCH(Check, check);

        Box box;
        QVERIFY(box.Start("127.0.0.1"));
        QVERIFY(Connect(box.ConfigAddress()));
        // The factory returns a bare pointer, which the unique_ptr owns from here on and passes to
        // Run.
        const QList<QVariant> r = Run(m_dispatcher, std::unique_ptr<BoxJob>(make(&m_client)), kWriteSignal);
        QCOMPARE(r, (QList<QVariant>{bSuc, text}));
        // Uses the client directly on this thread. That works here because Run has already
        // received the job's completion and no other job has been posted.
        if (check) QVERIFY(check(m_client));

        // Without a connection the same write cannot go out.
        Run(m_dispatcher, std::make_unique<DisconnJob>(&m_client), SIGNAL(Complete()));
        // A new job is made because the first was given away. The expected text differs from the
        // one for a refusal, so a user can tell a lost connection from a rejected value.
        QCOMPARE(Run(m_dispatcher, std::unique_ptr<BoxJob>(make(&m_client)), kWriteSignal),
                 (QList<QVariant>{false, "网络通讯失败"}));
    }

    void queryLogin_data() {
        QTest::addColumn<QString>("password");  // the box's project password; empty: none
        QTest::addColumn<bool>("connect");
        // First whether the question was answered, then whether the box asks for a password.
        QTest::addColumn<QList<QVariant>>("expected");
        QTest::newRow("no password") << "" << true << QList<QVariant>{true, false};
        QTest::newRow("password") << "line7" << true << QList<QVariant>{true, true};
        // Without a connection the second value stays false, unlike the box that stops answering,
        // tested below, where it is true.
        QTest::newRow("no connection") << "" << false << QList<QVariant>{false, false};
    }
    void queryLogin() {
        QFETCH(QString, password);
        QFETCH(bool, connect);
        QFETCH(QList<QVariant>, expected);
        Box box;
        // The password reaches the simulator through its environment, so it has to be settled
        // before the process starts.
        QVERIFY(box.Start("127.0.0.1", MessageTest::BaseState(), {},
                          password.isEmpty() ? QProcessEnvironment() : WithProjectPassword(password)));
        // In the row without a connection the box is running all the same; it is the client that
        // never connects.
        if (connect) QVERIFY(Connect(box.ConfigAddress()));
        QCOMPARE(Run(m_dispatcher, std::make_unique<QueryLoginJob>(&m_client), SIGNAL(Complete(bool, bool))), expected);
    }

    // A box that stops answering: the question counts as protected, and the box as gone.
    void queryLoginOnABoxThatDoesNotAnswer() {
        Box box;
        QVERIFY(box.Start("127.0.0.1"));
        QVERIFY(Connect(box.ConfigAddress()));
        // Frozen only after the connection stands; a box frozen earlier would make Connect fail,
        // and the question would never be sent.
        QVERIFY(box.Sim().Freeze());
        QCOMPARE(Run(m_dispatcher, std::make_unique<QueryLoginJob>(&m_client), SIGNAL(Complete(bool, bool))),
                 (QList<QVariant>{false, true}));
    }

    void passwdHandshake_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("code");
        QTest::addColumn<QList<QVariant>>("expected");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("checkLogged");  // what the box logged about the check, empty: no check
        // Chinese characters and an umlaut, so the row passes only if both sides encode the text
        // alike. The box in passwdHandshake() is started with the same literal, and the two must
        // stay equal.
        const QString password = QStringLiteral("工程-ü7");
        // Code 1 confirms the entry and code 0 cancels it.
        QTest::newRow("right") << password << 1 << QList<QVariant>{true, "连接成功"} << true << "accepted";
        QTest::newRow("wrong") << "nope" << 1 << QList<QVariant>{false, "密码不正确"} << false << "rejected";
        // An empty entry that is confirmed is not a cancellation: it goes to the box and is
        // rejected there.
        QTest::newRow("empty") << "" << 1 << QList<QVariant>{false, "密码不正确"} << false << "rejected";
        // Carries the right password, yet the code decides: the box is not asked and the
        // connection is given up.
        QTest::newRow("cancelled with text") << password << 0 << QList<QVariant>{false, "取消连接"} << false << "";
    }
    // Plays the dialog's part: the job asks through GetPasswd, its thread waits, SetPasswd
    // supplies the answer, and Complete reports the outcome.
    void passwdHandshake() {
        QFETCH(QString, answer);
        QFETCH(int, code);
        QFETCH(QList<QVariant>, expected);
        QFETCH(bool, online);
        QFETCH(QString, checkLogged);

        Box box;
        QVERIFY(box.Start("127.0.0.1", MessageTest::BaseState(), {}, WithProjectPassword(QStringLiteral("工程-ü7"))));
        QVERIFY(Connect(box.ConfigAddress()));

        auto msg = std::make_unique<PasswdJob>(&m_client);
        // Both spies are attached before the job is posted. Afterwards it may run at once on the
        // other thread, and a signal sent before the connection would be lost.
        QueuedSpy asked(msg.get(), SIGNAL(GetPasswd()));
        QueuedSpy done(msg.get(), SIGNAL(Complete(bool, QString)));
        // Posting moves the ownership away and leaves msg empty, so the address is kept here. It
        // is used once, while the job is still waiting for the answer, and not after that.
        PasswdJob* waiting = msg.get();
        m_dispatcher.Post(std::move(msg));
        QVERIFY(asked.Wait());
        QCOMPARE(done.Count(), 0);  // the worker waits for the answer
        // The answer from this (the user-interface) thread, as the dialog gives it.
        waiting->SetPasswd(answer.toUtf8().toStdString(), code);
        QVERIFY(done.Wait());
        QCOMPARE(done.At(0), expected);
        // Anything but an accepted password leaves the client offline, which is why the test has
        // to connect again below.
        QCOMPARE(m_client.IsOnline(), online);

        // A later write marks the end of what the box logged for this exchange.
        QVERIFY(Connect(box.ConfigAddress()));
        Run(m_dispatcher, std::make_unique<WifiModeWriteJob>(&m_client, 2, 0), kWriteSignal);
        // Once this entry is in the log, whatever the handshake caused has been logged before it.
        // Without such a marker, a missing entry could just be one that has not arrived yet.
        QVERIFY(box.WaitForLog("Set_Wifi_WorkMode(2)"));
        // One comparison serves both cases: with a text it has to be in the log, and with an empty
        // one not even the bare prefix may appear.
        QCOMPARE(box.Log().contains("projectCheckPassword: " + checkLogged), !checkLogged.isEmpty());
        QCOMPARE(box.Log().contains(BoxMethods::ProjectCheckPassword), !checkLogged.isEmpty());
    }

    // The box goes silent while the user types: the check fails and the text says why.
    void passwdCheckOnASilentBoxIsANetworkTimeOut() {
        Box box;
        QVERIFY(box.Start("127.0.0.1", MessageTest::BaseState(), {}, WithProjectPassword("pw")));
        QVERIFY(Connect(box.ConfigAddress()));
        auto msg = std::make_unique<PasswdJob>(&m_client);
        QueuedSpy asked(msg.get(), SIGNAL(GetPasswd()));
        QueuedSpy done(msg.get(), SIGNAL(Complete(bool, QString)));
        PasswdJob* waiting = msg.get();
        m_dispatcher.Post(std::move(msg));
        QVERIFY(asked.Wait());
        // The freeze comes after the prompt, so connecting and asking have worked and only the
        // password check meets the silence.
        QVERIFY(box.Sim().Freeze());
        // The password is the right one, so the failure below cannot come from a rejection.
        waiting->SetPasswd("pw", 1);
        QVERIFY(done.Wait());
        QCOMPARE(done.At(0), (QList<QVariant>{false, "网络超时"}));
        // A check without an answer ends the connection just as a wrong password does.
        QVERIFY(!m_client.IsOnline());
    }

    // The dialog closes while the prompt is not answered: stopping the dispatcher ends the wait as a
    // cancellation instead of hanging, and the dispatcher can be started again.
    void stopEndsAnUnansweredPrompt() {
        Box box;
        QVERIFY(box.Start("127.0.0.1", MessageTest::BaseState(), {}, WithProjectPassword("pw")));
        QVERIFY(Connect(box.ConfigAddress()));
        auto msg = std::make_unique<PasswdJob>(&m_client);
        QueuedSpy asked(msg.get(), SIGNAL(GetPasswd()));
        QueuedSpy done(msg.get(), SIGNAL(Complete(bool, QString)));
        // The password job goes in first and holds the dispatcher thread, so the job posted after
        // it stays in the queue.
        m_dispatcher.Post(std::move(msg));
        m_dispatcher.Post(std::make_unique<DisconnJob>(&m_client));  // discarded by the stop
        // Waiting for the prompt makes sure that the stop meets a job that is already waiting, not
        // one that is still queued.
        QVERIFY(asked.Wait());

        // Returns only when the thread has ended, as the next line checks; if the wait for the
        // password were not broken off, the test would hang here.
        m_dispatcher.Stop();
        QVERIFY(m_dispatcher.isFinished());
        // The job emitted its signal on the other thread, so it lies queued for this one and
        // arrives when the event loop runs, even though that thread has finished.
        QVERIFY(done.Wait());
        QCOMPARE(done.At(0), (QList<QVariant>{false, "取消连接"}));
        QVERIFY(!m_client.IsOnline());

        // Also needed by cleanup(), which posts its disconnect to this dispatcher. The connection
        // that follows proves that both the thread and the client can be used again.
        m_dispatcher.Start();
        QVERIFY(Connect(box.ConfigAddress()));
    }
};

// Provides a core application without a user interface: the event loop is needed to deliver
// signals from the dispatcher thread.
QTEST_GUILESS_MAIN(TestDeviceMessages)
#include "tst_devicemessages.moc"

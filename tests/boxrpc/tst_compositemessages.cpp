// The messages that chain several requests, run on a real dispatcher thread against the box simulator, with the
// password prompt answered from the test's (user-interface) thread; and what happens when the box dies midway.

#include "lumo/DispatchServer.h"

#include <QtTest>

#include "boxrpc/ConnJob.h"
#include "boxrpc/DeviceCodec.h"
#include "boxrpc/DeviceInfoReadJob.h"
#include "boxrpc/DeviceOnlineJob.h"
#include "boxrpc/DisconnJob.h"
#include "MessageTestSupport.h"
#include "boxrpc/NetConfPageReadJob.h"
#include "boxrpc/NetConfPageWriteJob.h"
#include "boxrpc/NetListJob.h"
#include "wire/BoxMethods.h"

using MessageTest::BaseState;
using MessageTest::Box;
using MessageTest::Run;

namespace {

const char* const kOnlineSignal = SIGNAL(Complete(bool, QString, QString));

// NetConfPageReadJob's seven forms, numbered 1 to 7 in declaration order.
const std::initializer_list<const char*> kReadForms = {
    SIGNAL(Complete(bool)),
    SIGNAL(Complete(bool, std::vector<std::pair<std::string, int>>)),
    SIGNAL(Complete(bool, QString, std::vector<std::string>)),
    SIGNAL(Complete(bool, QString, stAdapterCommonInfo)),
    SIGNAL(Complete(bool, QString, st4GConnectInfo)),
    SIGNAL(Complete(bool, QString, stWifiHotspotInfo)),
    SIGNAL(Complete(bool, QString, QString, stWifiConnectInfo)),
};

// Starts from a copy of this process's own environment, so the result holds everything the test
// was given plus the one variable. An environment built from the variable alone would lack entries
// such as PATH.
QProcessEnvironment WithProjectPassword(const QString& password) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TARVO_BOX_PROJECT_PASSWORD", password);
    return env;
}

// A state edit for one table row.
using Edit = std::function<void(QJsonObject&)>;

// QJsonObject hands out nested objects by value, so the inner object is copied, changed and put
// back; without the last insert the edit would be lost. The other keys of the inner object
// survive, and a missing inner object becomes a new one holding just this key.
void SetKey(QJsonObject& state, const QString& object, const QString& key, const QJsonValue& value) {
    QJsonObject o = state.value(object).toObject();
    o.insert(key, value);
    state.insert(object, o);
}

// Input for the write tests: a fixed address with DHCP off, where only the type and the IP vary
// between rows. The type picks the branch of the write, and the mask makes the last byte of the IP
// the host part.
stAdapterCommonInfo StaticAdapter(int type, const char* ip) {
    stAdapterCommonInfo info;
    info.bDhcp = 0;
    info.nFlag = 1;
    info.nType = type;
    info.strIP = ip;
    info.strMask = "255.255.255.0";
    info.strGateway = "0.0.0.0";
    info.strDNS = "";
    return info;
}

}  // namespace

// Lets QTest::addColumn and QFETCH carry an Edit inside a QVariant. It has to stand at global
// scope, outside the unnamed namespace, and before the first use in the class below.
Q_DECLARE_METATYPE(Edit)

class TestCompositeMessages : public QObject {
    Q_OBJECT

    BoxRpcClient m_client;
    // Declared after m_client and therefore destroyed before it: messages hold a pointer to the
    // client, so the client has to outlive the dispatcher.
    BoxJobQueue m_dispatcher;

    // Connects through the dispatcher and returns the signal's first argument. If Run gives back
    // an empty list, value(0) is an invalid QVariant and converts to false, so a missing signal
    // counts as a failed connection.
    bool Connect(const Lumo::Net::Address& address) {
        return Run(m_dispatcher, std::make_unique<ConnJob>(&m_client, address), SIGNAL(Complete(bool)))
            .value(0)
            .toBool();
    }

private slots:
    // Runs once, before the first test. A failed check here makes QtTest skip all the tests, so a
    // missing simulator is reported once, with its path, and not as a failure of each row.
    void initTestCase() {
        RegisterDeviceMetaTypes();
        QVERIFY2(QFileInfo::exists(BoxSimProcess::Executable()), qPrintable(BoxSimProcess::Executable()));
        m_dispatcher.Start();
    }
    // Runs after every test and every table row, also after a failed one. The client is shared, so
    // a connection left open would leak into the next row. The dispatcher has to run again before
    // the disconnect is posted, because deviceOnlineStopDuringThePromptCancels leaves it stopped.
    void cleanup() {
        if (!m_dispatcher.isRunning()) m_dispatcher.Start();
        Run(m_dispatcher, std::make_unique<DisconnJob>(&m_client), SIGNAL(Complete()));
    }

    // The columns answer and code are the two arguments of SetPasswd. Where prompted is false the
    // slot never runs and both go unused. A cancelled prompt is an empty answer with code 0; the
    // rows that give a password use code 1.
    void deviceOnline_data() {
        QTest::addColumn<QString>("boxPassword");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("prompted");
        QTest::addColumn<bool>("bSuc");
        QTest::addColumn<QString>("text");
        QTest::newRow("no password") << "" << true << "" << 0 << false << true << "连接成功";
        QTest::newRow("right password") << "Pw-7" << true << "Pw-7" << 1 << true << true << "连接成功";
        // The answer differs from the password in the case of one letter only, so this row also
        // shows that the comparison is case-sensitive.
        QTest::newRow("wrong password") << "Pw-7" << true << "pw-7" << 1 << true << false << "密码不正确";
        QTest::newRow("prompt cancelled") << "Pw-7" << true << "" << 0 << true << false << "取消连接";
        QTest::newRow("unreachable") << "" << false << "" << 0 << false << false << "连接失败";
    }
    void deviceOnline() {
        QFETCH(QString, boxPassword);
        QFETCH(bool, reachable);
        QFETCH(QString, answer);
        QFETCH(int, code);
        QFETCH(bool, prompted);
        QFETCH(bool, bSuc);
        QFETCH(QString, text);

        Box box;
        QVERIFY(box.Start("127.0.0.1", BaseState(), {},
                          boxPassword.isEmpty() ? QProcessEnvironment() : WithProjectPassword(boxPassword)));
        // The unreachable row aims at port 1 on the loopback address, where no server is expected,
        // although a box is running on its own port.
        const Lumo::Net::Address address = reachable ? box.ConfigAddress() : Lumo::Net::Address("127.0.0.1", 1);

        auto msg = std::make_unique<DeviceOnlineJob>(&m_client, address);
        // The spy and the slot are attached before Post, because the message is moved away there
        // and the worker may run it at once. Afterwards msg is null.
        QueuedSpy done(msg.get(), kOnlineSignal);
        int asked = 0;
        // The dialog's answer: a queued call on this thread, then SetPasswd straight on the waiting message.
        connect(msg.get(), &DeviceOnlineJob::GetPasswd, this, [&](DeviceOnlineJob* waiting) {
            // The signal is emitted on the worker thread; with this object as context the slot
            // runs on the object's own thread, and the check confirms it.
            QCOMPARE(QThread::currentThread(), thread());
            ++asked;
            waiting->SetPasswd(answer.toUtf8().toStdString(), code);
        });
        m_dispatcher.Post(std::move(msg));
        // The queued slot above can only run while this thread handles events, so the prompt is
        // answered during this wait.
        QVERIFY(done.Wait());
        QCOMPARE(done.At(0), (QList<QVariant>{bSuc, "127.0.0.1", text}));
        // The slot counts its calls, so a prompt that appears twice fails here just like one that
        // is missing or not wanted.
        QCOMPARE(asked, prompted ? 1 : 0);
        QCOMPARE(m_client.IsOnline(), bSuc);
    }

    void hostOfAddressText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host");
        QTest::newRow("host and port") << "192.168.1.20:127"
                                       << "192.168.1.20";
        QTest::newRow("no colon") << "192.168.1.20"
                                  << "192.168.1.20";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("first colon") << "a:b:c"
                                     << "a";
    }
    // HostOf cuts the text at the first colon: "a:b:c" gives "a", and text without a colon comes
    // back whole. It is called as a static function, so no box or connection is needed.
    void hostOfAddressText() {
        QFETCH(QString, text);
        QFETCH(QString, host);
        QCOMPARE(DeviceOnlineJob::HostOf(text), host);
    }

    // Stopping the dispatcher has to release a message that is blocked on the prompt, and the user
    // sees the same text as for a prompt they cancelled.
    void deviceOnlineStopDuringThePromptCancels() {
        Box box;
        QVERIFY(box.Start("127.0.0.1", BaseState(), {}, WithProjectPassword("pw")));
        auto msg = std::make_unique<DeviceOnlineJob>(&m_client, box.ConfigAddress());
        QueuedSpy asked(msg.get(), SIGNAL(GetPasswd(DeviceOnlineJob*)));
        QueuedSpy done(msg.get(), kOnlineSignal);
        m_dispatcher.Post(std::move(msg));
        // Waiting for the prompt first makes sure that Stop meets the message while it waits for
        // an answer, not while it is still queued or connecting.
        QVERIFY(asked.Wait());
        m_dispatcher.Stop();  // never answered: must not hang
        QVERIFY(done.Wait());
        QCOMPARE(done.At(0), (QList<QVariant>{false, "127.0.0.1", "取消连接"}));
        QVERIFY(!m_client.IsOnline());
    }

    // Checks one field from each of the three parts, which shows that run-time, system and storage
    // data all reach the combined record.
    void deviceInfoRead() {
        Box box;
        QVERIFY(box.Start("127.0.0.1"));
        QVERIFY(Connect(box.ConfigAddress()));
        const QList<QVariant> r =
            Run(m_dispatcher, std::make_unique<DeviceInfoReadJob>(&m_client), SIGNAL(Complete(bool, stConfInfo)));
        QCOMPARE(r.value(0), QVariant(true));
        const auto info = r.value(1).value<stConfInfo>();
        QCOMPARE(info.runTime.strSN, std::string("TB-TEST-0001"));
        QCOMPARE(info.sysInfo.strBuildVersion, std::string("b42"));
        QCOMPARE(info.spaceInfo.nDiskSize, 1000);
    }

    // A box whose system read fails (a real box never refuses it; a scripted one does): the run-time texts
    // collected so far are reported with the failure, storage stays at its initial values.
    void deviceInfoReadStopsAtTheFirstFailure() {
        Lumo::RPC::DispatchServer server;
        server.registerMethod(BoxMethods::GetRunTimeInfo, [](Lumo::utils::IBuffer&, Lumo::utils::IBuffer& result) {
            stRunTimeInfo info;
            info.strSN = "SN-1";
            info.strAppVersion = "1.0";
            return DeviceCodec::WriteTagged(&result, info);
        });
        server.registerMethod(BoxMethods::GetSysInfo,
                              [](Lumo::utils::IBuffer&, Lumo::utils::IBuffer&) { return false; });
        // Lives in the test and is raised by the handler. A count of 0 at the end proves that the
        // chain never sent the third request, which the untouched storage record alone would not
        // show.
        int spaceCalls = 0;
        server.registerMethod(BoxMethods::GetSpaceInfo, [&](Lumo::utils::IBuffer&, Lumo::utils::IBuffer& result) {
            ++spaceCalls;
            return DeviceCodec::WriteTagged(&result, stSpaceInfo{1, 2, 3, 4});
        });
        std::string error;
        // Port 0 lets the system choose a free port, so the real number can be asked for only
        // after start has succeeded.
        QVERIFY2(server.start(Lumo::Net::Address("127.0.0.1", 0), 1, &error), error.c_str());
        QVERIFY(Connect(Lumo::Net::Address("127.0.0.1", server.port())));

        const QList<QVariant> r =
            Run(m_dispatcher, std::make_unique<DeviceInfoReadJob>(&m_client), SIGNAL(Complete(bool, stConfInfo)));
        QCOMPARE(r.value(0), QVariant(false));
        const auto info = r.value(1).value<stConfInfo>();
        QCOMPARE(info.runTime.strSN, std::string("SN-1"));
        // Compares whole records with freshly constructed ones, so a single field filled in after
        // the failure would be noticed.
        QVERIFY(info.sysInfo == stSysInfo());
        QVERIFY(info.spaceInfo == stSpaceInfo());
        // Disconnects here and does not leave it to cleanup(), because the server is a local
        // variable and is gone by the time cleanup() runs.
        Run(m_dispatcher, std::make_unique<DisconnJob>(&m_client), SIGNAL(Complete()));
        QCOMPARE(spaceCalls, 0);
    }

    // Each row lists the exact signals, in order, by their numbers from 1. The last signal carries
    // lastSuc and all earlier ones must report success. An adapter of -1 goes with an empty name
    // and means that the adapter is taken from the list.
    void netConfPageRead_data() {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("adapterName");
        QTest::addColumn<QString>("wifiName");
        QTest::addColumn<int>("adapter");
        QTest::addColumn<QList<int>>("forms");  // the signals, in order
        QTest::addColumn<bool>("lastSuc");
        QTest::addColumn<QString>("reportedWifiName");  // form 7's network name

        const Edit none = [](QJsonObject&) {};
        QTest::newRow("named ethernet") << none << "eth0"
                                        << "" << 0 << QList<int>{4} << true << "";
        // With no name given, the list is read and reported first (form 2), then its first entry,
        // eth0, is read (form 4). The row above names its adapter and so skips form 2.
        QTest::newRow("first of the list") << none << ""
                                           << "" << -1 << QList<int>{2, 4} << true << "";
        QTest::newRow("4G") << none << "4G"
                            << "" << 1 << QList<int>{4, 5} << true << "";
        // With no network name the chain reads the network list (form 3) and takes its first
        // entry, "Workshop-AP", for form 7. The next row names the network, so form 3 drops out.
        QTest::newRow("wifi client, network unknown") << none << "wlan0"
                                                      << "" << 2 << QList<int>{4, 3, 7} << true << "Workshop-AP";
        QTest::newRow("wifi client, network named") << none << "wlan0"
                                                    << "车间无线" << 2 << QList<int>{4, 7} << true << "车间无线";
        QTest::newRow("wifi hotspot") << Edit([](QJsonObject& s) { SetKey(s, "wifi", "mode", 1); }) << "wlan0"
                                      << "" << 2 << QList<int>{4, 6} << true << "";
        // The adapter's common data is still reported, then form 1 ends the chain with success:
        // Wi-Fi that is switched off is no error.
        QTest::newRow("wifi off: no networks")
            << Edit([](QJsonObject& s) { SetKey(s, "wifi", "enable", 0); }) << "wlan0"
            << "" << 2 << QList<int>{4, 1} << true << "";
        // The adapter is added to the box's list, so it exists there, yet its type 3 leads
        // straight to a failed form 1 with no form 4 before it.
        QTest::newRow("adapter type 3") << Edit([](QJsonObject& s) {
            QJsonArray adapters = s.value("adapters").toArray();
            adapters.append(QJsonObject{{"name", "can0"}, {"number", 3}, {"type", 3}});
            s.insert("adapters", adapters);
        }) << "can0"
                                        << "" << 3 << QList<int>{1} << false << "";
        QTest::newRow("unknown adapter") << none << "eth9"
                                         << "" << 9 << QList<int>{1} << false << "";
        // An empty list is a valid answer with nothing more to read, so form 1 reports success
        // here, unlike the unknown adapter above.
        QTest::newRow("empty adapter list") << Edit([](QJsonObject& s) { s.insert("adapters", QJsonArray()); }) << ""
                                            << "" << -1 << QList<int>{1} << true << "";
    }
    void netConfPageRead() {
        QFETCH(Edit, edit);
        QFETCH(QString, adapterName);
        QFETCH(QString, wifiName);
        QFETCH(int, adapter);
        QFETCH(QList<int>, forms);
        QFETCH(bool, lastSuc);
        QFETCH(QString, reportedWifiName);

        QJsonObject state = BaseState();
        // The edit has to come before Start, which takes the state as an argument.
        edit(state);
        Box box;
        QVERIFY(box.Start("127.0.0.1", state));
        QVERIFY(Connect(box.ConfigAddress()));

        auto msg = std::make_unique<NetConfPageReadJob>(&m_client, adapterName, wifiName, adapter);
        QueuedSpy spy(msg.get(), kReadForms);
        QVERIFY(spy.IsValid());
        m_dispatcher.Post(std::move(msg));
        // A message posted after it marks the end of its signals.
        QVERIFY(!Run(m_dispatcher, std::make_unique<NetListJob>(&m_client),
                     SIGNAL(Complete(bool, std::vector<std::pair<std::string, int>>)))
                     .isEmpty());
        // The spy numbers signals from 0 and the table from 1, so recorded signals 3, 2, 6 become
        // forms 4, 3, 7.
        QList<int> received;
        for (int s : spy.Signals()) received << s + 1;
        QCOMPARE(received, forms);

        for (const QueuedSpy::Call& call : spy.Calls()) {
            const int form = call.signal + 1;
            // The last call is found by its address, not by its content, so an earlier signal with
            // equal arguments is not mistaken for it.
            const bool last = &call == &spy.Calls().last();
            QCOMPARE(call.args.value(0).toBool(), last ? lastSuc : true);
            switch (form) {
                case 2:
                    QCOMPARE(call.args.value(1).value<AdapterList>().front(), (std::pair<std::string, int>("eth0", 0)));
                    break;
                case 3:
                    QCOMPARE(call.args.value(1).toString(), adapterName);
                    QCOMPARE(call.args.value(2).value<NetworkNameList>(), (NetworkNameList{"Workshop-AP", "车间无线"}));
                    break;
                case 4: {
                    // The adapter's name, learnt from the list when none was given.
                    QCOMPARE(call.args.value(1).toString(), adapterName.isEmpty() ? QString("eth0") : adapterName);
                    const auto info = call.args.value(2).value<stAdapterCommonInfo>();
                    // An adapter below 0 means the list's first entry was used; that is eth0,
                    // whose type is 0. In the other rows that reach form 4, the adapter number
                    // equals the type.
                    QCOMPARE(info.nType, adapter < 0 ? 0 : adapter);
                    break;
                }
                case 5:
                    QCOMPARE(call.args.value(2).value<st4GConnectInfo>().strParam1, std::string("46000"));
                    break;
                case 6:
                    QCOMPARE(call.args.value(2).value<stWifiHotspotInfo>().strSSID, std::string("TarvoBox-T"));
                    break;
                case 7:
                    QCOMPARE(call.args.value(1).toString(), adapterName);
                    // The reported name is the network asked for, while the record below keeps the
                    // name the box returned. In the row that asks for "车间无线" the two differ: the
                    // record still says "Workshop-AP".
                    QCOMPARE(call.args.value(2).toString(), reportedWifiName);
                    QCOMPARE(call.args.value(3).value<stWifiConnectInfo>().strSSID, std::string("Workshop-AP"));
                    break;
            }
        }
    }

    // No test leaves the client connected, so the very first request fails. One form 1 with false
    // is all that may arrive.
    void netConfPageReadWithoutConnection() {
        auto msg = std::make_unique<NetConfPageReadJob>(&m_client, QString(), QString(), -1);
        QueuedSpy spy(msg.get(), kReadForms);
        m_dispatcher.Post(std::move(msg));
        QVERIFY(spy.Wait());
        QCOMPARE(spy.Signals(), QList<int>{0});
        QCOMPARE(spy.At(0), QList<QVariant>{false});
    }

    // The type inside adapterInfo picks what is written, while adapter is the number the box logs
    // in brackets. They agree except in the last row, which sends a Wi-Fi record (type 2) to
    // adapter 0.
    void netConfPageWrite_data() {
        QTest::addColumn<stAdapterCommonInfo>("adapterInfo");
        QTest::addColumn<int>("adapter");
        QTest::addColumn<int>("wifiMode");
        QTest::addColumn<bool>("bSuc");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("written");  // the writes the box logged, in order

        QTest::newRow("ethernet") << StaticAdapter(0, "10.1.2.50") << 0 << -1 << true << "保存成功"
                                  << QStringList{"SetNetworkAdapterCommonInfo(0): applied"};
        QTest::newRow("ethernet refused") << StaticAdapter(0, "10.1.2.0") << 0 << -1 << false << "保存失败"
                                          << QStringList{"SetNetworkAdapterCommonInfo(0): refused with 2"};
        QTest::newRow("4G") << StaticAdapter(1, "10.64.0.10") << 1 << -1 << true << "保存成功"
                            << QStringList{"Set4GConnectInfo(1): applied"};
        // The work mode is written before the record that belongs to it: mode 0 is followed by the
        // client record, mode 1 by the hotspot record.
        QTest::newRow("wifi client") << StaticAdapter(2, "192.168.31.99") << 2 << 0 << true << "保存成功"
                                     << QStringList{"Set_Wifi_WorkMode(2): applied", "SetWifiConnectInfo(2): applied"};
        QTest::newRow("wifi hotspot") << StaticAdapter(2, "192.168.31.99") << 2 << 1 << true << "保存成功"
                                      << QStringList{"Set_Wifi_WorkMode(2): applied",
                                                     "Set_WifiHotspotInfo(2): applied"};
        // The mode is refused (no Wi-Fi adapter 0): the hotspot record is not written.
        QTest::newRow("wifi mode refused") << StaticAdapter(2, "10.1.2.50") << 0 << 1 << false << "保存失败"
                                           << QStringList{"Set_Wifi_WorkMode(0): refused with 1"};
    }
    void netConfPageWrite() {
        QFETCH(stAdapterCommonInfo, adapterInfo);
        QFETCH(int, adapter);
        QFETCH(int, wifiMode);
        QFETCH(bool, bSuc);
        QFETCH(QString, text);
        QFETCH(QStringList, written);

        Box box;
        QVERIFY(box.Start("127.0.0.1"));
        QVERIFY(Connect(box.ConfigAddress()));
        // Read before the write, so that the end of the test can tell whether the adapter's
        // addressing changed.
        stAdapterCommonInfo before;
        QVERIFY(m_client.GetNetworkAdapterCommonInfo(adapter, before));

        // All three records are filled in for every row, although a row needs one of them at most.
        // The log then shows whether the message picked the right one.
        st4GConnectInfo lte;
        lte.nEnable = 1;
        lte.strParam1 = "46000";
        stWifiConnectInfo wifi;
        wifi.nEnable = 1;
        wifi.strSSID = "Workshop-AP";
        wifi.strPasswd = "line7-panel";
        stWifiHotspotInfo hotspot;
        hotspot.nEnable = 1;
        hotspot.strSSID = "Line-7";
        hotspot.strPasswd = "0123456789";
        const QList<QVariant> r =
            Run(m_dispatcher,
                std::make_unique<NetConfPageWriteJob>(&m_client, adapterInfo, lte, wifi, hotspot, adapter, wifiMode),
                SIGNAL(Complete(bool, QString)));
        QCOMPARE(r, (QList<QVariant>{bSuc, text}));

        // A last write marks the end of the log for this exchange.
        int ignored = 0;
        // Adapter 9 is used in no row, so its log entry cannot be confused with a tested write.
        // The call returns true even though the box refuses: the return value covers the exchange,
        // and the box's own code goes into the last argument.
        QVERIFY(m_client.Set_Wifi_WorkMode(9, 0, ignored));
        QVERIFY(box.WaitForLog("Set_Wifi_WorkMode(9)"));
        QStringList logged;
        // Picks out names that start with Set, with the adapter number and the outcome, so the
        // reads made by the test itself do not count as writes.
        static const QRegularExpression write("(Set\\w+\\(\\d+\\): (applied|refused with \\d+))");
        for (auto it = write.globalMatch(box.Log()); it.hasNext();) logged << it.next().captured(1);
        // Takes the marker off the end, leaving only the writes made by the message for the
        // comparison below.
        QCOMPARE(logged.takeLast(), QString("Set_Wifi_WorkMode(9): refused with 1"));
        QCOMPARE(logged, written);

        // Only an Ethernet adapter's addressing is ever written.
        stAdapterCommonInfo after;
        QVERIFY(m_client.GetNetworkAdapterCommonInfo(adapter, after));
        // Only a successful Ethernet write may change the addressing. The refused one must leave
        // it as it was, and so must the 4G and Wi-Fi rows, even though they pass an adapter record
        // too.
        if (adapterInfo.nType != 0 || !bSuc) QVERIFY(after == before);
    }

    // The box dies while a composite waits for the user: the chain ends with a clean failure, and the worker
    // goes on with the next message.
    void boxKilledDuringDeviceOnline() {
        Box box;
        QVERIFY(box.Start("127.0.0.1", BaseState(), {}, WithProjectPassword("pw")));
        auto msg = std::make_unique<DeviceOnlineJob>(&m_client, box.ConfigAddress());
        QueuedSpy done(msg.get(), kOnlineSignal);
        connect(msg.get(), &DeviceOnlineJob::GetPasswd, this, [&](DeviceOnlineJob* waiting) {
            // The worker is blocked until SetPasswd is called, so the box is dead before the
            // password can be sent. The password is the right one, which leaves the lost
            // connection as the reason for the failure.
            box.Sim().Kill();
            waiting->SetPasswd("pw", 1);
        });
        m_dispatcher.Post(std::move(msg));
        QVERIFY(done.Wait());
        QCOMPARE(done.At(0), (QList<QVariant>{false, "127.0.0.1", "网络超时"}));
        QVERIFY(!m_client.IsOnline());

        // A fresh box without a password, reached through the same client and dispatcher, shows
        // that the failed chain left nothing behind that blocks the next connection.
        Box next;
        QVERIFY(next.Start("127.0.0.1"));
        QCOMPARE(Run(m_dispatcher, std::make_unique<DeviceOnlineJob>(&m_client, next.ConfigAddress()), kOnlineSignal),
                 (QList<QVariant>{true, "127.0.0.1", "连接成功"}));
    }

    // The box is killed while a read chain waits for its answer.
    void boxKilledDuringNetConfPageRead() {
        Box box;
        QVERIFY(box.Start("127.0.0.1"));
        QVERIFY(Connect(box.ConfigAddress()));
        // A frozen box keeps its connection open but gives no answer, so the first request of the
        // chain is left waiting until the kill.
        QVERIFY(box.Sim().Freeze());
        auto msg = std::make_unique<NetConfPageReadJob>(&m_client, QString(), QString(), -1);
        QueuedSpy spy(msg.get(), kReadForms);
        m_dispatcher.Post(std::move(msg));
        // Queued behind the stuck message before the box dies. It has to finish too, with a
        // failure of its own, which shows that the worker moves on.
        auto after = std::make_unique<NetListJob>(&m_client);
        QueuedSpy next(after.get(), SIGNAL(Complete(bool, std::vector<std::pair<std::string, int>>)));
        m_dispatcher.Post(std::move(after));
        box.Sim().Signal(SIGKILL);  // not Kill(): that lets the box run again first, and it might still answer

        QVERIFY(spy.Wait());
        QVERIFY(next.Wait());
        // No adapter name was given, so the list is the first request. It fails, and form 1
        // arrives alone, without a form 2 before it.
        QCOMPARE(spy.Signals(), QList<int>{0});
        QCOMPARE(spy.At(0), QList<QVariant>{false});
        QCOMPARE(next.At(0).value(0), QVariant(false));
    }
};

// Supplies main with a QCoreApplication, which gives the event handling that queued signals need
// without a display. The moc output is included below because the Q_OBJECT class is defined in a
// source file, not a header.
QTEST_GUILESS_MAIN(TestCompositeMessages)
#include "tst_compositemessages.moc"

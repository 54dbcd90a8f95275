// BoxRpcClient against the real box simulator (started as a process) and, for replies a real box never
// sends, against a scripted lumo server in this process.

#include "lumo/DispatchServer.h"
#include "lumo/Serialize.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <thread>

#include "boxrpc/BoxRpcClient.h"
#include "boxrpc/DeviceCodec.h"
#include "TcpForwarder.h"
#include "boxsim/BoxSimProcess.h"
#include "wire/BoxMethods.h"

using Lumo::Net::Address;
using Lumo::utils::IBuffer;

// Lets a std::function travel in a QVariant, which the "check" column of badReplies needs. The
// macro has to stand at global scope.
Q_DECLARE_METATYPE(std::function<bool(BoxRpcClient&)>)

namespace {

Address SimAddress(const BoxSimProcess& sim) {
    return Address(sim.Address().toStdString(), sim.ConfigPort());
}

// A port on which nothing listens.
unsigned ClosedPort() {
    // The target port is never used, since no client connects; the relay serves to have the kernel
    // pick a free port.
    TcpForwarder probe("127.0.0.1", 1);
    return probe.Port();  // closed again when probe goes
}

// Raw reply bytes, written the way a box would (or would not).
struct Reply {
    // The calls chain, and bytes is taken at the end. For example, tag("int").i32(4) gives 11
    // bytes: the length 3, the letters "int" and the number 4.
    QByteArray bytes;
    Reply& tag(const char* t) { return text(t); }
    Reply& text(const QByteArray& t) {
        // A text is a 32-bit length and then the bytes, with no terminator. A tag has the same
        // form.
        i32(t.size());
        bytes += t;
        return *this;
    }
    Reply& i32(qint32 v) {
        // Copied in the byte order of the machine, which the test shares with the client it runs.
        bytes.append(reinterpret_cast<const char*>(&v), 4);
        return *this;
    }
};

// Connect probes the address with a connection of its own before making the one it keeps; the relay may
// accept either late, so wait until both went through it and only the kept one is open.
void AwaitHeldConnection(const TcpForwarder& relay) {
    // The count of 2 has to be awaited first: an open count of 1 could also be the probing
    // connection, before the kept one was accepted.
    QTRY_COMPARE_WITH_TIMEOUT(relay.Accepted(), 2, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(relay.Open(), 1, 5000);
}

// Values no reply in these tests carries, so a failed call that touched its output shows up in a
// comparison.
stSpaceInfo Sentinel() {
    return {9, 9, 9, 9};
}

}  // namespace

// Most tests start simulators of their own, while the scripted server is one member shared by
// those that need odd replies. Such a test registers its handler by method name and takes it out
// again, so that the next one starts without it.
class TestBoxRpcClient : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // A missing simulator program is reported here with its path; a failure in initTestCase
        // keeps Qt Test from running the test functions.
        QVERIFY2(QFileInfo::exists(BoxSimProcess::Executable()), qPrintable(BoxSimProcess::Executable()));
        std::string error;
        // Port 0 lets the system choose, so the tests ask m_scripted.port() for the address to
        // connect to.
        QVERIFY2(m_scripted.start(Address("127.0.0.1", 0), 2, &error), error.c_str());
    }

    void withoutConnection() {
        BoxRpcClient client;
        QVERIFY(!client.IsOnline());
        QVERIFY(!client.projectHasPassword());
        QVERIFY(!client.projectCheckPassword("x"));
        stSpaceInfo info = Sentinel();
        QVERIFY(!client.GetSpaceInfo(info));
        QVERIFY(info == Sentinel());
        // A value no call would deliver here, to show that a failed write leaves the result alone.
        int result = 77;
        QVERIFY(!client.Set_Wifi_WorkMode(2, 1, result));
        QCOMPARE(result, 77);
        client.Disconnect();  // harmless without a connection
    }

    void connectReusesOnlineConnection() {
        BoxSimProcess sim;
        QVERIFY(sim.Start("127.0.0.1"));
        TcpForwarder relay("127.0.0.1", sim.ConfigPort());
        const Address address("127.0.0.1", relay.Port());

        BoxRpcClient client;
        QVERIFY(client.Connect(address));
        AwaitHeldConnection(relay);
        // Read after both connections were counted; an earlier reading could still grow and break
        // the comparison below.
        const int accepted = relay.Accepted();

        // No new connection may be needed: with the door shut, only the reused one can answer.
        relay.StopAccepting();
        QVERIFY(client.Connect(address));
        QCOMPARE(relay.Accepted(), accepted);
        stSysInfo info;
        // Shows that the held connection still carries calls, and not merely that Connect returned
        // true.
        QVERIFY(client.GetSysInfo(info));
        QVERIFY(!info.strSysVersion.empty());
    }

    void connectReplacesOfflineConnection() {
        BoxSimProcess sim;
        QVERIFY(sim.Start("127.0.0.1"));
        TcpForwarder relay("127.0.0.1", sim.ConfigPort());
        const Address address("127.0.0.1", relay.Port());

        BoxRpcClient client;
        QVERIFY(client.Connect(address));
        // A stopped process keeps its sockets open, so the client gets no end of stream and has to
        // conclude from the silence that the box is gone. That takes time, hence the generous
        // limit below.
        QVERIFY(sim.Freeze());
        QTRY_VERIFY_WITH_TIMEOUT(!client.IsOnline(), 15000);
        // Taken while the box is offline and before it is woken, so a higher count later can be
        // put down to the second Connect.
        const int accepted = relay.Accepted();
        sim.Signal(SIGCONT);

        // Same address, but the held connection is offline: it is dropped and a new one made.
        QVERIFY(client.Connect(address));
        QTRY_VERIFY_WITH_TIMEOUT(relay.Accepted() > accepted, 5000);  // the relay's count may trail the kernel
        QVERIFY(client.IsOnline());
        // Back to one: the old connection was closed and the probing one has gone too.
        QTRY_COMPARE_WITH_TIMEOUT(relay.Open(), 1, 5000);
    }

    void connectElsewhereDropsOld_data() {
        QTest::addColumn<bool>("reachable");
        QTest::newRow("new address reachable") << true;
        QTest::newRow("new address unreachable") << false;
    }
    void connectElsewhereDropsOld() {
        QFETCH(bool, reachable);
        BoxSimProcess first, second;
        QVERIFY(first.Start("127.0.0.1"));
        QVERIFY(second.Start("127.0.0.1"));
        // The relay stands in front of the first box alone, so its open count speaks of the old
        // connection and is not disturbed by the new one.
        TcpForwarder relay("127.0.0.1", first.ConfigPort());

        BoxRpcClient client;
        QVERIFY(client.Connect(Address("127.0.0.1", relay.Port())));
        AwaitHeldConnection(relay);

        // The second simulator runs in both rows, but the unreachable row aims at a port that was
        // just given up.
        const Address other("127.0.0.1", reachable ? second.ConfigPort() : ClosedPort());
        // A failed Connect must not fall back to the first box: the client is then offline, and
        // the old connection is closed in either row.
        QCOMPARE(client.Connect(other), reachable);
        QCOMPARE(client.IsOnline(), reachable);
        QTRY_COMPARE_WITH_TIMEOUT(relay.Open(), 0, 5000);  // the old connection was closed

        client.Disconnect();
        QVERIFY(!client.IsOnline());
        stSysInfo info;
        QVERIFY(!client.GetSysInfo(info));
    }

    void isOnlineFollowsPeer_data() {
        QTest::addColumn<int>("signal");
        // The two rows differ in what the client can see: a killed process has its sockets closed
        // by the kernel, a frozen one leaves them open and silent.
        QTest::newRow("killed") << int(SIGKILL);
        QTest::newRow("frozen") << int(SIGSTOP);
    }
    void isOnlineFollowsPeer() {
        QFETCH(int, signal);
        BoxSimProcess sim;
        QVERIFY(sim.Start("127.0.0.1"));
        BoxRpcClient client;
        QVERIFY(client.Connect(SimAddress(sim)));
        QVERIFY(client.IsOnline());
        if (signal == SIGSTOP)
            QVERIFY(sim.Freeze());
        else
            sim.Signal(signal);
        // One limit serves both rows; the frozen box needs the longer part of it, since its loss
        // shows through missing answers.
        QTRY_VERIFY_WITH_TIMEOUT(!client.IsOnline(), 15000);
        stSpaceInfo info = Sentinel();
        QVERIFY(!client.GetSpaceInfo(info));
        QVERIFY(info == Sentinel());
    }

    // The user-interface thread polls while the worker replaces and drops connections.
    void isOnlineWhileConnectionChanges() {
        BoxSimProcess a, b;
        QVERIFY(a.Start("127.0.0.1"));
        QVERIFY(b.Start("127.0.0.1"));
        BoxRpcClient client;
        std::atomic<bool> done{false};
        std::atomic<int> polls{0};
        // The poller ignores what IsOnline() returns, as either answer can be right at that
        // moment. What counts is that the calls may overlap with Connect and Disconnect.
        std::thread poller([&] {
            while (!done) {
                client.IsOnline();
                ++polls;
            }
        });
        for (int i = 0; i < 6; ++i) {
            // Alternating boxes force a replacement in each round: b, a, b, a, b, a. Connecting
            // twice to the same box would reuse the connection and test nothing here.
            QVERIFY(client.Connect(SimAddress(i % 2 ? a : b)));
            stRunTimeInfo info;
            QVERIFY(client.GetRunTimeInfo(info));
            // Round 3 drops the connection to a, so round 4 connects from nothing instead of
            // replacing. Round 5 ends on a live connection, which the last check relies on.
            if (i == 3) client.Disconnect();
        }
        // The poller has to be joined before client leaves scope, since it uses it by reference.
        done = true;
        poller.join();
        QVERIFY(polls > 0);
        QVERIFY(client.IsOnline());
    }

    void projectPassword() {
        // Letters outside ASCII make the test fail if the client and the box disagree on the
        // encoding.
        const QString password = QString::fromUtf8("工程Pässwort");
        BoxSimProcess sim;
        QVERIFY(sim.Start("127.0.0.1", {"--project-password", password}));
        BoxRpcClient client;
        QVERIFY(client.Connect(SimAddress(sim)));
        QVERIFY(client.projectHasPassword());
        QVERIFY(!client.projectCheckPassword("wrong"));
        QVERIFY(!client.projectCheckPassword(""));
        QVERIFY(client.projectCheckPassword(password.toUtf8().toStdString()));

        BoxSimProcess open;
        QVERIFY(open.Start("127.0.0.1"));
        // The same client moves on to a box without a password, so an answer remembered from the
        // first box would be caught.
        QVERIFY(client.Connect(SimAddress(open)));
        QVERIFY(!client.projectHasPassword());
    }

    void projectHasPasswordOnTimeOut() {
        BoxSimProcess sim;
        QVERIFY(sim.Start("127.0.0.1"));
        BoxRpcClient client;
        QVERIFY(client.Connect(SimAddress(sim)));
        // The box is first seen to be open, so the true after the freeze can come from the missing
        // answer alone.
        QVERIFY(!client.projectHasPassword());
        // Shortened so that the frozen call does not hold up the test for the client's usual
        // time-out.
        client.SetCallTimeOut(1500);
        QVERIFY(sim.Freeze());
        QVERIFY(client.projectHasPassword());  // a box that cannot answer counts as protected
    }

    // Every remote method against the simulator: reads, accepted writes read back, refused writes.
    void everyMethodRoundTrips() {
        QTemporaryDir dir;
        BoxSimProcess sim;
        // The state file does not exist yet in the new directory. The simulator is expected to
        // write it, and the restart at the end depends on that.
        QVERIFY(sim.Start("127.0.0.1", {"--sn", "TB-RT-0042", "--state", dir.filePath("box.json")}));
        BoxRpcClient client;
        QVERIFY(client.Connect(SimAddress(sim)));

        stRunTimeInfo runTime;
        QVERIFY(client.GetRunTimeInfo(runTime));
        QCOMPARE(runTime.strSN, std::string("TB-RT-0042"));
        QVERIFY(!runTime.strAppVersion.empty());
        stSysInfo sys;
        QVERIFY(client.GetSysInfo(sys));
        QVERIFY(!sys.strSysVersion.empty());
        stSpaceInfo space;
        QVERIFY(client.GetSpaceInfo(space));
        QVERIFY(space.nDiskSize > 0);
        // The box reports three figures that have to agree: used plus available makes the whole
        // disk.
        QCOMPARE(space.nUsedDiskSize + space.nAvailDiskSize, space.nDiskSize);

        AdapterList adapters;
        QVERIFY(client.GetNetworkAdapters(adapters));
        // The second value of a pair is the adapter number that the calls below take: 0 for
        // Ethernet, 1 for 4G, 2 for Wi-Fi.
        QVERIFY((adapters == AdapterList{{"eth0", 0}, {"4G", 1}, {"wlan0", 2}}));
        NetworkNameList ssids;
        QVERIFY(client.GetWifiAdapters(ssids));
        QVERIFY(std::find(ssids.begin(), ssids.end(), "Office-Guest") != ssids.end());

        // Writes report on two levels: the bool tells whether the call got through, and result
        // carries the box's own verdict, with 0 for accepted. A refused write therefore returns
        // true with a result other than 0.
        int result = -1;
        // Ethernet addressing.
        stAdapterCommonInfo eth;
        QVERIFY(client.GetNetworkAdapterCommonInfo(0, eth));
        QCOMPARE(eth.nType, 0);
        stAdapterCommonInfo newEth{0, 1, 0, "192.168.5.20", "255.255.255.0", "192.168.5.1", "192.168.5.1"};
        QVERIFY(client.SetNetworkAdapterCommonInfo(0, newEth, result));
        QCOMPARE(result, 0);
        QVERIFY(client.GetNetworkAdapterCommonInfo(0, eth));
        QVERIFY(eth == newEth);
        stAdapterCommonInfo badEth = newEth;
        badEth.strGateway = "192.168.6.1";  // outside the subnet
        QVERIFY(client.SetNetworkAdapterCommonInfo(0, badEth, result));
        QVERIFY(result != 0);
        // Read back to show that a refused write leaves the earlier settings whole, with no part
        // of the new ones taken over.
        QVERIFY(client.GetNetworkAdapterCommonInfo(0, eth));
        QVERIFY(eth == newEth);
        stAdapterCommonInfo none;
        // A number without an adapter is not a failed call: the answer arrives, and its type of -1
        // says that there is none.
        QVERIFY(client.GetNetworkAdapterCommonInfo(7, none));
        QCOMPARE(none.nType, -1);

        // 4G: the opaque texts come back as written.
        st4GConnectInfo lte;
        QVERIFY(client.Get4GConnectInfo(1, lte));
        QCOMPARE(lte.nEnable, 1);
        QCOMPARE(lte.nState, 1);
        // nState stays 1 in the record that is sent, yet 0 comes back, so the state follows from
        // nEnable and is not taken from the writer.
        lte.nEnable = 0;
        lte.strParam3 = "kept";
        QVERIFY(client.Set4GConnectInfo(1, lte, result));
        QCOMPARE(result, 0);
        st4GConnectInfo lteBack;
        QVERIFY(client.Get4GConnectInfo(1, lteBack));
        QCOMPARE(lteBack.nEnable, 0);
        QCOMPARE(lteBack.nState, 0);
        QCOMPARE(lteBack.strParam3, std::string("kept"));
        QCOMPARE(lteBack.strParam1, lte.strParam1);
        QVERIFY(client.Set4GConnectInfo(0, lte, result));  // Ethernet is no 4G adapter
        QVERIFY(result != 0);

        // Wi-Fi: hotspot mode and its record, then back to a client of an open network.
        int mode = -1;
        QVERIFY(client.Get_Wifi_WorkMode(2, mode));
        QCOMPARE(mode, 0);
        QVERIFY(client.Set_Wifi_WorkMode(2, 1, result));
        QCOMPARE(result, 0);
        QVERIFY(client.Get_Wifi_WorkMode(2, mode));
        QCOMPARE(mode, 1);
        // An unknown mode is turned down through result, while the call itself succeeds.
        QVERIFY(client.Set_Wifi_WorkMode(2, 5, result));
        QVERIFY(result != 0);

        // The last text is not compared below, as the box need not keep it. Name and password have
        // to come back byte for byte, the Chinese characters included.
        stWifiHotspotInfo hotspot{1, 2, 0, "热点-7", "hotspot-pass", "ignored"};
        QVERIFY(client.Set_WifiHotspotInfo(2, hotspot, result));
        QCOMPARE(result, 0);
        stWifiHotspotInfo hotspotBack;
        QVERIFY(client.Get_WifiHotspotInfo(2, hotspotBack));
        QCOMPARE(hotspotBack.strSSID, hotspot.strSSID);
        QCOMPARE(hotspotBack.strPasswd, hotspot.strPasswd);
        QCOMPARE(hotspotBack.nState, 1);
        // Five characters are to be refused, where the twelve of "hotspot-pass" were accepted.
        hotspot.strPasswd = "short";
        QVERIFY(client.Set_WifiHotspotInfo(2, hotspot, result));
        QVERIFY(result != 0);

        // The network is set while the box is still in hotspot mode, and the mode is switched
        // afterwards. The connected state is checked after both steps, since it needs both.
        stWifiConnectInfo wifi{1, 0, 0.0, "Office-Guest", "", ""};
        QVERIFY(client.SetWifiConnectInfo(2, wifi, result));
        QCOMPARE(result, 0);
        QVERIFY(client.Set_Wifi_WorkMode(2, 0, result));
        QCOMPARE(result, 0);
        stWifiConnectInfo wifiBack;
        QVERIFY(client.GetWifiConnectInfo(2, wifiBack));
        QCOMPARE(wifiBack.strSSID, std::string("Office-Guest"));
        QCOMPARE(wifiBack.nState, 1);
        // The record was sent with a signal of 0.0, so a positive value must come from the box's
        // own view of the network.
        QVERIFY(wifiBack.dSignal > 0.0);
        wifi.strSSID.clear();
        QVERIFY(client.SetWifiConnectInfo(2, wifi, result));
        QVERIFY(result != 0);

        // The accepted settings outlive the process.
        QVERIFY(sim.Terminate());
        // No serial number is given this time, so the one read back below can only come from the
        // state file.
        QVERIFY(sim.Start("127.0.0.1", {"--state", dir.filePath("box.json")}));
        // Asks the simulator for its address again, as the new process may listen on another port.
        QVERIFY(client.Connect(SimAddress(sim)));
        QVERIFY(client.GetNetworkAdapterCommonInfo(0, eth));
        QVERIFY(eth == newEth);
        QVERIFY(client.GetRunTimeInfo(runTime));
        QCOMPARE(runTime.strSN, std::string("TB-RT-0042"));
    }

    // Replies a real box never sends: the call fails, nothing crashes, the outputs stay as they were.
    void badReplies_data() {
        using Check = std::function<bool(BoxRpcClient&)>;
        QTest::addColumn<QString>("method");
        QTest::addColumn<QByteArray>("reply");  // empty: the server refuses the call
        QTest::addColumn<Check>("check");

        // Shared by the rows that must fail without writing: a false return alone is not enough,
        // the record must also be untouched.
        const Check spaceFails = [](BoxRpcClient& c) {
            stSpaceInfo info = Sentinel();
            return !c.GetSpaceInfo(info) && info == Sentinel();
        };
        // The control row: it shows that Reply builds what the client accepts, so the rows below
        // fail for the defect they name and not for their framing.
        QTest::newRow("space: good") << BoxMethods::GetSpaceInfo
                                     << Reply().tag("stSpaceInfo").i32(1).i32(2).i32(3).i32(4).bytes
                                     << Check([](BoxRpcClient& c) {
                                            stSpaceInfo info;
                                            return c.GetSpaceInfo(info) && info == stSpaceInfo{1, 2, 3, 4};
                                        });
        // The payload is well formed but the tag names another type, so the tag has to be checked
        // before the fields are read.
        QTest::newRow("space: tagged int")
            << BoxMethods::GetSpaceInfo << Reply().tag("int").i32(4).bytes << Check([](BoxRpcClient& c) {
                   stSpaceInfo info;
                   return !c.GetSpaceInfo(info) && info == stSpaceInfo();
               });
        // Three of four fields arrive. They must not reach the caller's record, so the client may
        // hand over a value only once it is complete.
        QTest::newRow("space: breaks off after third int")
            << BoxMethods::GetSpaceInfo << Reply().tag("stSpaceInfo").i32(1).i32(2).i32(3).bytes << spaceFails;
        // The tag's length is 12 instead of 11. A comparison that stops at the zero byte would
        // wrongly accept it.
        QTest::newRow("space: tag with trailing byte")
            << BoxMethods::GetSpaceInfo
            << Reply().text(QByteArray("stSpaceInfo") + '\0').i32(1).i32(2).i32(3).i32(4).bytes << spaceFails;
        // Read as a length, the first four bytes make 2147483647 on a little-endian machine, with
        // 16 bytes following.
        QTest::newRow("space: garbage") << BoxMethods::GetSpaceInfo
                                        << QByteArray("\xff\xff\xff\x7f garbage garbage", 20) << spaceFails;
        QTest::newRow("space: refused") << BoxMethods::GetSpaceInfo << QByteArray() << spaceFails;
        // The fifth text announces 100 bytes and brings 3. The four before it are whole, and still
        // none of them may show up in the record.
        QTest::newRow("runtime: fifth text cut")
            << BoxMethods::GetRunTimeInfo
            << Reply().tag("stRunTimeInfo").text("1").text("SN").text("ip").text("aux").i32(100).bytes + "abc"
            << Check([](BoxRpcClient& c) {
                   stRunTimeInfo info;
                   info.strSN = "kept";
                   return !c.GetRunTimeInfo(info) && info.strSN == "kept" && info.strAppVersion.empty();
               });
        // The count fits a 32-bit int but a single pair follows. The call has to fail on the
        // missing data and leave the caller's list as it was.
        QTest::newRow("adapters: count of two billion")
            << BoxMethods::GetNetworkAdapters
            << Reply().tag("std::vector<std::pair<std::string, int>>").i32(2000000000).text("eth0").i32(0).bytes
            << Check([](BoxRpcClient& c) {
                   AdapterList list{{"kept", 9}};
                   return !c.GetNetworkAdapters(list) && list == AdapterList{{"kept", 9}};
               });
        // Tags are compared literally, down to the blank after the comma. If this one were
        // accepted, the count of 0 would empty the list, so the kept entry proves the refusal.
        QTest::newRow("adapters: tag without the blank")
            << BoxMethods::GetNetworkAdapters << Reply().tag("std::vector<std::pair<std::string,int>>").i32(0).bytes
            << Check([](BoxRpcClient& c) {
                   AdapterList list{{"kept", 9}};
                   return !c.GetNetworkAdapters(list) && list.size() == 1;
               });
        // An empty list is a valid answer and replaces what the caller's list held before.
        QTest::newRow("names: count 0") << BoxMethods::GetWifiAdapters
                                        << Reply().tag("std::vector<std::string>").i32(0).bytes
                                        << Check([](BoxRpcClient& c) {
                                               NetworkNameList list{"old"};
                                               return c.GetWifiAdapters(list) && list.empty();
                                           });
        // A verdict other than 0 is passed on unchanged and does not turn into a failed call.
        QTest::newRow("set: result 5") << BoxMethods::SetWifiConnectInfo << Reply().tag("int").i32(5).bytes
                                       << Check([](BoxRpcClient& c) {
                                              int result = 0;
                                              return c.SetWifiConnectInfo(2, stWifiConnectInfo(), result) &&
                                                     result == 5;
                                          });
        // A one-byte bool must not be taken for the int that a write expects.
        QTest::newRow("set: bool for int")
            << BoxMethods::SetWifiWorkMode << Reply().tag("bool").bytes + '\1' << Check([](BoxRpcClient& c) {
                   int result = 42;
                   return !c.Set_Wifi_WorkMode(2, 1, result) && result == 42;
               });
        // This row and the next differ in one byte. With the zero byte the box says it has no
        // password; without it the answer is incomplete, and an incomplete answer counts as
        // protected.
        QTest::newRow("hasPassword: false") << BoxMethods::ProjectHasPassword << Reply().tag("bool").bytes + '\0'
                                            << Check([](BoxRpcClient& c) { return !c.projectHasPassword(); });
        QTest::newRow("hasPassword: cut") << BoxMethods::ProjectHasPassword << Reply().tag("bool").bytes
                                          << Check([](BoxRpcClient& c) { return c.projectHasPassword(); });
        QTest::newRow("checkPassword: refused") << BoxMethods::ProjectCheckPassword << QByteArray()
                                                << Check([](BoxRpcClient& c) { return !c.projectCheckPassword("x"); });
    }
    void badReplies() {
        using Check = std::function<bool(BoxRpcClient&)>;
        QFETCH(QString, method);
        QFETCH(QByteArray, reply);
        QFETCH(Check, check);
        // The reply is captured by value because the handler runs inside the server and not in
        // this function. An empty reply makes it return false, which refuses the call.
        m_scripted.registerMethod(method.toStdString(), [reply](IBuffer&, IBuffer& result) {
            return !reply.isEmpty() && result.write(reply.constData(), unsigned(reply.size()), 0);
        });
        // A fresh client for each row, so that no row inherits the connection of the one before.
        BoxRpcClient client;
        QVERIFY(client.Connect(Address("127.0.0.1", m_scripted.port())));
        QVERIFY(check(client));
        QVERIFY(client.IsOnline());  // a bad reply is a failed call, not a broken connection
        m_scripted.unregisterMethod(method.toStdString());
    }

    // The box receives the lower-case MD5 of the password's UTF-8 bytes, and the adapter as an "int".
    void argumentsOnTheWire() {
        // Shared with the handler, which keeps its own reference for as long as it is registered.
        auto digest = std::make_shared<std::string>();
        m_scripted.registerMethod(BoxMethods::ProjectCheckPassword, [digest](IBuffer& args, IBuffer& result) {
            Lumo::utils::String received;
            // Arguments of another type make the handler refuse, and the password check below
            // would then fail.
            if (!DeviceCodec::ReadArgs(&args, received)) return false;
            *digest = received.str();
            return DeviceCodec::WriteTagged(&result, true);
        });
        m_scripted.registerMethod(BoxMethods::GetWifiWorkMode, [](IBuffer& args, IBuffer& result) {
            int adapter = -1;
            // The reply depends on the adapter number, so reading mode 1 below also proves that
            // the 2 arrived intact.
            return DeviceCodec::ReadArgs(&args, adapter) && adapter == 2 && DeviceCodec::WriteTagged(&result, 1);
        });
        BoxRpcClient client;
        QVERIFY(client.Connect(Address("127.0.0.1", m_scripted.port())));
        QVERIFY(client.projectCheckPassword("密码Ab1"));
        // toHex() yields lower-case digits, so a digest sent in upper case would already fail the
        // first comparison.
        const QByteArray expected =
            QCryptographicHash::hash(QString::fromUtf8("密码Ab1").toUtf8(), QCryptographicHash::Md5).toHex();
        // The string can be read without a lock: the handler filled it before it answered, and the
        // call returned after that answer.
        QCOMPARE(QByteArray::fromStdString(*digest), expected);
        QCOMPARE(QByteArray::fromStdString(*digest), expected.toLower());
        int mode = -1;
        QVERIFY(client.Get_Wifi_WorkMode(2, mode));
        QCOMPARE(mode, 1);
        m_scripted.unregisterMethod(BoxMethods::ProjectCheckPassword);
        m_scripted.unregisterMethod(BoxMethods::GetWifiWorkMode);
    }

    // A box that stops answering in the middle of a call: the call gives up after its time-out.
    void stallMidCall() {
        // Shared with the handler, which may outlive this function if a check below fails.
        struct Gate {
            std::mutex lock;
            std::condition_variable wake;
            bool open = false;
            void Open() {
                {
                    std::lock_guard<std::mutex> guard(lock);
                    open = true;
                }
                // Notified after the lock is released, so the woken handler can take it at once.
                wake.notify_all();
            }
        };
        auto gate = std::make_shared<Gate>();
        // Opens the gate however the function is left, a failed check included, so the handler
        // does not sit out its full wait.
        struct OpenOnExit {
            std::shared_ptr<Gate> gate;
            ~OpenOnExit() { gate->Open(); }
        } openOnExit{gate};
        m_scripted.registerMethod(BoxMethods::GetSysInfo, [gate](IBuffer&, IBuffer& result) {
            std::unique_lock<std::mutex> guard(gate->lock);
            // The predicate covers a gate opened early and spurious wake-ups; the 30 seconds bound
            // the handler if the gate never opens.
            gate->wake.wait_for(guard, std::chrono::seconds(30), [&] { return gate->open; });
            return DeviceCodec::WriteTagged(&result, stSysInfo{"late", "", "", ""});
        });
        BoxRpcClient client;
        QVERIFY(client.Connect(Address("127.0.0.1", m_scripted.port())));
        client.SetCallTimeOut(1000);
        stSysInfo info;
        // Set beforehand so that a record filled or cleared by the failed call would be noticed.
        info.strSysType = "kept";
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!client.GetSysInfo(info));
        // Far above the time-out of 1000 ms to allow for a busy machine, yet far below the
        // handler's 30 seconds, so the call cannot pass by waiting for the late answer.
        QVERIFY2(timer.elapsed() < 8000, "the call outlived its time-out by far");
        QCOMPARE(info.strSysType, std::string("kept"));
        m_scripted.unregisterMethod(BoxMethods::GetSysInfo);
    }

    // A box method slower than the keep-alive limit (the box runs one method at a time): the call waits
    // within its own time-out and the box stays online meanwhile.
    void slowBoxMethodSucceeds() {
        BoxSimProcess sim;
        QVERIFY(sim.Start("127.0.0.1", {"--slow", "GetSpaceInfo:3500"}));
        BoxRpcClient client;
        QVERIFY(client.Connect(SimAddress(sim)));
        std::atomic<bool> done{false};
        std::atomic<bool> ok{false};
        stSpaceInfo info = Sentinel();
        // The call blocks for about 3.5 seconds, so it gets its own thread and the test thread is
        // free to watch IsOnline().
        std::thread call([&] {
            ok.store(client.GetSpaceInfo(info));
            done.store(true);
        });
        bool alwaysOnline = true;
        while (!done.load()) {
            // One offline answer sticks: after it the flag stays false, even if the client reports
            // online again later.
            alwaysOnline = alwaysOnline && client.IsOnline();
            QTest::qWait(50);
        }
        // info is written by the other thread and may be read only after this join.
        call.join();
        QVERIFY(ok.load());
        // Tells a decoded answer from a call that returned true without filling the record.
        QVERIFY(!(info == Sentinel()));
        QVERIFY(alwaysOnline);
        QVERIFY(client.IsOnline());
    }

    // A peer that speaks no protocol at all.
    void garbagePeer() {
        TcpForwarder garbage("127.0.0.1", 0);
        BoxRpcClient client;
        // Set before Connect, so that calls to a peer that never gives a usable answer end soon.
        client.SetCallTimeOut(1500);
        client.Connect(Address("127.0.0.1", garbage.Port()));  // may or may not come up; must not crash
        stSpaceInfo info = Sentinel();
        QVERIFY(!client.GetSpaceInfo(info));
        QVERIFY(info == Sentinel());
        // The one outcome ruled out is an online client that reports no password, because noise
        // must not be read as a clear "no".
        QVERIFY(client.projectHasPassword() || !client.IsOnline());
        // Even if the connection came up, the client must in the end see that no sensible answer
        // arrives and report itself offline.
        QTRY_VERIFY_WITH_TIMEOUT(!client.IsOnline(), 10000);
    }

    // Stopped once after the last test function, as the counterpart to the start in initTestCase.
    void cleanupTestCase() { m_scripted.stop(); }

private:
    Lumo::RPC::DispatchServer m_scripted;
};

QTEST_GUILESS_MAIN(TestBoxRpcClient)
#include "tst_boxrpcclient.moc"

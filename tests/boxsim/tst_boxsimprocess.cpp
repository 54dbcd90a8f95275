// The simulator as a program: command line, the line with its ports, its address, the VPN service, its
// logs and its stop; and its reports to the management server when that peer is built.

#include "lumo/DispatchClient.h"
#include "lumo/SyncProxy.h"
#include "lumo/TCPClient.h"
#include <unistd.h>

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

#include "BoxSimProcess.h"
#include "boxrpc/DeviceCodec.h"
#include "wire/BoxMethods.h"
#include "wire/ServerPaths.h"

#ifdef TARVO_MGMT_EXE
#include <httplib.h>
#endif

using Lumo::Net::Address;

namespace {

// One call on the box's VPN service, as VPNRpcObject makes it.
template <typename Result, typename... Args>
std::optional<Result> VpnCall(const BoxSimProcess& sim, const char* method, const Args&... args) {
    // Each call opens its own connection, so the client side carries nothing over from one call to
    // the next. The port comes from sim, so Start must have succeeded before.
    Lumo::RPC::DispatchClient client(Address(sim.Address().toStdString(), sim.VpnPort()),
                                     Lumo::Net::TCPClient::NewFactory());
    try {
        // The proxy keeps using client through the pointer; being declared later, it is destroyed
        // first.
        Lumo::RPC::SyncProxy proxy(&client);
        // The order is fixed: arguments go into the buffer for the named method, sync carries out
        // the exchange, and the result buffer is read after that.
        DeviceCodec::WriteArgs(proxy.argsBuffer(method), args...);
        proxy.sync();
        Result result{};
        // A reply that cannot be read as Result gives nullopt instead of the default value, so a
        // real false or 0 stays distinct from a failed call.
        if (!DeviceCodec::ReadTagged(proxy.resultBuffer(), result)) return std::nullopt;
        return result;
    } catch (...) {
        // Exceptions end the same way: callers see that the call failed, not why.
        return std::nullopt;
    }
}

// Gives 32 lower-case hex digits. The digest is taken over the UTF-8 bytes, so "vpn密码1" is hashed
// as 3 + 6 + 1 = 10 bytes.
Lumo::utils::String Md5(const QString& password) {
    return QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex().toStdString();
}

struct Run {
    int exitCode;
    QByteArray out, err;
};
Run RunToEnd(const QStringList& args) {
    QProcess p;
    p.start(BoxSimProcess::Executable(), args);
    // While waiting, QProcess drains both pipes into its own buffers, so the child cannot block on
    // a full pipe and its output can still be read after it has ended.
    p.waitForFinished(15000);
    // A crash or death by signal is reported as -1, which no row of commandLine_data expects.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

}  // namespace

// A BoxSimProcess local to a slot kills its simulator when it goes out of scope, including when a
// failed QVERIFY returns early.
class TestBoxSimProcess : public QObject {
    Q_OBJECT

private slots:
    // The rows separate three endings: 0 for help, 2 for a command line that is refused, and 1 for
    // valid options with which the program cannot start.
    void commandLine_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("says");
        QTest::newRow("help") << QStringList{"--help"} << 0 << QByteArray("--config-port");
        QTest::newRow("no address") << QStringList{} << 2 << QByteArray("--address");
        QTest::newRow("host name") << QStringList{"--address", "localhost"} << 2 << QByteArray("--address");
        // 70000 is above 65535, the largest port number.
        QTest::newRow("port too large") << QStringList{"--address", "127.0.0.1", "--config-port", "70000"} << 2
                                        << QByteArray("port");
        QTest::newRow("bad mgmt server") << QStringList{"--address", "127.0.0.1", "--mgmt-server", "nowhere"} << 2
                                         << QByteArray("--mgmt-server");
        QTest::newRow("address not ours")
            << QStringList{"--address", "192.0.2.1", "--config-port", "0"} << 1 << QByteArray("cannot start");
    }
    void commandLine() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, says);
        const Run run = RunToEnd(args);
        QCOMPARE(run.exitCode, exitCode);
        // Both streams are searched as one text, so a row does not depend on which of them carries
        // the message.
        QVERIFY2((run.out + run.err).contains(says), (run.out + run.err).constData());
    }

    void unreadableStateFileStopsStart() {
        QTemporaryDir dir;
        QFile file(dir.filePath("box.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // This is valid JSON with a number under adapters, so the start has to fail on the content
        // and not on the syntax.
        file.write("{\"adapters\": 5}");
        file.close();
        // System-picked ports leave the state file as the reason for the exit.
        const Run run =
            RunToEnd({"--address", "127.0.0.1", "--config-port", "0", "--vpn-port", "0", "--state", file.fileName()});
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.err.contains("adapters"));
    }

    void listensOnlyOnItsAddress() {
        BoxSimProcess sim;
        QVERIFY(sim.Start("127.31.8.2"));
        QVERIFY(sim.ConfigPort() != 0 && sim.VpnPort() != 0);
        using Lumo::Net::TCPClient;
        QVERIFY(TCPClient::CheckConnection(Address("127.31.8.2", sim.ConfigPort()), 2000));
        QVERIFY(TCPClient::CheckConnection(Address("127.31.8.2", sim.VpnPort()), 2000));
        QVERIFY(!TCPClient::CheckConnection(Address("127.0.0.1", sim.ConfigPort()), 2000));
        QVERIFY(!TCPClient::CheckConnection(Address("127.0.0.1", sim.VpnPort()), 2000));
        QVERIFY(sim.Terminate());
    }

    void defaultPorts() {
        if (::geteuid() != 0) QSKIP("port 127 needs root (CI runs as root)");
        BoxSimProcess sim;
        QVERIFY(sim.Start("127.31.8.3", {"--config-port", "127", "--vpn-port", "9009"}));
        QCOMPARE(sim.ConfigPort(), quint16(127));
        QCOMPARE(sim.VpnPort(), quint16(9009));
        // The first simulator must be gone before the next one can bind the same address and
        // ports.
        QVERIFY(sim.Terminate());
        // Without port options the same defaults apply.
        QProcess p;
        // Started through a bare QProcess because BoxSimProcess::Start adds port 0 for each port
        // option that is left out, which would hide the defaults.
        p.start(BoxSimProcess::Executable(), {"--address", "127.31.8.3"});
        QVERIFY(p.waitForReadyRead(15000));
        QVERIFY(p.readLine().contains("config-port=127 vpn-port=9009"));
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
    }

    void stopsCleanlyWithClientsConnected() {
        BoxSimProcess sim;
        QVERIFY(sim.Start("127.0.0.1"));
        Lumo::RPC::DispatchClient client(Address("127.0.0.1", sim.ConfigPort()), Lumo::Net::TCPClient::NewFactory());
        QVERIFY(client.online());
        // The client is still connected here, and Terminate nevertheless demands an exit with code
        // 0 within its timeout.
        QVERIFY(sim.Terminate());
        // The client learns of the closed connection some time after the process has ended, so
        // this polls.
        QTRY_VERIFY_WITH_TIMEOUT(!client.online(), 10000);
    }

    void vpnService() {
        QTemporaryDir dir;
        const QString password = QString::fromUtf8("vpn密码1");
        BoxSimProcess sim;
        QVERIFY(sim.Start("127.0.0.1", {"--vpn-password", password, "--state", dir.filePath("box.json")}));

        // value_or("?") turns a failed call into a readable mismatch. The state file does not
        // exist yet, so this is the address a fresh box starts with.
        QCOMPARE(VpnCall<Lumo::utils::String>(sim, BoxMethods::GetServerIP).value_or("?").str(),
                 std::string("10.8.0.1"));
        QCOMPARE(VpnCall<bool>(sim, BoxMethods::HasPassword), std::optional<bool>(true));
        QCOMPARE(VpnCall<bool>(sim, BoxMethods::CheckPassword, Md5("wrong")), std::optional<bool>(false));
        QCOMPARE(VpnCall<bool>(sim, BoxMethods::CheckPassword, Md5(password)), std::optional<bool>(true));
        // 0 means the address was changed; a refusal is any other number.
        QCOMPARE(VpnCall<int>(sim, BoxMethods::ChangeServerIP, Lumo::utils::String("10.20.30.40")),
                 std::optional<int>(0));
        QCOMPARE(VpnCall<Lumo::utils::String>(sim, BoxMethods::GetServerIP).value_or("?").str(),
                 std::string("10.20.30.40"));
        const std::optional<int> refused =
            VpnCall<int>(sim, BoxMethods::ChangeServerIP, Lumo::utils::String("10.20.30.400"));
        // The octet 400 is above 255. The call must still be answered, so an empty optional fails
        // here as well; which refusal code comes back is left open.
        QVERIFY(refused && *refused != 0);
        // Arguments of the wrong type fail the call instead of being guessed at.
        QVERIFY(!VpnCall<int>(sim, BoxMethods::ChangeServerIP, 5));
        QVERIFY(!VpnCall<bool>(sim, BoxMethods::CheckPassword));

        QVERIFY(sim.Terminate());
        // The same state file is used again, so the address changed before the stop must come
        // back, this time without a password option.
        QVERIFY(sim.Start("127.0.0.1", {"--state", dir.filePath("box.json")}));
        QCOMPARE(VpnCall<Lumo::utils::String>(sim, BoxMethods::GetServerIP).value_or("?").str(),
                 std::string("10.20.30.40"));
        QCOMPARE(VpnCall<bool>(sim, BoxMethods::HasPassword), std::optional<bool>(false));  // the option is not stored
    }

    void passwordsFromEnvironmentAndNeverLogged() {
        const QString project = "proj-secret-7", vpn = "vpn-secret-8";
        // Start replaces the child's whole environment with env, so it begins as a copy of the
        // system's.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TARVO_BOX_PROJECT_PASSWORD", project);
        BoxSimProcess sim;
        QVERIFY(sim.Start("127.0.0.1", {"--vpn-password", vpn}, env));
        QCOMPARE(VpnCall<bool>(sim, BoxMethods::CheckPassword, Md5(vpn)), std::optional<bool>(true));
        // The two passwords stay separate: the project one does not pass the VPN check.
        QCOMPARE(VpnCall<bool>(sim, BoxMethods::CheckPassword, Md5(project)), std::optional<bool>(false));
        // Stopping first means the log read below is complete.
        QVERIFY(sim.Terminate());
        const QByteArray log = sim.Process().readAllStandardError();
        // Shows that the password checks did reach the log; without this, an empty log would pass
        // the searches below.
        QVERIFY(log.contains(BoxMethods::CheckPassword));
        for (const QString& secret : {project, vpn}) {
            QVERIFY(!log.contains(secret.toUtf8()));
            // The digest is what travels in the call, so it must stay out of the log too, in
            // either letter case.
            const QByteArray digest = QByteArray::fromStdString(Md5(secret).str());
            QVERIFY(!log.contains(digest));
            QVERIFY(!log.contains(digest.toUpper()));
        }
    }

    void reportsToManagementServer() {
#ifndef TARVO_MGMT_EXE
        QSKIP("the management server is not part of this build");
#else
        QTemporaryDir dir;
        QFile seed(dir.filePath("seed.json"));
        QVERIFY(seed.open(QIODevice::WriteOnly));
        seed.write(R"({"devices":[{"sn":"TB77001","alias":"Sim"}]})");
        // Closing flushes the seed to disk before the server reads it.
        seed.close();

        QProcess mgmt;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TARVO_ADMIN_PASSWORD", "admin-pass-1");
        mgmt.setProcessEnvironment(env);
        // Port 0 lets the system choose; the real port is parsed from the server's first line.
        mgmt.start(TARVO_MGMT_EXE, {"--listen", "127.0.0.1:0", "--db", dir.filePath("m.db"), "--seed", seed.fileName(),
                                    "--hash-cost", "min", "--box-timeout", "3"});
        QVERIFY(mgmt.waitForReadyRead(15000));
        const QRegularExpressionMatch m =
            QRegularExpression("listening on 127\\.0\\.0\\.1:(\\d+)").match(QString::fromUtf8(mgmt.readLine()));
        QVERIFY(m.hasMatch());
        const int port = m.captured(1).toInt();

        httplib::Client http("127.0.0.1", port);
        // The login takes the digest in upper case, unlike Md5 above.
        const QByteArray hash = QCryptographicHash::hash("admin-pass-1", QCryptographicHash::Md5).toHex().toUpper();
        auto login = http.Get(
            ServerPaths::PathLogin,
            httplib::Params{{"user", "admin"}, {"domain", ""}, {"password", hash.toStdString()}, {"ver", "2.0.1"}},
            httplib::Headers{});
        QVERIFY(login && login->status == 200);
        const QString token =
            QJsonDocument::fromJson(QByteArray::fromStdString(login->body)).object().value("token").toString();
        QVERIFY(!token.isEmpty());
        // Asks the server afresh each time. A failed request or an unlisted box gives an empty
        // object, whose state reads as -1 and so cannot pass for the offline 0.
        auto boxState = [&]() -> QJsonObject {
            auto r = http.Get(ServerPaths::PathDeviceList, httplib::Params{{"token", token.toStdString()}},
                              httplib::Headers{});
            if (!r) return {};
            const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r->body));
            for (const QJsonValue& v : doc.object().value("devices").toArray()) {
                if (v.toObject().value("sn").toString() == "TB77001") return v.toObject();
            }
            return {};
        };
        QCOMPARE(boxState().value("state").toInt(-1), 0);

        BoxSimProcess sim;
        // The serial number must equal the seeded one, since boxState looks the box up by it.
        QVERIFY(sim.Start("127.31.8.4", {"--sn", "TB77001", "--mgmt-server", QString("127.0.0.1:%1").arg(port)}));
        // The report arrives some time after Start returns, hence the polling.
        QTRY_COMPARE_WITH_TIMEOUT(boxState().value("state").toInt(-1), 1, 15000);
        QCOMPARE(boxState().value("ip").toString(), QString("127.31.8.4"));
        QVERIFY(sim.Terminate());
        // Read once without retrying: the state must already be 0 when the process has exited.
        QCOMPARE(boxState().value("state").toInt(-1), 0);  // it said goodbye on its way out

        ::kill(static_cast<pid_t>(mgmt.processId()), SIGTERM);
        QVERIFY(mgmt.waitForFinished(10000));
#endif
    }
};

QTEST_GUILESS_MAIN(TestBoxSimProcess)
#include "tst_boxsimprocess.moc"

#include <signal.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include "platform/AppSettings.h"
#include "platform/InstanceLock.h"
#include "MgmtServerProcess.h"
#include "OpenVpnLab.h"
#include "platform/SecretStore.h"
#include "TestSupport.h"
#include "platform/VpnDir.h"

namespace {

struct Run {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// The JSON lines `tarvo --json connect` printed so far, by their "event".
QList<QJsonObject> Events(const QByteArray& out) {
    QList<QJsonObject> events;
    for (const QByteArray& line : out.split('\n'))
        if (!line.trimmed().isEmpty()) events << QJsonDocument::fromJson(line).object();
    return events;
}

bool HasEvent(const QByteArray& out, const QString& event, const QString& state = QString()) {
    for (const QJsonObject& e : Events(out))
        if (e.value("event").toString() == event && (state.isEmpty() || e.value("state").toString() == state))
            return true;
    return false;
}

}  // namespace

// The real `tarvo` program against the bundled management server and a real OpenVPN server: its commands,
// exit codes, password sources and stops.
class TestCli : public QObject {
    Q_OBJECT

    OpenVpnLab m_vpn;
    MgmtServerProcess m_server;
    QTemporaryDir m_work;
    QTemporaryDir m_noTunnel;  // a working folder without a tunnel program
    const QByteArray m_password = "cli-Pw-" + QByteArray::number(QRandomGenerator::global()->bounded(100000, 999999));

    static QString Program() { return TestSupport::BinaryDir() + QStringLiteral("/src/cli/tarvo"); }
    QString Server() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.Port()); }

    void Setup(QProcess& process, const QByteArray& password, const QString& dir) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("TARVO_PASSWORD"));
        if (!password.isEmpty()) env.insert(QStringLiteral("TARVO_PASSWORD"), QString::fromLatin1(password));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(dir.isEmpty() ? m_work.path() : dir);
        // Standard input is no terminal: no prompt.
        process.setStandardInputFile(QProcess::nullDevice());
    }

    Run Tarvo(const QStringList& args, const QByteArray& password, const QString& dir = QString()) const {
        QProcess process;
        Setup(process, password, dir);
        process.start(Program(), args);
        Run run;
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            return run;
        }
        run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = process.readAllStandardOutput();
        run.err = process.readAllStandardError();
        return run;
    }

    QStringList SignIn() const { return {QStringLiteral("--server"), Server(), QStringLiteral("--user"), "cliuser"}; }

    QString BoxState(const QString& sn) const {
        const Run run = Tarvo(SignIn() + QStringList{"--json", "status", sn}, m_password);
        return QJsonDocument::fromJson(run.out).object().value("state").toString();
    }

private slots:
    void initTestCase() {
        QVERIFY2(QFileInfo(Program()).isExecutable(), qPrintable(Program()));
        const QString missing = OpenVpnLab::Missing();
        if (!missing.isEmpty()) QSKIP(qPrintable(missing));
        QVERIFY2(m_vpn.Start(), qPrintable(m_vpn.Error()));
        QVERIFY(m_work.isValid() && m_noTunnel.isValid());
        const QStringList vpnOptions = m_vpn.WriteServerOptions(m_work.filePath(QStringLiteral("client.ovpn")));
        QVERIFY(!vpnOptions.isEmpty());
        QVERIFY(m_server.Start(vpnOptions + QStringList{"--box-timeout", "3600", "--session-timeout", "3600"}));
        const QByteArray admin = m_server.AdminToken();
        QVERIFY(m_server.AddUser(admin, "cliuser", m_password, 0));
        for (const QByteArray sn : {"CB1", "CB2", "CB3"}) {
            QVERIFY(m_server.AddBox(admin, sn, "pump-" + sn));
            QVERIFY(m_server.Report(sn).Succeeded());
        }
        QVERIFY(m_server.Associate(admin, "cliuser", {"CB1", "CB2", "CB3"}));
        const QString dir = m_work.filePath(Platform::GetVpnDir());
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(QFile::link(OpenVpnLab::OpenVpnProgram(), dir + Platform::TunnelProgramName()));
        Platform::OpenSettings()->clear();
    }

    void usageAndHelp() {
        const Run help = Tarvo({"--help"}, QByteArray());
        QCOMPARE(help.code, 0);
        QVERIFY(help.out.contains("TARVO_PASSWORD") && help.out.contains("--json"));
        for (const QStringList& args :
             {QStringList{}, QStringList{"frobnicate"}, QStringList{"list", "--password", "x"}}) {
            const Run run = Tarvo(args, QByteArray());
            QCOMPARE(run.code, 2);
            QVERIFY(run.err.startsWith("tarvo: "));
            QVERIFY(run.out.isEmpty());
        }
        const Run version = Tarvo({"--json", "version"}, QByteArray());
        QCOMPARE(version.code, 0);
        const QJsonObject v = QJsonDocument::fromJson(version.out).object();
        QVERIFY2(v.value("version").toString().contains('.'), version.out.constData());
        QVERIFY2(v.value("tunnelProgram").toString().startsWith("OpenVPN"), version.out.constData());
    }

    void listAndStatus() {
        const Run list = Tarvo(SignIn() + QStringList{"list", "--json"}, m_password);
        QVERIFY2(list.code == 0, list.err.constData());
        const QJsonArray boxes = QJsonDocument::fromJson(list.out).object().value("boxes").toArray();
        QCOMPARE(boxes.size(), 3);
        QCOMPARE(boxes.at(0).toObject().value("sn").toString(), QStringLiteral("CB1"));
        QCOMPARE(boxes.at(0).toObject().value("name").toString(), QStringLiteral("pump-CB1"));
        QCOMPARE(boxes.at(0).toObject().value("state").toString(), QStringLiteral("online"));

        const Run text = Tarvo(SignIn() + QStringList{"list"}, m_password);
        QCOMPARE(text.code, 0);
        QCOMPARE(text.out.count('\n'), 4);  // a heading and a line per box
        QVERIFY(text.out.contains("CB2\tpump-CB2\tonline"));

        QCOMPARE(BoxState(QStringLiteral("CB2")), QStringLiteral("online"));
        const Run unknown = Tarvo(SignIn() + QStringList{"status", "NOPE"}, m_password);
        QCOMPARE(unknown.code, 5);
        QVERIFY(unknown.err.contains("NOPE"));
    }

    // Where the password comes from, and what happens without one.
    void passwordSourcesAndSignInFailures() {
        // Remembered by the window, protected: used for the remembered user.
        {
            const auto settings = Platform::OpenSettings();
            settings->setValue(QStringLiteral("vpnConfServer"), Server());
            settings->setValue(QStringLiteral("usrName"), QStringLiteral("cliuser"));
            settings->setValue(QStringLiteral("usrPasswd"), Platform::ProtectSecret(QString::fromLatin1(m_password)));
        }
        QCOMPARE(Tarvo({"list"}, QByteArray()).code, 0);
        // Another user has no remembered password, and no terminal to ask on.
        const Run none = Tarvo({"list", "--user", "someone"}, QByteArray());
        QCOMPARE(none.code, 2);
        QVERIFY(none.err.contains("TARVO_PASSWORD"));
        Platform::OpenSettings()->clear();

        QCOMPARE(Tarvo(SignIn() + QStringList{"list"}, "wrong-password").code, 3);
        QTcpServer closed;  // a port nobody answers on
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        const Run unreachable =
            Tarvo({"list", "--server", QStringLiteral("127.0.0.1:%1").arg(port), "--user", "cliuser"}, m_password);
        QCOMPARE(unreachable.code, 4);
        QVERIFY(!unreachable.err.isEmpty());
    }

    void refusedWhileTheClientRuns() {
        Platform::InstanceLock lock(Platform::InstanceLock::ClientName());
        QCOMPARE(lock.Acquire(), Platform::InstanceLock::Acquired);
        const Run run = Tarvo(SignIn() + QStringList{"list"}, m_password);
        QCOMPARE(run.code, 1);
        QVERIFY(!run.err.isEmpty());
    }

    // Connected for a while, then released and signed out; the tunnel program never sees the password.
    void connectForDuration() {
        QProcess tarvo;
        Setup(tarvo, m_password, QString());
        tarvo.start(Program(), SignIn() + QStringList{"--json", "connect", "CB1", "--for", "6s"});
        QByteArray out;
        QTRY_VERIFY2_WITH_TIMEOUT((out += tarvo.readAllStandardOutput(), HasEvent(out, "tunnel", "connected")),
                                  qPrintable(out + tarvo.readAllStandardError() + m_vpn.ServerLog().right(2000)),
                                  60000);
        const QList<qint64> children = TestSupport::ChildrenOf(tarvo.processId());
        QCOMPARE(children.size(), 1);
        QVERIFY(TestSupport::ReadProc(children.first(), "cmdline").contains("openvpn"));
        QVERIFY(!TestSupport::ReadProc(children.first(), "environ").contains(m_password));
        QVERIFY(!TestSupport::ReadProc(tarvo.processId(), "environ").contains(m_password));
        QCOMPARE(BoxStateWhileLocked(), QString());

        QVERIFY(tarvo.waitForFinished(60000));
        out += tarvo.readAllStandardOutput();
        QVERIFY2(tarvo.exitCode() == 0, tarvo.readAllStandardError().constData());
        QVERIFY(HasEvent(out, "connected"));
        QVERIFY(HasEvent(out, "disconnected"));
        QVERIFY(!TestSupport::IsAlive(children.first()));
        QCOMPARE(BoxState(QStringLiteral("CB1")), QStringLiteral("online"));
    }

    void stopSignalDisconnects_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("Ctrl+C") << int(SIGINT);
    }
    void stopSignalDisconnects() {
        QFETCH(int, signal);
        QProcess tarvo;
        Setup(tarvo, m_password, QString());
        tarvo.start(Program(), SignIn() + QStringList{"connect", "CB2"});
        QByteArray out;
        // The text form: the state lines as the window's status line says them.
        QTRY_VERIFY2_WITH_TIMEOUT((out += tarvo.readAllStandardOutput(), out.contains("10.8.0.6")),
                                  qPrintable(out + tarvo.readAllStandardError()), 60000);
        QCOMPARE(BoxStateWhileLocked(), QString());
        ::kill(pid_t(tarvo.processId()), signal);
        QVERIFY(tarvo.waitForFinished(60000));
        QCOMPARE(tarvo.exitStatus(), QProcess::NormalExit);
        QVERIFY2(tarvo.exitCode() == 0, tarvo.readAllStandardError().constData());
        QCOMPARE(BoxState(QStringLiteral("CB2")), QStringLiteral("online"));
    }

    // No tunnel program: the connect fails as the tunnel's failure, and the box is handed back.
    void tunnelFailureEndsWithSix() {
        const Run run = Tarvo(SignIn() + QStringList{"connect", "CB3"}, m_password, m_noTunnel.path());
        QVERIFY2(run.code == 6, run.err.constData());
        QVERIFY(!run.err.isEmpty());
        QCOMPARE(BoxState(QStringLiteral("CB3")), QStringLiteral("online"));
    }

    void reportToFile() {
        const QString path = m_work.filePath(QStringLiteral("cli-report.txt"));
        const Run run = Tarvo({"report", "-o", path}, QByteArray());
        QCOMPARE(run.code, 0);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray report = file.readAll();
        QVERIFY(report.contains("program: tarvo"));
        QVERIFY(report.contains("tunnel program: OpenVPN"));
        QCOMPARE(Tarvo({"report", "-o", m_work.filePath(QStringLiteral("no/such/dir/r.txt"))}, QByteArray()).code, 1);
    }

private:
    // While a connect runs, a second tarvo is refused: empty when it was.
    QString BoxStateWhileLocked() const {
        const Run run = Tarvo(SignIn() + QStringList{"status", "CB1"}, m_password);
        return run.code == 1 ? QString() : QString::fromUtf8(run.out + run.err);
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"

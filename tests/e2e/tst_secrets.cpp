#include <unistd.h>

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "shell/AppFrmWnd.h"
#include "shell/AppLogin.h"
#include "platform/AppSettings.h"
#include "widgets/ErrMsgBox.h"
#include "MgmtServerProcess.h"
#include "OpenVpnLab.h"
#include "widgets/PixmapLineEdit.h"
#include "diagnostics/Report.h"
#include "platform/SecretStore.h"
#include "server/ServerClient.h"
#include "TestSupport.h"
#include "userconsole/UserPage.h"
#include "platform/VpnDir.h"
#include "WidgetTestMain.h"

namespace {

struct Needle {
    QString what;
    QByteArray bytes;
};

// Where each needle occurs in the bytes, as "where: what".
QStringList Find(const QByteArray& haystack, const QString& where, const QList<Needle>& needles) {
    QStringList hits;
    for (const Needle& needle : needles)
        if (haystack.contains(needle.bytes)) hits << where + QStringLiteral(": ") + needle.what;
    return hits;
}

// Every regular file under root (symbolic links not followed), or only those changed since `since`.
QStringList ScanTree(const QString& root, const QList<Needle>& needles, const QDateTime& since = QDateTime()) {
    QStringList hits;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink() || !info.isFile() || info.size() > 64 * 1024 * 1024) continue;
        if (since.isValid() && info.lastModified() < since) continue;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) hits += Find(file.readAll(), path, needles);
    }
    return hits;
}

using TestSupport::ReadProc;

// The processes whose parent is this one.
QList<qint64> Children() { return TestSupport::ChildrenOf(::getpid()); }

// The lines of the private key's body in a tunnel configuration.
QList<QByteArray> KeyBody(const QByteArray& config) {
    const int begin = config.indexOf("<key>");
    const int end = config.indexOf("</key>");
    QList<QByteArray> lines;
    if (begin < 0 || end < begin) return lines;
    for (const QByteArray& line : config.mid(begin, end - begin).split('\n'))
        if (line.size() >= 32 && !line.startsWith("-----")) lines << line.trimmed();
    return lines;
}

// Every message the client logs, kept for the scan and passed on.
QByteArray g_log;
QtMessageHandler g_next = nullptr;
void KeepMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    g_log += text.toUtf8() + '\n';
    if (g_next) g_next(type, context, text);
}

}  // namespace

// A whole session as a user has it, with the real tunnel program: sign in with the password remembered,
// connect a box, export the diagnostic report, disconnect, sign out. Afterwards the password, its hash and the
// session token are in no file the client could have written, no log, and no command line or environment of a
// child; the report holds no secret at all.
class TestSecrets : public QObject {
    Q_OBJECT

    OpenVpnLab m_vpn;
    MgmtServerProcess m_server;
    QTemporaryDir m_work;
    // New for every run, so that no earlier output (a build log, this file) can hold it.
    const QByteArray m_password = "Aud1t-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36).left(10);

    QString ServerLogPath() const { return m_work.filePath(QStringLiteral("mgmt-server.log")); }

    QList<Needle> Needles(const QByteArray& token) const {
        const QByteArray md5 = QCryptographicHash::hash(m_password, QCryptographicHash::Md5);
        return {{QStringLiteral("password"), m_password},
                {QStringLiteral("password's MD5, upper-case hex"), md5.toHex().toUpper()},
                {QStringLiteral("password's MD5, lower-case hex"), md5.toHex()},
                {QStringLiteral("password's MD5, raw"), md5},
                {QStringLiteral("token"), token}};
    }

    // Every file of the test's home and XDG folders, the working and tunnel folder, the tunnel lab (its
    // client and server logs), the management server's log and database folder, and what changed in the
    // system's temporary folders during the session.
    QStringList ScanFiles(const QList<Needle>& needles, const QDateTime& since) const {
        QStringList hits;
        QStringList roots{QDir::homePath(), m_work.path(), m_vpn.Dir(),
                          QFileInfo(m_server.DbPath()).path()};
        for (const char* var : {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "TMPDIR"})
            if (!qEnvironmentVariableIsEmpty(var)) roots << qEnvironmentVariable(var);
        for (const QString& root : roots) hits += ScanTree(root, needles);
        for (const QString& root : {QStringLiteral("/tmp"), QStringLiteral("/dev/shm")})
            hits += ScanTree(root, needles, since);
        hits += Find(g_log, QStringLiteral("the client's log"), needles);
        return hits;
    }

    // The command line and environment of every child, and this process's own environment, which every
    // child it starts inherits.
    static QStringList ScanProcesses(const QList<Needle>& needles) {
        QStringList hits;
        for (qint64 pid : Children()) {
            hits += Find(ReadProc(pid, "cmdline"), QStringLiteral("command line of %1").arg(pid), needles);
            hits += Find(ReadProc(pid, "environ"), QStringLiteral("environment of %1").arg(pid), needles);
        }
        hits += Find(QProcessEnvironment::systemEnvironment().toStringList().join('\n').toUtf8(),
                     QStringLiteral("the client's environment"), needles);
        return hits;
    }

private slots:
    void initTestCase() {
        const QString missing = OpenVpnLab::Missing();
        if (!missing.isEmpty()) QSKIP(qPrintable(missing));
        QVERIFY2(m_vpn.Start(), qPrintable(m_vpn.Error()));
        QVERIFY(m_work.isValid());
        const QStringList vpnOptions = m_vpn.WriteServerOptions(m_work.filePath(QStringLiteral("client.ovpn")));
        QVERIFY(!vpnOptions.isEmpty());
        m_server.SetErrorLogFile(ServerLogPath());
        QVERIFY(m_server.Start(vpnOptions + QStringList{"--box-timeout", "3600"}));
        const QByteArray admin = m_server.AdminToken();
        QVERIFY(m_server.AddUser(admin, "auditor", m_password, 0));
        QVERIFY(m_server.AddBox(admin, "BAUDIT"));
        QVERIFY(m_server.Associate(admin, "auditor", {"BAUDIT"}));
        QVERIFY(m_server.Report("BAUDIT").Succeeded());
        QVERIFY(m_server.Get(ServerPaths::PathLogout, {{"token", admin}}).Succeeded());

        QVERIFY(QDir::setCurrent(m_work.path()));
        const QString dir = Platform::GetVpnDir();
        QVERIFY(QDir().mkpath(dir + QStringLiteral("config")));
        QVERIFY(QFile::link(OpenVpnLab::OpenVpnProgram(), dir + Platform::TunnelProgramName()));
    }

    void fullSessionLeavesNoSecretBehind() {
        const QDateTime since = QDateTime::currentDateTime().addSecs(-2);
        Platform::OpenSettings()->clear();
        Platform::OpenSettings()->setValue(QStringLiteral("vpnConfServer"),
                                           QStringLiteral("127.0.0.1:%1").arg(m_server.Port()));
        QStringList shown;
        ErrMsgBox::SetAnswerHook([&](ErrMsgBox* box) {
            shown << box->Text();
            box->accept();
        });
        g_log.clear();
        g_next = qInstallMessageHandler(KeepMessage);
        const auto restore = qScopeGuard([] {
            qInstallMessageHandler(g_next);
            ErrMsgBox::SetAnswerHook(nullptr);
        });

        QByteArray token;
        QStringList hits;
        {
            AppFrmWnd frame;
            frame.show();
            AppLogin* login = frame.LoginPage();
            login->findChild<PixmapLineEdit*>(QStringLiteral("usrLineEdit"))->setText(QStringLiteral("auditor"));
            login->findChild<PixmapLineEdit*>(QStringLiteral("passwdLineEdit"))->setText(QString::fromLatin1(m_password));
            login->findChild<QCheckBox*>(QStringLiteral("keepSecretCheckBox"))->setChecked(true);
            login->findChild<QPushButton*>(QStringLiteral("vpnServerLoginBtn"))->click();
            QTRY_VERIFY2_WITH_TIMEOUT(frame.findChild<UserPage*>(), qPrintable(shown.join('|')), 60000);
            token = frame.Client()->State().strToken.toUtf8();
            QVERIFY(token.size() >= 16);

            auto* page = frame.findChild<UserPage*>();
            auto* table = page->findChild<QTableView*>(QStringLiteral("deviceTableWidget"));
            QTRY_VERIFY_WITH_TIMEOUT(table->model() && table->model()->rowCount() == 1, 60000);
            table->selectRow(0);
            auto* connectBtn = page->findChild<QPushButton*>(QStringLiteral("connectDeviceBtn"));
            QTRY_VERIFY_WITH_TIMEOUT(connectBtn->isEnabled(), 30000);
            connectBtn->click();
            QTRY_VERIFY2_WITH_TIMEOUT(frame.Link()->TunnelProcess().IsRunning(), qPrintable(shown.join('|')), 60000);
            const qint64 tunnel = frame.Link()->TunnelProcess().ProcessId();
            QTRY_VERIFY2_WITH_TIMEOUT(OpenVpnLab::TunnelUp(*frame.Link()), qPrintable(m_vpn.ServerLog()), 60000);

            // While the tunnel runs: its command line and environment, and the files as they are now.
            QVERIFY(Children().contains(tunnel));
            QVERIFY(!ReadProc(tunnel, "cmdline").isEmpty());
            QVERIFY(!ReadProc(tunnel, "environ").isEmpty());
            hits += ScanProcesses(Needles(token));
            hits += ScanFiles(Needles(token), since);

            // The diagnostic report made now, with the tunnel up: it tells the session, and holds none of the
            // session's secrets, nor the remembered password's protected form, nor the tunnel's private key. It
            // stays in the work folder, which the scans below read again.
            const QString report = page->MakeReport();
            QVERIFY(Diagnostics::WriteReport(m_work.filePath(QStringLiteral("report.txt")), report));
            QVERIFY2(report.contains(QStringLiteral("user: auditor")), qPrintable(report));
            QVERIFY2(report.contains(QStringLiteral("隧道已建立")), qPrintable(report));
            QVERIFY2(report.contains(QStringLiteral("usrPasswd = ***")), qPrintable(report));
            QVERIFY2(report.contains(QStringLiteral("tunnel program: OpenVPN")), qPrintable(report));
            QList<Needle> reportNeedles = Needles(token);
            reportNeedles << Needle{QStringLiteral("remembered password, protected"),
                                    Platform::OpenSettings()->value(QStringLiteral("usrPasswd")).toByteArray()};
            for (const QByteArray& line : KeyBody(m_vpn.ClientConfig().toUtf8()))
                reportNeedles << Needle{QStringLiteral("private key line"), line};
            QVERIFY(reportNeedles.size() > Needles(token).size() + 2);
            const QStringList inReport = Find(report.toUtf8(), QStringLiteral("the report"), reportNeedles);
            QVERIFY2(inReport.isEmpty(), qPrintable(inReport.join('\n')));

            QTRY_VERIFY_WITH_TIMEOUT(connectBtn->isEnabled(), 30000);
            connectBtn->click();
            QTRY_VERIFY_WITH_TIMEOUT(!TestSupport::IsAlive(tunnel), 60000);
            QSignalSpy out(frame.Client(), &ServerClient::LogoutSignal);
            frame.Client()->Logout();
            QVERIFY(out.wait(30000));
            QVERIFY(out.first().at(0).toBool());
        }

        // The password was remembered, in a form that is not the password.
        const QString stored = Platform::OpenSettings()->value(QStringLiteral("usrPasswd")).toString();
        QVERIFY(!stored.isEmpty());
        QString clear;
        QVERIFY(Platform::UnprotectSecret(stored, &clear));
        QCOMPARE(clear.toLatin1(), m_password);

        hits += ScanFiles(Needles(token), since);
        hits += ScanProcesses(Needles(token));
        QVERIFY(QFileInfo(ServerLogPath()).size() > 0);  // the server did log the session
        hits.removeDuplicates();
        QVERIFY2(hits.isEmpty(), qPrintable(hits.join('\n')));
    }
};

TARVO_WIDGET_TEST_MAIN(TestSecrets)
#include "tst_secrets.moc"

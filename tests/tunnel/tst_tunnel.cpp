/*
 * Tests how a received tunnel configuration becomes a file on disk, and how that file, a remote
 * address and a port become a running child process. WriteConfigFile returns a path, empty when it
 * refuses or fails, and StartTunnel takes that path and launches the program found in the vpn
 * folder. The tests share one temporary directory, the working directory and PATH, so files left
 * by one test or data row are still there for the next.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "platform/ChildProcess.h"
#include "platform/Environment.h"
#include "tunnel/Tunnel.h"
#include "TunnelTestSupport.h"
#include "platform/VpnDir.h"

using namespace TunnelTest;

class TestTunnel : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and each data row. The working directory moves into the
    // temporary folder so that the relative vpn path resolves there. The config folder is not made
    // here: WriteConfigFile has to create it.
    void init() {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir::setCurrent(m_dir.path()));
        m_vpnDir = QStringLiteral("vpn/x64/");
        m_confDir = m_dir.filePath(QStringLiteral("run/config"));
        QVERIFY(QDir().mkpath(m_vpnDir));
        m_savedPath = qgetenv("PATH");
    }
    void cleanup() { qputenv("PATH", m_savedPath); }

    void configNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("written");
        QTest::newRow("plain") << "client.ovpn" << true;
        QTest::newRow("unicode") << "客户端.ovpn" << true;
        QTest::newRow("dot-dot-backslash") << "..\\evil.ovpn" << false;
        QTest::newRow("dot-dot-slash") << "../evil.ovpn" << false;
        QTest::newRow("slash") << "a/b.ovpn" << false;
        QTest::newRow("absolute") << "/tmp/evil.ovpn" << false;
        QTest::newRow("drive") << "c:evil.ovpn" << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dot-dot") << ".." << false;
        QTest::newRow("empty") << "" << false;
        // Inside a quoted argument this name would close the quote early, and --up would then be
        // read as an option of its own.
        QTest::newRow("double quote") << "a\" --up x.ovpn" << false;
        QTest::newRow("leading dash") << "--up.ovpn" << false;
        QTest::newRow("inner dash and blank") << "my-conf 2.ovpn" << true;
    }
    void configNames() {
        QFETCH(QString, name);
        QFETCH(bool, written);
        QString error;
        const QString path = Tunnel::WriteConfigFile(m_confDir, name, QStringLiteral("remote x\n"), &error);
        QCOMPARE(!path.isEmpty(), written);
        // A refused name gives an empty path but no error text, unlike a refused text or a failed
        // write, which set one.
        QVERIFY(error.isEmpty());
        if (written) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("remote x\n"));
            QCOMPARE(QFileInfo(path).canonicalPath(), QDir(m_confDir).canonicalPath());
        }
        // Nothing lands outside the config folder.
        QCOMPARE(QDir(m_dir.filePath(QStringLiteral("run"))).entryList(QDir::Files), QStringList());
        // The working directory is the temporary folder, so these are its own evil.ovpn and the
        // place that ../evil.ovpn reaches from run/config.
        QVERIFY(!QFile::exists(QStringLiteral("evil.ovpn")) && !QFile::exists(QStringLiteral("run/evil.ovpn")));
    }

    void configTextStopsAtZeroAndTruncatesOldFile() {
        // The old text has 22 bytes and the new one 9; overwriting without truncating would leave
        // 13 old bytes at the end.
        const QString path = Tunnel::WriteConfigFile(m_confDir, QStringLiteral("a.ovpn"), QStringLiteral("verb 3 # long old text"));
        QString text = QStringLiteral("dev null\n");
        // What follows the zero is dropped, and the writepid there causes no refusal: the call
        // still returns the path.
        text += QChar(0);
        text += QStringLiteral("writepid /tmp/x");
        QCOMPARE(Tunnel::WriteConfigFile(m_confDir, QStringLiteral("a.ovpn"), text), path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("dev null\n"));
    }

    // The file carries the client's private key: owner-only, also when it was there before, and a link planted
    // at its place is not followed.
    void configFileIsOwnerOnly() {
        const QString path = Tunnel::WriteConfigFile(m_confDir, QStringLiteral("a.ovpn"), QStringLiteral("client"));
        // Octal 0100000 marks a regular file and 0600 is read and write for the owner alone, so
        // one comparison checks both type and rights.
        QCOMPARE(ModeOf(path), 0100600u);
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                                QFileDevice::ReadOther));
        // Confirms that the mode was really widened; otherwise the last comparison could pass
        // without the second write having narrowed it.
        QCOMPARE(ModeOf(path), 0100644u);
        QCOMPARE(Tunnel::WriteConfigFile(m_confDir, QStringLiteral("a.ovpn"), QStringLiteral("pull")), path);
        QCOMPARE(ModeOf(path), 0100600u);
    }

    // What is at the place stays as it is, and a write that did not happen gives no path: the tunnel must not
    // start on a file someone else put there.
    void unwrittenConfigGivesNoPath_data() {
        QTest::addColumn<QString>("planted");
        QTest::newRow("link to another file") << "link";
        QTest::newRow("another user's file") << "foreign";
        QTest::newRow("folder is a file") << "folder";
    }
    void unwrittenConfigGivesNoPath() {
        QFETCH(QString, planted);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString folder = dir.filePath(QStringLiteral("config"));
        const QString victim = dir.filePath(QStringLiteral("victim"));
        const QByteArray kept = "dev null\nup /tmp/planted.sh\n";
        {
            QFile v(victim);
            QVERIFY(v.open(QIODevice::WriteOnly));
            v.write(kept);
        }
        QVERIFY(QDir().mkpath(folder));
        const QString place = folder + QStringLiteral("/a.ovpn");
        if (planted == QLatin1String("link")) {
            QVERIFY(QFile::link(victim, place));
        } else if (planted == QLatin1String("foreign")) {
            // Only root may give a file away. Root can also write to a file whoever owns it, so
            // the refusal cannot be left to the file permissions: the owner has to be checked.
            if (::geteuid() != 0) QSKIP("giving a file to another user needs root");
            QVERIFY(QFile::copy(victim, place));
            QCOMPARE(::chown(QFile::encodeName(place).constData(), 65534, 65534), 0);
        } else {
            // Nothing can be created below a regular file, so this row fails at the folder, before
            // there is a config file to open.
            folder = victim + QStringLiteral("/config");
        }
        QString error;
        QCOMPARE(Tunnel::WriteConfigFile(folder, QStringLiteral("a.ovpn"), QStringLiteral("client\n"), &error),
                 QString());
        QVERIFY(!error.isEmpty());
        QFile v(victim);
        QVERIFY(v.open(QIODevice::ReadOnly));
        // In the link row this shows that the text did not go through the link, in the folder row
        // that the file in the way survived.
        QCOMPARE(v.readAll(), kept);
        if (planted == QLatin1String("foreign")) {
            QFile f(place);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), kept);
        }
    }

    // A refused text writes nothing and says which directive was refused.
    void refusedTextWritesNothing() {
        QString error;
        QCOMPARE(Tunnel::WriteConfigFile(m_confDir, QStringLiteral("r.ovpn"),
                                         QStringLiteral("client\nwritepid /tmp/x\n<key>\nK\n</key>\n"), &error),
                 QString());
        QVERIFY2(error.contains(QStringLiteral("writepid")), qPrintable(error));
        QVERIFY(!QFile::exists(m_confDir + QStringLiteral("/r.ovpn")));
    }

    void dependsPutOnPathOnce() {
        qputenv("PATH", "/usr/bin:/bin");
        Tunnel::PutDependsOnPath(m_vpnDir);
        const QString abs = QDir::toNativeSeparators(QDir().absoluteFilePath(m_vpnDir));
        const QString once = Platform::GetEnvironmentVariable(QStringLiteral("PATH"));
        QVERIFY2(once.startsWith(abs) && once.contains(QStringLiteral("depends")), qPrintable(once));
        QVERIFY(once.endsWith(QStringLiteral(":/usr/bin:/bin")));
        Tunnel::PutDependsOnPath(m_vpnDir);
        QCOMPARE(Platform::GetEnvironmentVariable(QStringLiteral("PATH")), once);

        // Already present anywhere, same case: unchanged.
        const QString present = QStringLiteral("/x:") + abs + QStringLiteral(":/y");
        // PATH holds the vpn folder in the middle and no depends entry. Finding the vpn folder
        // anywhere is enough to leave the value as it is.
        qputenv("PATH", present.toLocal8Bit());
        Tunnel::PutDependsOnPath(m_vpnDir);
        QCOMPARE(Platform::GetEnvironmentVariable(QStringLiteral("PATH")), present);
    }

    void startTunnelCommandLine() {
        QVERIFY(QFile::link(FakeTunnel(), m_vpnDir + Platform::TunnelProgramName()));
        const QString log = m_dir.filePath(QStringLiteral("log"));
        // Has to be set before StartTunnel, because a child process gets its environment when it
        // starts.
        qputenv("TARVO_FAKE_TUNNEL_LOG", QFile::encodeName(log));
        const QString conf = Tunnel::WriteConfigFile(m_confDir, QStringLiteral("my conf.ovpn"), QStringLiteral("client"));

        ChildProcess process;
        QVERIFY(Tunnel::StartTunnel(process, m_vpnDir, conf, QStringLiteral("10.8.0.1"), 1194));
        QTRY_COMPARE_WITH_TIMEOUT(ReadLog(log).size(), 1, 30000);
        const QStringList run = ReadLog(log).at(0);
        const QString absConf = QDir().absoluteFilePath(conf);
        // Entries 1 to 7 are the arguments in order. The blank in my conf.ovpn must not split the
        // path into two of them.
        QCOMPARE(run.mid(1, 7), (QStringList{"arg=--config", "arg=" + absConf, "arg=--script-security", "arg=1",
                                             "arg=--remote", "arg=10.8.0.1", "arg=1194"}));
        const QString absDir = QDir().absoluteFilePath(m_vpnDir);
        // The test itself does not call PutDependsOnPath, so StartTunnel has to put the vpn folder
        // in front before it launches the child.
        QVERIFY2(run.at(8).startsWith("PATH=" + absDir), qPrintable(run.at(8)));

        // The stored argument text quotes the configuration path.
        QCOMPARE(process.Arguments(), QStringLiteral("--config \"%1\" --script-security 1 --remote 10.8.0.1 1194").arg(absConf));
        QCOMPARE(process.Program(), QDir().absoluteFilePath(m_vpnDir + Platform::TunnelProgramName()));
        process.Stop();
    }

    // Server texts that would add options to the tunnel's command line start no tunnel at all.
    void unsafeServerTextsStartNoTunnel_data() {
        QTest::addColumn<QString>("remote");
        QTest::addColumn<bool>("safe");
        QTest::newRow("ipv4") << "10.8.0.1" << true;
        QTest::newRow("host name") << "vpn-1.example.com" << true;
        QTest::newRow("ipv6") << "fd00::1" << true;
        QTest::newRow("ipv4 in ipv6") << "::ffff:10.0.0.1" << true;
        QTest::newRow("options after blank") << "1.2.3.4 --script-security 2 --up /bin/sh" << false;
        QTest::newRow("tab") << "1.2.3.4\t--up" << false;
        QTest::newRow("leading dash") << "--up" << false;
        QTest::newRow("label with leading dash") << "a.-b" << false;
        QTest::newRow("double quote") << "a\"b" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("empty label") << "a..b" << false;
        QTest::newRow("ipv6 with letters") << "fd00::g" << false;
        QTest::newRow("newline") << "1.2.3.4\nup x" << false;
        // A DNS name has at most 253 characters and a label at most 63; 254 letters break both
        // limits.
        QTest::newRow("too long") << QString(254, QLatin1Char('a')) << false;
    }
    void unsafeServerTextsStartNoTunnel() {
        QFETCH(QString, remote);
        QFETCH(bool, safe);
        QCOMPARE(Tunnel::IsSafeRemote(remote), safe);
        // QFile::link() fails on an existing name, and an earlier test may have left the link. The
        // program must be there in the refused rows too, or StartTunnel could fail for want of it
        // and the row would prove nothing.
        QFile::remove(m_vpnDir + Platform::TunnelProgramName());
        QVERIFY(QFile::link(FakeTunnel(), m_vpnDir + Platform::TunnelProgramName()));
        const QString conf = Tunnel::WriteConfigFile(m_confDir, QStringLiteral("c.ovpn"), QStringLiteral("client"));
        ChildProcess process;
        QCOMPARE(Tunnel::StartTunnel(process, m_vpnDir, conf, remote, 1194), safe);
        QCOMPARE(process.IsRunning(), safe);
        process.Stop();
        QFile::remove(m_vpnDir + Platform::TunnelProgramName());
    }

    // Without a configuration file (its name was refused) no tunnel starts either.
    void refusedConfigStartsNoTunnel() {
        QFile::remove(m_vpnDir + Platform::TunnelProgramName());
        QVERIFY(QFile::link(FakeTunnel(), m_vpnDir + Platform::TunnelProgramName()));
        ChildProcess process;
        // The program is in place and the remote is one that the rows above accept, so the empty
        // path alone decides.
        QVERIFY(!Tunnel::StartTunnel(process, m_vpnDir, QString(), QStringLiteral("10.8.0.1"), 1194));
        QVERIFY(!process.IsRunning());
    }

private:
    // lstat() looks at a link itself and not at its target, so a link in place of the file shows
    // up in the type bits. A failed call gives 0, which matches none of the expected modes.
    static unsigned ModeOf(const QString& path) {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode) : 0u;
    }

    QTemporaryDir m_dir;
    // Relative to m_dir and ending in a slash, because the program name is appended to it
    // directly.
    QString m_vpnDir;
    QString m_confDir;
    QByteArray m_savedPath;
};

QTEST_GUILESS_MAIN(TestTunnel)
#include "tst_tunnel.moc"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "TestSupport.h"
#include "tunnel/TunnelProfile.h"
#include "tunnel/TunnelText.h"

// The server's tunnel configuration, read as the tunnel program reads it, against the client profile list.
class TestTunnelProfile : public QObject {
    Q_OBJECT

    static QByteArray Block(const char* name) {
        // Starts right with the tag and ends in a newline, so blocks can be appended to each other
        // and to any text that ends in a newline.
        return QByteArray("<") + name + ">\n-----BEGIN X-----\nAAAA\n-----END X-----\n</" + name + ">\n";
    }

private slots:
    void profiles_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("refused");  // empty: accepted
        QTest::addColumn<int>("line");

        const QByteArray client =
            "client\ndev tun\nproto udp\nremote vpn.example.com 1194\nnobind\npersist-key\n"
            "persist-tun\nremote-cert-tls server\ncipher AES-256-GCM\nverb 3\n";
        QTest::newRow("client profile with inline keys")
            << client + Block("ca") + Block("cert") + Block("key") + Block("tls-crypt") << "" << 0;
        QTest::newRow("tls-auth block and key-direction") << Block("tls-auth") + "key-direction 1\n"
                                                          << "" << 0;
        QTest::newRow("comments, blanks, CRLF, leading dashes")
            << QByteArray("# a\n  ; b\n\r\n--dev null\r\nverb 3 # note\nping 10 ;note\n\tpull\n") << "" << 0;
        // Blanks and commas inside either kind of quote belong to the argument.
        QTest::newRow("quoted arguments")
            << QByteArray("verify-x509-name 'C=CN, CN=vpn' subject\nremote \"a b\"\n") << "" << 0;
        QTest::newRow("bare auth-user-pass") << QByteArray("auth-user-pass\n") << "" << 0;
        QTest::newRow("inline auth-user-pass") << Block("auth-user-pass") << "" << 0;
        QTest::newRow("no final newline") << QByteArray("client") << "" << 0;
        // The literal is split because c is a hex digit and would join \xBF. The three bytes are
        // the UTF-8 mark; they must be skipped, or the first name would not match client.
        QTest::newRow("byte order mark") << QByteArray(
                                                "\xEF\xBB\xBF"
                                                "client\n")
                                         << "" << 0;
        // The end tag counts in spite of the blanks before it and the text after it, so verb 3 is
        // read as a directive.
        QTest::newRow("end tag after blanks, and text after it")
            << QByteArray("<ca>\nA\n  </ca> x\nverb 3\n") << "" << 0;

        // Files and programs of the server's choosing.
        QTest::newRow("writepid") << client + "writepid /tmp/x\n"
                                  << "writepid" << 11;
        for (const char* name : {"script-security 2",
                                 "up /bin/sh",
                                 "down x",
                                 "route-up x",
                                 "route-pre-down x",
                                 "ipchange x",
                                 "tls-verify x",
                                 "client-connect x",
                                 "learn-address x",
                                 "auth-user-pass-verify x via-env",
                                 "plugin x.so",
                                 "iproute /bin/sh",
                                 "daemon",
                                 "log /tmp/x",
                                 "log-append x",
                                 "status /tmp/x",
                                 "management /tmp/s unix",
                                 "management-hold",
                                 "config /tmp/other",
                                 "cd /",
                                 "chroot /",
                                 "setenv opt x",
                                 "setenv-safe A b",
                                 "user nobody",
                                 "group nogroup",
                                 "syslog",
                                 "tmp-dir /tmp",
                                 "dev-node /dev/sda",
                                 "http-proxy h 1 /etc/shadow",
                                 "engine x",
                                 "providers legacy"}) {
            const QByteArray line = name;
            QTest::newRow(name) << "client\n" + line + "\n" << QString::fromLatin1(line.split(' ').first()) << 2;
        }
        // Key material as a path instead of inline.
        for (const char* name :
             {"ca", "cert", "key", "tls-auth", "tls-crypt", "pkcs12", "extra-certs", "secret", "crl-verify"}) {
            // ca, cert, key, tls-auth and tls-crypt pass as blocks in the rows above; here the
            // same names with a path are refused.
            QTest::newRow(qPrintable(QStringLiteral("%1 as a file").arg(name)))
                << QByteArray(name) + " /etc/ssl/private/x.pem\n"
                << QString::fromLatin1(name) << 1;
        }
        // Without an argument, or as a block, this directive is accepted; only the form that names
        // a file is refused.
        QTest::newRow("auth-user-pass with a file")
            << QByteArray("auth-user-pass /etc/shadow\n") << "auth-user-pass" << 1;
        QTest::newRow("askpass with a file") << QByteArray("askpass /etc/shadow\n") << "askpass" << 1;

        // Spellings the program reads as the same directive.
        QTest::newRow("leading dashes") << QByteArray("--writepid /tmp/x\n") << "writepid" << 1;
        QTest::newRow("quoted name") << QByteArray("\"writepid\" /tmp/x\n") << "writepid" << 1;
        QTest::newRow("escaped name") << QByteArray("w\\ritepid /tmp/x\n") << "writepid" << 1;
        QTest::newRow("form feed before it") << QByteArray("\fwritepid /tmp/x\n") << "writepid" << 1;
        // Names are compared with their case, and the refusal keeps the spelling found in the
        // profile.
        QTest::newRow("upper case") << QByteArray("Client\n") << "Client" << 1;
        // A block ends where the program ends it: what follows is a directive again.
        QTest::newRow("end tag indented") << QByteArray("<ca>\n  </ca>\nwritepid /tmp/x\n</ca>\n") << "writepid" << 3;
        QTest::newRow("end tag with text after it") << QByteArray("<ca>\n</ca>junk\nlog /tmp/x\n") << "log" << 3;
        QTest::newRow("unknown block") << QByteArray("<connection>\nremote x\n</connection>\n") << "connection" << 1;
        QTest::newRow("dh block") << Block("dh") << "dh" << 1;
        QTest::newRow("unterminated block") << QByteArray("<key>\nsecret\n") << "key" << 1;
        QTest::newRow("block with an argument") << QByteArray("<ca> x\n</ca>\n") << "ca" << 1;
        QTest::newRow("unterminated quote") << QByteArray("remote \"a\n") << "remote" << 1;
        // The directive itself is an accepted one; the length alone is refused, and no name is
        // given.
        QTest::newRow("long line") << "verb 3" + QByteArray(300, ' ') + "\n"
                                   << "" << 1;
        // The program reads a block in pieces of 255 characters: past that, the end tag may start a piece of its
        // own and the rest of the line be read as a directive.
        QTest::newRow("long line in a block") << "<ca>\n" + QByteArray(255, 'A') + "</ca>\nlog /tmp/x\n</ca>\n"
                                              << "" << 2;
        // The end tag and 250 blanks make 255 characters, so log /tmp/x would begin a piece of its
        // own.
        QTest::newRow("long end tag line") << "<ca>\nx\n</ca>" + QByteArray(250, ' ') + "log /tmp/x\n"
                                           << "" << 3;
    }
    void profiles() {
        QFETCH(QByteArray, text);
        QFETCH(QString, refused);
        QFETCH(int, line);
        const Tunnel::ProfileCheck check = Tunnel::CheckProfile(text.toStdString());
        QCOMPARE(check.Ok(), refused.isEmpty() && line == 0);
        QCOMPARE(QString::fromStdString(check.directive), refused);
        QCOMPARE(check.line, line);
        if (!check.Ok()) QVERIFY(Tunnel::ProfileRefusal(check).contains(QString::number(line)));
    }

    // The profile the run script's management server hands out, made as the script makes it.
    void demoProfilePasses() {
        if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty()) QSKIP("openssl is not installed");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QProcess make;
        make.setProcessChannelMode(QProcess::ForwardedChannels);
        // The script gets the target folder as its argument and must leave client.ovpn in it.
        make.start(QStringLiteral("bash"),
                   {TestSupport::SourceDir() + QStringLiteral("/scripts/demo/make-pki.sh"), dir.path()});
        QVERIFY(make.waitForFinished(120000));
        QCOMPARE(make.exitCode(), 0);
        QFile profile(dir.filePath(QStringLiteral("client.ovpn")));
        QVERIFY(profile.open(QIODevice::ReadOnly));
        const QByteArray text = profile.readAll();
        // Makes sure that the profile carries an inline key; without one, the check below would
        // pass with no key block tried.
        QVERIFY(text.contains("<key>"));
        const Tunnel::ProfileCheck check = Tunnel::CheckProfile(text.toStdString());
        QVERIFY2(check.Ok(), qPrintable(Tunnel::ProfileRefusal(check)));
    }

    void refusalNamesTheDirective() {
        const QString text = Tunnel::ProfileRefusal(Tunnel::CheckProfile("client\nwritepid /tmp/x\n"));
        QVERIFY2(text.contains(QStringLiteral("“writepid”")), qPrintable(text));
    }
};

QTEST_GUILESS_MAIN(TestTunnelProfile)
#include "tst_tunnelprofile.moc"

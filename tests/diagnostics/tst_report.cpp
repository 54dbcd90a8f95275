#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "platform/AppSettings.h"
#include "diagnostics/Redactor.h"
#include "diagnostics/Report.h"
#include "platform/RuntimeDir.h"
#include "platform/SecretStore.h"
#include "diagnostics/ShownErrors.h"
#include "TestSupport.h"
#include "platform/VpnDir.h"

using Diagnostics::Redactor;

class TestReport : public QObject {
    Q_OBJECT

    QTemporaryDir m_work;

    // A tunnel folder whose program is this shell script.
    QString FakeProgram(const QByteArray& script) {
        const QString dir =
            m_work.filePath(QStringLiteral("fake-") + QString::number(qHash(script)) + QLatin1Char('/'));
        QDir().mkpath(dir);
        QFile file(dir + Platform::TunnelProgramName());
        if (!file.open(QIODevice::WriteOnly)) return QString();
        file.write("#!/bin/sh\n" + script + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return dir;
    }

private slots:
    void initTestCase() { QVERIFY(m_work.isValid()); }

    void valueUnderName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("remembered password") << "usrPasswd"
                                             << "c2VjcmV0"
                                             << "***";
        QTest::newRow("box password, short") << "defaultBoxPasswd"
                                             << "12"
                                             << "***";
        QTest::newRow("any case") << "API_TOKEN"
                                  << "abc"
                                  << "***";
        QTest::newRow("key") << "privateKey"
                             << "x"
                             << "***";
        QTest::newRow("empty secret stays empty") << "usrPasswd"
                                                  << ""
                                                  << "";
        QTest::newRow("server address") << "vpnConfServer"
                                        << "https://127.0.0.1:18080"
                                        << "https://127.0.0.1:18080";
        QTest::newRow("user name") << "usrName"
                                   << "demo"
                                   << "demo";
    }
    void valueUnderName() {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QString, shown);
        QCOMPARE(Redactor().Value(name, value), shown);
    }

    void knownSecretsAndKeysAreMaskedAnywhere_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("masked");
        QTest::newRow("password in a line") << "sign-in as demo with Pa55word! refused"
                                            << "sign-in as demo with *** refused";
        QTest::newRow("its hash, upper") << "pwd=267057150E34ECA5C6AF39EC9B30864E&x"
                                         << "pwd=***&x";
        QTest::newRow("its hash, lower") << "267057150e34eca5c6af39ec9b30864e"
                                         << "***";
        QTest::newRow("token inside another word") << "/heartbeat?token=tok-1234567890abcdef&sn=1"
                                                   << "/heartbeat?token=***&sn=1";
        QTest::newRow("longer secret first") << "tok-1234567890abcdef-extra!"
                                             << "***!";
        QTest::newRow("short secret left in free text") << "port 12 open"
                                                        << "port 12 open";
        QTest::newRow("PEM private key")
            << "a\n-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBg\nkqhkiG9w0B\n-----END PRIVATE KEY-----\nb"
            << "a\n-----BEGIN PRIVATE KEY-----\n***\n-----END PRIVATE KEY-----\nb";
        QTest::newRow("RSA key, cut off") << "-----BEGIN RSA PRIVATE KEY-----\nMIIEow"
                                          << "-----BEGIN RSA PRIVATE KEY-----\n***\n";
        QTest::newRow("inline tunnel blocks")
            << "<key>\nabc\n</key>\n<tls-crypt>\nff00\n</tls-crypt>\n<ca>\nCERT\n</ca>"
            << "<key>***</key>\n<tls-crypt>***</tls-crypt>\n<ca>\nCERT\n</ca>";
        QTest::newRow("certificate kept") << "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----"
                                          << "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----";
    }
    void knownSecretsAndKeysAreMaskedAnywhere() {
        QFETCH(QString, text);
        QFETCH(QString, masked);
        Redactor redactor;
        redactor.AddSecret(QStringLiteral("Pa55word!"));  // its MD5 is 26705715...
        redactor.AddSecret(QStringLiteral("tok-1234567890abcdef"));
        redactor.AddSecret(QStringLiteral("tok-1234567890abcdef-extra"));
        redactor.AddSecret(QStringLiteral("12"));
        QCOMPARE(redactor.Apply(text), masked);
    }

    void errorsShownAreBoundedOldestFirst() {
        Diagnostics::ShownErrors::Clear();
        for (int i = 0; i < Diagnostics::ShownErrors::kKept + 10; ++i)
            Diagnostics::ShownErrors::Record(QStringLiteral("error %1").arg(i));
        const auto last = Diagnostics::ShownErrors::Last();
        QCOMPARE(last.size(), Diagnostics::ShownErrors::kKept);
        QCOMPARE(last.first().text, QStringLiteral("error 10"));
        QCOMPARE(last.last().text, QStringLiteral("error 59"));
        QVERIFY(last.first().at.isValid() && last.first().at <= last.last().at);
    }

    // A whole report over real settings, a CA file, a tunnel history and output and errors: every section is
    // there, and no secret, in whatever part it was, is left.
    void reportHoldsEverySectionAndNoSecret() {
        const QString ca = m_work.filePath(QStringLiteral("ca.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=Report Test CA", "-days", "30",
                       "-keyout", m_work.filePath(QStringLiteral("ca.key")), "-out", ca});
        QVERIFY(openssl.waitForFinished(60000) && openssl.exitCode() == 0);

        const QString remembered = QStringLiteral("Remembered-pw-77");
        const QString boxPassword = QStringLiteral("box-secret-99");
        {
            const auto settings = Platform::OpenSettings();
            settings->clear();
            settings->setValue(QStringLiteral("usrName"), QStringLiteral("demo"));
            settings->setValue(QStringLiteral("usrPasswd"), Platform::ProtectSecret(remembered));
            settings->setValue(QStringLiteral("defaultBoxPasswd"), boxPassword);
            settings->setValue(QStringLiteral("vpnConfServer"), QStringLiteral("https://127.0.0.1:18080"));
            settings->setValue(QStringLiteral("serverCaFile"), ca);
        }
        const QString protectedForm = Platform::OpenSettings()->value(QStringLiteral("usrPasswd")).toString();
        QVERIFY(!protectedForm.isEmpty());

        const QString token = QStringLiteral("TOKEN-abcdef0123456789");
        Diagnostics::ShownErrors::Clear();
        Diagnostics::ShownErrors::Record(QStringLiteral("登录错误: token %1 refused").arg(token));
        Diagnostics::ShownErrors::Record(QStringLiteral("box password %1 refused").arg(boxPassword));

        Diagnostics::ReportInput input;
        input.program = QStringLiteral("tst_report");
        input.vpnDir = FakeProgram("echo 'Tunnel 9.9.1 test build'");
        input.session = QStringList{QStringLiteral("user: demo"), QStringLiteral("password: ") + remembered};
        input.tunnelHistory = QStringList{QStringLiteral("2026-12-16T07:00:00  Connecting"),
                                          QStringLiteral("2026-12-16T07:00:02  Connected")};
        input.tunnelOutput = QByteArray(20000, 'x') + "\nAUTH: token " + token.toUtf8() +
                             "\n-----BEGIN PRIVATE KEY-----\nMIIEkeybody\n-----END PRIVATE KEY-----\nlast line\n";
        input.secrets = QStringList{token};
        const QString report = Diagnostics::BuildReport(input);

        for (const char* heading : {"== Program ==", "== Settings ==", "== Adapters ==", "== Routes ==",
                                    "== Tunnel state history ==", "== Tunnel output (end) ==", "== Errors shown =="})
            QVERIFY2(report.contains(QLatin1String(heading)), heading);
        QVERIFY(report.contains(QStringLiteral("tunnel program: Tunnel 9.9.1 test build")));
        QVERIFY(report.contains(QStringLiteral("Qt: ") + QLatin1String(qVersion())));
        QVERIFY(report.contains(QStringLiteral("vpnConfServer = https://127.0.0.1:18080")));
        QVERIFY(report.contains(QStringLiteral("usrPasswd = ***")));
        QVERIFY(report.contains(QStringLiteral("CA file: ca.pem")));
        QVERIFY(report.contains(QStringLiteral("subject: Report Test CA")));
        QVERIFY(report.contains(QStringLiteral("expires: ") + QDate::currentDate().addDays(30).toString(Qt::ISODate)));
        QVERIFY(report.contains(QStringLiteral("lo")));
        QVERIFY(report.contains(QStringLiteral("127.0.0.1/8")));
        QVERIFY(report.contains(QStringLiteral("Connected")));
        QVERIFY(report.contains(QStringLiteral("last line")));
        QVERIFY(report.contains(QStringLiteral("登录错误: token *** refused")));
        // The output's end only, bounded.
        QVERIFY(report.count(QLatin1Char('x')) < 8192 + 200);
        for (const QString& secret : {remembered, boxPassword, protectedForm, token, QStringLiteral("MIIEkeybody")})
            QVERIFY2(!report.contains(secret), qPrintable(secret));

        const QString path = m_work.filePath(QStringLiteral("report.txt"));
        QVERIFY(Diagnostics::WriteReport(path, report));
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(written.readAll()), report);
        QVERIFY(!Diagnostics::WriteReport(m_work.filePath(QStringLiteral("no/such/folder/r.txt")), report));
    }

    void tunnelProgramVersionIsBounded_data() {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("expected");
        QTest::newRow("answers") << QByteArray("echo \"Tunnel $1 line one\"; echo two") << "Tunnel --version line one";
        QTest::newRow("never ends") << QByteArray("exec sleep 60") << "gave no answer in 300 ms";
        QTest::newRow("says nothing") << QByteArray("exit 1") << "printed nothing";
    }
    void tunnelProgramVersionIsBounded() {
        QFETCH(QByteArray, script);
        QFETCH(QString, expected);
        const QString dir = FakeProgram(script);
        QVERIFY(!dir.isEmpty());
        const QString version = Diagnostics::TunnelProgramVersion(dir, 300);
        QVERIFY2(version.contains(expected), qPrintable(version));
        QVERIFY(!QFile::exists(Platform::PrivateRuntimeDir() + QStringLiteral("/version.out")));
    }

    void missingProgramIsNamed() {
        const QString version = Diagnostics::TunnelProgramVersion(m_work.filePath(QStringLiteral("none/")), 300);
        QVERIFY2(version.startsWith(QStringLiteral("not found")), qPrintable(version));
    }
};

QTEST_GUILESS_MAIN(TestReport)
#include "tst_report.moc"

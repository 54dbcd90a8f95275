/*
 * Runs `CliParser` on argument lists without starting the program, so no server, settings or
 * window is involved. Each accepted list is compared with the parsed command, serial number and
 * duration, while each refused one must give false together with a message. The duration parser is
 * also called directly, because its -1 for bad text becomes a usage error at the level above. Both
 * levels work in milliseconds, and a time that was not given reads as 0.
 */
#include <QTest>

#include "cli/CliOptions.h"

using Command = CliOptions::Command;
// Lets the enum travel through the test table as a column type.
Q_DECLARE_METATYPE(Command)

// The command line as `tarvo` reads it: what is accepted, and every usage error refused before anything runs.
class TestCliOptions : public QObject {
    Q_OBJECT
private slots:
    void accepted_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<Command>("command");
        QTest::addColumn<QString>("sn");
        QTest::addColumn<qint64>("forMs");
        QTest::newRow("list") << QStringList{"list"} << Command::List << "" << qint64(0);
        // Options may stand before or after the command, and a value such as the server's must not
        // be taken for the serial number.
        QTest::newRow("options anywhere") << QStringList{"--json", "status", "TB1", "--server", "https://h:1"}
                                          << Command::Status << "TB1" << qint64(0);
        // 1 h 30 min is 90 minutes, or 5400 s. The next row joins the value with "=" and has no
        // unit, so 90 counts as seconds.
        QTest::newRow("connect for") << QStringList{"connect", "TB1", "--for", "1h30m"} << Command::Connect << "TB1"
                                     << qint64(5400000);
        QTest::newRow("--for=") << QStringList{"connect", "TB1", "--for=90"} << Command::Connect << "TB1"
                                << qint64(90000);
        // Help overrides even an unknown command, which is an error without it.
        QTest::newRow("help wins") << QStringList{"frobnicate", "--help"} << Command::Help << "" << qint64(0);
        QTest::newRow("report to file") << QStringList{"report", "-o", "r.txt"} << Command::Report << "" << qint64(0);
    }
    void accepted() {
        QFETCH(QStringList, args);
        QFETCH(Command, command);
        QFETCH(QString, sn);
        QFETCH(qint64, forMs);
        CliOptions options;
        QString error;
        QVERIFY2(CliParser::Parse(args, &options, &error), qPrintable(error));
        QCOMPARE(options.command, command);
        QCOMPARE(options.sn, sn);
        QCOMPARE(options.forMs, forMs);
    }

    void refused_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("nothing") << QStringList{};
        QTest::newRow("unknown command") << QStringList{"frobnicate"};
        QTest::newRow("connect without SN") << QStringList{"connect"};
        QTest::newRow("extra word") << QStringList{"list", "TB1"};
        QTest::newRow("unknown option") << QStringList{"list", "--verbose"};
        QTest::newRow("option without value") << QStringList{"list", "--server"};
        QTest::newRow("empty value") << QStringList{"list", "--user="};
        // A password is not accepted as an argument, so this is refused like an unknown option.
        QTest::newRow("password argument") << QStringList{"list", "--password", "x"};
        QTest::newRow("--for on list") << QStringList{"list", "--for", "5m"};
        // Zero is refused and not read as "no limit", although 0 is also what `forMs` holds when
        // the option is absent.
        QTest::newRow("--for zero") << QStringList{"connect", "TB1", "--for", "0"};
        QTest::newRow("--for nonsense") << QStringList{"connect", "TB1", "--for", "soon"};
    }
    void refused() {
        QFETCH(QStringList, args);
        CliOptions options;
        QString error;
        QVERIFY(!CliParser::Parse(args, &options, &error));
        QVERIFY(!error.isEmpty());
    }

    // -1 marks every text that is no usable duration. Units must run from hours down to seconds
    // and may be skipped, so "2h5s" is 7200 + 5 seconds while "5m1h" fails.
    void durations_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("ms");
        QTest::newRow("bare seconds") << "45" << qint64(45000);
        QTest::newRow("seconds") << "45s" << qint64(45000);
        QTest::newRow("minutes") << "15m" << qint64(900000);
        QTest::newRow("hours and seconds") << "2h5s" << qint64(7205000);
        QTest::newRow("all three") << "1h2m3s" << qint64(3723000);
        QTest::newRow("zero") << "0s" << qint64(-1);
        QTest::newRow("empty") << "" << qint64(-1);
        QTest::newRow("wrong order") << "5m1h" << qint64(-1);
        QTest::newRow("negative") << "-5" << qint64(-1);
        // 99999999999 s would still fit in a qint64 as milliseconds, so this checks an upper limit
        // and not just overflow.
        QTest::newRow("too long") << "99999999999" << qint64(-1);
    }
    void durations() {
        QFETCH(QString, text);
        QFETCH(qint64, ms);
        QCOMPARE(CliParser::ParseDuration(text), ms);
    }
};

QTEST_GUILESS_MAIN(TestCliOptions)
#include "tst_clioptions.moc"

// The starred boxes in the settings: per server and user, written at once, other settings left alone.

#include <QSignalSpy>
#include <QTest>

#include "platform/AppSettings.h"
#include "userconsole/BoxFavourites.h"

namespace {

// The rows below vary this address, by port or by scheme, so stars saved for it must not show up
// under any of them.
const QString kServer = QStringLiteral("http://127.0.0.1:18080");

}  // namespace

class TestBoxFavourites : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function and again before each data row, so stars saved
    // by one row cannot reach the next. The user name is written as an unrelated setting whose
    // survival the last test checks.
    void init() {
        const auto settings = Platform::OpenSettings();
        settings->remove(QStringLiteral("favourites"));
        settings->remove(QStringLiteral("favouritesOnly"));
        settings->setValue(QStringLiteral("usrName"), QStringLiteral("demo"));
    }

    void keptPerServerAndUser_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::newRow("another user") << kServer << "demo2";
        QTest::newRow("another port") << "http://127.0.0.1:18081"
                                      << "demo";
        QTest::newRow("https") << "https://127.0.0.1:18080"
                               << "demo";
        // Unencoded, both would be favourites/http://127.0.0.1:18080/demo/x.
        QTest::newRow("name with a slash") << kServer + "/demo"
                                           << "x";
        QTest::newRow("chinese name") << kServer << "张三";
    }
    // The first object goes out of scope before the stars are read, and each read uses a new
    // object, so the values must have come through the settings.
    void keptPerServerAndUser() {
        QFETCH(QString, server);
        QFETCH(QString, user);
        {
            BoxFavourites starred(kServer, QStringLiteral("demo"));
            QSignalSpy changed(&starred, &BoxFavourites::Changed);
            // Four calls but two signals: starring TB1001 and TB1002 changes the set, while
            // starring TB1002 again and unstarring TB9, which had no star, change nothing.
            starred.Toggle(QStringLiteral("TB1001"));
            starred.Set(QStringLiteral("TB1002"), true);
            starred.Set(QStringLiteral("TB1002"), true);
            starred.Set(QStringLiteral("TB9"), false);
            QCOMPARE(changed.size(), 2);
            starred.SetOnlyStarred(true);
        }
        BoxFavourites again(kServer, QStringLiteral("demo"));
        QCOMPARE(again.Serials(), (QSet<QString>{"TB1001", "TB1002"}));
        QVERIFY(again.OnlyStarred());
        // The server signs "DEMO" in as "demo".
        QCOMPARE(BoxFavourites(kServer, QStringLiteral("DEMO")).Serials(), again.Serials());
        // Built after the stars of "demo" were saved, so an empty set here shows that the two keys
        // differ. The star added next checks the other direction: it must neither replace nor join
        // those of "demo".
        BoxFavourites other(server, user);
        QVERIFY(other.Serials().isEmpty());
        QVERIFY(!other.OnlyStarred());
        other.Toggle(QStringLiteral("TB7"));
        QCOMPARE(BoxFavourites(kServer, QStringLiteral("demo")).Serials(), (QSet<QString>{"TB1001", "TB1002"}));
        QCOMPARE(BoxFavourites(server, user).Serials(), QSet<QString>{"TB7"});
    }

    // The last star gone leaves no key behind; the settings the client had stay as they were.
    void unstarringAllRemovesTheKey() {
        const QString key = BoxFavourites::SettingsKey(kServer, QStringLiteral("demo"));
        QVERIFY(key.startsWith(QLatin1String("favourites/")));
        BoxFavourites starred(kServer, QStringLiteral("demo"));
        starred.Toggle(QStringLiteral("TB1001"));
        // Read while the object is still alive: the star has to be written by the toggle itself,
        // not on destruction.
        QVERIFY(Platform::OpenSettings()->contains(key));
        starred.Toggle(QStringLiteral("TB1001"));
        QVERIFY(starred.Serials().isEmpty());
        const auto settings = Platform::OpenSettings();
        QVERIFY(!settings->contains(key));
        QCOMPARE(settings->value(QStringLiteral("usrName")).toString(), QStringLiteral("demo"));
    }
};

QTEST_GUILESS_MAIN(TestBoxFavourites)
#include "tst_boxfavourites.moc"

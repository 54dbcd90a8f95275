/*
 * Checks how the interface language is picked and installed, along with the helpers that search
 * widgets for Chinese or clipped text. The choice is tested first as a plain function over a table
 * of settings and system languages, then through the stored setting. The helpers are tried on a
 * small window built to fail, then repaired. Qt Test runs the slots in declaration order, and the
 * installing test relies on that.
 */
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "platform/AppSettings.h"
#include "EnglishUi.h"
#include "i18n/Language.h"
#include "WidgetTestMain.h"

class TestLanguage : public QObject {
    Q_OBJECT

private slots:
    // The column names and types here must match the QFETCH calls in choose(). An empty setting
    // leaves the decision to the system's list, where the first entry wins in these rows: zh-CN
    // before en-US gives "zh", the reverse gives "en".
    void choose_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QStringList>("ui");
        QTest::addColumn<QString>("language");
        const QStringList zhCN{QStringLiteral("zh-CN"), QStringLiteral("en-US")};
        const QStringList enUS{QStringLiteral("en-US"), QStringLiteral("zh-CN")};
        QTest::newRow("chinese system") << QString() << zhCN << "zh";
        QTest::newRow("taiwan system") << QString() << QStringList{QStringLiteral("zh-Hant-TW")} << "zh";
        QTest::newRow("posix name") << QString() << QStringList{QStringLiteral("zh_CN")} << "zh";
        QTest::newRow("english system") << QString() << enUS << "en";
        QTest::newRow("german system") << QString() << QStringList{QStringLiteral("de-DE")} << "en";
        QTest::newRow("no languages") << QString() << QStringList() << "en";
        // The region CN alone must not count; the language part "za" is not "zh", so the result
        // falls back to "en".
        QTest::newRow("zhuang is not chinese") << QString() << QStringList{QStringLiteral("za-CN")} << "en";
        QTest::newRow("setting en over chinese") << "en" << zhCN << "en";
        QTest::newRow("setting zh over english") << "zh" << enUS << "zh";
        // The setting is matched without regard to case or surrounding spaces: " EN " still beats
        // the Chinese system.
        QTest::newRow("setting with case and space") << " EN " << zhCN << "en";
        QTest::newRow("unknown setting follows system") << "fr" << zhCN << "zh";
    }
    void choose() {
        QFETCH(QString, setting);
        QFETCH(QStringList, ui);
        QFETCH(QString, language);
        QCOMPARE(Language::Choose(setting, ui), language);
    }

    void settingOverridesTheSystem() {
        Platform::OpenSettings()->setValue(QStringLiteral("language"), QStringLiteral("zh"));
        QCOMPARE(Language::ForUser(), QStringLiteral("zh"));
        // Both values are tried because one of them could equal the system's own language and
        // would prove nothing by itself.
        Platform::OpenSettings()->setValue(QStringLiteral("language"), QStringLiteral("en"));
        QCOMPARE(Language::ForUser(), QStringLiteral("en"));
        // Leaves no stored choice behind for whatever reads the settings next.
        Platform::OpenSettings()->remove(QStringLiteral("language"));
    }

    // The helpers the English page tests rely on must be able to fail.
    void helpersFindChineseAndClippedTexts() {
        QWidget w;
        auto* layout = new QHBoxLayout(&w);
        auto* label = new QLabel(QStringLiteral("A label far too long for the room this window gives it"), &w);
        auto* button = new QPushButton(QStringLiteral("确定"), &w);
        layout->addWidget(label);
        layout->addWidget(button);
        w.setFixedSize(120, 40);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Only the button holds Chinese, so exactly one entry is expected.
        QCOMPARE(ChineseTexts(&w).size(), 1);
        QVERIFY(ClippedTexts(&w).join(QLatin1Char('\n')).contains(QStringLiteral("far too long")));
        // The one check the English page tests share names both, and leaves out what the caller calls data.
        const QStringList faults = EnglishFaults(&w);
        QCOMPARE(faults.filter(QStringLiteral("Chinese: ")).size(), 1);
        QVERIFY(faults.filter(QStringLiteral("does not fit: "))
                    .join(QLatin1Char('\n'))
                    .contains(QStringLiteral("far too long")));
        // Entries begin with the widget's class name, so this prefix declares the button's text to
        // be data.
        const auto buttonIsData = [](const QString& t) { return t.startsWith(QStringLiteral("QPushButton")); };
        QVERIFY(EnglishFaults(&w, buttonIsData).filter(QStringLiteral("Chinese: ")).isEmpty());
        label->setText(QStringLiteral("Short"));
        w.setFixedSize(400, 60);
        // The layout follows the new text and size only once events are handled, hence the retry.
        QTRY_VERIFY2(ClippedTexts(&w).isEmpty(), qPrintable(ClippedTexts(&w).join(QLatin1Char('\n'))));
        // A style sheet that fixes a button's width also makes its size hint lie.
        button->setText(QStringLiteral("Associate Boxes"));
        // The window is already 400 wide, so a clipped caption here comes from the fixed button
        // width alone.
        button->setStyleSheet(QStringLiteral("QPushButton { min-width: 60px; max-width: 60px; padding: 0 6px; }"));
        QTRY_VERIFY(ClippedTexts(&w).join(QLatin1Char('\n')).contains(QStringLiteral("Associate Boxes")));
    }

    // Last: installing English changes the texts of this process for good.
    void englishReplacesTheSourceTexts() {
        const char* source = "启动失败，不能启动多个实例";
        QCOMPARE(QCoreApplication::translate("Startup", source), QString::fromUtf8(source));
        // The source texts are Chinese already, so installing "zh" succeeds and leaves them as
        // they are.
        QVERIFY(Language::Install(QStringLiteral("zh")));
        QCOMPARE(QCoreApplication::translate("Startup", source), QString::fromUtf8(source));
        QVERIFY(UseEnglish());
        const QString english = QCoreApplication::translate("Startup", source);
        QVERIFY2(!english.isEmpty() && !HasChinese(english), qPrintable(english));
    }
};

TARVO_WIDGET_TEST_MAIN(TestLanguage)
#include "tst_language.moc"

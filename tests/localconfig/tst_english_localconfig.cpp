// The local configuration dialog and its password prompt in both languages, against the box simulator:
// every page shown, nothing clipped; in English, no Chinese left but what the box itself sends.
// The box's configuration port is 127, so this runs as root.
// TARVO_SHOT_DIR=folder saves a picture of each page there.

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <memory>

#include "EnglishUi.h"
#include "localconfig/LocalConfigDialog.h"
#include "ModalAnswer.h"
#include "WidgetTestMain.h"
#include "boxsim/BoxSimProcess.h"

namespace {

// Milliseconds: the limit of each single wait, not of the whole walk.
const int kLong = 20000;
const QString kAddress = QStringLiteral("127.0.0.89");

// Finds a descendant by object name and type. A missing widget aborts the run with its name, so
// callers use the result without a null check.
template <typename W>
W* Child(QWidget* dlg, const char* name) {
    W* w = dlg->findChild<W*>(QLatin1String(name));
    if (!w) qFatal("no widget %s", name);
    return w;
}

// Texts that are the box's own data (the simulator's Wi-Fi list holds a Chinese network name).
bool FromTheBox(const QString& shown) {
    // A shown text is reported as class name, object name and a colon, then the text; this prefix
    // matches just that one combo box.
    return shown.startsWith(QStringLiteral("QComboBox wifiSSIDComboBox:"));
}

}  // namespace

class TestEnglishLocalConfig : public QObject {
    Q_OBJECT

    BoxSimProcess m_sim;
    // Selects the check and the picture prefix in Look(); set once English is installed.
    bool m_english = false;

    // What a page shows: nothing clipped, and in English nothing Chinese but the box's data.
    bool Look(QWidget* w, const QString& name) {
        // Lets pending layout and text changes take effect before the page is judged or pictured.
        QCoreApplication::processEvents();
        const QString dir = qEnvironmentVariable("TARVO_SHOT_DIR");
        // With the folder /tmp/shots, the Chinese system page becomes /tmp/shots/zh-system.png. If
        // the folder can't be made, the picture is skipped and the check still runs.
        if (!dir.isEmpty() && QDir().mkpath(dir))
            w->grab().save(QStringLiteral("%1/%2-%3.png").arg(dir, m_english ? "en" : "zh", name));
        // The Chinese run is judged on fit alone, since Chinese text is what it should show.
        const QStringList faults = m_english ? EnglishFaults(w, FromTheBox) : UnfitTexts(w);
        if (!faults.isEmpty()) qWarning("%s:\n%s", qPrintable(name), qPrintable(faults.join('\n')));
        return faults.isEmpty();
    }

    // Opens the dialog, connects through the password prompt and looks at every page and mode.
    void WalkThrough() {
        QVERIFY(m_sim.Start(kAddress, {"--config-port", "127", "--vpn-port", "9009", "--project-password", "pw"}));
        // Each walk builds its own dialog, so its texts are made in the language installed by
        // then, and it is destroyed even when a check returns early.
        auto dlg = std::make_unique<LocalConfigDialog>(kAddress);
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        QVERIFY(Look(dlg.get(), "offline"));

        bool promptLooked = false;
        QString promptTitle;
        // Set up before the click that leads to the prompt. The results go into locals and are
        // verified later, because a failing QVERIFY in here would leave only the lambda. The
        // prompt is looked at before OK is pressed.
        AnswerModalNamed(QStringLiteral("PasswdInput"), [&](QWidget* prompt) {
            promptLooked = Look(prompt, "password");
            promptTitle = Child<QLabel>(prompt, "titleLabel")->text();
            Child<QLineEdit>(prompt, "lineEdit")->setText(QStringLiteral("pw"));
            Child<QPushButton>(prompt, "okButton")->click();
        });
        auto* connectButton = Child<QPushButton>(dlg.get(), "connectButton");
        connectButton->click();
        // An enabled button means the attempt is over, whether it worked or not; IsOnline() then
        // tells which.
        QTRY_VERIFY_WITH_TIMEOUT(connectButton->isEnabled(), kLong);
        QVERIFY(dlg->IsOnline());
        QVERIFY(promptLooked);
        // Waits for the box's values, since a label that is still empty could not show up as
        // clipped.
        QTRY_VERIFY_WITH_TIMEOUT(!Child<QLabel>(dlg.get(), "sysSNContentLabel")->text().isEmpty(), kLong);
        QTRY_VERIFY_WITH_TIMEOUT(!Child<QLabel>(dlg.get(), "availMemoryContentLabel")->text().isEmpty(), kLong);
        QVERIFY(Look(dlg.get(), "system"));

        auto* tabs = Child<QTabWidget>(dlg.get(), "deviceConfTabWidget");
        auto* adapters = Child<QComboBox>(dlg.get(), "deviceAdapterNameComboBox");
        auto* area = Child<QStackedWidget>(dlg.get(), "connectStackedWidget");
        tabs->setCurrentIndex(1);
        // The adapter list comes from the box; findText() below would give -1 before it has
        // arrived.
        QTRY_COMPARE_WITH_TIMEOUT(adapters->count(), 3, kLong);
        // The connection area has page 0 for Ethernet, 1 for Wi-Fi and 2 for 4G.
        QTRY_COMPARE_WITH_TIMEOUT(area->currentIndex(), 0, kLong);
        QVERIFY(Look(dlg.get(), "ethernet"));
        adapters->setCurrentIndex(adapters->findText(QStringLiteral("4G")));
        QTRY_COMPARE_WITH_TIMEOUT(area->currentIndex(), 2, kLong);
        QTRY_VERIFY_WITH_TIMEOUT(!Child<QLabel>(dlg.get(), "_4GOnlineTimeContentLabel")->text().isEmpty(), kLong);
        QVERIFY(Look(dlg.get(), "4g"));
        adapters->setCurrentIndex(adapters->findText(QStringLiteral("wlan0")));
        QTRY_COMPARE_WITH_TIMEOUT(area->currentIndex(), 1, kLong);
        QTRY_VERIFY_WITH_TIMEOUT(!Child<QLabel>(dlg.get(), "wifiStateContentLabel")->text().isEmpty(), kLong);
        QVERIFY(Look(dlg.get(), "wifi"));
        // Switches the Wi-Fi page to hotspot mode; both values must arrive before the look.
        Child<QRadioButton>(dlg.get(), "hotspotRadioButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!Child<QLabel>(dlg.get(), "hotspotSSIDContentLabel")->text().isEmpty(), kLong);
        QTRY_VERIFY_WITH_TIMEOUT(!Child<QLabel>(dlg.get(), "hotspotStateContentLabel")->text().isEmpty(), kLong);
        QVERIFY(Look(dlg.get(), "hotspot"));

        tabs->setCurrentIndex(2);
        QTRY_VERIFY_WITH_TIMEOUT(!Child<QLineEdit>(dlg.get(), "oldBoxVpnServerLineEdit")->text().isEmpty(), kLong);
        QVERIFY(Look(dlg.get(), "servers"));

        if (!m_english) return;
        // Look() proves only that no Chinese is left and that texts fit, so a few exact wordings
        // are compared here.
        QCOMPARE(promptTitle, QStringLiteral("Enter Password"));
        QCOMPARE(Child<QLabel>(dlg.get(), "titleLabel")->text(), QStringLiteral("Local Configuration"));
        QCOMPARE(connectButton->text(), QStringLiteral("Connect"));
        QCOMPARE(tabs->tabText(0), QStringLiteral("System"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Network"));
        QCOMPARE(Child<QLabel>(dlg.get(), "sysSNLabel")->text(), QStringLiteral("Serial number:"));
        QCOMPARE(Child<QPushButton>(dlg.get(), "savePushButton")->text(), QStringLiteral("Apply"));
        // The servers tab was read last, so its result is the status that remains.
        QCOMPARE(dlg->StatusText(), QStringLiteral("Box VPN server read"));
    }

private slots:
    void initTestCase() {
        // A skip in initTestCase() skips both language runs.
        if (!TestSupport::PeersMayUseLowPorts()) QSKIP("the box's configuration port 127 needs root");
    }

    // First, while no translation is installed: the Chinese interface.
    void chinese() { WalkThrough(); }

    void english() {
        // Must come before WalkThrough() creates the dialog. The translation stays installed, so
        // the Chinese run can't follow this one.
        QVERIFY(UseEnglish());
        m_english = true;
        WalkThrough();
    }
};

TARVO_WIDGET_TEST_MAIN(TestEnglishLocalConfig)
#include "tst_english_localconfig.moc"

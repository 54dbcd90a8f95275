// The frame's settings button opens the local configuration dialog; on the login page with no address.

#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include "shell/AppFrmWnd.h"
#include "localconfig/LocalConfigDialog.h"
#include "ModalAnswer.h"
#include "WidgetTestMain.h"

class TestLocalSettings : public QObject {
    Q_OBJECT
private slots:
    void settingsButtonOnLoginPage() {
        AppFrmWnd frame;
        frame.show();
        bool opened = false;
        bool fixed = true;
        QWidget* parent = nullptr;
        AnswerNextModal([&](QWidget* modal) {
            auto* dlg = qobject_cast<LocalConfigDialog*>(modal);
            opened = dlg != nullptr;
            if (!dlg) return;
            fixed = dlg->IsFixedMode();
            parent = dlg->parentWidget();
            dlg->findChild<QPushButton*>(QStringLiteral("closeBtn"))->click();
        });
        frame.findChild<QPushButton*>(QStringLiteral("settingsBtn"))->click();
        // exec() returned: the dialog was answered and is gone.
        QVERIFY(opened);
        QVERIFY(!fixed);
        QCOMPARE(parent, &frame);
        QVERIFY(frame.findChildren<LocalConfigDialog*>().isEmpty());
    }
};

TARVO_WIDGET_TEST_MAIN(TestLocalSettings)
#include "tst_localsettings.moc"

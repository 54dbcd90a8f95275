/*
 * Puts ErrMsgBox and a small FramelessDialog subclass through key presses, button clicks and mouse
 * events, and checks results, text, window flags and position. The message box runs modally, so an
 * answer hook has to act while exec() blocks. The subclass is shown without blocking and counts
 * its OK clicks, which lets the key and drag tests look at it between events.
 */
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "widgets/ErrMsgBox.h"
#include "MouseEvents.h"
#include "ShownText.h"
#include "WidgetTestMain.h"

// A dialog of the pattern with an OK button, as the program's input dialogs are.
class OkDialog : public FramelessDialog {
public:
    OkDialog() {
        resize(300, 200);
        m_title = new QLabel(QStringLiteral("title"), this);
        m_title->setGeometry(10, 0, 120, 30);
        m_ok = new QPushButton(QStringLiteral("确定"), this);
        m_ok->setGeometry(10, 100, 60, 24);
        // The handler only counts, so the dialog stays open after OK and several key presses can
        // be tested on one instance.
        connect(m_ok, &QPushButton::clicked, this, [this] { ++okClicks; });
        // The label's size, 120 by 30, sets the area from which the window can be dragged; the
        // drag rows below depend on it.
        SetTitleLabel(m_title);
        SetOkButton(m_ok);
    }
    int okClicks = 0;
    QLabel* m_title;
    QPushButton* m_ok;
};

class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    // The hook is static and would go on answering boxes in later tests. Resetting it here also
    // covers a test that stopped at a failed check.
    void cleanup() { ErrMsgBox::SetAnswerHook(nullptr); }

    void errMsgBoxResults_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("result");
        QTest::newRow("ok") << "okBtn" << int(QDialog::Accepted);
        QTest::newRow("cancel") << "cancelBtn" << int(QDialog::Rejected);
        QTest::newRow("close button") << "closeBtn" << int(QDialog::Rejected);
        QTest::newRow("escape") << "escape" << int(QDialog::Rejected);
        QTest::newRow("return") << "return" << int(QDialog::Accepted);
    }
    void errMsgBoxResults() {
        QFETCH(QString, answer);
        QFETCH(int, result);
        // Without an answer from the hook exec() would not return. Apart from the two key names,
        // the answer is the object name of the button to click.
        ErrMsgBox::SetAnswerHook([answer](ErrMsgBox* box) {
            if (answer == QLatin1String("escape"))
                QTest::keyClick(box, Qt::Key_Escape);
            else if (answer == QLatin1String("return"))
                QTest::keyClick(box, Qt::Key_Return);
            else
                box->findChild<QPushButton*>(answer)->click();
        });
        ErrMsgBox box(QStringLiteral("用户名不能为空"));
        box.SetTitle(QStringLiteral("登录失败"));
        QCOMPARE(box.exec(), result);
        QCOMPARE(box.Text(), QStringLiteral("用户名不能为空"));
        QCOMPARE(box.Title(), QStringLiteral("登录失败"));
    }

    // Message texts may carry what the server or a box sent: shown as they are, never as markup.
    void errMsgBoxShowsPlainText() {
        // A QLabel left at its automatic text format would take this string for rich text and hide
        // the tags, so both labels have to be set to plain text.
        const QString text = QStringLiteral("<font color=red>设备 <b>TB1</b></font>");
        ErrMsgBox box(text);
        box.SetTitle(text);
        QCOMPARE(ShownText(box.findChild<QLabel*>(QStringLiteral("msgLabel"))), text);
        QCOMPARE(ShownText(box.findChild<QLabel*>(QStringLiteral("titleLabel"))), text);
    }

    void errMsgBoxLookAndCancelHiding() {
        ErrMsgBox box(QStringLiteral("m"));
        QVERIFY(box.windowFlags() & Qt::FramelessWindowHint);
        // Compared for equality under the mask because Qt::Dialog shares its window bit with other
        // window types, and a plain bit test would accept those too.
        QCOMPARE(box.windowFlags() & Qt::WindowType_Mask, Qt::Dialog);
        QVERIFY(box.testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(box.windowModality(), Qt::ApplicationModal);
        QCOMPARE(box.size(), QSize(400, 179));
        box.HideCancelButton();
        // Children of a hidden window report themselves as not visible, so the box must be shown
        // first; the OK button check then proves that only Cancel is hidden.
        box.show();
        QVERIFY(!box.findChild<QPushButton*>(QStringLiteral("cancelBtn"))->isVisible());
        QVERIFY(box.findChild<QPushButton*>(QStringLiteral("okBtn"))->isVisible());
    }

    void okDialogKeys() {
        OkDialog dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // QDialog rejects on Escape by default; here the key must neither close the dialog nor
        // count as OK.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.okClicks, 0);
        QTest::keyClick(&dlg, Qt::Key_Return);
        // Return and the keypad's Enter are separate key codes, and each must click OK once,
        // giving 2.
        QTest::keyClick(&dlg, Qt::Key_Enter);
        QCOMPARE(dlg.okClicks, 2);
        QVERIFY(dlg.isVisible());
    }

    void dragOnlyFromTitleLabelArea_data() {
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<bool>("moves");
        // The grab area is the title label's size at the window's origin, less one pixel.
        QTest::newRow("origin") << QPoint(0, 0) << true;
        QTest::newRow("inside") << QPoint(60, 15) << true;
        // From 120 by 30 less one pixel, x runs from 0 to 118 and y from 0 to 28, so x 119 and y
        // 29 in the next rows are already outside.
        QTest::newRow("last pixel inside") << QPoint(118, 28) << true;
        QTest::newRow("right of label") << QPoint(119, 5) << false;
        QTest::newRow("below label") << QPoint(5, 29) << false;
        QTest::newRow("body") << QPoint(200, 150) << false;
    }
    void dragOnlyFromTitleLabelArea() {
        QFETCH(QPoint, press);
        QFETCH(bool, moves);
        OkDialog dlg;
        dlg.move(100, 100);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const QPoint delta(250, 170);  // far beyond the title bar: the drag keeps following
        // A press at (60, 15) must shift the window by the whole (250, 170), while one at (119, 5)
        // must leave it in place, a shift of (0, 0).
        QCOMPARE(DragBy(&dlg, press, delta), moves ? delta : QPoint());
        QVERIFY(!dlg.Drag().IsDragging());
    }

    void rightButtonDoesNotDrag() {
        OkDialog dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const QPoint before = dlg.pos();
        // The press is at (5, 5), inside the grab area, so the button is the only reason for the
        // window to stay where it is.
        SendMouse(&dlg, QEvent::MouseButtonPress, QPoint(5, 5), dlg.mapToGlobal(QPoint(5, 5)), Qt::RightButton,
                  Qt::RightButton);
        SendMouse(&dlg, QEvent::MouseMove, QPoint(50, 50), dlg.mapToGlobal(QPoint(50, 50)), Qt::RightButton);
        QCOMPARE(dlg.pos(), before);
    }
};

TARVO_WIDGET_TEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"

// The project password prompt: its form, how each way of answering it ends, and the bytes handed back.

#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "ModalAnswer.h"
#include "localconfig/PasswdInputDialog.h"
#include "WidgetTestMain.h"

// Each slot builds its own dialog, so no typed text carries over from one data row to the next.
// Children are found by object name, and most results are dereferenced at once, so a renamed child
// crashes the test instead of failing a check.
class TestPasswdInputDialog : public QObject {
    Q_OBJECT

private slots:
    void form() {
        PasswdInputDialog dlg;
        QCOMPARE(dlg.objectName(), QString("PasswdInput"));
        // Equal minimum and maximum sizes are what keep the window from being resized.
        QCOMPARE(dlg.minimumSize(), QSize(400, 240));
        QCOMPARE(dlg.maximumSize(), QSize(400, 240));
        QCOMPARE(dlg.windowTitle(), QString("输入密码"));
        // The mask strips the hint bits, leaving only the window type to compare; the frameless
        // hint is tested on its own.
        QCOMPARE(dlg.windowFlags() & Qt::WindowType_Mask, Qt::Dialog);
        QVERIFY(dlg.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(dlg.testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(dlg.findChild<QLabel*>("titleLabel")->text(), QString("输入密码"));
        QCOMPARE(dlg.findChild<QLabel*>("label")->text(), QString("工程密码"));
        QCOMPARE(dlg.findChild<QPushButton*>("okButton")->text(), QString("确定"));
        QVERIFY(dlg.findChild<QPushButton*>("closeBtn")->text().isEmpty());
        QCOMPARE(dlg.findChild<QLineEdit*>("lineEdit")->echoMode(), QLineEdit::Password);
        QVERIFY(dlg.findChild<QWidget*>("mainFrame"));
        QVERIFY(dlg.findChild<QWidget*>("titleWidget"));
        QVERIFY(dlg.Passwd().empty());
    }

    // The "how" column holds "return", "enter" or the object name of a button, which answers()
    // looks up and clicks.
    void answers_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("passwd");  // the bytes the caller gets
        // Mixes character widths: four Chinese characters of three UTF-8 bytes, ü of two and 1 of
        // one make 15 bytes, so a conversion through any narrower encoding shows up.
        const QString cjk = QStringLiteral("工程密码ü1");
        QTest::newRow("ok button") << "line7"
                                   << "okButton" << int(QDialog::Accepted) << QByteArray("line7");
        QTest::newRow("return in the field") << cjk << "return" << int(QDialog::Accepted) << cjk.toUtf8();
        QTest::newRow("keypad enter") << "x y"
                                      << "enter" << int(QDialog::Accepted) << QByteArray("x y");
        // Gives the same empty bytes as a cancelled prompt, so only the result code tells the two
        // apart.
        QTest::newRow("accepted empty") << ""
                                        << "okButton" << int(QDialog::Accepted) << QByteArray();
        QTest::newRow("close button after typing") << "line7"
                                                   << "closeBtn" << int(QDialog::Rejected) << QByteArray();
    }
    void answers() {
        QFETCH(QString, typed);
        QFETCH(QString, how);
        QFETCH(int, result);
        QFETCH(QByteArray, passwd);

        PasswdInputDialog dlg;
        // Set up before exec(), which blocks until the dialog closes. Capturing by reference works
        // because the locals outlive that call.
        AnswerNextModal([&](QWidget* modal) {
            QCOMPARE(modal, &dlg);
            auto* field = dlg.findChild<QLineEdit*>("lineEdit");
            // Typing goes to the field without clicking it first.
            QCOMPARE(dlg.focusWidget(), field);
            // Committed as an input method does, which is how Chinese text arrives.
            QInputMethodEvent typing;
            typing.setCommitString(typed);
            QApplication::sendEvent(field, &typing);
            // text() returns the real characters even though the echo mode masks them on screen.
            QCOMPARE(field->text(), typed);
            // Escape never closes the prompt.
            QTest::keyClick(field, Qt::Key_Escape);
            // A plain QDialog rejects itself on Escape, so this holds only if the dialog stops
            // that key.
            QVERIFY(dlg.isVisible());
            if (how == "return")
                QTest::keyClick(field, Qt::Key_Return);
            else if (how == "enter")
                QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
            else
                dlg.findChild<QPushButton*>(how)->click();
        });
        QCOMPARE(dlg.exec(), result);
        QCOMPARE(QByteArray::fromStdString(dlg.Passwd()), passwd);
    }
};

TARVO_WIDGET_TEST_MAIN(TestPasswdInputDialog)
#include "tst_passwdinputdialog.moc"

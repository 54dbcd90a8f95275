// The IP address editor driven by real key events on a shown control: moving between octets, the octet
// rule, the dotted text in both directions and the disabled state.

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

#include "confpages/IPAddressCtrl.h"
#include "confpages/IPAddressText.h"
#include "WidgetTestMain.h"

namespace {

// A window holding a plain line edit (to tab from) and the control.
struct Window {
    // Declared first because it is the parent of the two widgets below, and it deletes them when
    // it goes. `Window` is therefore used as a local, with no cleanup.
    QWidget window;
    QLineEdit* before = new QLineEdit(&window);
    IPAddressCtrl* ctrl = new IPAddressCtrl(&window);
    Window() {
        auto* layout = new QHBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(ctrl);
        ctrl->setMinimumWidth(200);
        window.show();
        QApplication::setActiveWindow(&window);
    }
    // Waits for the window system to activate the window. Tests that type or check focus call this
    // first; those that only read or set texts can do without it.
    bool Active() { return QTest::qWaitForWindowActive(&window); }
    // `setText` bypasses the validator and the key handling, so a test can start from any texts.
    // `value(i)` gives an empty text when the list is short.
    void SetFields(const QStringList& texts) {
        for (int i = 0; i < IPAddressCtrl::kFieldCount; ++i) ctrl->Field(i)->setText(texts.value(i));
    }
    QStringList Fields() const {
        QStringList texts;
        for (int i = 0; i < IPAddressCtrl::kFieldCount; ++i) texts << ctrl->Field(i)->text();
        return texts;
    }
    // -1 means that the focus is outside the four octets, for example on `before`.
    int FocusedField() const {
        for (int i = 0; i < IPAddressCtrl::kFieldCount; ++i)
            if (QApplication::focusWidget() == ctrl->Field(i)) return i;
        return -1;
    }
};

// Sends each key to whatever has the focus at that moment: digits and "." as themselves, "<" Left,
// ">" Right, "#" Backspace.
void Type(const QString& keys) {
    // The target is looked up again for each key because a key may move the focus. In "192168" the
    // fourth key goes to the first octet, and the two after it must go to the second.
    for (const QChar key : keys) {
        QWidget* target = QApplication::focusWidget();
        // A failure here returns from `Type` only. The calling test continues, though it is
        // already marked as failed.
        QVERIFY(target);
        if (key == QLatin1Char('<'))
            QTest::keyClick(target, Qt::Key_Left);
        else if (key == QLatin1Char('>'))
            QTest::keyClick(target, Qt::Key_Right);
        else if (key == QLatin1Char('#'))
            QTest::keyClick(target, Qt::Key_Backspace);
        else
            QTest::keyClick(target, key.toLatin1());
    }
}

const QStringList kEmpty{"", "", "", ""};

}  // namespace

class TestIPAddressCtrl : public QObject {
    Q_OBJECT

private slots:
    // The control itself is read-only while its four octets accept typing, as the key tests show.
    // The octets are its children, so they live and die with it.
    void construction() {
        IPAddressCtrl ctrl;
        QVERIFY(ctrl.isReadOnly());
        for (int i = 0; i < IPAddressCtrl::kFieldCount; ++i) {
            QLineEdit* field = ctrl.Field(i);
            QCOMPARE(field->parentWidget(), &ctrl);
            QCOMPARE(field->maxLength(), 3);
            QCOMPARE(field->alignment(), Qt::AlignCenter);
            QVERIFY(field->hasFrame());
            QVERIFY(field->validator());
        }
        auto* layout = qobject_cast<QHBoxLayout*>(ctrl.layout());
        QVERIFY(layout);
        // The gaps are where the dots are painted, and `dotsInTheGaps` scans ten columns in each;
        // a change here has to be carried over there.
        QCOMPARE(layout->spacing(), 10);
        QCOMPARE(layout->contentsMargins(), QMargins());
    }

    // Each row gives the starting texts, focus and cursor, then the keys, then the texts and
    // focused octet that must result. Several rows end by typing a digit or deleting, because the
    // place where that edit lands reveals the cursor position, which is not compared itself.
    void keys_data() {
        QTest::addColumn<int>("start");           // field that has the focus first
        QTest::addColumn<QStringList>("fields");  // texts before typing
        QTest::addColumn<int>("cursor");          // in the start field; -1 at the end, -2 all selected
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("focus");

        // clang-format off
        QTest::newRow("fourth digit moves on") << 0 << kEmpty << -1 << "192168" << QStringList{"192", "168", "", ""} << 1;
        // Any third digit after 30 gives at least 300, so the octet counts as full at two digits
        // and the 5 goes to the next one. The row below shows that the move comes with that extra
        // digit and not with the 0.
        QTest::newRow("30 takes no third digit") << 0 << kEmpty << -1 << "305" << QStringList{"30", "5", "", ""} << 1;
        QTest::newRow("3 then 0 stays") << 0 << kEmpty << -1 << "30" << QStringList{"30", "", "", ""} << 0;
        // 25 still has room, since 250 to 255 are valid. A 6 would make 256, so it is dropped and
        // the focus stays. This differs from 30, where no digit fits and the key is passed on.
        QTest::newRow("25 refuses 6") << 0 << QStringList{"25", "", "", ""} << -1 << "6" << QStringList{"25", "", "", ""} << 0;
        QTest::newRow("25 refuses 9") << 0 << QStringList{"25", "", "", ""} << -1 << "9" << QStringList{"25", "", "", ""} << 0;
        QTest::newRow("25 accepts 0") << 0 << QStringList{"25", "", "", ""} << -1 << "0" << QStringList{"250", "", "", ""} << 0;
        QTest::newRow("25 accepts 5") << 0 << QStringList{"25", "", "", ""} << -1 << "5" << QStringList{"255", "", "", ""} << 0;
        QTest::newRow("dot refused") << 0 << QStringList{"19", "", "", ""} << -1 << "." << QStringList{"19", "", "", ""} << 0;
        // The digit leaves a field that cannot take it even where the cursor could insert it ("130").
        QTest::newRow("moves on from cursor at 0") << 0 << QStringList{"30", "7", "", ""} << 0 << "1" << QStringList{"30", "1", "", ""} << 1;
        // Text already in the next octet is replaced as a whole, so 99 becomes 4 and not 499 or
        // 994.
        QTest::newRow("next field replaced") << 1 << QStringList{"10", "255", "99", ""} << -1 << "4" << QStringList{"10", "255", "4", ""} << 2;
        // There is no octet to move on to, so the digit is dropped.
        QTest::newRow("last field keeps the digit out") << 3 << QStringList{"1", "2", "3", "254"} << -1 << "7" << QStringList{"1", "2", "3", "254"} << 3;
        // A full octet whose text is selected has room again: the digit replaces the selection and
        // the focus stays.
        QTest::newRow("selection replaced") << 0 << QStringList{"255", "", "", ""} << -2 << "1" << QStringList{"1", "", "", ""} << 0;
        // The first Backspace only moves to the end of the previous octet and deletes nothing; the
        // second removes the 2 of 192.
        QTest::newRow("backspace at 0 goes back to the end") << 1 << QStringList{"192", "168", "", ""} << 0 << "##" << QStringList{"19", "168", "", ""} << 0;
        // In an empty octet the cursor is at 0 as well as at the end, so Backspace steps back. The
        // second one then deletes the 1.
        QTest::newRow("backspace in an empty field") << 2 << QStringList{"10", "1", "", ""} << -1 << "##" << QStringList{"10", "", "", ""} << 1;
        QTest::newRow("backspace deletes inside a field") << 1 << QStringList{"10", "123", "", ""} << -1 << "#" << QStringList{"10", "12", "", ""} << 1;
        QTest::newRow("backspace in the first field at 0") << 0 << QStringList{"12", "", "", ""} << 0 << "#" << QStringList{"12", "", "", ""} << 0;
        // The cursor arrives behind the 9, so the 2 makes 192. Arriving at the front would give
        // 219.
        QTest::newRow("left at 0 goes to the end before") << 1 << QStringList{"19", "5", "", ""} << 0 << "<2" << QStringList{"192", "5", "", ""} << 0;
        // The cursor starts behind the 5 and moves to its front, which is still inside the octet.
        // The 2 is therefore inserted there and makes 25.
        QTest::newRow("left inside stays") << 1 << QStringList{"19", "5", "", ""} << -1 << "<2" << QStringList{"19", "25", "", ""} << 1;
        // From position 1 the first Right reaches the end of 12 and the second crosses over. The 3
        // lands in front of the 2 and makes 32.
        QTest::newRow("right at the end goes to 0 after") << 0 << QStringList{"12", "2", "", ""} << 1 << ">>3" << QStringList{"12", "32", "", ""} << 1;
        QTest::newRow("right in the last field stays") << 3 << QStringList{"", "", "", "1"} << -1 << ">" << QStringList{"", "", "", "1"} << 3;
        QTest::newRow("left in the first field stays") << 0 << QStringList{"1", "", "", ""} << 0 << "<" << QStringList{"1", "", "", ""} << 0;
        // clang-format on
    }

    void keys() {
        QFETCH(int, start);
        QFETCH(QStringList, fields);
        QFETCH(int, cursor);
        QFETCH(QString, keys);
        QFETCH(QStringList, expected);
        QFETCH(int, focus);

        Window w;
        QVERIFY(w.Active());
        // Texts are set before the focus and cursor because `setText` moves the cursor to the end
        // and drops any selection.
        w.SetFields(fields);
        QLineEdit* field = w.ctrl->Field(start);
        field->setFocus();
        // Focus changes may need the event loop, so this retries for a while before it fails.
        // Typing earlier could send keys to the wrong widget.
        QTRY_COMPARE(w.FocusedField(), start);
        if (cursor == -2)
            field->selectAll();
        else
            field->setCursorPosition(cursor == -1 ? field->text().size() : cursor);

        Type(keys);
        QCOMPARE(w.Fields(), expected);
        QCOMPARE(w.FocusedField(), focus);
    }

    // Input methods and on-screen keyboards deliver text as commit events and not as key presses,
    // so the octet rules must hold on this path too.
    void inputMethodCommits() {
        Window w;
        QVERIFY(w.Active());
        w.SetFields({"255", "", "", ""});
        QLineEdit* first = w.ctrl->Field(0);
        first->setFocus();
        QTRY_COMPARE(w.FocusedField(), 0);

        // A committed digit counts as that key: the full field passes it on.
        QInputMethodEvent digit;
        digit.setCommitString(QStringLiteral("8"));
        // The event goes to the first octet, which is full at 255, so the 8 must end up in the
        // second one together with the focus.
        QApplication::sendEvent(first, &digit);
        QCOMPARE(w.Fields(), (QStringList{"255", "8", "", ""}));
        QCOMPARE(w.FocusedField(), 1);

        // In a field with room it is inserted as typed, subject to the octet rule.
        QLineEdit* second = w.ctrl->Field(1);
        QInputMethodEvent more;
        more.setCommitString(QStringLiteral("1"));
        // The second octet holds 8 from the step before; adding 1 gives 81, which is within range,
        // so the digit stays there.
        QApplication::sendEvent(second, &more);
        QCOMPARE(second->text(), QStringLiteral("81"));

        // Anything that is not an octet digit is left to the field, whose rule refuses it.
        for (const QString& text : {QStringLiteral("七"), QStringLiteral("a"), QString()}) {
            QInputMethodEvent other;
            other.setCommitString(text);
            QApplication::sendEvent(second, &other);
            QCOMPARE(w.Fields(), (QStringList{"255", "81", "", ""}));
            QCOMPARE(w.FocusedField(), 1);
        }
    }

    // An address with gaps is completed with zeros, but four empty octets give an empty text and
    // not 0.0.0.0. Callers can thus tell "nothing entered" from the zero address.
    void ipText_data() {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty fields count as 0") << QStringList{"10", "", "", "1"} << "10.0.0.1";
        QTest::newRow("all empty") << kEmpty << "";
        QTest::newRow("full") << QStringList{"192", "168", "1", "254"} << "192.168.1.254";
        QTest::newRow("only the last") << QStringList{"", "", "", "7"} << "0.0.0.7";
    }

    void ipText() {
        QFETCH(QStringList, fields);
        QFETCH(QString, text);
        Window w;
        w.SetFields(fields);
        QCOMPARE(w.ctrl->IPText(), text);
    }

    // Setting a text is all or nothing: a text that is not four valid octets leaves the old fields
    // as they were. The starting values 1, 2, 3 and 4 appear in no accepted row, so a partial
    // change would show.
    void setIPText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");  // from fields 1, 2, 3, 4
        const QStringList unchanged{"1", "2", "3", "4"};
        QTest::newRow("address") << "192.168.0.1" << QStringList{"192", "168", "0", "1"};
        // The octets are kept as text and are not turned into numbers, so 010 does not become 10.
        QTest::newRow("leading zeros kept") << "010.001.0.09" << QStringList{"010", "001", "0", "09"};
        QTest::newRow("empty clears") << "" << kEmpty;
        QTest::newRow("300") << "300.1.1.1" << unchanged;
        QTest::newRow("256") << "1.1.1.256" << unchanged;
        QTest::newRow("three parts") << "10.0.1" << unchanged;
        QTest::newRow("five parts") << "10.0.0.1.5" << unchanged;
        QTest::newRow("trailing dot") << "10.0.0.1." << unchanged;
        QTest::newRow("blank around") << " 10.0.0.1" << unchanged;
        QTest::newRow("empty part") << "10..0.1" << unchanged;
        QTest::newRow("words") << "gateway" << unchanged;
        // Without the check, the field's limit of three characters would cut 1000 down to 100 and
        // produce a wrong address.
        QTest::newRow("four digits") << "1000.0.0.1" << unchanged;
    }

    void setIPText() {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        Window w;
        w.SetFields({"1", "2", "3", "4"});
        w.ctrl->SetIPText(text);
        QCOMPARE(w.Fields(), expected);
        // Joining the fields must give back exactly the text that was set. Refused rows are
        // recognized by their unchanged fields and left out, since their text was not taken over.
        if (!text.isEmpty() && expected != QStringList{"1", "2", "3", "4"})
            QCOMPARE(IPAddressText::JoinFields(w.Fields()), text);
    }

    void disabledTakesNoFocus() {
        Window w;
        QVERIFY(w.Active());
        w.ctrl->SetIPEnabled(false);
        // The casts give the list one element type, since the control and its octets have
        // different classes.
        for (QWidget* widget : {static_cast<QWidget*>(w.ctrl), static_cast<QWidget*>(w.ctrl->Field(0)),
                                static_cast<QWidget*>(w.ctrl->Field(3))}) {
            QCOMPARE(widget->focusPolicy(), Qt::NoFocus);
            QVERIFY(!widget->isEnabled());
        }
        QVERIFY(w.ctrl->Field(2)->isReadOnly());

        // Neither a click nor Tab lands in it.
        w.before->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.before));
        QTest::mouseClick(w.ctrl->Field(1), Qt::LeftButton);
        // The first click is aimed at an octet and this one at the control itself, as either could
        // pass the focus on.
        QTest::mouseClick(w.ctrl, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(w.FocusedField(), -1);
        // `before` is the only enabled widget in the window, so Tab has nowhere else to go.
        QTest::keyClick(w.before, Qt::Key_Tab);
        QCOMPARE(w.FocusedField(), -1);
        // Setting the focus from code must fail as well, not only mouse and keyboard.
        w.ctrl->Field(2)->setFocus();
        QCOMPARE(w.FocusedField(), -1);

        // Enabled again: Tab enters the first octet and typing works.
        w.ctrl->SetIPEnabled(true);
        // Disabling changes the read-only flag, the focus policy and the enabled state, and all of
        // them must come back. A forgotten one would leave an octet that looks usable but takes no
        // input.
        QVERIFY(!w.ctrl->Field(2)->isReadOnly());
        QCOMPARE(w.ctrl->Field(2)->focusPolicy(), Qt::StrongFocus);
        w.before->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.before));
        QTest::keyClick(w.before, Qt::Key_Tab);
        QCOMPARE(w.FocusedField(), 0);
        Type(QStringLiteral("10"));
        // Only the first octet was typed in; the three empty ones count as 0.
        QCOMPARE(w.ctrl->IPText(), QStringLiteral("10.0.0.0"));
    }

    // Looks at rendered pixels, because the dots are drawn and are not widgets that could be
    // searched for.
    void dotsInTheGaps() {
        Window w;
        QVERIFY(w.Active());
        const QImage image = w.ctrl->grab().toImage();
        const int h = image.height();
        // Four octets have three gaps, so the last octet is not followed by one.
        for (int i = 0; i + 1 < IPAddressCtrl::kFieldCount; ++i) {
            // `right()` is the last column that belongs to the octet, so one more is the first
            // column of the gap.
            const int gapLeft = w.ctrl->Field(i)->geometry().right() + 1;
            // The reference colour is taken a third of the way down, inside the area that must be
            // empty, so the test does not depend on the colours of the style.
            const QRgb background = image.pixel(gapLeft + 4, h / 3);
            // Something is drawn at the bottom of each gap, and nothing at its top.
            bool bottom = false, top = false;
            for (int x = gapLeft; x < gapLeft + 10; ++x) {
                // Scans rows h-6 to h-2, where the dot must be; one differing pixel is enough. The
                // scan for the top half starts at row 3, which leaves out the upper edge.
                for (int y = h - 6; y < h - 1; ++y) bottom = bottom || image.pixel(x, y) != background;
                for (int y = 3; y < h / 2; ++y) top = top || image.pixel(x, y) != background;
            }
            QVERIFY2(bottom, qPrintable(QStringLiteral("gap %1").arg(i)));
            QVERIFY2(!top, qPrintable(QStringLiteral("gap %1").arg(i)));
        }
    }
};

TARVO_WIDGET_TEST_MAIN(TestIPAddressCtrl)
#include "tst_ipaddressctrl.moc"

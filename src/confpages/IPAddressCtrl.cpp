/*
 * Lets the user edit an IPv4 address as four small line edits that behave like one field. An event
 * filter on the octets sees key presses and input method commits before they do, and HandleKey
 * decides whether to move the focus, carry a digit over or let the octet process the input itself.
 * Whole addresses go in and out through the IPAddressText functions, which hold the rules for
 * empty and malformed text.
 */
#include "confpages/IPAddressCtrl.h"

#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QRegExpValidator>

#include "confpages/IPAddressText.h"

IPAddressCtrl::IPAddressCtrl(QWidget* parent) : QLineEdit(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(10);
    layout->setContentsMargins(0, 0, 0, 0);
    // The first branch is there for 250 to 255, the second covers 200 to 249 and the last 0 to
    // 199. 256 fits none: its 6 fails the first, its 5 the second, and its leading 2 the third.
    const QRegExp octet(QStringLiteral("(2[0-5]{2}|2[0-4][0-9]|1?[0-9]{1,2})"), Qt::CaseSensitive);
    for (QLineEdit*& field : m_fields) {
        field = new QLineEdit(this);
        field->setFrame(true);
        field->setMaxLength(3);
        field->setAlignment(Qt::AlignCenter);
        field->setValidator(new QRegExpValidator(octet, field));
        field->installEventFilter(this);
        layout->addWidget(field);
    }
    // Focus given to the control (a click in a gap, Tab) lands in the first octet instead of the hidden text.
    setFocusProxy(m_fields[0]);
    setReadOnly(true);
}

QString IPAddressCtrl::IPText() const {
    QStringList texts;
    for (QLineEdit* field : m_fields) texts << field->text();
    return IPAddressText::JoinFields(texts);
}

void IPAddressCtrl::SetIPText(const QString& text) {
    QStringList parts;
    if (!IPAddressText::SplitForFields(text, &parts)) return;
    for (int i = 0; i < kFieldCount; ++i) m_fields[i]->setText(parts[i]);
}

void IPAddressCtrl::SetIPEnabled(bool bEnable) {
    const Qt::FocusPolicy policy = bEnable ? Qt::StrongFocus : Qt::NoFocus;
    setReadOnly(!bEnable);
    setEnabled(bEnable);
    setFocusPolicy(policy);
    for (QLineEdit* field : m_fields) {
        // Children do not inherit read-only or the focus policy from the control, so each octet is
        // set itself.
        field->setReadOnly(!bEnable);
        field->setEnabled(bEnable);
        field->setFocusPolicy(policy);
    }
}

void IPAddressCtrl::FocusField(int index, bool atEnd) {
    if (index < 0 || index >= kFieldCount) return;
    QLineEdit* field = m_fields[index];
    field->setFocus();
    field->setCursorPosition(atEnd ? field->text().size() : 0);
}

bool IPAddressCtrl::HandleKey(int index, int key, const QString& text) {
    QLineEdit* field = m_fields[index];
    switch (key) {
        case Qt::Key_Backspace:
            // Only the focus moves: the key still goes to the octet it was pressed in, so an empty
            // octet steps back without deleting a digit of the previous one.
            if (field->text().isEmpty() || field->cursorPosition() == 0) FocusField(index - 1, true);
            return false;
        case Qt::Key_Left:
            if (field->cursorPosition() == 0) FocusField(index - 1, true);
            return false;
        case Qt::Key_Right:
            if (field->cursorPosition() == field->text().size()) FocusField(index + 1, false);
            return false;
        default:
            break;
    }
    // With a selection the digit replaces text instead of adding to it, so the octet may still
    // have room.
    if (key < Qt::Key_0 || key > Qt::Key_9 || field->hasSelectedText()) return false;
    // A full field, or one whose value cannot take another digit, passes the digit on to the next octet.
    if (field->text().size() >= 3 || field->text().toInt() * 10 > 254) {
        // After "26" another digit would give at least 260, so it starts the next octet; after
        // "25" it stays, as 250 to 255 are possible, and the validator refuses the rest. In the
        // last octet a surplus digit is swallowed.
        if (index + 1 < kFieldCount) {
            QLineEdit* next = m_fields[index + 1];
            next->setFocus();
            // Replaces whatever the next octet held.
            next->setText(text.left(1));
        }
        return true;
    }
    return false;
}

bool IPAddressCtrl::eventFilter(QObject* watched, QEvent* event) {
    int index = -1;
    for (int i = 0; i < kFieldCount; ++i)
        if (watched == m_fields[i]) index = i;
    if (index < 0) return QLineEdit::eventFilter(watched, event);

    if (event->type() == QEvent::KeyPress) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        if (HandleKey(index, keyEvent->key(), keyEvent->text())) return true;
    } else if (event->type() == QEvent::InputMethod) {
        // An input method commits text instead of sending keys; its first Latin-1 character stands for a key.
        const QString commit = static_cast<QInputMethodEvent*>(event)->commitString();
        if (!commit.isEmpty() && commit.at(0).unicode() < 256) {
            const QChar first = commit.at(0);
            // Digits have the same code as their Qt key, so a committed "7" arrives as Key_7. When
            // it is handled, the whole commit is dropped.
            if (HandleKey(index, first.toUpper().unicode(), QString(first))) return true;
        }
    }
    return QLineEdit::eventFilter(watched, event);
}

void IPAddressCtrl::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    const int y = height() - 2;
    for (int i = 0; i + 1 < kFieldCount; ++i) {
        // right() is the octet's last pixel column, so one more is the start of the gap. An octet
        // covering columns 0 to 39 has a gap from 40 to 49, and its dot is drawn at 43.
        const int gapLeft = m_fields[i]->geometry().right() + 1;
        painter.drawText(gapLeft + 3, y, QStringLiteral("."));
    }
}

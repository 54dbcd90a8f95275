/*
 * Both window bases feed their mouse events to a FramelessDrag and move by the steps it reports. A
 * step travels through MoveWidgetSignal, which each constructor connects to the window's own
 * MoveWidget slot. The dialog also takes over some keys once an OK button is set.
 */
#include "widgets/FramelessWindow.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

// Shared by both bases: one drag step, emitted through the window's own signal.
template <typename Window>
void DragMove(Window* window, FramelessDrag& drag, QMouseEvent* event) {
    QPoint delta;
    if (drag.Move(event, &delta)) emit window->MoveWidgetSignal(delta);
}

}  // namespace

FramelessWidget::FramelessWidget(QWidget* parent) : QWidget(parent) {
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(this, &FramelessWidget::MoveWidgetSignal, this, &FramelessWidget::MoveWidget);
}

// The argument is an offset, not a target: a window at (100, 50) given (5, -2) goes to (105, 48).
void FramelessWidget::MoveWidget(QPoint pos) { move(x() + pos.x(), y() + pos.y()); }
void FramelessWidget::mousePressEvent(QMouseEvent* event) { m_drag.Press(event); }
void FramelessWidget::mouseReleaseEvent(QMouseEvent*) { m_drag.Release(); }
void FramelessWidget::mouseMoveEvent(QMouseEvent* event) { DragMove(this, m_drag, event); }

FramelessDialog::FramelessDialog(QWidget* parent) : QDialog(parent) {
    // setWindowFlags replaces the flags QDialog has set, so Qt::Dialog must be named again.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(this, &FramelessDialog::MoveWidgetSignal, this, &FramelessDialog::MoveWidget);
}

void FramelessDialog::MoveWidget(QPoint pos) { move(x() + pos.x(), y() + pos.y()); }
void FramelessDialog::mousePressEvent(QMouseEvent* event) { m_drag.Press(event); }
void FramelessDialog::mouseReleaseEvent(QMouseEvent*) { m_drag.Release(); }
void FramelessDialog::mouseMoveEvent(QMouseEvent* event) { DragMove(this, m_drag, event); }

void FramelessDialog::keyPressEvent(QKeyEvent* event) {
    // The QPointer also turns null when the button is deleted, which brings back the usual QDialog
    // keys.
    if (!m_okButton) {
        QDialog::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
        case Qt::Key_Escape:
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // click() does nothing while the button is disabled, so the key is then swallowed
            // without effect.
            m_okButton->click();
            break;
        default:
            QDialog::keyPressEvent(event);
            return;
    }
}

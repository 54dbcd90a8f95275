#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

// Delivers a mouse event straight to `target`, with the local and global positions given, as a window
// manager would for a drag (QTest's helpers move the cursor without buttons held).
inline void SendMouse(QWidget* target, QEvent::Type type, QPoint local, QPoint global,
                      Qt::MouseButtons buttons, Qt::MouseButton button = Qt::LeftButton) {
    QMouseEvent event(type, QPointF(local), QPointF(global), type == QEvent::MouseMove ? Qt::NoButton : button,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Press at `local`, move the cursor by `delta` (in two steps), release; returns how far `window` moved.
inline QPoint DragBy(QWidget* window, QPoint local, QPoint delta) {
    const QPoint before = window->pos();
    const QPoint global = window->mapToGlobal(local);
    SendMouse(window, QEvent::MouseButtonPress, local, global, Qt::LeftButton);
    SendMouse(window, QEvent::MouseMove, local + delta / 2, global + delta / 2, Qt::LeftButton);
    SendMouse(window, QEvent::MouseMove, local + delta, global + delta, Qt::LeftButton);
    SendMouse(window, QEvent::MouseButtonRelease, local + delta, global + delta, Qt::NoButton);
    return window->pos() - before;
}

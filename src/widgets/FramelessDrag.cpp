/*
 * Turns left-button mouse events into steps for moving a window: Press records the global start
 * point, and Move yields the offset since the last recorded one.
 */
#include "widgets/FramelessDrag.h"

#include <QMouseEvent>

void FramelessDrag::Press(const QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || !m_titleLabel) return;
    const QPoint local = event->localPos().toPoint();
    // A 100 x 30 label accepts x from 0 to 98 and y from 0 to 28.
    const QRect area(0, 0, m_titleLabel->width() - 1, m_titleLabel->height() - 1);
    if (!area.contains(local)) return;
    m_dragging = true;
    m_lastX = event->globalX();
    m_lastY = event->globalY();
}

bool FramelessDrag::Move(const QMouseEvent* event, QPoint* delta) {
    if (!(event->buttons() & Qt::LeftButton) || !m_dragging) return false;
    *delta = QPoint(event->globalX() - m_lastX, event->globalY() - m_lastY);
    m_lastX = event->globalX();
    m_lastY = event->globalY();
    return true;
}

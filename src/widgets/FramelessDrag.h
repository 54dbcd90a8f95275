#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>

class QMouseEvent;

// Dragging a window without a system frame by its self-drawn title. The grab area is the rectangle at the
// window's origin with the size of the title label (less one pixel), checked against the press position.
class FramelessDrag {
public:
    void SetTitleLabel(QWidget* titleLabel) { m_titleLabel = titleLabel; }

    void Press(const QMouseEvent* event);
    // True when the window should move by *delta for this event.
    bool Move(const QMouseEvent* event, QPoint* delta);
    void Release() { m_dragging = false; }

    bool IsDragging() const { return m_dragging; }

private:
    QPointer<QWidget> m_titleLabel;
    bool m_dragging = false;
    int m_lastX = 0;
    int m_lastY = 0;
};

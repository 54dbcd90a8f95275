/*
 * Draws the spinning busy overlay and manages one per page. A 100 ms timer, running from
 * construction, turns the ring and counts delay and lifetime down together; painting reads the
 * angle and the delay. BusyOverlay creates the widget when first shown, reuses it after it has
 * closed itself, and deletes it in Close.
 */
#include "widgets/BusyWidget.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QTimerEvent>

#include <algorithm>

BusyWidget::BusyWidget(QWidget* parent, const QString& text, int step)
    : QWidget(parent), m_step(std::min(step, kMaxStep)), m_text(text) {
    if (m_step <= 0) m_step = 1;  // a zero step would divide by zero when painting
    if (parent) setGeometry(0, 0, parent->width(), parent->height());
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    startTimer(kTickMs, Qt::CoarseTimer);
}

BusyWidget::~BusyWidget() = default;

void BusyWidget::SetText(const QString& text) {
    m_text = text;
    repaint();
}

void BusyWidget::timerEvent(QTimerEvent*) {
    m_angle = (m_angle + m_step) % 360;
    if (m_delay < 0) {
        const QWidget* parent = parentWidget();
        // Compared on each tick once the delay is below zero, so the overlay follows a resized
        // parent.
        const QRect cover = parent ? QRect(0, 0, parent->width(), parent->height()) : geometry();
        if (geometry() != cover)
            setGeometry(cover);
        else
            update();
    } else {
        m_delay -= kTickMs;
    }
    // Tested before subtracting: a lifetime of 2000 reaches 0 on tick 20 and the widget closes on
    // tick 21.
    if (m_lifetime <= 0)
        close();
    else
        m_lifetime -= kTickMs;
}

void BusyWidget::paintEvent(QPaintEvent*) {
    if (m_delay > 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::transparent);
    // Nearly invisible, but it makes the overlay take the clicks meant for the page below.
    painter.setBrush(QColor(255, 255, 255, 1));
    painter.drawRect(0, 0, width(), height());

    painter.translate(width() / 2, height() / 2);
    // With step 20 there are 18 segments, and at angle 60 the first three (0, 20, 40) are dark.
    // The 18 turns add up to 360 degrees, so the text below is drawn upright.
    const int segments = 360 / m_step;
    for (int i = 0; i < segments; ++i) {
        painter.setBrush(m_step * i < m_angle ? QColor(120, 120, 120) : QColor(180, 180, 180));
        painter.drawRoundedRect(60, -3, 16, 8, 2, 2);
        painter.rotate(m_step);
    }

    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(m_text);
    const int textHeight = metrics.height();
    painter.setPen(QColor(80, 80, 80));
    painter.drawText(-textWidth / 2, textHeight / 2, m_text);
}

void BusyOverlay::Show(const QString& text, int delayMs) {
    if (!m_widget) m_widget = new BusyWidget(m_page, QString(), 20);
    m_widget->SetText(text);
    if (delayMs != -1) {
        m_widget->SetDelay(delayMs);
        m_widget->SetLifetime(m_lifetime);
    }
    m_widget->show();
}

void BusyOverlay::Close() {
    // The pointer is a QPointer, so it is already null when the page has deleted its child first.
    if (!m_widget) return;
    m_widget->close();
    delete m_widget;
    m_widget = nullptr;
}

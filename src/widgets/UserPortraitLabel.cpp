/*
 * Draws a text, a portrait and an arrow in a row that ends at the right edge, and emits a signal
 * on mouse release. The setters and font or style changes go through UpdateWidth, which fits the
 * fixed width to the content and asks for a repaint. paintEvent then places the parts from the
 * same measurements.
 */
#include "widgets/UserPortraitLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

UserPortraitLabel::UserPortraitLabel(QPixmap portrait, QPixmap arrow, QString text, QWidget* parent)
    : QFrame(parent), m_portrait(std::move(portrait)), m_arrow(std::move(arrow)), m_text(std::move(text)) {
    UpdateWidth();
}

UserPortraitLabel::UserPortraitLabel(QWidget* parent) : QFrame(parent) {
    UpdateWidth();
}

void UserPortraitLabel::SetPortrait(const QPixmap& portrait) {
    m_portrait = portrait;
    UpdateWidth();
}

void UserPortraitLabel::SetArrow(const QPixmap& arrow) {
    m_arrow = arrow;
    UpdateWidth();
}

void UserPortraitLabel::SetText(const QString& text) {
    m_text = text;
    UpdateWidth();
}

int UserPortraitLabel::TextWidth() const {
    const QRect bounds = QFontMetrics(font()).boundingRect(m_text);
    // QRect::right() is the last column inside the rectangle, hence the + 1.
    return bounds.right() - bounds.left() + 1;
}

void UserPortraitLabel::UpdateWidth() {
    // A 50-pixel text without letter spacing, a 32-pixel portrait and a 10-pixel arrow give 50 +
    // 40 + 32 + 10 = 132.
    qreal width = TextWidth() + font().letterSpacing() * m_text.size() + kExtraWidth;
    if (!m_arrow.isNull()) width += m_arrow.width();
    if (!m_portrait.isNull()) width += m_portrait.width();
    setFixedWidth(int(width));
    update();
}

void UserPortraitLabel::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    // A style sheet or font set after construction changes the text's width.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) UpdateWidth();
}

void UserPortraitLabel::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    emit OnClicked();
}

void UserPortraitLabel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.setBrush(QBrush(Qt::white, Qt::SolidPattern));

    const QRect area = contentsRect();
    const int textWidth = TextWidth();
    const int portraitWidth = m_portrait.isNull() ? 0 : m_portrait.width();
    const int arrowWidth = m_arrow.isNull() ? 0 : m_arrow.width();
    // With those sizes and no frame margins, the text starts at 132 - 50 - 32 - 10 - 3 = 37, the
    // portrait at 90 and the arrow at 122.
    int x = area.left() + area.width() - textWidth - portraitWidth - arrowWidth - kTextGap;

    // The rectangle reaches past the text into the portrait's place; left alignment keeps the text
    // at x, and the pixmaps are painted afterwards.
    painter.drawText(QRect(x, area.top(), textWidth + 41, area.height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    x += textWidth + kTextGap;
    if (!m_portrait.isNull()) {
        painter.drawPixmap(x, area.top() + (area.height() - m_portrait.height()) / 2, m_portrait);
        x += portraitWidth;
    }
    if (!m_arrow.isNull()) painter.drawPixmap(x, area.top() + (area.height() - m_arrow.height()) / 2, m_arrow);
}

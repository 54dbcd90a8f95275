/*
 * Puts an icon label and a borderless line edit side by side in one bordered frame, and forwards
 * the text calls to the edit.
 */
#include "widgets/PixmapLineEdit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

PixmapLineEdit::PixmapLineEdit(QWidget* parent) : QFrame(parent), m_icon(new QLabel(this)), m_edit(new QLineEdit(this)) {
    // QLabel derives from QFrame, so the first rule would also draw a border round the icon; the
    // QLabel rule removes it.
    setStyleSheet(QStringLiteral("QFrame{border: 1px solid rgb(180, 180, 180); border-radius: 3px; padding: 0px;}"
                                 "QLineEdit{border-width: 0px;}QLabel{border-width: 0px;}"));
    m_icon->setFixedHeight(18);
    m_edit->setFixedHeight(18);
    m_edit->setContextMenuPolicy(Qt::NoContextMenu);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(6);
    // Keeps the frame within the layout's minimum and maximum size, so the children's fixed
    // heights limit its height too.
    layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    layout->addWidget(m_icon);
    layout->addWidget(m_edit);
}

void PixmapLineEdit::setPlaceholderText(const QString& text) { m_edit->setPlaceholderText(text); }
void PixmapLineEdit::setText(const QString& text) { m_edit->setText(text); }
QString PixmapLineEdit::text() const { return m_edit->text(); }
void PixmapLineEdit::setEchoMode(QLineEdit::EchoMode mode) { m_edit->setEchoMode(mode); }
void PixmapLineEdit::setEditFocus() { m_edit->setFocus(Qt::OtherFocusReason); }

void PixmapLineEdit::setPixmapPath(const QString& path) {
    // The aspect ratio is kept, so a 32 x 16 image becomes 16 x 8.
    const QPixmap pixmap =
        QPixmap(path).scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_path = path;
    m_icon->setPixmap(pixmap);
    update();
}

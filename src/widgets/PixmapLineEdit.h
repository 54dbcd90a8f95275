#pragma once

#include <QFrame>
#include <QLineEdit>
#include <QString>

class QLabel;

// A line edit with a 16 x 16 icon in front of it, framed as one field.
class PixmapLineEdit : public QFrame {
    Q_OBJECT
public:
    explicit PixmapLineEdit(QWidget* parent = nullptr);

    void setPlaceholderText(const QString& text);
    void setText(const QString& text);
    QString text() const;
    void setEchoMode(QLineEdit::EchoMode mode);
    void setEditFocus();
    void setPixmapPath(const QString& path);

    QString PixmapPath() const { return m_path; }
    QLineEdit* LineEdit() const { return m_edit; }

private:
    QLabel* m_icon;
    QLineEdit* m_edit;
    QString m_path;
};

#pragma once

#include <QFrame>
#include <QPixmap>
#include <QString>

// The signed-in user's name with a portrait and a menu arrow, right-aligned; a click anywhere on it emits
// OnClicked (the pages open their menu). Its width follows its content.
class UserPortraitLabel : public QFrame {
    Q_OBJECT
public:
    // Gap between the text and the portrait.
    static constexpr int kTextGap = 3;
    // Room around the content, added to the fixed width.
    static constexpr int kExtraWidth = 40;

    UserPortraitLabel(QPixmap portrait, QPixmap arrow, QString text, QWidget* parent = nullptr);
    explicit UserPortraitLabel(QWidget* parent = nullptr);

    void SetPortrait(const QPixmap& portrait);
    void SetArrow(const QPixmap& arrow);
    void SetText(const QString& text);
    QString Text() const { return m_text; }
    QPixmap Portrait() const { return m_portrait; }
    QPixmap Arrow() const { return m_arrow; }

signals:
    void OnClicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int TextWidth() const;
    void UpdateWidth();

    QPixmap m_portrait;
    QPixmap m_arrow;
    QString m_text;
};

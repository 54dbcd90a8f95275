#pragma once

#include <QWidget>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QShortcut;

// The search field above a long list: "搜索" with a clear button, and how many rows are shown of how many.
// Ctrl+F in the window focuses it while it is visible (on a page with several lists, the one showing);
// Escape in it clears it. Every change of the text is passed on at once.
class FilterBar : public QWidget {
    Q_OBJECT
public:
    explicit FilterBar(QWidget* parent = nullptr);

    QString Text() const;
    void SetText(const QString& text);
    QLineEdit* Edit() const { return m_edit; }
    // "12 / 10000"
    void SetCount(int shown, int total);
    QString CountText() const;
    // A check box after the count that narrows the list further (as "只看收藏"); the page acts on it.
    QCheckBox* AddToggle(const QString& text, const QString& objectName);

signals:
    void TextChanged(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_edit;
    QLabel* m_count;
    QHBoxLayout* m_layout;
    QShortcut* m_find;
};

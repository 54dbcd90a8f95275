/*
 * Builds the search field with its row count and passes text changes on through TextChanged. It
 * filters nothing itself: the receiver narrows the list and reports back with SetCount. Typing,
 * SetText, the clear button and Escape all end in the field's textChanged, so they take the same
 * path.
 */
#include "widgets/FilterBar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>

FilterBar::FilterBar(QWidget* parent)
    : QWidget(parent),
      m_edit(new QLineEdit(this)),
      m_count(new QLabel(this)),
      m_layout(new QHBoxLayout(this)),
      m_find(new QShortcut(this)) {
    // The style sheet below selects the field and the count by these object names; renaming one
    // here alone loses its style.
    m_edit->setObjectName(QStringLiteral("filterEdit"));
    m_edit->setPlaceholderText(tr("搜索"));
    m_edit->setClearButtonEnabled(true);
    m_edit->setFixedWidth(240);
    m_edit->installEventFilter(this);
    m_count->setObjectName(QStringLiteral("filterCount"));

    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(8);
    m_layout->addWidget(m_edit);
    m_layout->addWidget(m_count);
    m_layout->addStretch(1);

    // The page's style sheet sets every widget's font and background; the field needs its own frame.
    setStyleSheet(
        QStringLiteral("QLineEdit#filterEdit { border: 1px solid rgb(150, 150, 150); border-radius: 2px; "
                       "padding: 2px 4px; min-height: 20px; }"
                       "QLineEdit#filterEdit:focus { border-color: rgb(22, 155, 213); }"
                       "QLabel#filterCount { color: rgb(110, 110, 110); }"));

    m_find->setKey(QKeySequence(Qt::CTRL + Qt::Key_F));
    // Works wherever the focus is in the window, not just inside the bar.
    m_find->setContext(Qt::WindowShortcut);
    connect(m_find, &QShortcut::activated, this, [this] {
        m_edit->setFocus(Qt::ShortcutFocusReason);
        m_edit->selectAll();
    });
    connect(m_edit, &QLineEdit::textChanged, this, &FilterBar::TextChanged);
}

QString FilterBar::Text() const {
    return m_edit->text();
}

void FilterBar::SetText(const QString& text) {
    m_edit->setText(text);
}

void FilterBar::SetCount(int shown, int total) {
    m_count->setText(tr("%1 / %2", "rows shown / rows in all").arg(shown).arg(total));
}

QString FilterBar::CountText() const {
    return m_count->text();
}

QCheckBox* FilterBar::AddToggle(const QString& text, const QString& objectName) {
    auto* toggle = new QCheckBox(text, this);
    toggle->setObjectName(objectName);
    // With field, count and stretch the layout holds 3 items, so the first toggle goes in at index
    // 2 and the next at 3: toggles keep the order in which they were added.
    m_layout->insertWidget(m_layout->count() - 1, toggle);  // before the stretch
    return toggle;
}

bool FilterBar::eventFilter(QObject* watched, QEvent* event) {
    // Escape is consumed only while there is text to clear; in an empty field it goes on as usual,
    // for instance to close a dialog.
    if (watched == m_edit && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !m_edit->text().isEmpty()) {
        m_edit->clear();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

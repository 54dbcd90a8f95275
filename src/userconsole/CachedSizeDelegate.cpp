/*
 * Answers a size hint from earlier measurements and falls back to the base delegate only on a
 * miss.
 */
#include "userconsole/CachedSizeDelegate.h"

QSize CachedSizeDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (option.font != m_font || option.decorationSize != m_decorationSize) {
        m_hints.clear();
        m_font = option.font;
        m_decorationSize = option.decorationSize;
    }
    const bool icon = !index.data(Qt::DecorationRole).isNull();
    QString key = index.data(Qt::DisplayRole).toString();
    // The mark between text and column keeps keys apart: text "1" in column 12 and text "11" in
    // column 2 would otherwise both give "112".
    key += QChar(icon ? u'\x1e' : u'\x1f');
    key += QString::number(index.column());
    const auto found = m_hints.constFind(key);
    if (found != m_hints.constEnd()) return *found;
    if (m_hints.size() >= kMaxEntries) m_hints.clear();
    const QSize hint = QStyledItemDelegate::sizeHint(option, index);
    m_hints.insert(key, hint);
    return hint;
}

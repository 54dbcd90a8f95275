#pragma once

#include <QFont>
#include <QHash>
#include <QSize>
#include <QStyledItemDelegate>

// The ordinary item delegate, remembering the size hint of each cell content it has measured. A header that
// sizes its sections to their contents asks for up to a thousand rows of every column whenever any cell
// changes; laying out the same texts again is most of a refresh of a long list. The hint depends only on the
// column, the text, whether there is an icon, and the view's font and icon size, so those are the key; a
// change of font or icon size starts over.
class CachedSizeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    static constexpr int kMaxEntries = 100000;  // past this the cache starts over

    mutable QHash<QString, QSize> m_hints;
    mutable QFont m_font;
    mutable QSize m_decorationSize;
};

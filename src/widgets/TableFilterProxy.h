#pragma once

#include <QSet>
#include <QSortFilterProxyModel>
#include <QString>
#include <QVector>

// Orders texts as people read them: runs of digits by their value, so "10.8.0.9" comes before "10.8.0.10"
// and "TB2" before "TB10"; everything else case-insensitively. Texts equal that way fall back to the plain
// comparison, so the order is total. Negative, zero or positive, as QString::compare.
int NaturalCompare(const QString& a, const QString& b);
// A text whose plain order (QString::compare) is the natural order of the texts it is made from: a sort
// compares each row many times, and comparing these is several times cheaper.
QString NaturalSortKey(const QString& text);

// The filter and sort in front of a page's table model. A row is shown when any of the filter columns holds
// the filter text, ignoring case; a click on a header sorts by that column in natural order.
//
// Pinned rows (those whose key is in a set, as starred boxes) come first in every order: in the model's own
// order, and above the others in both directions of a sorted column, each group then in the column's order.
//
// A new filter text relays the view out once instead of removing and inserting row by row: typing a letter
// that hides every other row of a long list would otherwise tell the view thousands of separate changes.
class TableFilterProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit TableFilterProxy(QObject* parent = nullptr);

    // The source columns the filter text is looked for in.
    void SetFilterColumns(const QVector<int>& columns);
    // Leading and trailing white space do not count; an empty text shows every row.
    void SetFilterText(const QString& text);
    QString FilterText() const { return m_text; }

    // The rows whose text in keyColumn is one of keys: first in every order, and with SetPinnedOnly the only
    // rows shown.
    void SetPinnedKeys(const QSet<QString>& keys, int keyColumn);
    void SetPinnedOnly(bool only);
    bool PinnedOnly() const { return m_pinnedOnly; }

    // The source row of a row shown, or -1.
    int SourceRow(int proxyRow) const;
    // The row that shows a source row, or -1 when it is hidden.
    int ProxyRow(int sourceRow) const;

    void setSourceModel(QAbstractItemModel* model) override;
    // Column -1 is the model's own order (pinned rows still first).
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    static constexpr int kManyRows = 64;

    // The filter columns' texts of a source row, case-folded and joined, made when first needed.
    const QString& Haystack(int sourceRow) const;
    // The natural sort key of a source cell in the sort column, kept while that column stays the sort column.
    const QString& SortKey(const QModelIndex& source) const;
    bool IsPinned(int sourceRow) const;
    void ApplySort();
    void ForgetRows(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void ForgetAll();

    QVector<int> m_columns;
    QString m_text;
    QString m_needle;  // m_text case-folded
    // Searching these instead of asking the model for every cell again makes a keystroke over a long list
    // several times cheaper; a null entry is not made yet.
    mutable QVector<QString> m_haystacks;
    // Likewise for sorting.
    mutable QVector<QString> m_sortTexts;
    mutable int m_sortTextsColumn = -1;
    QVector<QMetaObject::Connection> m_sourceLinks;

    QSet<QString> m_pinnedKeys;
    int m_pinColumn = 0;
    bool m_pinnedOnly = false;
    // Whether each source row is pinned: 1 or 0, -1 when not looked up yet. A sort asks for every row
    // many times.
    mutable QVector<qint8> m_pins;
    // The order asked for. The model's own order with pinned rows first is a sort too: by source row, on
    // the pin column, while m_sourceOrder.
    int m_wantedColumn = -1;
    Qt::SortOrder m_wantedOrder = Qt::AscendingOrder;
    bool m_sourceOrder = false;
};

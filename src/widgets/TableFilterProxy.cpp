#include "TableFilterProxy.h"

namespace {

bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

}  // namespace

int NaturalCompare(const QString& a, const QString& b) {
    const int n = a.size();
    const int m = b.size();
    int i = 0;
    int j = 0;
    while (i < n && j < m) {
        if (IsDigit(a.at(i)) && IsDigit(b.at(j))) {
            // Leading zeros do not change the value; then the longer run is the larger number.
            while (i < n && a.at(i) == QLatin1Char('0')) ++i;
            while (j < m && b.at(j) == QLatin1Char('0')) ++j;
            int endA = i;
            int endB = j;
            while (endA < n && IsDigit(a.at(endA))) ++endA;
            while (endB < m && IsDigit(b.at(endB))) ++endB;
            if (endA - i != endB - j) return (endA - i) < (endB - j) ? -1 : 1;
            for (; i < endA; ++i, ++j)
                if (a.at(i) != b.at(j)) return a.at(i) < b.at(j) ? -1 : 1;
            continue;
        }
        const QChar ca = a.at(i).toCaseFolded();
        const QChar cb = b.at(j).toCaseFolded();
        if (ca != cb) return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < n) return 1;
    if (j < m) return -1;
    return a.compare(b);
}

TableFilterProxy::TableFilterProxy(QObject* parent) : QSortFilterProxyModel(parent) {
    // No column until a header is clicked: the rows keep the server's order.
    sort(-1);
}

void TableFilterProxy::SetFilterColumns(const QVector<int>& columns) {
    m_columns = columns;
    if (!m_text.isEmpty()) invalidate();
}

void TableFilterProxy::SetFilterText(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed == m_text) return;
    m_text = trimmed;
    invalidate();
}

int TableFilterProxy::SourceRow(int proxyRow) const {
    if (proxyRow < 0 || proxyRow >= rowCount()) return -1;
    return mapToSource(index(proxyRow, 0)).row();
}

int TableFilterProxy::ProxyRow(int sourceRow) const {
    if (!sourceModel() || sourceRow < 0 || sourceRow >= sourceModel()->rowCount()) return -1;
    return mapFromSource(sourceModel()->index(sourceRow, 0)).row();
}

bool TableFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    if (m_text.isEmpty()) return true;
    const QAbstractItemModel* model = sourceModel();
    for (int column : m_columns)
        if (model->index(sourceRow, column, sourceParent).data().toString().contains(m_text, Qt::CaseInsensitive))
            return true;
    return false;
}

bool TableFilterProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    return NaturalCompare(left.data().toString(), right.data().toString()) < 0;
}

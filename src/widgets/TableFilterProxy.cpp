#include "widgets/TableFilterProxy.h"

#include <algorithm>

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

QString NaturalSortKey(const QString& text) {
    // Case-folded text in which a run of digits becomes '0', its length without leading zeros as one
    // character, then those digits: every run still sorts where its first digit would against other
    // characters, and two runs compare by length first, then digit by digit. A zero character and the
    // text itself follow, so texts equal so far keep the plain order.
    QString key;
    key.reserve(text.size() * 2 + 4);
    const int n = text.size();
    for (int i = 0; i < n;) {
        if (!IsDigit(text.at(i))) {
            key += text.at(i).toCaseFolded();
            ++i;
            continue;
        }
        while (i < n && text.at(i) == QLatin1Char('0')) ++i;
        int end = i;
        while (end < n && IsDigit(text.at(end))) ++end;
        key += QLatin1Char('0');
        key += QChar(ushort(qMin(end - i, 0xFFFF)));
        key += text.midRef(i, end - i);
        i = end;
    }
    key += QChar(ushort(0));
    key += text;
    return key;
}

TableFilterProxy::TableFilterProxy(QObject* parent) : QSortFilterProxyModel(parent) {
    // No column until a header is clicked: the rows keep the server's order.
    sort(-1);
}

void TableFilterProxy::setSourceModel(QAbstractItemModel* model) {
    for (const QMetaObject::Connection& link : m_sourceLinks) disconnect(link);
    m_sourceLinks.clear();
    ForgetAll();
    // Connected before the base class connects its own handlers, which filter the changed rows at once:
    // by then the texts of those rows must be forgotten.
    if (model) {
        const auto forgetAll = [this] { ForgetAll(); };
        m_sourceLinks << connect(model, &QAbstractItemModel::dataChanged, this, &TableFilterProxy::ForgetRows)
                      << connect(model, &QAbstractItemModel::rowsInserted, this, forgetAll)
                      << connect(model, &QAbstractItemModel::rowsRemoved, this, forgetAll)
                      << connect(model, &QAbstractItemModel::rowsMoved, this, forgetAll)
                      << connect(model, &QAbstractItemModel::layoutChanged, this, forgetAll)
                      << connect(model, &QAbstractItemModel::modelReset, this, forgetAll);
    }
    QSortFilterProxyModel::setSourceModel(model);
}

void TableFilterProxy::ForgetAll() {
    m_haystacks.clear();
    m_sortTexts.clear();
    m_pins.clear();
}

void TableFilterProxy::ForgetRows(const QModelIndex& topLeft, const QModelIndex& bottomRight) {
    const auto touched = [&](int column) { return column >= topLeft.column() && column <= bottomRight.column(); };
    const int first = qMax(topLeft.row(), 0);
    if (touched(m_sortTextsColumn))
        for (int row = first; row <= qMin(bottomRight.row(), m_sortTexts.size() - 1); ++row)
            m_sortTexts[row] = QString();
    if (touched(m_pinColumn) && !m_pinnedKeys.isEmpty()) {
        // Another key in a row may pin or unpin it: the base class would only move rows of the sort column.
        m_pins.clear();
        invalidate();
    }
    if (!std::any_of(m_columns.cbegin(), m_columns.cend(), touched)) return;
    for (int row = first; row <= qMin(bottomRight.row(), m_haystacks.size() - 1); ++row) m_haystacks[row] = QString();
    // Many changed rows under a filter: the base class would hide and show them one by one, each a change
    // the view handles on its own. Filtering them all again first tells the view once; the base class then
    // finds every row where it belongs.
    if (!m_text.isEmpty() && bottomRight.row() - topLeft.row() >= kManyRows) invalidate();
}

const QString& TableFilterProxy::SortKey(const QModelIndex& source) const {
    const int rows = sourceModel()->rowCount();
    if (m_sortTextsColumn != source.column() || m_sortTexts.size() != rows) {
        m_sortTexts.clear();
        m_sortTexts.resize(rows);
        m_sortTextsColumn = source.column();
    }
    QString& key = m_sortTexts[source.row()];
    if (key.isNull()) key = NaturalSortKey(source.data().toString());
    return key;
}

const QString& TableFilterProxy::Haystack(int sourceRow) const {
    const int rows = sourceModel()->rowCount();
    if (m_haystacks.size() != rows) {
        m_haystacks.clear();
        m_haystacks.resize(rows);
    }
    QString& haystack = m_haystacks[sourceRow];
    if (haystack.isNull()) {
        QString joined;
        for (int column : m_columns) {
            // A line feed cannot be typed into the field: a match never spans two columns.
            if (!joined.isEmpty()) joined += QLatin1Char('\n');
            joined += sourceModel()->index(sourceRow, column).data().toString();
        }
        haystack = joined.toCaseFolded();
        if (haystack.isNull()) haystack = QLatin1String("");
    }
    return haystack;
}

void TableFilterProxy::SetFilterColumns(const QVector<int>& columns) {
    m_columns = columns;
    ForgetAll();
    if (!m_text.isEmpty()) invalidate();
}

void TableFilterProxy::SetFilterText(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed == m_text) return;
    m_text = trimmed;
    m_needle = trimmed.toCaseFolded();
    invalidate();
}

void TableFilterProxy::SetPinnedKeys(const QSet<QString>& keys, int keyColumn) {
    if (keys == m_pinnedKeys && keyColumn == m_pinColumn) return;
    const bool orderChanges = m_wantedColumn < 0 && keys.isEmpty() != m_pinnedKeys.isEmpty();
    m_pinnedKeys = keys;
    m_pinColumn = keyColumn;
    m_pins.clear();
    if (orderChanges) ApplySort();
    invalidate();
}

void TableFilterProxy::SetPinnedOnly(bool only) {
    if (only == m_pinnedOnly) return;
    m_pinnedOnly = only;
    invalidate();
}

bool TableFilterProxy::IsPinned(int sourceRow) const {
    if (m_pinnedKeys.isEmpty()) return false;
    // A sort asks for each row many times: the known answer without asking the model anything.
    if (sourceRow < m_pins.size()) {
        const qint8 known = m_pins.at(sourceRow);
        if (known >= 0) return known > 0;
    }
    const int rows = sourceModel()->rowCount();
    if (m_pins.size() != rows) m_pins.fill(-1, rows);
    qint8& pin = m_pins[sourceRow];
    if (pin < 0) pin = m_pinnedKeys.contains(sourceModel()->index(sourceRow, m_pinColumn).data().toString()) ? 1 : 0;
    return pin > 0;
}

void TableFilterProxy::sort(int column, Qt::SortOrder order) {
    m_wantedColumn = column;
    m_wantedOrder = order;
    ApplySort();
}

void TableFilterProxy::ApplySort() {
    // Without pins the model's order needs no sort at all, which keeps a long list cheap.
    const bool wasSourceOrder = m_sourceOrder;
    m_sourceOrder = m_wantedColumn < 0 && !m_pinnedKeys.isEmpty();
    const int column = m_sourceOrder ? m_pinColumn : m_wantedColumn;
    const Qt::SortOrder order = m_sourceOrder ? Qt::AscendingOrder : m_wantedOrder;
    // The base class skips a sort by the column and order it already has, as the model's order is kept.
    if (m_sourceOrder != wasSourceOrder && column == sortColumn() && order == sortOrder())
        invalidate();
    else
        QSortFilterProxyModel::sort(column, order);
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
    if (sourceParent.isValid()) return m_text.isEmpty() && !m_pinnedOnly;  // tables only
    if (m_pinnedOnly && !IsPinned(sourceRow)) return false;
    if (m_text.isEmpty()) return true;
    return Haystack(sourceRow).contains(m_needle);
}

bool TableFilterProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    if (left.parent().isValid() || left.row() >= sourceModel()->rowCount() || right.row() >= sourceModel()->rowCount())
        return NaturalCompare(left.data().toString(), right.data().toString()) < 0;
    if (!m_pinnedKeys.isEmpty()) {
        const bool leftPinned = IsPinned(left.row());
        if (leftPinned != IsPinned(right.row())) {
            // A descending sort asks with the rows swapped: the pinned row is then the "greater" one.
            return leftPinned == (sortOrder() == Qt::AscendingOrder);
        }
    }
    if (m_sourceOrder) return left.row() < right.row();
    return SortKey(left) < SortKey(right);
}

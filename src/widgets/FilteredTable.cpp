/*
 * Joins a table view, a filter bar and a source model through a filtering, sorting proxy, and
 * keeps the selection on the same record while rows move. Records are followed by the text in the
 * key column, since row numbers change. Callers get source rows; view rows are used only inside
 * and in Kept. Around a refill of the source, Keep is called before and Restore after. A selected
 * record that the filter hides is remembered in m_hiddenKey until a row becomes current again.
 */
#include "widgets/FilteredTable.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

#include "widgets/FilterBar.h"
#include "widgets/TableFilterProxy.h"

FilteredTable::FilteredTable(QTableView* view, FilterBar* bar, QAbstractItemModel* source,
                             const QVector<int>& filterColumns, int keyColumn)
    : QObject(view),
      m_view(view),
      m_bar(bar),
      m_source(source),
      m_proxy(new TableFilterProxy(this)),
      m_keyColumn(keyColumn) {
    m_proxy->setSourceModel(source);
    m_proxy->SetFilterColumns(filterColumns);
    view->setModel(m_proxy);
    // The server's order until a header is clicked; a second click on the same header reverses.
    view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Sorts at once by the header's indicator, so the indicator must have been set to -1 before.
    view->setSortingEnabled(true);

    connect(bar, &FilterBar::TextChanged, this, &FilteredTable::ApplyFilter);
    // The source is watched too: a new row that the filter rejects leaves the proxy unchanged but
    // turns "3 / 10" into "3 / 11".
    for (QAbstractItemModel* model : {static_cast<QAbstractItemModel*>(m_proxy), source}) {
        connect(model, &QAbstractItemModel::rowsInserted, this, &FilteredTable::UpdateCount);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &FilteredTable::UpdateCount);
        connect(model, &QAbstractItemModel::modelReset, this, &FilteredTable::UpdateCount);
        connect(model, &QAbstractItemModel::layoutChanged, this, &FilteredTable::UpdateCount);
    }
    // Must follow setModel, which gives the view a new selection model.
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (current.isValid()) m_hiddenKey.clear();
    });
    UpdateCount();
}

int FilteredTable::CurrentRow() const {
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? m_proxy->mapToSource(current).row() : -1;
}

QString FilteredTable::CurrentKey() const {
    const int row = CurrentRow();
    return row < 0 ? QString() : KeyOf(row);
}

QString FilteredTable::KeyOf(int sourceRow) const {
    return m_source->index(sourceRow, m_keyColumn).data().toString();
}

int FilteredTable::SourceRowOf(const QString& key) const {
    // The last match, as the pages always did.
    for (int row = m_source->rowCount() - 1; row >= 0; --row)
        if (KeyOf(row) == key) return row;
    return -1;
}

void FilteredTable::SelectViewRow(int viewRow) {
    if (viewRow >= 0 && viewRow < m_proxy->rowCount()) {
        m_view->selectRow(viewRow);
    } else {
        // As after emptying the table: no current row, nothing selected.
        m_view->selectionModel()->clear();
    }
}

FilteredTable::Kept FilteredTable::Keep() const {
    Kept kept;
    const QModelIndex current = m_view->currentIndex();
    if (current.isValid()) {
        kept.key = KeyOf(m_proxy->mapToSource(current).row());
        kept.viewRow = current.row();
    } else if (!m_hiddenKey.isEmpty()) {
        kept.key = m_hiddenKey;
        kept.hidden = true;
    }
    return kept;
}

void FilteredTable::Restore(const Kept& kept) {
    // An empty key with a view row is a real row whose key cell is empty, and is looked up;
    // without a view row it means nothing was selected.
    const int sourceRow = kept.key.isEmpty() && kept.viewRow < 0 ? -1 : SourceRowOf(kept.key);
    const int viewRow = m_proxy->ProxyRow(sourceRow);
    if (viewRow >= 0) {
        SelectViewRow(viewRow);
    } else if (sourceRow >= 0 || kept.hidden) {
        // Hidden by the filter, or gone while hidden: no other row takes its place.
        m_view->selectionModel()->clear();
        m_hiddenKey = sourceRow >= 0 ? kept.key : QString();
    } else {
        // If the record in view row 3 is gone, whatever now stands in row 3 is selected, or
        // nothing if the table has become shorter. With nothing kept, row 0 is selected, as on a
        // first fill.
        SelectViewRow(kept.viewRow >= 0 ? kept.viewRow : 0);
    }
    emit CurrentChanged();
}

void FilteredTable::ApplyFilter(const QString& text) {
    Refilter([&] { m_proxy->SetFilterText(text); });
}

void FilteredTable::SetPinnedKeys(const QSet<QString>& keys) {
    Refilter([&] { m_proxy->SetPinnedKeys(keys, m_keyColumn); });
}

void FilteredTable::SetPinnedOnly(bool only) {
    Refilter([&] { m_proxy->SetPinnedOnly(only); });
}

void FilteredTable::Refilter(const std::function<void()>& change) {
    // Read before the change, which may leave the view without a current row.
    const QString key = CurrentKey();
    change();
    if (!m_view->currentIndex().isValid()) {
        // With "B" selected, a filter that hides it stores "B". Further typing finds no current
        // key and leaves "B" stored; once the filter lets it through, its row is selected again.
        if (!key.isEmpty()) m_hiddenKey = key;
        const int viewRow = m_hiddenKey.isEmpty() ? -1 : m_proxy->ProxyRow(SourceRowOf(m_hiddenKey));
        if (viewRow >= 0)
            m_view->selectRow(viewRow);
        else
            m_view->selectionModel()->clear();
    }
    if (m_view->currentIndex().isValid()) m_view->scrollTo(m_view->currentIndex());
    UpdateCount();
    emit CurrentChanged();
}

void FilteredTable::UpdateCount() {
    m_bar->SetCount(m_proxy->rowCount(), m_source->rowCount());
}

/*
 * Holds the rows of one table and tells the view as little as possible about a new list. SetRows
 * compares old and new rows by position, reports a difference in length as rows added or removed
 * at the end, and reports changed cells as one block. Row icons are numbers into the list given to
 * SetIcons, so icons and rows may be set in either order.
 */
#include "admin/ListTableModel.h"

ListTableModel::ListTableModel(const QStringList& headers, const QVector<int>& alignments, int iconColumn,
                               QObject* parent)
    : QAbstractTableModel(parent), m_headers(headers), m_alignments(alignments), m_iconColumn(iconColumn) {}

// Rows already shown are repainted in the icon column; an empty model has no valid index to
// report.
void ListTableModel::SetIcons(const QVector<QPixmap>& icons) {
    m_icons = icons;
    if (!m_rows.isEmpty()) emit dataChanged(index(0, m_iconColumn), index(m_rows.size() - 1, m_iconColumn));
}

// Rows are matched by position, not by key. If A leaves the list A, B, C, then rows 0 and 1 count
// as changed to B and C, and row 2 is the one removed.
void ListTableModel::SetRows(const QVector<Row>& rows) {
    const int oldRows = m_rows.size();
    const int common = qMin(oldRows, rows.size());
    const int columns = m_headers.size();
    int first = -1;
    int last = -1;
    int firstColumn = columns;
    int lastColumn = -1;
    for (int row = 0; row < common; ++row) {
        const Row& a = m_rows.at(row);
        const Row& b = rows.at(row);
        for (int column = 0; column < columns; ++column) {
            const bool changed =
                a.texts.value(column) != b.texts.value(column) || (column == m_iconColumn && a.icon != b.icon);
            if (!changed) continue;
            if (first < 0) first = row;
            last = row;
            firstColumn = qMin(firstColumn, column);
            lastColumn = qMax(lastColumn, column);
        }
    }
    // The rows are swapped between begin and end, as Qt requires. Growing from 3 to 5 rows
    // announces rows 3 to 4 as inserted.
    if (rows.size() > oldRows) {
        beginInsertRows(QModelIndex(), oldRows, rows.size() - 1);
        m_rows = rows;
        endInsertRows();
    } else if (rows.size() < oldRows) {
        beginRemoveRows(QModelIndex(), rows.size(), oldRows - 1);
        m_rows = rows;
        endRemoveRows();
    } else {
        m_rows = rows;
    }
    // Sent after the length change, when the indexes fit the new rows. The block spans all the
    // differences: changes at row 1, column 2 and row 4, column 0 report rows 1 to 4, columns 0 to
    // 2.
    if (first >= 0) emit dataChanged(index(first, firstColumn), index(last, lastColumn));
}

// A flat table: a valid parent is a cell, and cells have no children.
int ListTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows.size();
}

int ListTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant ListTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return QVariant();
    const Row& row = m_rows.at(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return row.texts.value(index.column());
        case Qt::TextAlignmentRole:
            return m_alignments.value(index.column(), int(Qt::AlignCenter));
        case Qt::DecorationRole:
            // An icon number outside the list, such as -1, shows no icon.
            if (index.column() == m_iconColumn && row.icon >= 0 && row.icon < m_icons.size())
                return m_icons.at(row.icon);
            return QVariant();
        default:
            return QVariant();
    }
}

QVariant ListTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return m_headers.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ListTableModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

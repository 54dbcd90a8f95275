#pragma once

#include <QString>
#include <QVector>

class QCheckBox;
class QTableWidget;

// The binding tables of the two association dialogs: column 0 a check box per row, then two text columns.
namespace AssocTable {

enum Column { ColBind, ColFirst, ColSecond };

// Clears the table, sets the headers and the row count.
void Prepare(QTableWidget* table, const QStringList& headers, int rows);
// Puts a check box into column 0 of a row.
void SetBind(QTableWidget* table, int row, bool bound);
void SetText(QTableWidget* table, int row, int column, const QString& text, int alignment);
bool IsBound(const QTableWidget* table, int row);
QCheckBox* BindBox(const QTableWidget* table, int row);

// Only the records whose check box differs from their bContact, each with the new state; rows toggled
// back count as unchanged.
template <typename Record>
QVector<Record> Toggled(const QTableWidget* table, QVector<Record> records) {
    QVector<Record> changed;
    for (int row = 0; row < records.size(); ++row) {
        const bool bound = IsBound(table, row);
        if (bound == records[row].bContact) continue;
        records[row].bContact = bound;
        changed << records[row];
    }
    return changed;
}

}  // namespace AssocTable

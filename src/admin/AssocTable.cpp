/*
 * Builds and reads the check-box tables shared by the two association dialogs. Prepare sizes the
 * table, SetBind and SetText then fill its rows, and Toggled reads the boxes back through IsBound.
 * Nothing is stored here; the state lives in the table's own widgets.
 */
#include "admin/AssocTable.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableWidget>

namespace AssocTable {

// The column count precedes the labels because QTableWidget drops labels beyond its columns. Rows
// must exist before cells are set.
void Prepare(QTableWidget* table, const QStringList& headers, int rows) {
    table->clear();
    table->setColumnCount(headers.size());
    table->setHorizontalHeaderLabels(headers);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setRowCount(rows);
}

void SetBind(QTableWidget* table, int row, bool bound) {
    // A centred check box in a holder widget; the holder keeps the box's name for lookups.
    auto* holder = new QWidget(table);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignCenter);
    auto* box = new QCheckBox(holder);
    box->setObjectName(QStringLiteral("bindCheckBox"));
    box->setChecked(bound);
    layout->addWidget(box);
    table->setCellWidget(row, ColBind, holder);
}

void SetText(QTableWidget* table, int row, int column, const QString& text, int alignment) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment);
    table->setItem(row, column, item);
}

// Returns null for a row without a holder; IsBound reports such a row as not bound.
QCheckBox* BindBox(const QTableWidget* table, int row) {
    QWidget* holder = table->cellWidget(row, ColBind);
    return holder ? holder->findChild<QCheckBox*>(QStringLiteral("bindCheckBox")) : nullptr;
}

bool IsBound(const QTableWidget* table, int row) {
    const QCheckBox* box = BindBox(table, row);
    return box && box->isChecked();
}

}  // namespace AssocTable

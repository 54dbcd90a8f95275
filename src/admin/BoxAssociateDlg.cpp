/*
 * Shows one row per box record and, on acceptance, reduces the records to those whose binding
 * changed. Row n stands for m_data[n] until then, so the rows must keep the order of the records.
 */
#include "admin/BoxAssociateDlg.h"

#include <QHeaderView>

#include "admin/AssocTable.h"
#include "ui_BoxAssociateDlg.h"

BoxAssociateDlg::BoxAssociateDlg(QVector<stBoxAssocData> data, QWidget* parent)
    : FramelessDialog(parent), m_ui(new Ui::BoxAssociateDlg), m_data(std::move(data)) {
    m_ui->setupUi(this);
    SetTitleLabel(m_ui->titleLabel);
    SetOkButton(m_ui->okButton);
    setWindowTitle(m_ui->titleLabel->text());

    QTableWidget* table = m_ui->boxTableWidget;
    AssocTable::Prepare(table, {tr("是否绑定"), tr("设备名"), tr("序列号")}, m_data.size());
    for (int row = 0; row < m_data.size(); ++row) {
        const stBoxAssocData& record = m_data.at(row);
        AssocTable::SetBind(table, row, record.bContact);
        AssocTable::SetText(table, row, AssocTable::ColFirst, record.strName, Qt::AlignCenter);
        AssocTable::SetText(table, row, AssocTable::ColSecond, record.strSN, Qt::AlignCenter);
    }
    // Prepare sizes all columns to their contents, and a width set by hand holds only once the
    // column is Fixed.
    table->horizontalHeader()->setSectionResizeMode(AssocTable::ColBind, QHeaderView::Fixed);
    table->setColumnWidth(AssocTable::ColBind, 60);
    setFocus();
}

BoxAssociateDlg::~BoxAssociateDlg() {
    delete m_ui;
}

// Replaced before the base call, so the caller finds the changes when the dialog ends. Bound A
// unticked and unbound B ticked leave A with false and B with true; an untouched C drops out.
void BoxAssociateDlg::accept() {
    m_data = AssocTable::Toggled(m_ui->boxTableWidget, m_data);
    FramelessDialog::accept();
}

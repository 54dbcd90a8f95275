/*
 * Lists users with a check box each for binding them, and on acceptance keeps the records whose
 * check box was changed.
 */
#include "admin/UserAssociateDlg.h"

#include "admin/AssocTable.h"
#include "ui_UserAssociateDlg.h"

UserAssociateDlg::UserAssociateDlg(QVector<stUsrAssocData> data, QWidget* parent)
    : FramelessDialog(parent), m_ui(new Ui::UserAssociateDlg), m_data(std::move(data)) {
    m_ui->setupUi(this);
    SetTitleLabel(m_ui->titleLabel);
    SetOkButton(m_ui->okButton);
    setWindowTitle(m_ui->titleLabel->text());

    QTableWidget* table = m_ui->usrTableWidget;
    AssocTable::Prepare(table, {tr("是否绑定"), tr("用户名"), tr("备注信息")}, m_data.size());
    // Table rows follow the order of m_data, which is how accept finds the record for a check box.
    for (int row = 0; row < m_data.size(); ++row) {
        const stUsrAssocData& record = m_data.at(row);
        AssocTable::SetBind(table, row, record.bContact);
        AssocTable::SetText(table, row, AssocTable::ColFirst, record.strUsrName, Qt::AlignCenter);
        AssocTable::SetText(table, row, AssocTable::ColSecond, record.strComment, Qt::AlignLeft | Qt::AlignVCenter);
    }
    setFocus();
}

UserAssociateDlg::~UserAssociateDlg() {
    delete m_ui;
}

// After this m_data no longer matches the table rows, so it is done once, just before the dialog
// closes. If the dialog is rejected, the full list stays.
void UserAssociateDlg::accept() {
    m_data = AssocTable::Toggled(m_ui->usrTableWidget, m_data);
    FramelessDialog::accept();
}

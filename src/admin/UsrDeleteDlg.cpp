/*
 * Builds a confirmation prompt around the given user name; accepting it only closes the dialog,
 * and the caller acts on the answer.
 */
#include "UsrDeleteDlg.h"

#include "ui_UsrDeleteDlg.h"

UsrDeleteDlg::UsrDeleteDlg(QString strUsrName, QWidget* parent) : FramelessDialog(parent), m_ui(new Ui::UsrDeleteDlg) {
    m_ui->setupUi(this);
    SetTitleLabel(m_ui->titleLabel);
    SetOkButton(m_ui->okBtn);
    setWindowTitle(m_ui->titleLabel->text());
    m_ui->promptLabel->setText(tr("确定要删除用户：%1？").arg(strUsrName));
    setFocus();
}

UsrDeleteDlg::~UsrDeleteDlg() {
    delete m_ui;
}

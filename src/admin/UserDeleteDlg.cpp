/*
 * Puts the given user name into a confirmation prompt; the dialog deletes nothing itself and
 * leaves that to the code that opened it.
 */
#include "admin/UserDeleteDlg.h"

#include "ui_UserDeleteDlg.h"

UserDeleteDlg::UserDeleteDlg(QString strUsrName, QWidget* parent)
    : FramelessDialog(parent), m_ui(new Ui::UserDeleteDlg) {
    m_ui->setupUi(this);
    SetTitleLabel(m_ui->titleLabel);
    SetOkButton(m_ui->okBtn);
    setWindowTitle(m_ui->titleLabel->text());
    m_ui->promptLabel->setText(tr("确定要删除用户：%1？").arg(strUsrName));
    setFocus();
}

UserDeleteDlg::~UserDeleteDlg() {
    delete m_ui;
}

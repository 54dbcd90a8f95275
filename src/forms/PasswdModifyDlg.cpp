/*
 * Takes the current password and a new one typed twice, and passes them on only when all rules
 * hold. accept() works on local copies, so the members read by GetPasswords() change only with a
 * valid entry.
 */
#include "forms/PasswdModifyDlg.h"

#include "forms/InputRules.h"
#include "ui_PasswdModifyDlg.h"

PasswdModifyDlg::PasswdModifyDlg(QString strUsrName, QWidget* parent)
    : FramelessDialog(parent), m_ui(new Ui::PasswdModifyDlg) {
    m_ui->setupUi(this);
    SetTitleLabel(m_ui->titleLabel);
    SetOkButton(m_ui->okButton);
    setWindowTitle(tr("修改%1密码").arg(strUsrName));
    setFocus();
}

PasswdModifyDlg::~PasswdModifyDlg() {
    delete m_ui;
}

void PasswdModifyDlg::GetPasswords(QString& strOldPasswd, QString& strNewPasswd) {
    strOldPasswd = m_oldPasswd;
    strNewPasswd = m_newPasswd;
}

void PasswdModifyDlg::SetTip(bool ok, const QString& text) {
    ShowTip(m_ui->msgLabel, ok, text);
}

void PasswdModifyDlg::accept() {
    const QString oldPasswd = m_ui->oldPasswdLineEdit->text();
    const QString newPasswd = m_ui->newPasswdLineEdit->text();
    const QString confirm = m_ui->confirmPasswdLineEdit->text();
    QLineEdit* oldEdit = m_ui->oldPasswdLineEdit;
    QLineEdit* newEdit = m_ui->newPasswdLineEdit;
    QLineEdit* confirmEdit = m_ui->confirmPasswdLineEdit;
    // Both limits are inclusive: 8 and 20 characters pass, 7 and 21 do not. The old and the new
    // password share these two messages.
    const QString tooLong = tr("密码长度超过20个字节");
    const QString tooShort = tr("密码长度不能少于8个字节");
    // The order picks the message: an empty password also breaks the minimum length, but its own
    // rule comes first. The confirmation needs no length rules, as it must equal a new password
    // that already passed them.
    const bool ok = CheckRules(m_ui->msgLabel, {
                                                   {!oldPasswd.isEmpty(), tr("旧密码不能为空"), oldEdit},
                                                   {oldPasswd.size() <= kMaxLength, tooLong, oldEdit},
                                                   {oldPasswd.size() >= kMinLength, tooShort, oldEdit},
                                                   {!newPasswd.isEmpty(), tr("新密码不能为空"), newEdit},
                                                   {newPasswd.size() <= kMaxLength, tooLong, newEdit},
                                                   {newPasswd.size() >= kMinLength, tooShort, newEdit},
                                                   {!confirm.isEmpty(), tr("确认密码不能为空"), confirmEdit},
                                                   {confirm == newPasswd, tr("确认密码与新密码不一致"), confirmEdit},
                                               });
    if (!ok) return;
    m_newPasswd = newPasswd;
    m_oldPasswd = oldPasswd;
    FramelessDialog::accept();
}

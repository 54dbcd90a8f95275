/*
 * Collects a new box's name, serial number and comment: accept() copies the fields into members,
 * checks them and closes the dialog only when every rule holds, after which GetDeviceInfo() hands
 * them out.
 */
#include "forms/BoxAddDlg.h"

#include "forms/InputRules.h"
#include "ui_BoxAddDlg.h"

BoxAddDlg::BoxAddDlg(QWidget* parent) : FramelessDialog(parent), m_ui(new Ui::BoxAddDlg) {
    m_ui->setupUi(this);
    SetTitleLabel(m_ui->titleLabel);
    SetOkButton(m_ui->okButton);
    setWindowTitle(m_ui->titleLabel->text());
    setFocus();
}

BoxAddDlg::~BoxAddDlg() {
    delete m_ui;
}

void BoxAddDlg::GetDeviceInfo(QString& strName, QString& strSN, QString& strComment) {
    strName = m_name;
    strSN = m_sn;
    strComment = m_comment;
}

void BoxAddDlg::SetTip(bool ok, const QString& text) {
    ShowTip(m_ui->msgLabel, ok, text);
}

// The members are overwritten before the check, so a refused entry stays in them; read them only
// once the dialog was accepted. The empty check on the serial number is needed because
// IsAsciiAlnum() is true for empty text.
void BoxAddDlg::accept() {
    m_name = m_ui->nameLineEdit->text();
    m_sn = m_ui->snLineEdit->text();
    m_comment = m_ui->commentLineEdit->text();
    QLineEdit* name = m_ui->nameLineEdit;
    QLineEdit* sn = m_ui->snLineEdit;
    const bool ok = CheckRules(m_ui->msgLabel,
                               {
                                   {!m_name.isEmpty(), tr("设备名不能为空"), name},
                                   {m_name.size() <= kMaxNameLength, tr("设备名称太长"), name},
                                   {!m_sn.isEmpty(), tr("序列号不能为空"), sn},
                                   {IsAsciiAlnum(m_sn), tr("序列号非法"), sn},
                                   {m_comment.size() <= kMaxCommentLength, tr("注释不能太长"), m_ui->commentLineEdit},
                               });
    if (ok) FramelessDialog::accept();
}

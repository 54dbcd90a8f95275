/*
 * Edits one user's record in two modes that share Setup and accept. The constructors fill the
 * widgets, and the edit one also drops the password requirement. accept checks the field texts and
 * copies them to the members only when CheckRules returns true. GetUsrInfo hands those members
 * out, so it is meant to be called after the dialog was accepted.
 */
#include "admin/UserInfoDlg.h"

#include <QDebug>
#include <QRegExp>

#include "forms/InputRules.h"
#include "server/ServerRecords.h"
#include "ui_UserInfoDlg.h"

UserInfoDlg::UserInfoDlg(QWidget* parent) : FramelessDialog(parent), m_ui(new Ui::UserInfoDlg) {
    Setup(tr("添加用户"));
}

UserInfoDlg::UserInfoDlg(QString strUsrName, QString strUsrPasswd, QString strComment, int nAccessFlags,
                         QWidget* parent)
    : FramelessDialog(parent), m_ui(new Ui::UserInfoDlg), m_bPasswdRequired(false) {
    Setup(tr("编辑用户"));
    m_ui->usrNameLineEdit->setText(strUsrName);
    m_ui->usrNameLineEdit->setReadOnly(true);
    m_ui->usrPasswdLineEdit->setText(strUsrPasswd);
    m_ui->commentLineEdit->setText(strComment);
    m_ui->enableAddCheckBox->setChecked(nAccessFlags & AccessAddBox);
    m_ui->enableDelCheckBox->setChecked(nAccessFlags & AccessRemoveBox);
    m_ui->enableEditCheckBox->setChecked(nAccessFlags & AccessModifyBox);
}

UserInfoDlg::~UserInfoDlg() {
    delete m_ui;
    qDebug() << "UserInfoDlg::~UserInfoDlg()";
}

void UserInfoDlg::Setup(const QString& title) {
    m_ui->setupUi(this);
    SetTitleLabel(m_ui->titleLabel);
    SetOkButton(m_ui->okBtn);
    setWindowTitle(title);
    setFocus();
}

// Before a successful accept this gives empty strings and 0, even in edit mode, because the
// constructor fills only the widgets.
void UserInfoDlg::GetUsrInfo(QString& strUsrName, QString& strUsrPasswd, QString& strComment, int& nAccessFlags) {
    strUsrName = m_usrName;
    strUsrPasswd = m_usrPasswd;
    strComment = m_comment;
    nAccessFlags = m_accessFlags;
}

void UserInfoDlg::accept() {
    const QString name = m_ui->usrNameLineEdit->text();
    const QString passwd = m_ui->usrPasswdLineEdit->text();
    const QString comment = m_ui->commentLineEdit->text();
    QLineEdit* nameEdit = m_ui->usrNameLineEdit;
    QLineEdit* passwdEdit = m_ui->usrPasswdLineEdit;
    // In edit mode an empty password passes both the required and the minimum-length rule and
    // stays empty in the result; in add mode the required rule fails it. A password of 7
    // characters is too short, while 8 to 20 letters or digits pass.
    const bool ok = CheckRules(
        m_ui->msgLabel,
        {
            {!name.isEmpty(), tr("用户名称不能为空"), nameEdit},
            {name.size() <= kMaxNameLength, tr("用户名太长"), nameEdit},
            {!(passwd.isEmpty() && m_bPasswdRequired), tr("用户密码不能为空"), passwdEdit},
            {passwd.isEmpty() || passwd.size() >= kMinPasswdLength, tr("用户密码太短"), passwdEdit},
            {passwd.size() <= kMaxPasswdLength, tr("用户密码太长"), passwdEdit},
            {!passwd.contains(QRegExp(QStringLiteral("[^0-9a-zA-Z]"))), tr("用户密码只能为字母和数字"), passwdEdit},
            {comment.size() <= kMaxCommentLength, tr("用户备注太长"), m_ui->commentLineEdit},
        });
    if (!ok) return;
    m_usrName = name;
    m_usrPasswd = passwd;
    m_comment = comment;
    // The flags are rebuilt from the three check boxes, so any other bit given to the edit
    // constructor is not kept.
    m_accessFlags = 0;
    if (m_ui->enableAddCheckBox->isChecked()) m_accessFlags |= AccessAddBox;
    if (m_ui->enableDelCheckBox->isChecked()) m_accessFlags |= AccessRemoveBox;
    if (m_ui->enableEditCheckBox->isChecked()) m_accessFlags |= AccessModifyBox;
    FramelessDialog::accept();
}

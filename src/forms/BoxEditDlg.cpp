/*
 * Shows a box's current data for editing and, when accept() finds the entries valid, closes and
 * leaves the new values to GetDeviceInfo().
 */
#include "forms/BoxEditDlg.h"

#include "forms/DialogKeys.h"
#include "forms/InputRules.h"
#include "ui_BoxEditDlg.h"

// The record only fills the fields; m_data stays default until the first accept(), so
// GetDeviceInfo() before that gives an empty record, not the one passed in.
BoxEditDlg::BoxEditDlg(stBoxData data, QWidget* parent) : FramelessDialog(parent), m_ui(new Ui::BoxEditDlg) {
    m_ui->setupUi(this);
    SetTitleLabel(m_ui->titleLabel);
    setWindowTitle(m_ui->titleLabel->text());
    m_ui->snLineEdit->setText(data.strSN);
    m_ui->nameLineEdit->setText(data.strName);
    m_ui->serverLineEdit->setText(data.strServerIP);
    m_ui->commentLineEdit->setText(data.strComment);
    setFocus();
}

BoxEditDlg::~BoxEditDlg() {
    delete m_ui;
}

void BoxEditDlg::GetDeviceInfo(stBoxData& data) {
    data = m_data;
}

void BoxEditDlg::accept() {
    // Starting from a fresh record means that fields of stBoxData not set below come back with
    // their defaults, not with what the constructor received.
    m_data = stBoxData();
    m_data.strSN = m_ui->snLineEdit->text();
    m_data.strName = m_ui->nameLineEdit->text();
    m_data.strServerIP = m_ui->serverLineEdit->text();
    m_data.strComment = m_ui->commentLineEdit->text();
    QLineEdit* name = m_ui->nameLineEdit;
    const bool ok =
        CheckRules(m_ui->msgLabel, {
                                       {!m_data.strName.isEmpty(), tr("设备名不能为空"), name},
                                       {m_data.strName.size() <= kMaxNameLength, tr("设备名过长"), name},
                                       {!m_data.strServerIP.isEmpty(), tr("VPN服务器IP地址不能为空"), name},
                                       {m_data.strComment.size() <= kMaxCommentLength, tr("设备注释过长"), name},
                                   });
    if (ok) FramelessDialog::accept();
}

void BoxEditDlg::keyPressEvent(QKeyEvent* event) {
    if (!SwallowCloseKeys(event)) FramelessDialog::keyPressEvent(event);
}

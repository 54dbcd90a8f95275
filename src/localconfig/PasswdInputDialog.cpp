/*
 * Shows the password form and hands out what was typed: the OK button stores the field's text and
 * accepts, while the close button stores nothing.
 */
#include "localconfig/PasswdInputDialog.h"

#include "ui_PasswdInputDialog.h"

PasswdInputDialog::PasswdInputDialog(QWidget* parent) : FramelessDialog(parent), m_ui(new Ui::PasswdInput) {
    m_ui->setupUi(this);
    SetTitleLabel(m_ui->titleLabel);
    SetOkButton(m_ui->okButton);
    connect(m_ui->okButton, &QPushButton::clicked, this, &PasswdInputDialog::GetPasswd);
    connect(m_ui->closeBtn, &QPushButton::clicked, this, &QDialog::close);
    // Typing goes straight into the password field.
    m_ui->lineEdit->setFocus();
}

PasswdInputDialog::~PasswdInputDialog() {
    delete m_ui;
}

std::string PasswdInputDialog::Passwd() {
    return m_passwd.toUtf8().toStdString();
}

void PasswdInputDialog::GetPasswd() {
    // Stored before accept(), because whoever waits for the dialog may call Passwd() as soon as it
    // ends.
    m_passwd = m_ui->lineEdit->text();
    accept();
}

/*
 * Shows the delete question for one named device and keeps the close keys from answering it.
 */
#include "DeviceDelDlg.h"

#include "DialogKeys.h"
#include "ui_DeviceDelDlg.h"

DeviceDelDlg::DeviceDelDlg(QString strName, QWidget* parent) : FramelessDialog(parent), m_ui(new Ui::DeviceDelDlg) {
    m_ui->setupUi(this);
    SetTitleLabel(m_ui->titleLabel);
    setWindowTitle(m_ui->titleLabel->text());
    // arg() fills the %1 of the form's label text with the name.
    m_ui->deleteInfoLabel->setText(m_ui->deleteInfoLabel->text().arg(strName));
    setFocus();
}

DeviceDelDlg::~DeviceDelDlg() {
    delete m_ui;
}

void DeviceDelDlg::keyPressEvent(QKeyEvent* event) {
    if (!SwallowCloseKeys(event)) FramelessDialog::keyPressEvent(event);
}

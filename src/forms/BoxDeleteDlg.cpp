/*
 * Shows the delete question for one named box and keeps the close keys from answering it.
 */
#include "forms/BoxDeleteDlg.h"

#include "forms/DialogKeys.h"
#include "ui_BoxDeleteDlg.h"

BoxDeleteDlg::BoxDeleteDlg(QString strName, QWidget* parent) : FramelessDialog(parent), m_ui(new Ui::BoxDeleteDlg) {
    m_ui->setupUi(this);
    SetTitleLabel(m_ui->titleLabel);
    setWindowTitle(m_ui->titleLabel->text());
    // The form's label text is a template: arg() puts the name where its %1 stands.
    m_ui->deleteInfoLabel->setText(m_ui->deleteInfoLabel->text().arg(strName));
    setFocus();
}

BoxDeleteDlg::~BoxDeleteDlg() {
    delete m_ui;
}

void BoxDeleteDlg::keyPressEvent(QKeyEvent* event) {
    if (!SwallowCloseKeys(event)) FramelessDialog::keyPressEvent(event);
}

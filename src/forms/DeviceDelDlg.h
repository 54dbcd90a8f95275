#pragma once

#include "FramelessWindow.h"

namespace Ui {
class DeviceDelDlg;
}

// Asks whether a box should really be deleted (with its user associations).
class DeviceDelDlg : public FramelessDialog {
    Q_OBJECT
public:
    explicit DeviceDelDlg(QString strName, QWidget* parent = nullptr);
    ~DeviceDelDlg() override;

protected:
    // Neither Escape nor Return closes this dialog.
    void keyPressEvent(QKeyEvent* event) override;

private:
    Ui::DeviceDelDlg* m_ui;
};

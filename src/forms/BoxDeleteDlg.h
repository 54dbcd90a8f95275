#pragma once

#include "widgets/FramelessWindow.h"

namespace Ui {
class BoxDeleteDlg;
}

// Asks whether a box should really be deleted (with its user associations).
class BoxDeleteDlg : public FramelessDialog {
    Q_OBJECT
public:
    explicit BoxDeleteDlg(QString strName, QWidget* parent = nullptr);
    ~BoxDeleteDlg() override;

protected:
    // Neither Escape nor Return closes this dialog.
    void keyPressEvent(QKeyEvent* event) override;

private:
    Ui::BoxDeleteDlg* m_ui;
};

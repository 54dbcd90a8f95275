#pragma once

#include "FramelessWindow.h"

namespace Ui {
class UsrDeleteDlg;
}

// Asks whether a user should really be deleted (with the user's box bindings).
class UsrDeleteDlg : public FramelessDialog {
    Q_OBJECT
public:
    explicit UsrDeleteDlg(QString strUsrName, QWidget* parent = nullptr);
    ~UsrDeleteDlg() override;

private:
    Ui::UsrDeleteDlg* m_ui;
};

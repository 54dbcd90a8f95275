#pragma once

#include "widgets/FramelessWindow.h"

namespace Ui {
class UserDeleteDlg;
}

// Asks whether a user should really be deleted (with the user's box bindings).
class UserDeleteDlg : public FramelessDialog {
    Q_OBJECT
public:
    explicit UserDeleteDlg(QString strUsrName, QWidget* parent = nullptr);
    ~UserDeleteDlg() override;

private:
    Ui::UserDeleteDlg* m_ui;
};

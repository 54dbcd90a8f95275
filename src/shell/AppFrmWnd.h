#pragma once

#include <QWidget>

#include "FramelessWindow.h"

namespace Ui {
class AppFrmWnd;
}

// The one top-level window: a frameless 1024 x 600 frame with a blue title bar and a page stack.
class AppFrmWnd : public FramelessWidget {
    Q_OBJECT
public:
    static constexpr int kExitWaitMs = 5000;

    explicit AppFrmWnd(QWidget* parent = nullptr);
    ~AppFrmWnd() override;

    int CurrentUsrType() const { return m_usrType; }

public slots:
    void ExitApp();
    void ExitTimer();

protected slots:
    void LocalSettings();

private:
    void RemoveUserPages();

    Ui::AppFrmWnd* m_ui;
    int m_usrType = 0;
};

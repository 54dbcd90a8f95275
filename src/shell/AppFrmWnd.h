#pragma once

#include <QPointer>
#include <QWidget>

#include "widgets/FramelessWindow.h"

class AppLogin;
#include "boxlink/BoxLink.h"
#include "server/ServerClient.h"

namespace Ui {
class AppFrmWnd;
}

// The one top-level window: a frameless 1024 x 600 frame with a blue title bar and a page stack whose
// page 0 is the login page; the administrator or user page sits above it while someone is signed in.
class AppFrmWnd : public FramelessWidget {
    Q_OBJECT
public:
    static constexpr int kExitWaitMs = 5000;

    explicit AppFrmWnd(QWidget* parent = nullptr);
    ~AppFrmWnd() override;

    int CurrentUsrType() const { return m_usrType; }
    ServerClient* Client() const { return m_client; }
    BoxLink* Link() const { return m_link; }
    AppLogin* LoginPage() const { return m_login; }

public slots:
    void ExitApp();
    void ExitTimer();

protected slots:
    void ChangePage(int usrType, int accessFlags, QString strUsrName);
    void ExitUsrPage(QWidget* page);
    void LocalSettings();

private:
    // The console for a user type, or null when there is none for it.
    QWidget* CreateConsole(int usrType, int accessFlags, const QString& strUsrName);
    void RemoveUserPages();

    Ui::AppFrmWnd* m_ui;
    QPointer<ServerClient> m_client;
    // Made after the client and gone before it.
    QPointer<BoxLink> m_link;
    int m_usrType = 0;
    AppLogin* m_login = nullptr;
};

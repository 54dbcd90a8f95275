#pragma once

#include <QWidget>

#include "widgets/BusyWidget.h"
#include "server/ServerRecords.h"

class ServerClient;

namespace Ui {
class AppLogin;
}

// Page 0 of the main frame: user name, password, "记住密码" and the sign-in.
class AppLogin : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLoginWaitMs = 20000;
    static constexpr int kBusyDelayMs = 2000;
    static constexpr int kBusyLifetimeMs = 30000;

    AppLogin(ServerClient* client, QWidget* parent = nullptr);
    ~AppLogin() override;

    // The remembered password: the protected form, or the text itself when it does not unprotect (a
    // password saved in clear by an older version).
    static QString ReadRememberedPassword(const QString& stored);

signals:
    void LoginSucess(int usrType, int accessFlags, QString strUsrName);

protected slots:
    void LoginServer();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The first rule the input breaks, with the field to focus; empty when the input is fine.
    QString Validate(const stLoginData& data, bool* focusUser) const;
    void StoreSettings();

    Ui::AppLogin* m_ui;
    ServerClient* m_client;
    BusyOverlay m_busy;
};

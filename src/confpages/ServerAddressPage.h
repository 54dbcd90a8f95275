#pragma once

#include <QWidget>

class QLineEdit;

// The "代理" tab. The upper group stores the PC's configuration server (the address the login page signs in
// to); the lower group's box server is read and changed by the dialog, which owns those requests.
class ServerAddressPage : public QWidget {
    Q_OBJECT
public:
    static const char* const kSettingName;

    explicit ServerAddressPage(QWidget* parent = nullptr);

    // Binds the widgets found by name under form and shows the stored server.
    void InitUI(QWidget* form);

    QString StoredServer() const { return m_strVpnConfServer; }

public slots:
    void SetPcVpnConfServer();

private:
    QLineEdit* m_oldServer = nullptr;
    QLineEdit* m_newServer = nullptr;
    QString m_strVpnConfServer;
};

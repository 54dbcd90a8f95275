#pragma once

#include <memory>

#include "confpages/ConfigPage.h"

namespace Ui {
class ServerAddressPage;
}

// The "代理" tab. The upper group stores the PC's configuration server (the address the login page signs in
// to); the lower group reads the box's server and changes it.
class ServerAddressPage : public ConfigPage {
    Q_OBJECT
public:
    static const char* const kSettingName;

    // Shows the stored server.
    explicit ServerAddressPage(QWidget* parent = nullptr);
    ~ServerAddressPage() override;

    QString StoredServer() const { return m_strVpnConfServer; }
    // Reads the box's server.
    void Activate() override;
    // Gives the box the server typed for it.
    void SetBoxVpnServer();

public slots:
    void SetPcVpnConfServer();

private:
    std::unique_ptr<Ui::ServerAddressPage> m_ui;
    QString m_strVpnConfServer;
};

#include "ServerAddressPage.h"

#include <QLineEdit>
#include <QPushButton>

#include "AppSettings.h"

const char* const ServerAddressPage::kSettingName = "vpnConfServer";

ServerAddressPage::ServerAddressPage(QWidget* parent) : QWidget(parent) {}

void ServerAddressPage::InitUI(QWidget* form) {
    m_oldServer = form->findChild<QLineEdit*>(QStringLiteral("oldVpnConfServerLineEdit"));
    m_newServer = form->findChild<QLineEdit*>(QStringLiteral("vpnConfServerLineEdit"));
    if (auto* oldBox = form->findChild<QLineEdit*>(QStringLiteral("oldBoxVpnServerLineEdit")))
        oldBox->setReadOnly(true);
    if (auto* button = form->findChild<QPushButton*>(QStringLiteral("pcConfPushButton")))
        connect(button, &QPushButton::clicked, this, &ServerAddressPage::SetPcVpnConfServer);

    m_strVpnConfServer = Platform::OpenSettings()->value(QLatin1String(kSettingName)).toString();
    if (m_oldServer) {
        m_oldServer->setReadOnly(true);
        m_oldServer->setText(m_strVpnConfServer);
    }
}

void ServerAddressPage::SetPcVpnConfServer() {
    if (!m_newServer) return;
    const QString server = m_newServer->text();
    if (server.isEmpty()) {
        m_newServer->setFocus();
        return;
    }
    // Checked only when the login page uses it: a host name with a port is as good as an address.
    Platform::OpenSettings()->setValue(QLatin1String(kSettingName), server);
    m_strVpnConfServer = server;
    if (m_oldServer) m_oldServer->setText(server);
}

/*
 * Manages two separate server settings: the VPN server stored on the box and the configuration
 * server stored on this PC. The box's value is read and changed through VPNRpcObject requests
 * posted to the host, whose answers arrive later in lambdas; the PC's value goes straight to the
 * application settings. The read-only fields show the value in force, the editable ones the value
 * to set.
 */
#include "confpages/ServerAddressPage.h"

#include "platform/AppSettings.h"
#include "boxrpc/BoxRpcClient.h"
#include "boxrpc/VPNRpcObject.h"
#include "ui_ServerAddressPage.h"

// The constructor reads this key and SetPcVpnConfServer writes it; renaming it would leave a
// server saved earlier unread.
const char* const ServerAddressPage::kSettingName = "vpnConfServer";

ServerAddressPage::ServerAddressPage(QWidget* parent) : ConfigPage(parent), m_ui(new Ui::ServerAddressPage) {
    m_ui->setupUi(this);
    m_ui->oldBoxVpnServerLineEdit->setReadOnly(true);
    m_ui->oldVpnConfServerLineEdit->setReadOnly(true);
    connect(m_ui->pcConfPushButton, &QPushButton::clicked, this, &ServerAddressPage::SetPcVpnConfServer);
    connect(m_ui->boxConfBtn, &QPushButton::clicked, this, &ServerAddressPage::SetBoxVpnServer);

    m_strVpnConfServer = Platform::OpenSettings()->value(QLatin1String(kSettingName)).toString();
    m_ui->oldVpnConfServerLineEdit->setText(m_strVpnConfServer);
}

ServerAddressPage::~ServerAddressPage() = default;

void ServerAddressPage::Activate() {
    // A host has to be set before the page is activated, as it is used at once.
    PageHost& host = *Host();
    host.ShowBusy();
    auto* obj = new VPNRpcObject(QString(), host.ConnectedAddress(), VPNRpcObject::kRead);
    // With the page as context, the lambda is disconnected when the page is destroyed. The host is
    // captured by reference and has to outlive the request.
    connect(obj, &VPNRpcObject::Complete, this, [this, &host](bool bSuc, QString strServerIP) {
        host.CloseBusy();
        if (bSuc) {
            m_ui->oldBoxVpnServerLineEdit->setText(strServerIP);
            host.SetStatus(tr("获取盒子VPN服务器IP成功"));
        } else {
            // What was shown belongs to an earlier read, maybe of another box.
            m_ui->oldBoxVpnServerLineEdit->clear();
            host.SetStatus(tr("刷新失败"));
        }
    });
    // Posted last, so the handler is in place before an answer can arrive.
    host.Post(obj);
}

void ServerAddressPage::SetBoxVpnServer() {
    if (!Host()) return;
    PageHost& host = *Host();
    const QString server = m_ui->boxVpnServerLineEdit->text();
    if (!host.Client()->IsOnline()) {
        host.SetStatus(tr("请先连接设备"));
        return;
    }
    if (server.isEmpty()) {
        host.SetStatus(tr("服务器IP地址不能为空"));
        return;
    }
    auto* obj = new VPNRpcObject(server, host.ConnectedAddress(), VPNRpcObject::kChange);
    // For a change the second argument is a message to display, on success as well as on failure,
    // whereas for a read it is the server's address.
    connect(obj, &VPNRpcObject::Complete, this, [this, &host](bool bSuc, QString strErrMsg) {
        host.CloseBusy();
        if (bSuc) m_ui->oldBoxVpnServerLineEdit->setText(m_ui->boxVpnServerLineEdit->text());
        host.SetStatus(strErrMsg);
    });
    // The request itself asks for a password while it runs; the host gets that same object to
    // answer.
    connect(obj, &VPNRpcObject::GetPasswd, this, [&host](VPNRpcObject* asking) { host.AskPasswd(asking); });
    // Shown only after the checks above, so their early returns leave no busy display open.
    host.ShowBusy();
    host.Post(obj);
}

// Works without a host or a connected box, as only local settings change. Empty input saves
// nothing and puts the cursor in the field.
void ServerAddressPage::SetPcVpnConfServer() {
    const QString server = m_ui->vpnConfServerLineEdit->text();
    if (server.isEmpty()) {
        m_ui->vpnConfServerLineEdit->setFocus();
        return;
    }
    // Checked only when the login page uses it: a host name with a port is as good as an address.
    Platform::OpenSettings()->setValue(QLatin1String(kSettingName), server);
    m_strVpnConfServer = server;
    m_ui->oldVpnConfServerLineEdit->setText(server);
}

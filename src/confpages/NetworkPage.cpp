#include "NetworkPage.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

#include "EthernetCheck.h"
#include "IPAddressCtrl.h"
#include "NetPageText.h"

namespace {
using NetPageText::ToUtf8;
using NetPageText::Utf8;
constexpr Qt::MatchFlags kExactText = Qt::MatchExactly | Qt::MatchCaseSensitive;
}  // namespace

NetworkPage::NetworkPage(QWidget* parent) : QWidget(parent) {}

void NetworkPage::InitUI(QWidget* form) {
    if (m_bound || !form) return;
    m_adapterCombo = form->findChild<QComboBox*>(QStringLiteral("deviceAdapterNameComboBox"));
    m_searchButton = form->findChild<QPushButton*>(QStringLiteral("deviceAdapterSearchButton"));
    m_staticRadio = form->findChild<QRadioButton*>(QStringLiteral("deviceAdapterStaticRadioButton"));
    m_dhcpRadio = form->findChild<QRadioButton*>(QStringLiteral("deviceAdapterDHCPRadioButton"));
    m_ip = form->findChild<IPAddressCtrl*>(QStringLiteral("deviceAdapterIPLineEdit"));
    m_mask = form->findChild<IPAddressCtrl*>(QStringLiteral("deviceAdapterMaskLineEdit"));
    m_gateway = form->findChild<IPAddressCtrl*>(QStringLiteral("deviceAdapterGateLineEdit"));
    m_dns = form->findChild<IPAddressCtrl*>(QStringLiteral("deviceAdapterDNSLineEdit"));
    m_connectStack = form->findChild<QStackedWidget*>(QStringLiteral("connectStackedWidget"));
    if (!m_adapterCombo || !m_searchButton || !m_staticRadio || !m_dhcpRadio || !m_ip || !m_mask || !m_gateway ||
        !m_dns || !m_connectStack) {
        qWarning("NetworkPage: the form lacks widgets of the network tab");
        return;
    }
    m_bound = true;

    m_staticRadio->setChecked(true);
    m_radioGroup = new QButtonGroup(this);
    m_radioGroup->setExclusive(true);
    m_radioGroup->addButton(m_staticRadio);
    m_radioGroup->addButton(m_dhcpRadio);
    connect(m_radioGroup, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
            &NetworkPage::UpdateCommInfoUI);
}

void NetworkPage::UpdateAdapterListUI(std::vector<std::pair<std::string, int>> list) {
    if (!m_bound) return;
    const QString previous = m_adapterCombo->currentText();
    m_adapters = std::move(list);
    m_adapterTypes.assign(m_adapters.size(), 0);

    // Filled quietly, so that the dialog hears of the final selection only (each change reads the adapter).
    const bool wasBlocked = m_adapterCombo->blockSignals(true);
    m_adapterCombo->clear();
    for (const auto& adapter : m_adapters) m_adapterCombo->addItem(Utf8(adapter.first));
    m_adapterCombo->setCurrentIndex(-1);
    m_adapterCombo->blockSignals(wasBlocked);

    // The selected adapter where it still is; otherwise the first one, as a first read of the page does.
    const int kept = previous.isEmpty() ? -1 : m_adapterCombo->findText(previous, kExactText);
    m_adapterCombo->setCurrentIndex(kept >= 0 ? kept : 0);
}

int NetworkPage::GetCurrentAdapter(QString& strAdapterName) {
    if (!m_bound) return -1;
    strAdapterName = m_adapterCombo->currentText();
    const int index = m_adapterCombo->currentIndex();
    if (index < 0 || index >= static_cast<int>(m_adapters.size())) return -1;
    return m_adapters[index].second;
}

void NetworkPage::UpdateAdapterInfoUI(QString strAdapterName, stAdapterCommonInfo info) {
    if (!m_bound) return;
    int index = m_adapterCombo->currentIndex();
    if (index < 0) {
        index = m_adapterCombo->findText(strAdapterName, kExactText);
        if (index < 0) return;
        m_adapterCombo->setCurrentIndex(index);
    } else if (m_adapterCombo->currentText() != strAdapterName) {
        return;
    }
    if (index < static_cast<int>(m_adapterTypes.size())) m_adapterTypes[index] = info.nType;

    const bool is4G = info.nType == 1;
    if (is4G) {
        // A 4G adapter is always addressed by DHCP: the radios only show what the box reports.
        m_dhcpRadio->setChecked(true);
        m_staticRadio->setEnabled(false);
        m_dhcpRadio->setEnabled(false);
        UpdateCommInfoUI(m_dhcpRadio);
    } else {
        m_staticRadio->setEnabled(true);
        m_dhcpRadio->setEnabled(true);
    }
    m_ip->SetIPText(Utf8(info.strIP));
    m_mask->SetIPText(Utf8(info.strMask));
    m_gateway->SetIPText(Utf8(info.strGateway));
    m_dns->SetIPText(Utf8(info.strDNS));
    if (is4G) {
        if (info.bDhcp == 0) m_staticRadio->setChecked(true);
        m_connectStack->setCurrentIndex(k4GPage);
        return;
    }
    QRadioButton* checked = info.bDhcp == 0 ? m_staticRadio : m_dhcpRadio;
    checked->setChecked(true);
    UpdateCommInfoUI(checked);
    m_connectStack->setCurrentIndex(info.nType == 2 ? kWifiPage : kLanPage);
}

void NetworkPage::CollectAdapterInfo(stAdapterCommonInfo& info) {
    if (!m_bound) return;
    const int index = m_adapterCombo->currentIndex();
    if (index < 0 || index >= static_cast<int>(m_adapters.size())) {
        info.nType = -1;
        return;
    }
    // Adapter number 1 is the box's 4G modem, which takes its addressing from the network.
    if (m_adapters[index].second == 1) {
        info.nType = 1;
        info.bDhcp = 1;
        info.strIP = info.strMask = info.strGateway = info.strDNS = "0.0.0.0";
        return;
    }
    info.bDhcp = m_staticRadio->isChecked() ? 0 : 1;
    info.nFlag = 1;
    info.strIP = ToUtf8(m_ip->IPText());
    info.strMask = ToUtf8(m_mask->IPText());
    info.strGateway = ToUtf8(m_gateway->IPText());
    info.strDNS = ToUtf8(m_dns->IPText());
    info.nType = m_adapterTypes[index];
    if (info.nType == 0 && !CheckEthernetAddressing(info)) info.nType = -1;
}

void NetworkPage::UpdateCommInfoUI(QAbstractButton* btn) {
    if (!m_bound) return;
    const bool editable = btn == m_staticRadio;
    for (IPAddressCtrl* ctrl : {m_ip, m_mask, m_gateway, m_dns}) ctrl->SetIPEnabled(editable);
}

void NetworkPage::ResetUI() {
    if (!m_bound) return;
    m_adapterCombo->clear();
    m_searchButton->setEnabled(true);
    m_staticRadio->setEnabled(true);
    m_dhcpRadio->setEnabled(true);
    m_staticRadio->setChecked(true);
    for (IPAddressCtrl* ctrl : {m_ip, m_mask, m_gateway, m_dns}) ctrl->SetIPText(QStringLiteral("0.0.0.0"));
    m_connectStack->setCurrentIndex(kLanPage);
}

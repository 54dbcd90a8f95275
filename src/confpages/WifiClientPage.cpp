#include "WifiClientPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "DataLabel.h"
#include "NetPageText.h"

using NetPageText::ToUtf8;
using NetPageText::Utf8;

WifiClientPage::WifiClientPage(QWidget* parent) : QWidget(parent) {}

double WifiClientPage::SignalPercent(double dSignal) {
    return NetPageText::SignalPercent(dSignal);
}

void WifiClientPage::InitUI(QWidget* form) {
    m_enable = form->findChild<QCheckBox*>(QStringLiteral("wifiAdapterEnableCheckBox"));
    m_ssids = form->findChild<QComboBox*>(QStringLiteral("wifiSSIDComboBox"));
    m_passwd = form->findChild<QLineEdit*>(QStringLiteral("wifiPasswdLineEdit"));
    m_state = FindDataLabel(form, QStringLiteral("wifiStateContentLabel"));
    m_signal = FindDataLabel(form, QStringLiteral("wifiSignalContentLabel"));
    m_onlineTime = FindDataLabel(form, QStringLiteral("wifiOnlineTimeContentLabel"));
}

void WifiClientPage::UpdateSsidListUI(std::vector<std::string> ssids) {
    if (!m_ssids) return;
    const QString selected = m_ssids->currentText();
    m_ssids->clear();
    for (const std::string& ssid : ssids) m_ssids->addItem(Utf8(ssid));
    const int index = selected.isEmpty() ? -1 : m_ssids->findText(selected, Qt::MatchExactly | Qt::MatchCaseSensitive);
    m_ssids->setCurrentIndex(index >= 0 ? index : 0);
}

int WifiClientPage::AcceptedIndex(const stWifiConnectInfo& info) const {
    if (!m_ssids) return -1;
    const int index = m_ssids->findText(Utf8(info.strSSID), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) return -1;
    if (info.nState != 0 && info.nState != 1) return -1;
    return index;
}

void WifiClientPage::ShowState(const stWifiConnectInfo& info) {
    if (m_state) m_state->setText(NetPageText::ConnectStateNames().at(info.nState));
    if (m_signal) m_signal->setText(NetPageText::SignalText(info.dSignal));
    if (m_onlineTime) m_onlineTime->setText(Utf8(info.strOnlineTime));
}

void WifiClientPage::UpdateInfoUI(stWifiConnectInfo info) {
    const int index = AcceptedIndex(info);
    if (index < 0) return;
    m_ssids->setCurrentIndex(index);
    if (m_enable) m_enable->setChecked(info.nEnable == 1);
    if (m_passwd) m_passwd->setText(Utf8(info.strPasswd));
    ShowState(info);
}

void WifiClientPage::UpdateStateUI(stWifiConnectInfo info) {
    if (AcceptedIndex(info) < 0) return;
    ShowState(info);
}

void WifiClientPage::CollectInfo(stWifiConnectInfo& info) {
    if (!m_ssids) return;
    info.nEnable = (m_enable && m_enable->isChecked()) ? 1 : 0;
    info.strSSID = ToUtf8(m_ssids->currentText());
    info.strPasswd = m_passwd ? ToUtf8(m_passwd->text()) : std::string();
    const int state = m_state ? NetPageText::ConnectStateNames().indexOf(m_state->text()) : -1;
    info.nState = state >= 0 ? state : 2;
    info.dSignal = m_signal ? NetPageText::PlainNumber(m_signal->text()) : 0;
    info.strOnlineTime = m_onlineTime ? ToUtf8(m_onlineTime->text()) : std::string();
}

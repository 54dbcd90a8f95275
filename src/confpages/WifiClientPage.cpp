/*
 * Shows the box's Wi-Fi client record and collects it back from the widgets. UpdateInfoUI fills
 * the whole form and UpdateStateUI just the reported state; both first pass the record through
 * AcceptedIndex, so the network list has to be filled before a record can show. The enable switch
 * belongs to another page and may be unset.
 */
#include "confpages/WifiClientPage.h"

#include <QCheckBox>

#include "confpages/DataLabel.h"
#include "confpages/NetPageText.h"
#include "ui_WifiClientPage.h"

using NetPageText::ToUtf8;
using NetPageText::Utf8;

WifiClientPage::WifiClientPage(QWidget* parent) : QWidget(parent), m_ui(new Ui::WifiClientPage) {
    m_ui->setupUi(this);
    ShowAsData({m_ui->wifiStateContentLabel, m_ui->wifiSignalContentLabel, m_ui->wifiOnlineTimeContentLabel});
    connect(m_ui->wifiSSIDSearchBtn, &QPushButton::clicked, this, &WifiClientPage::SearchRequested);
}

WifiClientPage::~WifiClientPage() = default;

QString WifiClientPage::SelectedSsid() const {
    return m_ui->wifiSSIDComboBox->currentText();
}

double WifiClientPage::SignalPercent(double dSignal) {
    return NetPageText::SignalPercent(dSignal);
}

// The selected name is taken before clear() drops it. With B selected, a new list C, B, A keeps B
// at index 1, while C, A falls back to index 0, which is C.
void WifiClientPage::UpdateSsidListUI(std::vector<std::string> ssids) {
    const QString selected = m_ui->wifiSSIDComboBox->currentText();
    m_ui->wifiSSIDComboBox->clear();
    for (const std::string& ssid : ssids) m_ui->wifiSSIDComboBox->addItem(Utf8(ssid));
    const int index =
        selected.isEmpty() ? -1 : m_ui->wifiSSIDComboBox->findText(selected, Qt::MatchExactly | Qt::MatchCaseSensitive);
    m_ui->wifiSSIDComboBox->setCurrentIndex(index >= 0 ? index : 0);
}

// Names must match in case as well, since "Home" and "home" are different networks. Limiting the
// state to 0 or 1 also protects ShowState, which uses it as an index into the state names.
int WifiClientPage::AcceptedIndex(const stWifiConnectInfo& info) const {
    const int index = m_ui->wifiSSIDComboBox->findText(Utf8(info.strSSID), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) return -1;
    if (info.nState != 0 && info.nState != 1) return -1;
    return index;
}

void WifiClientPage::ShowState(const stWifiConnectInfo& info) {
    m_ui->wifiStateContentLabel->setText(NetPageText::ConnectStateNames().at(info.nState));
    m_ui->wifiSignalContentLabel->setText(NetPageText::SignalText(info.dSignal));
    m_ui->wifiOnlineTimeContentLabel->setText(Utf8(info.strOnlineTime));
}

void WifiClientPage::UpdateInfoUI(stWifiConnectInfo info) {
    const int index = AcceptedIndex(info);
    if (index < 0) return;
    m_ui->wifiSSIDComboBox->setCurrentIndex(index);
    if (m_enable) m_enable->setChecked(info.nEnable == 1);
    m_ui->wifiPasswdLineEdit->setText(Utf8(info.strPasswd));
    ShowState(info);
}

// Leaves the selection, password and switch alone, so a periodic read does not overwrite what the
// user is editing.
void WifiClientPage::UpdateStateUI(stWifiConnectInfo info) {
    if (AcceptedIndex(info) < 0) return;
    ShowState(info);
}

void WifiClientPage::CollectInfo(stWifiConnectInfo& info) {
    info.nEnable = (m_enable && m_enable->isChecked()) ? 1 : 0;
    info.strSSID = ToUtf8(m_ui->wifiSSIDComboBox->currentText());
    info.strPasswd = ToUtf8(m_ui->wifiPasswdLineEdit->text());
    const int state = NetPageText::ConnectStateNames().indexOf(m_ui->wifiStateContentLabel->text());
    // A label text that is no state name gives 2, a value AcceptedIndex would turn away.
    info.nState = state >= 0 ? state : 2;
    // State, signal and duration are read back from the label texts, so a change to how ShowState
    // writes them must keep them parseable here.
    info.dSignal = NetPageText::PlainNumber(m_ui->wifiSignalContentLabel->text());
    info.strOnlineTime = ToUtf8(m_ui->wifiOnlineTimeContentLabel->text());
}

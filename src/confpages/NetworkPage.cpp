/*
 * Lets the user pick one of the box's adapters and edit its addressing, and reports by signals
 * when data has to be read or written. A list fills the adapter box and selects an entry, which
 * emits AdapterChanged; the record read in answer comes back through UpdateAdapterInfoUI, which
 * sets the address fields and the matching connection page. CollectAdapterInfo later builds the
 * record to save. The adapter box's index is also the index into the adapter list and the list of
 * types, so these three have to be refilled together.
 */
#include "confpages/NetworkPage.h"

#include <QButtonGroup>

#include "confpages/EthernetCheck.h"
#include "confpages/IPAddressCtrl.h"
#include "confpages/NetPageText.h"
#include "ui_NetworkPage.h"

namespace {
using NetPageText::ToUtf8;
using NetPageText::Utf8;
constexpr Qt::MatchFlags kExactText = Qt::MatchExactly | Qt::MatchCaseSensitive;
}  // namespace

NetworkPage::NetworkPage(QWidget* parent) : ConfigPage(parent), m_ui(new Ui::NetworkPage) {
    m_ui->setupUi(this);
    connect(m_ui->deviceAdapterNameComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &NetworkPage::AdapterChanged);
    connect(m_ui->connectStackedWidget, &QStackedWidget::currentChanged, this, &NetworkPage::ConnectPageShown);
    connect(m_ui->deviceAdapterSearchButton, &QPushButton::clicked, this, &NetworkPage::AdapterListRequested);
    connect(m_ui->savePushButton, &QPushButton::clicked, this, &NetworkPage::SaveRequested);

    m_ui->deviceAdapterStaticRadioButton->setChecked(true);
    m_radioGroup = new QButtonGroup(this);
    m_radioGroup->setExclusive(true);
    m_radioGroup->addButton(m_ui->deviceAdapterStaticRadioButton);
    m_radioGroup->addButton(m_ui->deviceAdapterDHCPRadioButton);
    // buttonClicked reports user clicks only, so code that checks a radio itself has to call
    // UpdateCommInfoUI when the fields are to follow.
    connect(m_radioGroup, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
            &NetworkPage::UpdateCommInfoUI);
}

NetworkPage::~NetworkPage() = default;

void NetworkPage::Activate() {
    emit AdapterListRequested();
}

WifiPage* NetworkPage::Wifi() const {
    return m_ui->wifiPage;
}

FourGPage* NetworkPage::FourG() const {
    return m_ui->_4GPage;
}

int NetworkPage::ShownConnectPage() const {
    return m_ui->connectStackedWidget->currentIndex();
}

bool NetworkPage::HasSelectedAdapter() const {
    return m_ui->deviceAdapterNameComboBox->currentIndex() >= 0;
}

QString NetworkPage::AddressText() const {
    return m_ui->deviceAdapterIPLineEdit->IPText();
}

void NetworkPage::EnableSave(bool bEnable) {
    m_ui->savePushButton->setEnabled(bEnable);
}

void NetworkPage::UpdateAdapterListUI(std::vector<std::pair<std::string, int>> list) {
    // Taken before the box is cleared, since the name is the only thing that identifies the old
    // selection in the new list.
    const QString previous = m_ui->deviceAdapterNameComboBox->currentText();
    m_adapters = std::move(list);
    // The types are forgotten even for adapters that stay, until their records are read again.
    m_adapterTypes.assign(m_adapters.size(), 0);

    // Filled quietly, so that the dialog hears of the final selection only (each change reads the adapter).
    const bool wasBlocked = m_ui->deviceAdapterNameComboBox->blockSignals(true);
    m_ui->deviceAdapterNameComboBox->clear();
    for (const auto& adapter : m_adapters) m_ui->deviceAdapterNameComboBox->addItem(Utf8(adapter.first));
    // A box filled from empty selects its first entry by itself. Without going back to -1, the
    // final selection of entry 0 would be no change, no signal would be emitted and the adapter
    // would not be read.
    m_ui->deviceAdapterNameComboBox->setCurrentIndex(-1);
    m_ui->deviceAdapterNameComboBox->blockSignals(wasBlocked);

    // The selected adapter where it still is; otherwise the first one, as a first read of the page does.
    const int kept = previous.isEmpty() ? -1 : m_ui->deviceAdapterNameComboBox->findText(previous, kExactText);
    m_ui->deviceAdapterNameComboBox->setCurrentIndex(kept >= 0 ? kept : 0);
}

int NetworkPage::GetCurrentAdapter(QString& strAdapterName) {
    // The name is filled in even when the result is -1, so callers have to look at the number to
    // tell whether an adapter is selected.
    strAdapterName = m_ui->deviceAdapterNameComboBox->currentText();
    const int index = m_ui->deviceAdapterNameComboBox->currentIndex();
    if (index < 0 || index >= static_cast<int>(m_adapters.size())) return -1;
    return m_adapters[index].second;
}

void NetworkPage::UpdateAdapterInfoUI(QString strAdapterName, stAdapterCommonInfo info) {
    int index = m_ui->deviceAdapterNameComboBox->currentIndex();
    if (index < 0) {
        index = m_ui->deviceAdapterNameComboBox->findText(strAdapterName, kExactText);
        if (index < 0) return;
        // Signals are not blocked here, so AdapterChanged is emitted before the record is shown.
        m_ui->deviceAdapterNameComboBox->setCurrentIndex(index);
    } else if (m_ui->deviceAdapterNameComboBox->currentText() != strAdapterName) {
        // The user may have chosen another adapter while this record was on its way; showing it
        // would put one adapter's addresses under another's name.
        return;
    }
    // Remembered because CollectAdapterInfo takes the type from here and not from the widgets.
    if (index < static_cast<int>(m_adapterTypes.size())) m_adapterTypes[index] = info.nType;

    const bool is4G = info.nType == 1;
    if (is4G) {
        // A 4G adapter is always addressed by DHCP: the radios only show what the box reports.
        m_ui->deviceAdapterDHCPRadioButton->setChecked(true);
        m_ui->deviceAdapterStaticRadioButton->setEnabled(false);
        m_ui->deviceAdapterDHCPRadioButton->setEnabled(false);
        // Locks the address fields, as the button passed is not the static one.
        UpdateCommInfoUI(m_ui->deviceAdapterDHCPRadioButton);
    } else {
        m_ui->deviceAdapterStaticRadioButton->setEnabled(true);
        m_ui->deviceAdapterDHCPRadioButton->setEnabled(true);
    }
    m_ui->deviceAdapterIPLineEdit->SetIPText(Utf8(info.strIP));
    m_ui->deviceAdapterMaskLineEdit->SetIPText(Utf8(info.strMask));
    m_ui->deviceAdapterGateLineEdit->SetIPText(Utf8(info.strGateway));
    m_ui->deviceAdapterDNSLineEdit->SetIPText(Utf8(info.strDNS));
    if (is4G) {
        // This changes the radio alone: no buttonClicked follows, so the address fields stay
        // locked even when static is shown.
        if (info.bDhcp == 0) m_ui->deviceAdapterStaticRadioButton->setChecked(true);
        m_ui->connectStackedWidget->setCurrentIndex(k4GPage);
        return;
    }
    // Unlike the 4G case, the fields follow the radio here, so they become editable when the box
    // reports static addressing.
    QRadioButton* checked = info.bDhcp == 0 ? m_ui->deviceAdapterStaticRadioButton : m_ui->deviceAdapterDHCPRadioButton;
    checked->setChecked(true);
    UpdateCommInfoUI(checked);
    // Type 2 is Wi-Fi and any other type left at this point gets the LAN page. ConnectPageShown
    // follows only if the page really changes.
    m_ui->connectStackedWidget->setCurrentIndex(info.nType == 2 ? kWifiPage : kLanPage);
}

void NetworkPage::CollectAdapterInfo(stAdapterCommonInfo& info) {
    const int index = m_ui->deviceAdapterNameComboBox->currentIndex();
    if (index < 0 || index >= static_cast<int>(m_adapters.size())) {
        // Only the type marks the record as unusable; the other members stay as the caller passed
        // them, so the type has to be checked first.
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
    info.bDhcp = m_ui->deviceAdapterStaticRadioButton->isChecked() ? 0 : 1;
    info.nFlag = 1;
    info.strIP = ToUtf8(m_ui->deviceAdapterIPLineEdit->IPText());
    info.strMask = ToUtf8(m_ui->deviceAdapterMaskLineEdit->IPText());
    info.strGateway = ToUtf8(m_ui->deviceAdapterGateLineEdit->IPText());
    info.strDNS = ToUtf8(m_ui->deviceAdapterDNSLineEdit->IPText());
    // An adapter whose record has not been read yet still has type 0 and is therefore checked like
    // an Ethernet one.
    info.nType = m_adapterTypes[index];
    if (info.nType == 0 && !CheckEthernetAddressing(info)) info.nType = -1;
}

void NetworkPage::UpdateCommInfoUI(QAbstractButton* btn) {
    const bool editable = btn == m_ui->deviceAdapterStaticRadioButton;
    for (IPAddressCtrl* ctrl : {m_ui->deviceAdapterIPLineEdit, m_ui->deviceAdapterMaskLineEdit,
                                m_ui->deviceAdapterGateLineEdit, m_ui->deviceAdapterDNSLineEdit})
        ctrl->SetIPEnabled(editable);
}

void NetworkPage::ResetUI() {
    // If an adapter was selected, this emits AdapterChanged with nothing selected any more, so
    // listeners have to expect an index of -1. The old name is gone too, and the next list
    // therefore selects its first adapter.
    m_ui->deviceAdapterNameComboBox->clear();
    m_ui->deviceAdapterSearchButton->setEnabled(true);
    m_ui->deviceAdapterStaticRadioButton->setEnabled(true);
    m_ui->deviceAdapterDHCPRadioButton->setEnabled(true);
    m_ui->deviceAdapterStaticRadioButton->setChecked(true);
    for (IPAddressCtrl* ctrl : {m_ui->deviceAdapterIPLineEdit, m_ui->deviceAdapterMaskLineEdit,
                                m_ui->deviceAdapterGateLineEdit, m_ui->deviceAdapterDNSLineEdit})
        ctrl->SetIPText(QStringLiteral("0.0.0.0"));
    m_ui->connectStackedWidget->setCurrentIndex(kLanPage);
}

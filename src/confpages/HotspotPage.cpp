/*
 * Shows the box's hotspot record and builds one from what the page holds. UpdateInfoUI fills the
 * whole page, UpdateStateUI only the state, client count and address, and CollectInfo reads the
 * widgets back. The on/off switch belongs to another page and is reached through a pointer that is
 * null until SetEnableBox is called.
 */
#include "confpages/HotspotPage.h"

#include <QButtonGroup>
#include <QCheckBox>

#include "platform/AppSettings.h"
#include "confpages/DataLabel.h"
#include "confpages/NetPageText.h"
#include "ui_HotspotPage.h"

using NetPageText::ToUtf8;
using NetPageText::Utf8;

HotspotPage::HotspotPage(QWidget* parent) : QWidget(parent), m_ui(new Ui::HotspotPage) {
    m_ui->setupUi(this);
    ShowAsData({m_ui->hotspotSSIDContentLabel, m_ui->hotspotStateContentLabel, m_ui->hotspotConnectLimitContentLabel,
                m_ui->hotspotLocalIPContentLabel});
    m_ui->passwdDefaultRadioButton->setChecked(true);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    m_group->addButton(m_ui->passwdDefaultRadioButton);
    m_group->addButton(m_ui->passwdManualRadioButton);
    connect(m_group, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this, &HotspotPage::UpdatePasswd);
    // Checking a radio from code does not emit buttonClicked, so the first fill of the password
    // field is done by hand.
    UpdatePasswd(m_ui->passwdDefaultRadioButton);
}

HotspotPage::~HotspotPage() = default;

void HotspotPage::UpdatePasswd(QAbstractButton* btn) {
    if (btn && btn == m_ui->passwdDefaultRadioButton)
        m_ui->hotspotPasswdLineEdit->setText(Platform::DefaultHotspotPassword());
    else
        m_ui->hotspotPasswdLineEdit->clear();
}

void HotspotPage::UpdateInfoUI(stWifiHotspotInfo info) {
    if (info.nState != 0 && info.nState != 1) return;
    if (m_enable) m_enable->setChecked(info.nEnable == 1);
    const QString passwd = Utf8(info.strPasswd);
    m_ui->hotspotSSIDContentLabel->setText(Utf8(info.strSSID));
    // Checking the manual radio further down does not emit buttonClicked either, so UpdatePasswd
    // does not clear this text again.
    m_ui->hotspotPasswdLineEdit->setText(passwd);
    m_ui->hotspotStateContentLabel->setText(NetPageText::HotspotStateNames().at(info.nState));
    m_ui->hotspotConnectLimitContentLabel->setText(tr("%1 个").arg(info.nClientCount));
    m_ui->hotspotLocalIPContentLabel->setText(Utf8(info.strLocalIP));
    // A box still on its default password keeps whichever radio the user left.
    if (passwd != Platform::DefaultHotspotPassword()) m_ui->passwdManualRadioButton->setChecked(true);
}

// Leaves the switch, network name and password alone, so that a state refresh does not overwrite a
// password being typed.
void HotspotPage::UpdateStateUI(stWifiHotspotInfo info) {
    if (info.nState != 0 && info.nState != 1) return;
    m_ui->hotspotStateContentLabel->setText(NetPageText::HotspotStateNames().at(info.nState));
    m_ui->hotspotConnectLimitContentLabel->setText(tr("%1  个").arg(info.nClientCount));
    m_ui->hotspotLocalIPContentLabel->setText(Utf8(info.strLocalIP));
}

void HotspotPage::CollectInfo(stWifiHotspotInfo& info) {
    // As long as no switch has been set, the hotspot is collected as off.
    info.nEnable = (m_enable && m_enable->isChecked()) ? 1 : 0;
    info.strSSID = ToUtf8(m_ui->hotspotSSIDContentLabel->text());
    info.strPasswd = ToUtf8(m_ui->hotspotPasswdLineEdit->text());
    const int state = NetPageText::HotspotStateNames().indexOf(m_ui->hotspotStateContentLabel->text());
    // 2 lies outside the name list's indexes 0 and 1, so an unrecognised text is not taken for a
    // known state; UpdateInfoUI would ignore a record carrying it.
    info.nState = state >= 0 ? state : 2;
    info.nClientCount = NetPageText::PlainNumber(m_ui->hotspotConnectLimitContentLabel->text());
    info.strLocalIP = ToUtf8(m_ui->hotspotLocalIPContentLabel->text());
}

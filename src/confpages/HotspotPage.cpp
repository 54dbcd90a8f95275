#include "HotspotPage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "AppSettings.h"
#include "DataLabel.h"
#include "NetPageText.h"

using NetPageText::ToUtf8;
using NetPageText::Utf8;

HotspotPage::HotspotPage(QWidget* parent) : QWidget(parent) {}

void HotspotPage::InitUI(QWidget* form) {
    m_enable = form->findChild<QCheckBox*>(QStringLiteral("wifiAdapterEnableCheckBox"));
    m_ssid = FindDataLabel(form, QStringLiteral("hotspotSSIDContentLabel"));
    m_passwd = form->findChild<QLineEdit*>(QStringLiteral("hotspotPasswdLineEdit"));
    m_defaultRadio = form->findChild<QRadioButton*>(QStringLiteral("passwdDefaultRadioButton"));
    m_manualRadio = form->findChild<QRadioButton*>(QStringLiteral("passwdManualRadioButton"));
    m_state = FindDataLabel(form, QStringLiteral("hotspotStateContentLabel"));
    m_clientCount = FindDataLabel(form, QStringLiteral("hotspotConnectLimitContentLabel"));
    m_localIP = FindDataLabel(form, QStringLiteral("hotspotLocalIPContentLabel"));

    if (m_defaultRadio) m_defaultRadio->setChecked(true);
    if (!m_group) {
        m_group = new QButtonGroup(this);
        m_group->setExclusive(true);
        connect(m_group, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
                &HotspotPage::UpdatePasswd);
    }
    for (QAbstractButton* button : m_group->buttons()) m_group->removeButton(button);
    if (m_defaultRadio) m_group->addButton(m_defaultRadio);
    if (m_manualRadio) m_group->addButton(m_manualRadio);
    UpdatePasswd(m_defaultRadio);
}

void HotspotPage::UpdatePasswd(QAbstractButton* btn) {
    if (!m_passwd) return;
    if (btn && btn == m_defaultRadio)
        m_passwd->setText(Platform::DefaultHotspotPassword());
    else
        m_passwd->clear();
}

void HotspotPage::UpdateInfoUI(stWifiHotspotInfo info) {
    if (!m_group) return;
    if (info.nState != 0 && info.nState != 1) return;
    if (m_enable) m_enable->setChecked(info.nEnable == 1);
    const QString passwd = Utf8(info.strPasswd);
    if (m_ssid) m_ssid->setText(Utf8(info.strSSID));
    if (m_passwd) m_passwd->setText(passwd);
    if (m_state) m_state->setText(NetPageText::HotspotStateNames().at(info.nState));
    if (m_clientCount) m_clientCount->setText(tr("%1 个").arg(info.nClientCount));
    if (m_localIP) m_localIP->setText(Utf8(info.strLocalIP));
    // A box still on its default password keeps whichever radio the user left.
    if (passwd != Platform::DefaultHotspotPassword() && m_manualRadio) m_manualRadio->setChecked(true);
}

void HotspotPage::UpdateStateUI(stWifiHotspotInfo info) {
    if (!m_group) return;
    if (info.nState != 0 && info.nState != 1) return;
    if (m_state) m_state->setText(NetPageText::HotspotStateNames().at(info.nState));
    if (m_clientCount) m_clientCount->setText(tr("%1  个").arg(info.nClientCount));
    if (m_localIP) m_localIP->setText(Utf8(info.strLocalIP));
}

void HotspotPage::CollectInfo(stWifiHotspotInfo& info) {
    if (!m_group) return;
    info.nEnable = (m_enable && m_enable->isChecked()) ? 1 : 0;
    info.strSSID = m_ssid ? ToUtf8(m_ssid->text()) : std::string();
    info.strPasswd = m_passwd ? ToUtf8(m_passwd->text()) : std::string();
    const int state = m_state ? NetPageText::HotspotStateNames().indexOf(m_state->text()) : -1;
    info.nState = state >= 0 ? state : 2;
    info.nClientCount = m_clientCount ? NetPageText::PlainNumber(m_clientCount->text()) : 0;
    info.strLocalIP = m_localIP ? ToUtf8(m_localIP->text()) : std::string();
}

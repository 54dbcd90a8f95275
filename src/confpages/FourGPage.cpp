#include "FourGPage.h"

#include <QCheckBox>
#include <QLabel>

#include "DataLabel.h"
#include "NetPageText.h"

using NetPageText::ToUtf8;
using NetPageText::Utf8;

FourGPage::FourGPage(QWidget* parent) : QWidget(parent) {}

double FourGPage::SignalPercent(double dSignal) {
    return NetPageText::SignalPercent(dSignal);
}

void FourGPage::InitUI(QWidget* form) {
    if (m_enable) disconnect(m_enable, &QCheckBox::clicked, this, &FourGPage::CleanStateInfo);
    m_enable = form->findChild<QCheckBox*>(QStringLiteral("_4GEnableCheckBox"));
    m_state = FindDataLabel(form, QStringLiteral("_4GStateContentLabel"));
    m_signal = FindDataLabel(form, QStringLiteral("_4GSignalContentLabel"));
    m_onlineTime = FindDataLabel(form, QStringLiteral("_4GOnlineTimeContentLabel"));
    if (m_enable) connect(m_enable, &QCheckBox::clicked, this, &FourGPage::CleanStateInfo);
}

void FourGPage::ShowDisconnected() {
    if (m_state) m_state->setText(NetPageText::ConnectStateNames().at(0));
    if (m_signal) m_signal->setText(QStringLiteral("0%"));
    if (m_onlineTime) m_onlineTime->setText(QStringLiteral("00:00:00"));
}

void FourGPage::CleanStateInfo(bool bChecked) {
    if (!bChecked) ShowDisconnected();
}

void FourGPage::UpdateInfoUI(st4GConnectInfo info) {
    if (!m_enable) return;
    if (info.nState != 0 && info.nState != 1) return;
    m_enable->setChecked(info.nEnable == 1);
    if (info.nEnable == 1) {
        if (m_state) m_state->setText(NetPageText::ConnectStateNames().at(info.nState));
        if (m_signal) m_signal->setText(NetPageText::SignalText(info.dSignal));
        if (m_onlineTime) m_onlineTime->setText(Utf8(info.strOnlineTime));
    } else {
        ShowDisconnected();
    }
    m_strParam1 = info.strParam1;
    m_strParam2 = info.strParam2;
    m_strParam3 = info.strParam3;
    m_strParam4 = info.strParam4;
}

void FourGPage::CollectInfo(st4GConnectInfo& info) {
    if (!m_enable) return;
    info.nEnable = m_enable->isChecked() ? 1 : 0;
    const int state = m_state ? NetPageText::ConnectStateNames().indexOf(m_state->text()) : -1;
    info.nState = state >= 0 ? state : 0;
    info.dSignal = m_signal ? NetPageText::PlainNumber(m_signal->text()) : 0;
    info.strParam1 = m_strParam1;
    info.strParam2 = m_strParam2;
    info.strParam3 = m_strParam3;
    info.strParam4 = m_strParam4;
    info.strOnlineTime = m_onlineTime ? ToUtf8(m_onlineTime->text()) : std::string();
}

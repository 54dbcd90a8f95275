/*
 * Shows the box's 4G record and builds one back from the same widgets. UpdateInfoUI fills the
 * switch and labels and keeps four extra strings aside; CollectInfo reads the widgets and returns
 * those strings unchanged, so a record has to be shown before one is collected for writing.
 */
#include "confpages/FourGPage.h"

#include "confpages/DataLabel.h"
#include "confpages/NetPageText.h"
#include "ui_FourGPage.h"

using NetPageText::ToUtf8;
using NetPageText::Utf8;

FourGPage::FourGPage(QWidget* parent) : QWidget(parent), m_ui(new Ui::FourGPage) {
    m_ui->setupUi(this);
    ShowAsData({m_ui->_4GStateContentLabel, m_ui->_4GSignalContentLabel, m_ui->_4GOnlineTimeContentLabel});
    // Slots run in the order they are connected, so a directly connected SwitchClicked listener
    // already finds the labels reset.
    connect(m_ui->_4GEnableCheckBox, &QCheckBox::clicked, this, &FourGPage::CleanStateInfo);
    connect(m_ui->_4GEnableCheckBox, &QCheckBox::clicked, this, &FourGPage::SwitchClicked);
}

FourGPage::~FourGPage() = default;

bool FourGPage::IsOn() const {
    return m_ui->_4GEnableCheckBox->isChecked();
}

double FourGPage::SignalPercent(double dSignal) {
    return NetPageText::SignalPercent(dSignal);
}

void FourGPage::ShowDisconnected() {
    m_ui->_4GStateContentLabel->setText(NetPageText::ConnectStateNames().at(0));
    m_ui->_4GSignalContentLabel->setText(QStringLiteral("0%"));
    m_ui->_4GOnlineTimeContentLabel->setText(QStringLiteral("00:00:00"));
}

void FourGPage::CleanStateInfo(bool bChecked) {
    if (!bChecked) ShowDisconnected();
}

void FourGPage::UpdateInfoUI(st4GConnectInfo info) {
    // The state is used below as an index into a list of two names, so only 0 and 1 may get
    // through.
    if (info.nState != 0 && info.nState != 1) return;
    // setChecked does not emit clicked, so showing a record is not reported as a user's switch.
    m_ui->_4GEnableCheckBox->setChecked(info.nEnable == 1);
    if (info.nEnable == 1) {
        m_ui->_4GStateContentLabel->setText(NetPageText::ConnectStateNames().at(info.nState));
        m_ui->_4GSignalContentLabel->setText(NetPageText::SignalText(info.dSignal));
        m_ui->_4GOnlineTimeContentLabel->setText(Utf8(info.strOnlineTime));
    } else {
        ShowDisconnected();
    }
    m_strParam1 = info.strParam1;
    m_strParam2 = info.strParam2;
    m_strParam3 = info.strParam3;
    m_strParam4 = info.strParam4;
}

void FourGPage::CollectInfo(st4GConnectInfo& info) {
    info.nEnable = m_ui->_4GEnableCheckBox->isChecked() ? 1 : 0;
    // The state is kept only as label text, so it is recovered from its position in the name list;
    // a text not found there counts as 0, disconnected.
    const int state = NetPageText::ConnectStateNames().indexOf(m_ui->_4GStateContentLabel->text());
    info.nState = state >= 0 ? state : 0;
    info.dSignal = NetPageText::PlainNumber(m_ui->_4GSignalContentLabel->text());
    info.strParam1 = m_strParam1;
    info.strParam2 = m_strParam2;
    info.strParam3 = m_strParam3;
    info.strParam4 = m_strParam4;
    info.strOnlineTime = ToUtf8(m_ui->_4GOnlineTimeContentLabel->text());
}

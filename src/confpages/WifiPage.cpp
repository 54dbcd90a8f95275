#include "WifiPage.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QStackedWidget>

namespace {
const int kClientPage = 0;
const int kHotspotPage = 1;
}  // namespace

WifiPage::WifiPage(QWidget* parent) : QWidget(parent) {}

void WifiPage::InitUI(QWidget* form) {
    m_wifiRadio = form->findChild<QRadioButton*>(QStringLiteral("wifiRadioButton"));
    m_hotspotRadio = form->findChild<QRadioButton*>(QStringLiteral("hotspotRadioButton"));
    m_stack = form->findChild<QStackedWidget*>(QStringLiteral("wifiStackedWidget"));

    if (m_wifiRadio) m_wifiRadio->setChecked(true);
    if (!m_group) {
        m_group = new QButtonGroup(this);
        m_group->setExclusive(true);
        connect(m_group, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
                &WifiPage::DisplayConnectInfoPage);
    }
    for (QAbstractButton* button : m_group->buttons()) m_group->removeButton(button);
    if (m_wifiRadio) m_group->addButton(m_wifiRadio);
    if (m_hotspotRadio) m_group->addButton(m_hotspotRadio);
}

void WifiPage::DisplayConnectInfoPage(QAbstractButton* btn) {
    if (!m_stack) return;
    const int page = (btn == m_wifiRadio) ? kClientPage : kHotspotPage;
    if (m_stack->currentIndex() != page) m_stack->setCurrentIndex(page);
}

int WifiPage::GetWorkMode() {
    if (!m_group) return 0;
    QAbstractButton* checked = m_group->checkedButton();
    return (checked && checked != m_wifiRadio) ? 1 : 0;
}

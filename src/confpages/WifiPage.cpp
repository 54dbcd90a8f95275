/*
 * Switches between the client and hotspot pages, which share one adapter switch. A click on a
 * radio button reaches DisplayConnectInfoPage through the group, the stack then changes page, and
 * that change goes out as ModeShown. GetWorkMode answers from the radios and ShownMode from the
 * stack.
 */
#include "confpages/WifiPage.h"

#include <QButtonGroup>

#include "confpages/HotspotPage.h"
#include "confpages/WifiClientPage.h"
#include "ui_WifiPage.h"

WifiPage::WifiPage(QWidget* parent) : QWidget(parent), m_ui(new Ui::WifiPage) {
    m_ui->setupUi(this);
    m_ui->wifiConnectPage->SetEnableBox(m_ui->wifiAdapterEnableCheckBox);
    m_ui->hotspotConnectPage->SetEnableBox(m_ui->wifiAdapterEnableCheckBox);
    m_ui->wifiRadioButton->setChecked(true);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    m_group->addButton(m_ui->wifiRadioButton);
    m_group->addButton(m_ui->hotspotRadioButton);
    // buttonClicked follows clicks, not setChecked(), so checking a radio in code does not turn
    // the page.
    connect(m_group, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
            &WifiPage::DisplayConnectInfoPage);
    connect(m_ui->wifiStackedWidget, &QStackedWidget::currentChanged, this, &WifiPage::ModeShown);
}

WifiPage::~WifiPage() = default;

WifiClientPage* WifiPage::Client() const {
    return m_ui->wifiConnectPage;
}

HotspotPage* WifiPage::Hotspot() const {
    return m_ui->hotspotConnectPage;
}

void WifiPage::DisplayConnectInfoPage(QAbstractButton* btn) {
    const int page = (btn == m_ui->wifiRadioButton) ? kClientMode : kHotspotMode;
    if (m_ui->wifiStackedWidget->currentIndex() != page) m_ui->wifiStackedWidget->setCurrentIndex(page);
}

int WifiPage::GetWorkMode() {
    // No checked button counts as client mode.
    QAbstractButton* checked = m_group->checkedButton();
    return (checked && checked != m_ui->wifiRadioButton) ? 1 : 0;
}

WifiPage::Mode WifiPage::ShownMode() const {
    return m_ui->wifiStackedWidget->currentIndex() == kHotspotMode ? kHotspotMode : kClientMode;
}

// Uses click() so that the group's signal fires and the page follows. Asking for the hotspot from
// client mode moves the stack to index 1 and emits ModeShown(1); asking for a mode whose radio is
// already checked does nothing.
void WifiPage::ShowMode(Mode mode) {
    QRadioButton* radio = mode == kHotspotMode ? m_ui->hotspotRadioButton : m_ui->wifiRadioButton;
    if (!radio->isChecked()) radio->click();
}

bool WifiPage::IsAdapterOn() const {
    return m_ui->wifiAdapterEnableCheckBox->isChecked();
}

#pragma once

#include <QWidget>
#include <string>
#include <utility>
#include <vector>

#include "DeviceRecords.h"

class IPAddressCtrl;
class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QPushButton;
class QRadioButton;
class QStackedWidget;

// The "网络" tab: the box's adapters, the addressing of the selected one and the connection area that fits
// its type. It sends nothing; the dialog reads and writes the box and hands the records over.
class NetworkPage : public QWidget {
    Q_OBJECT
public:
    // Pages of the connection area.
    enum ConnectPage { kLanPage = 0, kWifiPage = 1, k4GPage = 2 };

    explicit NetworkPage(QWidget* parent = nullptr);

    // Binds the widgets found by name under form; nothing happens before.
    void InitUI(QWidget* form);
    // A new adapter list (UTF-8 name, adapter number); the selected name is kept when it is still there,
    // else the first adapter is selected.
    void UpdateAdapterListUI(std::vector<std::pair<std::string, int>> list);
    // Shows the addressing read for strAdapterName; a record for another adapter than the selected one is
    // ignored.
    void UpdateAdapterInfoUI(QString strAdapterName, stAdapterCommonInfo info);
    // The selected adapter's number, -1 when there is none; strAdapterName gets the adapter box's text.
    int GetCurrentAdapter(QString& strAdapterName);
    // The addressing to write; nType -1 when there is no adapter or an Ethernet adapter's addresses are wrong.
    void CollectAdapterInfo(stAdapterCommonInfo& info);

public slots:
    // The address fields are editable only with static addressing.
    void UpdateCommInfoUI(QAbstractButton* btn);
    void ResetUI();

private:
    bool m_bound = false;
    QComboBox* m_adapterCombo = nullptr;
    QPushButton* m_searchButton = nullptr;
    QRadioButton* m_staticRadio = nullptr;
    QRadioButton* m_dhcpRadio = nullptr;
    IPAddressCtrl* m_ip = nullptr;
    IPAddressCtrl* m_mask = nullptr;
    IPAddressCtrl* m_gateway = nullptr;
    IPAddressCtrl* m_dns = nullptr;
    QStackedWidget* m_connectStack = nullptr;
    QButtonGroup* m_radioGroup = nullptr;

    std::vector<std::pair<std::string, int>> m_adapters;
    // nType last read per entry of m_adapters; 0 until read.
    std::vector<int> m_adapterTypes;
};

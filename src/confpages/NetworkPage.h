#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "confpages/ConfigPage.h"
#include "boxrpc/DeviceRecords.h"

class FourGPage;
class IPAddressCtrl;
class QAbstractButton;
class QButtonGroup;
class WifiPage;

namespace Ui {
class NetworkPage;
}

// The "网络" tab: the box's adapters, the addressing of the selected one and the connection area that fits
// its type. It sends nothing; the dialog reads and writes the box and hands the records over.
class NetworkPage : public ConfigPage {
    Q_OBJECT
public:
    // Pages of the connection area.
    enum ConnectPage { kLanPage = 0, kWifiPage = 1, k4GPage = 2 };

    explicit NetworkPage(QWidget* parent = nullptr);
    ~NetworkPage() override;

    // Asks for the box's adapters; the dialog reads them, as it runs the connection area's reads and refreshes.
    void Activate() override;

    WifiPage* Wifi() const;
    FourGPage* FourG() const;
    // The connection area's page on show.
    int ShownConnectPage() const;
    bool HasSelectedAdapter() const;
    // The IP address typed for the selected adapter.
    QString AddressText() const;
    // The save button is off while a save runs.
    void EnableSave(bool bEnable);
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

signals:
    // Another adapter was selected (not while a new list is filled in).
    void AdapterChanged();
    // The connection area shows another page.
    void ConnectPageShown(int page);
    // The user asked for the box's adapters, or to save the selected one.
    void AdapterListRequested();
    void SaveRequested();

public slots:
    // The address fields are editable only with static addressing.
    void UpdateCommInfoUI(QAbstractButton* btn);
    void ResetUI() override;

private:
    std::unique_ptr<Ui::NetworkPage> m_ui;
    QButtonGroup* m_radioGroup = nullptr;

    std::vector<std::pair<std::string, int>> m_adapters;
    // nType last read per entry of m_adapters; 0 until read.
    std::vector<int> m_adapterTypes;
};

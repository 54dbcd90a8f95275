#pragma once

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "boxrpc/DeviceRecords.h"

class QCheckBox;

namespace Ui {
class WifiClientPage;
}

// The Wi-Fi client page: the network the box joins, its password and the connection state the box reports.
class WifiClientPage : public QWidget {
    Q_OBJECT
public:
    explicit WifiClientPage(QWidget* parent = nullptr);
    ~WifiClientPage() override;

    // The Wi-Fi adapter's switch, which the Wi-Fi page holds for both of its modes.
    void SetEnableBox(QCheckBox* box) { m_enable = box; }
    QString SelectedSsid() const;
    // Network names as the box sees them; the selection stays on the same name when it is still there.
    void UpdateSsidListUI(std::vector<std::string> ssids);
    // A record for a name that is not listed, or with an unknown state, is ignored.
    void UpdateInfoUI(stWifiConnectInfo info);
    // The periodic read: only state, signal and duration.
    void UpdateStateUI(stWifiConnectInfo info);
    void CollectInfo(stWifiConnectInfo& info);

    static double SignalPercent(double dSignal);

signals:
    // The user asked for the networks the box sees.
    void SearchRequested();

private:
    // Index of the record's network in the list, or -1 when the record is to be ignored.
    int AcceptedIndex(const stWifiConnectInfo& info) const;
    void ShowState(const stWifiConnectInfo& info);

    std::unique_ptr<Ui::WifiClientPage> m_ui;
    QCheckBox* m_enable = nullptr;
};

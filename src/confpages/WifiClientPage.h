#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "DeviceRecords.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// The Wi-Fi client page: the network the box joins, its password and the connection state the box reports.
class WifiClientPage : public QWidget {
    Q_OBJECT
public:
    explicit WifiClientPage(QWidget* parent = nullptr);

    void InitUI(QWidget* form);
    // Network names as the box sees them; the selection stays on the same name when it is still there.
    void UpdateSsidListUI(std::vector<std::string> ssids);
    // A record for a name that is not listed, or with an unknown state, is ignored.
    void UpdateInfoUI(stWifiConnectInfo info);
    // The periodic read: only state, signal and duration.
    void UpdateStateUI(stWifiConnectInfo info);
    void CollectInfo(stWifiConnectInfo& info);

    static double SignalPercent(double dSignal);

private:
    // Index of the record's network in the list, or -1 when the record is to be ignored.
    int AcceptedIndex(const stWifiConnectInfo& info) const;
    void ShowState(const stWifiConnectInfo& info);

    QCheckBox* m_enable = nullptr;
    QComboBox* m_ssids = nullptr;
    QLineEdit* m_passwd = nullptr;
    QLabel* m_state = nullptr;
    QLabel* m_signal = nullptr;
    QLabel* m_onlineTime = nullptr;
};

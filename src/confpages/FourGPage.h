#pragma once

#include <QWidget>
#include <string>

#include "DeviceRecords.h"

class QCheckBox;
class QLabel;

// The 4G page: whether the adapter is on, and its connection state, signal and duration.
class FourGPage : public QWidget {
    Q_OBJECT
public:
    explicit FourGPage(QWidget* parent = nullptr);

    void InitUI(QWidget* form);
    // A record with an unknown state is ignored entirely.
    void UpdateInfoUI(st4GConnectInfo info);
    void CollectInfo(st4GConnectInfo& info);

    static double SignalPercent(double dSignal);

public slots:
    // Switching the adapter off shows it disconnected at once instead of waiting for the next read.
    void CleanStateInfo(bool bChecked);

private:
    void ShowDisconnected();

    QCheckBox* m_enable = nullptr;
    QLabel* m_state = nullptr;
    QLabel* m_signal = nullptr;
    QLabel* m_onlineTime = nullptr;
    // Opaque to the client: written back as last read.
    std::string m_strParam1;
    std::string m_strParam2;
    std::string m_strParam3;
    std::string m_strParam4;
};

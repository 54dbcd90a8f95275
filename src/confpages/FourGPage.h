#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "boxrpc/DeviceRecords.h"

namespace Ui {
class FourGPage;
}

// The 4G page: whether the adapter is on, and its connection state, signal and duration.
class FourGPage : public QWidget {
    Q_OBJECT
public:
    explicit FourGPage(QWidget* parent = nullptr);
    ~FourGPage() override;

    // Whether the adapter's switch is on, as shown.
    bool IsOn() const;
    // A record with an unknown state is ignored entirely.
    void UpdateInfoUI(st4GConnectInfo info);
    void CollectInfo(st4GConnectInfo& info);

    static double SignalPercent(double dSignal);

signals:
    // The user flipped the adapter's switch.
    void SwitchClicked(bool bChecked);

public slots:
    // Switching the adapter off shows it disconnected at once instead of waiting for the next read.
    void CleanStateInfo(bool bChecked);

private:
    void ShowDisconnected();

    std::unique_ptr<Ui::FourGPage> m_ui;
    // Opaque to the client: written back as last read.
    std::string m_strParam1;
    std::string m_strParam2;
    std::string m_strParam3;
    std::string m_strParam4;
};

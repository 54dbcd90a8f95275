#pragma once

#include <QWidget>
#include <memory>

#include "boxrpc/DeviceRecords.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;

namespace Ui {
class HotspotPage;
}

// The hotspot page: the box's own Wi-Fi network, its password (the default one or typed by hand) and state.
class HotspotPage : public QWidget {
    Q_OBJECT
public:
    // Starts with the default password.
    explicit HotspotPage(QWidget* parent = nullptr);
    ~HotspotPage() override;

    // The Wi-Fi adapter's switch, which the Wi-Fi page holds for both of its modes.
    void SetEnableBox(QCheckBox* box) { m_enable = box; }
    void UpdateInfoUI(stWifiHotspotInfo info);
    void UpdateStateUI(stWifiHotspotInfo info);
    void CollectInfo(stWifiHotspotInfo& info);

public slots:
    // The default radio fills in the default password; the manual one clears the field for typing.
    void UpdatePasswd(QAbstractButton* btn);

private:
    std::unique_ptr<Ui::HotspotPage> m_ui;
    QCheckBox* m_enable = nullptr;
    QButtonGroup* m_group = nullptr;
};

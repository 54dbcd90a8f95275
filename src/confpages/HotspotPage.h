#pragma once

#include <QWidget>

#include "DeviceRecords.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// The hotspot page: the box's own Wi-Fi network, its password (the default one or typed by hand) and state.
class HotspotPage : public QWidget {
    Q_OBJECT
public:
    explicit HotspotPage(QWidget* parent = nullptr);

    // Binds the widgets found by name under form and starts with the default password.
    void InitUI(QWidget* form);
    void UpdateInfoUI(stWifiHotspotInfo info);
    void UpdateStateUI(stWifiHotspotInfo info);
    void CollectInfo(stWifiHotspotInfo& info);

public slots:
    // The default radio fills in the default password; the manual one clears the field for typing.
    void UpdatePasswd(QAbstractButton* btn);

private:
    QCheckBox* m_enable = nullptr;
    QLabel* m_ssid = nullptr;
    QLineEdit* m_passwd = nullptr;
    QRadioButton* m_defaultRadio = nullptr;
    QRadioButton* m_manualRadio = nullptr;
    QLabel* m_state = nullptr;
    QLabel* m_clientCount = nullptr;
    QLabel* m_localIP = nullptr;
    QButtonGroup* m_group = nullptr;
};

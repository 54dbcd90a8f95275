#pragma once

#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QRadioButton;
class QStackedWidget;

// The Wi-Fi connection area: picks between the box joining a network (client) and running its own hotspot.
class WifiPage : public QWidget {
    Q_OBJECT
public:
    explicit WifiPage(QWidget* parent = nullptr);

    // Binds the mode radios and the page stack found by name under form; client mode is checked.
    void InitUI(QWidget* form);
    // 1 for hotspot, 0 for client.
    int GetWorkMode();

public slots:
    void DisplayConnectInfoPage(QAbstractButton* btn);

private:
    QRadioButton* m_wifiRadio = nullptr;
    QRadioButton* m_hotspotRadio = nullptr;
    QStackedWidget* m_stack = nullptr;
    QButtonGroup* m_group = nullptr;
};

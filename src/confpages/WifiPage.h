#pragma once

#include <QWidget>
#include <memory>

class HotspotPage;
class QAbstractButton;
class QButtonGroup;
class WifiClientPage;

namespace Ui {
class WifiPage;
}

// The Wi-Fi connection area: the adapter's switch, and the pick between the box joining a network (client)
// and running its own hotspot, each on a page of its own.
class WifiPage : public QWidget {
    Q_OBJECT
public:
    // The pages of the mode stack.
    enum Mode { kClientMode = 0, kHotspotMode = 1 };

    // Client mode is checked.
    explicit WifiPage(QWidget* parent = nullptr);
    ~WifiPage() override;

    WifiClientPage* Client() const;
    HotspotPage* Hotspot() const;
    // 1 for hotspot, 0 for client, as the radios say.
    int GetWorkMode();
    // The mode whose page is on show.
    Mode ShownMode() const;
    // Shows mode as the user's click on its radio would.
    void ShowMode(Mode mode);
    bool IsAdapterOn() const;

signals:
    // The page on show changed.
    void ModeShown(int mode);

public slots:
    void DisplayConnectInfoPage(QAbstractButton* btn);

private:
    std::unique_ptr<Ui::WifiPage> m_ui;
    QButtonGroup* m_group = nullptr;
};

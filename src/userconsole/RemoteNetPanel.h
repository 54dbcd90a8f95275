#pragma once

#include <QGroupBox>
#include <functional>
#include <vector>

#include "tunnel/ReachProbe.h"
#include "tunnel/RemoteNets.h"
#include "tunnel/TunnelModel.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

// The other side of the connected box's tunnel: the tunnel's and the server's addresses, time and bytes, the
// networks it routes with what on the PC they clash with, and a check whether a device there answers on a
// port. Hidden while no tunnel is up. It only shows: the reading and the checks are the tunnel library's.
class RemoteNetPanel : public QGroupBox {
    Q_OBJECT
public:
    using AdapterSource = std::function<std::vector<Tunnel::AdapterNet>()>;

    explicit RemoteNetPanel(QWidget* parent = nullptr);

    // Where the PC's adapters come from: the platform's list unless a test gives its own.
    void SetAdapterSource(AdapterSource source) { m_adapters = std::move(source); }
    // The box being connected and the tunnel server's address: a new connect.
    void SetBox(const QString& sn, const QString& server);
    void SetNets(const Tunnel::TunnelNets& nets);
    void SetStatus(const Tunnel::Status& status, qint64 nowMs);

    const std::vector<Tunnel::Clash>& Clashes() const { return m_clashes; }
    QListWidget* NetList() const { return m_nets; }
    QListWidget* HistoryList() const { return m_history; }
    QComboBox* HostBox() const { return m_host; }
    QComboBox* PortBox() const { return m_port; }
    QPushButton* CheckButton() const { return m_check; }

signals:
    // Once per connect, when the tunnel is up and clashes keep traffic from it.
    void ClashWarning(QString text);

private:
    // Lists the adapters and compares; warns once the tunnel is up.
    void Recheck();
    void Warn();
    void ShowNets();
    void StartCheck();
    void CheckDone(const ReachResult& result);
    void ShowHistory();
    // The port typed or picked; 0 when none.
    quint16 PickedPort() const;

    AdapterSource m_adapters;
    QString m_sn;
    QString m_server;
    Tunnel::TunnelNets m_netsRead;
    std::vector<Tunnel::Clash> m_clashes;
    bool m_up = false;
    // The networks of the running tunnel were compared with the adapters.
    bool m_checked = false;
    bool m_warned = false;

    QLabel* m_tunnelIp;
    QLabel* m_serverIp;
    QLabel* m_duration;
    QLabel* m_bytes;
    QListWidget* m_nets;
    QComboBox* m_host;
    QComboBox* m_port;
    QPushButton* m_check;
    QListWidget* m_history;
    ReachProbe m_probe;
    ReachHistory m_results;
};

/*
 * Shows a tunnel's addresses, traffic, routed networks and reach checks from what its owner passes
 * in. SetBox starts a new connect, SetNets takes the networks and compares them with the adapters,
 * and SetStatus decides whether the panel is visible and when a clash may be announced. m_up,
 * m_checked and m_warned tie these together, so that the networks may arrive before or after the
 * tunnel is up. A reach check runs apart from this, from StartCheck through the probe's Finished
 * signal to CheckDone.
 */
#include "userconsole/RemoteNetPanel.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/native/Adapters.h"
#include "tunnel/TunnelText.h"

namespace {

// The field ports a user most often asks about; any other number may be typed.
const struct {
    quint16 port;
    // An empty name makes the entry the bare number, as in "80"; otherwise both are joined, as in
    // "502 Modbus/TCP".
    const char* name;
} kPorts[] = {{502, "Modbus/TCP"}, {102, "S7"}, {44818, "EtherNet/IP"}, {4840, "OPC UA"}, {80, ""},
              {443, ""},           {22, ""},    {5900, "VNC"},          {3389, ""}};

QString Net(const Tunnel::IpNet& net) {
    return QString::fromStdString(Tunnel::ToString(net));
}

// A colon marks an IPv6 literal, which needs brackets to keep the port apart: fe80::1 with port
// 502 becomes [fe80::1]:502.
QString HostPort(const QString& host, quint16 port) {
    return host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]:%2").arg(host).arg(port)
                                           : QStringLiteral("%1:%2").arg(host).arg(port);
}

}  // namespace

RemoteNetPanel::RemoteNetPanel(QWidget* parent)
    : QGroupBox(tr("远端网络"), parent),
      m_adapters([] { return Tunnel::AdapterNets(ListAdapters()); }),
      m_tunnelIp(new QLabel(this)),
      m_serverIp(new QLabel(this)),
      m_duration(new QLabel(this)),
      m_bytes(new QLabel(this)),
      m_nets(new QListWidget(this)),
      m_host(new QComboBox(this)),
      m_port(new QComboBox(this)),
      m_check(new QPushButton(tr("检测"), this)),
      m_history(new QListWidget(this)) {
    setObjectName(QStringLiteral("remoteNetPanel"));
    auto* form = new QFormLayout;
    form->addRow(tr("隧道地址"), m_tunnelIp);
    form->addRow(tr("服务器地址"), m_serverIp);
    form->addRow(tr("已连接"), m_duration);
    form->addRow(tr("流量"), m_bytes);
    // Plain text keeps Qt from reading markup into addresses that come from outside the panel.
    for (QLabel* label : {m_tunnelIp, m_serverIp, m_duration, m_bytes}) {
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }

    m_host->setEditable(true);
    m_host->setMinimumContentsLength(16);
    m_host->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_port->setEditable(true);
    for (const auto& p : kPorts)
        m_port->addItem(
            *p.name ? QStringLiteral("%1 %2").arg(p.port).arg(QLatin1String(p.name)) : QString::number(p.port), p.port);
    auto* reach = new QHBoxLayout;
    reach->addWidget(new QLabel(tr("主机"), this));
    reach->addWidget(m_host, 1);
    reach->addWidget(new QLabel(tr("端口"), this));
    reach->addWidget(m_port);
    reach->addWidget(m_check);

    m_nets->setSelectionMode(QAbstractItemView::NoSelection);
    m_nets->setIconSize(QSize(16, 16));
    m_history->setSelectionMode(QAbstractItemView::NoSelection);
    m_nets->setMaximumHeight(110);
    m_history->setMaximumHeight(110);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_nets);
    layout->addLayout(reach);
    layout->addWidget(m_history);

    connect(m_check, &QPushButton::clicked, this, &RemoteNetPanel::StartCheck);
    connect(&m_probe, &ReachProbe::Finished, this, &RemoteNetPanel::CheckDone);
    hide();
}

// Clearing m_warned allows one more clash warning. SetStatus leaves the flag alone, so a reconnect
// without a new SetBox does not warn twice.
void RemoteNetPanel::SetBox(const QString& sn, const QString& server) {
    m_sn = sn;
    m_server = server;
    m_warned = false;
    m_serverIp->setText(server);
    ShowHistory();
}

void RemoteNetPanel::SetNets(const Tunnel::TunnelNets& nets) {
    m_netsRead = nets;
    const QString picked = m_host->currentText();
    m_host->clear();
    for (const Tunnel::RemoteNet& r : nets.routes)
        m_host->addItem(QString::fromStdString(Tunnel::ToString(Tunnel::FirstHost(r.net))));
    if (!picked.isEmpty() && m_host->findText(picked) < 0) m_host->setEditText(picked);
    // Checked as soon as the push reply is read: a moment before the tunnel is up, and out of its way.
    Recheck();
}

// The panel stays visible while reconnecting, but m_up is true only when Connected, so each return
// to Connected counts as coming up again. For example, Reconnecting clears m_checked; if SetNets
// then runs before Connected, its comparison stands and only Warn is called, and if it does not,
// Recheck compares the networks read earlier with the adapters of now.
void RemoteNetPanel::SetStatus(const Tunnel::Status& status, qint64 nowMs) {
    const bool up = status.phase == Tunnel::Phase::Connected || status.phase == Tunnel::Phase::Reconnecting;
    const bool cameUp = status.phase == Tunnel::Phase::Connected && !m_up;
    m_up = status.phase == Tunnel::Phase::Connected;
    // Down: the next push (or, without one, the next time up) checks again; the PC's adapters may have
    // changed, which is often why a tunnel reconnects.
    if (status.phase == Tunnel::Phase::Stopped || status.phase == Tunnel::Phase::Failed ||
        status.phase == Tunnel::Phase::Reconnecting)
        m_checked = false;
    setVisible(up);
    if (!up) return;
    // Until the status carries an address, the one read with the networks stands in.
    m_tunnelIp->setText(QString::fromStdString(status.localIp.empty() ? m_netsRead.local4 : status.localIp));
    m_duration->setText(status.phase == Tunnel::Phase::Connected ? Tunnel::DurationText(nowMs - status.connectedAtMs)
                                                                 : Tunnel::StatusLine(status, nowMs, 0));
    m_bytes->setText(tr("收 %1 / 发 %2").arg(Tunnel::ByteText(status.bytesIn), Tunnel::ByteText(status.bytesOut)));
    if (!cameUp) return;
    // The networks of this tunnel were checked when they were read; a tunnel with none is checked now.
    if (m_checked)
        Warn();
    else
        Recheck();
}

// An empty adapter source counts as no adapters, since calling an empty std::function would throw.
void RemoteNetPanel::Recheck() {
    m_clashes = Tunnel::FindClashes(m_netsRead, m_adapters ? m_adapters() : std::vector<Tunnel::AdapterNet>());
    m_checked = true;
    ShowNets();
    Warn();
}

// m_warned is set even when there is nothing to say, so the first check with the tunnel up settles
// the matter until the next SetBox; later clashes show only in the list.
void RemoteNetPanel::Warn() {
    if (!m_up || m_warned) return;
    m_warned = true;
    const QString warning = Tunnel::ClashWarning(m_clashes);
    if (!warning.isEmpty()) emit ClashWarning(warning);
}

void RemoteNetPanel::ShowNets() {
    m_nets->clear();
    const QIcon warn = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    // A full-tunnel clash is not matched to a single route, so it gets a row of its own at the top
    // and is skipped in the loop below.
    for (const Tunnel::Clash& c : m_clashes)
        if (c.kind == Tunnel::Clash::Kind::FullTunnel) new QListWidgetItem(warn, Tunnel::ClashText(c), m_nets);
    for (const Tunnel::RemoteNet& r : m_netsRead.routes) {
        QString text = Net(r.net);
        if (r.pushed) text += tr("（服务器推送）");
        bool clash = false;
        for (const Tunnel::Clash& c : m_clashes) {
            if (c.kind == Tunnel::Clash::Kind::FullTunnel || c.remote != r.net) continue;
            text += QStringLiteral(" · ") + Tunnel::ClashText(c);
            clash = true;
        }
        new QListWidgetItem(clash ? warn : QIcon(), text, m_nets);
    }
    if (m_netsRead.routes.empty() && m_clashes.empty()) new QListWidgetItem(tr("隧道未路由其他网络"), m_nets);
}

// Reads the leading digits, so "502 Modbus/TCP" gives 502. Text without leading digits fails in
// toUInt, and 0 or 70000 is out of range; all of these return 0.
quint16 RemoteNetPanel::PickedPort() const {
    const QString text = m_port->currentText().trimmed();
    int digits = 0;
    while (digits < text.size() && text.at(digits).isDigit()) ++digits;
    bool ok = false;
    const uint port = text.left(digits).toUInt(&ok);
    return ok && port > 0 && port <= 65535 ? quint16(port) : 0;
}

void RemoteNetPanel::StartCheck() {
    const QString host = m_host->currentText().trimmed();
    const quint16 port = PickedPort();
    if (host.isEmpty() || port == 0) return;
    // Disabled until CheckDone, so the button cannot start a second probe while one runs.
    m_check->setEnabled(false);
    m_check->setText(tr("检测中…"));
    m_probe.Start(host, port);
}

void RemoteNetPanel::CheckDone(const ReachResult& result) {
    m_check->setEnabled(true);
    m_check->setText(tr("检测"));
    m_results.Add(m_sn, result);
    ShowHistory();
}

void RemoteNetPanel::ShowHistory() {
    m_history->clear();
    for (const ReachResult& r : m_results.Of(m_sn))
        m_history->addItem(QStringLiteral("%1  %2  %3")
                               .arg(r.when.toString(QStringLiteral("HH:mm:ss")), HostPort(r.host, r.port), r.Text()));
}

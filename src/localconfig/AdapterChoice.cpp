#include "localconfig/AdapterChoice.h"

#include <QStringList>

namespace {
// Names of the adapters of virtual machines and containers, which report themselves as wired Ethernet.
bool LooksVirtual(const QString& name) {
    static const QStringList prefixes{
        QStringLiteral("vEthernet"), QStringLiteral("VMware"), QStringLiteral("VirtualBox"), QStringLiteral("docker"),
        QStringLiteral("br-"),       QStringLiteral("virbr"),  QStringLiteral("veth"),       QStringLiteral("vmnet")};
    for (const QString& prefix : prefixes)
        if (name.startsWith(prefix, Qt::CaseInsensitive)) return true;
    return false;
}

// Higher is better; 0 for loopback, tunnels and point-to-point links, which never reach a box's network.
int Rank(const AdapterFacts& a) {
    int kind = 0;
    switch (a.type) {
        case QNetworkInterface::Ethernet:
            kind = LooksVirtual(a.name) ? 2 : 3;
            break;
        case QNetworkInterface::Wifi:
        case QNetworkInterface::Unknown:
            kind = 1;
            break;
        default:
            return 0;
    }
    // One that can send now wins over any kind that cannot.
    return (a.up && a.hasIPv4 ? 4 : 0) + kind;
}
}  // namespace

AdapterFacts FactsOf(const QNetworkInterface& iface) {
    AdapterFacts facts;
    facts.name = iface.humanReadableName();
    facts.type = iface.type();
    const auto flags = iface.flags();
    facts.up = (flags & QNetworkInterface::IsUp) && (flags & QNetworkInterface::IsRunning);
    for (const QNetworkAddressEntry& entry : iface.addressEntries())
        if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) facts.hasIPv4 = true;
    return facts;
}

int PreferredScanAdapter(const QList<AdapterFacts>& adapters) {
    int best = adapters.isEmpty() ? -1 : 0;
    int bestRank = 0;
    for (int i = 0; i < adapters.size(); ++i) {
        const int rank = Rank(adapters.at(i));
        if (rank > bestRank) {
            best = i;
            bestRank = rank;
        }
    }
    return best;
}

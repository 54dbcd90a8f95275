#pragma once

#include <QList>
#include <QNetworkInterface>
#include <QString>

// What the scan's adapter choice looks at, one per adapter in the list the user picks from.
struct AdapterFacts {
    QString name;  // as shown to the user
    QNetworkInterface::InterfaceType type = QNetworkInterface::Unknown;
    bool up = false;       // up and running (a cable in, or associated)
    bool hasIPv4 = false;  // the scan sends from an IPv4 address
};

AdapterFacts FactsOf(const QNetworkInterface& iface);

// The adapter to preselect for the scan: a wired one that is up with an IPv4 address if any, chosen by its
// type, not its name (which is the system's, in the system's language). -1 for an empty list.
int PreferredScanAdapter(const QList<AdapterFacts>& adapters);

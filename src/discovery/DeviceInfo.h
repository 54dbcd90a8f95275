#pragma once

// One box found by a scan. Texts are kept as the bytes received; the rest of the client uses strIP only.

#include <QMetaType>
#include <QVector>
#include <string>

struct stDeviceInfo {
    std::string strInfo;  // first text of a box's reply; empty for hosts seen asking for an address
    std::string strIP;    // dotted IPv4 text; the key for duplicates
    int nInfo = 0;        // integer of a box's reply; 0 for hosts seen asking for an address
};

// QVector<stDeviceInfo> is then a known type too; queued signals still need it registered at run time.
Q_DECLARE_METATYPE(stDeviceInfo)

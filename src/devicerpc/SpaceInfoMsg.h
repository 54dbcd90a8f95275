/*
 * Ties the base read job to GetSpaceInfo and declares the Complete signal that carries an
 * stSpaceInfo.
 */
#pragma once

#include "DeviceReadMsg.h"

// Storage and memory sizes.
class SpaceInfoMsg : public DeviceReadMsg<SpaceInfoMsg, stSpaceInfo> {
    Q_OBJECT
public:
    explicit SpaceInfoMsg(BoxRpcClient* client) : DeviceReadMsg(client, &BoxRpcClient::GetSpaceInfo) {}

signals:
    void Complete(bool bSuc, stSpaceInfo info);
};

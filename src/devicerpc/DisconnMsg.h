#pragma once

#include "DeviceRpcClient.h"
#include "MsgBase.h"

// Drops the client's connection.
class DisconnMsg : public MsgBase {
    Q_OBJECT
public:
    explicit DisconnMsg(DeviceRpcClient* client);
    void Execute() override;

signals:
    void Complete();

private:
    DeviceRpcClient* m_client;
};

#pragma once

#include "BoxRpcClient.h"
#include "MsgBase.h"

// Drops the client's connection.
class DisconnMsg : public MsgBase {
    Q_OBJECT
public:
    explicit DisconnMsg(BoxRpcClient* client);
    void Execute() override;

signals:
    void Complete();

private:
    BoxRpcClient* m_client;
};

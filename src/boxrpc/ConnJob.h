#pragma once

#include "lumo/Address.h"

#include "boxrpc/BoxJob.h"
#include "boxrpc/BoxRpcClient.h"

// Connects the client to a box's configuration service.
class ConnJob : public BoxJob {
    Q_OBJECT
public:
    ConnJob(BoxRpcClient* client, Lumo::Net::Address address);
    void Execute() override;

signals:
    void Complete(bool bSuc);

private:
    BoxRpcClient* m_client;
    Lumo::Net::Address m_address;
};

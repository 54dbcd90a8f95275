/*
 * Declares a job whose completion signal carries no result, so a receiver learns only that it ran.
 */
#pragma once

#include "boxrpc/BoxJob.h"
#include "boxrpc/BoxRpcClient.h"

// Drops the client's connection.
class DisconnJob : public BoxJob {
    Q_OBJECT
public:
    explicit DisconnJob(BoxRpcClient* client);
    void Execute() override;

signals:
    void Complete();

private:
    BoxRpcClient* m_client;
};

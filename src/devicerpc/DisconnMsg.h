/*
 * Message that ends a client's connection and signals without an outcome; the client pointer is
 * borrowed, so the client must outlive the message.
 */
#pragma once

#include "BoxJob.h"
#include "BoxRpcClient.h"

// Drops the client's connection.
class DisconnMsg : public BoxJob {
    Q_OBJECT
public:
    explicit DisconnMsg(BoxRpcClient* client);
    void Execute() override;

signals:
    void Complete();

private:
    BoxRpcClient* m_client;
};

/*
 * Disconnects when there is a client and reports completion even without one.
 */
#include "boxrpc/DisconnJob.h"

DisconnJob::DisconnJob(BoxRpcClient* client) : m_client(client) {}

void DisconnJob::Execute() {
    if (m_client) m_client->Disconnect();
    emit Complete();
}

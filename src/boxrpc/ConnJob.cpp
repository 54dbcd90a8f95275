/*
 * Emits the outcome of Connect; a null client reports failure.
 */
#include "boxrpc/ConnJob.h"

ConnJob::ConnJob(BoxRpcClient* client, Lumo::Net::Address address) : m_client(client), m_address(address) {}

void ConnJob::Execute() {
    emit Complete(m_client && m_client->Connect(m_address));
}

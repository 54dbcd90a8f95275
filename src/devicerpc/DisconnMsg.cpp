/*
 * Disconnects when there is a client and reports completion either way.
 */
#include "DisconnMsg.h"

DisconnMsg::DisconnMsg(BoxRpcClient* client) : m_client(client) {}

void DisconnMsg::Execute() {
    if (m_client) m_client->Disconnect();
    emit Complete();
}

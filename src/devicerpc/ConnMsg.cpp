/*
 * Connects the client to one address and reports the result; a null client counts as failure.
 */
#include "ConnMsg.h"

ConnMsg::ConnMsg(BoxRpcClient* client, Lumo::Net::Address address) : m_client(client), m_address(address) {}

void ConnMsg::Execute() {
    emit Complete(m_client && m_client->Connect(m_address));
}

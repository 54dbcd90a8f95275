/*
 * Answers in one Complete signal whether the client is online and whether the project has a
 * password, both false without a client.
 */
#include "QueryLoginMsg.h"

QueryLoginMsg::QueryLoginMsg(BoxRpcClient* client) : m_client(client) {}

void QueryLoginMsg::Execute() {
    if (!m_client) {
        emit Complete(false, false);
        return;
    }
    const bool bNeedCheck = m_client->projectHasPassword();
    emit Complete(m_client->IsOnline(), bNeedCheck);
}

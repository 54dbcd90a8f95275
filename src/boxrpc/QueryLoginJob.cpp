/*
 * Queries the password first and IsOnline afterwards, so the online flag describes the connection
 * after that call.
 */
#include "boxrpc/QueryLoginJob.h"

QueryLoginJob::QueryLoginJob(BoxRpcClient* client) : m_client(client) {}

void QueryLoginJob::Execute() {
    if (!m_client) {
        emit Complete(false, false);
        return;
    }
    const bool bNeedCheck = m_client->projectHasPassword();
    emit Complete(m_client->IsOnline(), bNeedCheck);
}

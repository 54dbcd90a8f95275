#pragma once

#include "boxrpc/BoxJob.h"
#include "boxrpc/BoxRpcClient.h"

// Asks whether the box's project needs a password, then whether the box is still there.
class QueryLoginJob : public BoxJob {
    Q_OBJECT
public:
    explicit QueryLoginJob(BoxRpcClient* client);
    void Execute() override;

signals:
    // bSuc: still online; bNeedCheck: a project password has to be checked (also when the box did not answer).
    void Complete(bool bSuc, bool bNeedCheck);

private:
    BoxRpcClient* m_client;
};

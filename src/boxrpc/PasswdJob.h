#pragma once

#include <QSemaphore>
#include <QString>
#include <mutex>
#include <string>

#include "boxrpc/BoxJob.h"
#include "boxrpc/BoxRpcClient.h"

// Checks the box's project password. The worker asks for it with GetPasswd() and waits until SetPasswd()
// answers from the user-interface thread (code 1: the prompt was accepted; anything else: cancelled), or
// until the queue stops, which counts as a cancellation.
class PasswdJob : public BoxJob {
    Q_OBJECT
public:
    explicit PasswdJob(BoxRpcClient* client);
    void Execute() override;
    void Cancel() override;

signals:
    void Complete(bool bSuc, QString strErrMsg);
    void GetPasswd();

public slots:
    void SetPasswd(std::string strPasswd, int nCode);

private:
    BoxRpcClient* m_client;
    QSemaphore m_answered;
    // The semaphore wakes the worker; the lock publishes the answer.
    std::mutex m_lock;
    std::string m_passwd;
    int m_code = 1;
    bool m_cancelled = false;
};

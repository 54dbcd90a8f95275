/*
 * Asks for a password, blocks on a semaphore until SetPasswd or Cancel releases it, then has the
 * client check the answer. Every failing path with a client also disconnects it.
 */
#include "boxrpc/PasswdJob.h"

PasswdJob::PasswdJob(BoxRpcClient* client) : m_client(client) {}

void PasswdJob::Execute() {
    bool cancelled = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_passwd.clear();
        m_code = 1;
        cancelled = m_cancelled;
    }
    // Nobody is asked once the queue is stopping.
    if (!cancelled) {
        emit GetPasswd();
        m_answered.acquire();
    }

    std::string passwd;
    // Code 0 stands unless an answer is taken, so a cancelled job follows the same path as a
    // refused prompt.
    int code = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_cancelled) {
            passwd.swap(m_passwd);
            code = m_code;
        }
    }

    if (code != 1 || !m_client) {
        if (m_client) m_client->Disconnect();
        emit Complete(false, tr("取消连接"));
        return;
    }
    if (m_client->projectCheckPassword(passwd)) {
        emit Complete(true, tr("连接成功"));
        return;
    }
    // IsOnline has to be read before Disconnect, because it tells a wrong password from a lost
    // connection.
    const QString text = m_client->IsOnline() ? tr("密码不正确") : tr("网络超时");
    m_client->Disconnect();
    emit Complete(false, text);
}

void PasswdJob::SetPasswd(std::string strPasswd, int nCode) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_passwd = std::move(strPasswd);
        m_code = nCode;
    }
    m_answered.release();
}

void PasswdJob::Cancel() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Nothing resets this flag, so a later Execute ends without asking.
        m_cancelled = true;
    }
    m_answered.release();
}

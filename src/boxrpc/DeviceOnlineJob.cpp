/*
 * Runs connect, password query and password check as a chain of sub-jobs, each started from the
 * slot that receives the previous one's result. Direct connections keep the chain inside Execute()
 * on the worker, while SetPasswd and Cancel come in from other threads and are passed to
 * m_passwdJob.
 */
#include "boxrpc/DeviceOnlineJob.h"

DeviceOnlineJob::DeviceOnlineJob(BoxRpcClient* client, Lumo::Net::Address address)
    : m_connJob(client, address),
      m_queryLoginJob(client),
      m_passwdJob(client),
      m_strIP(HostOf(QString::fromUtf8(address.toString().c_str()))) {
    // Queued delivery of GetPasswd to another thread needs the pointer type registered; the static
    // does this once.
    static const int registered = qRegisterMetaType<DeviceOnlineJob*>("DeviceOnlineJob*");
    Q_UNUSED(registered);
}

// For example, box:80 gives box.
QString DeviceOnlineJob::HostOf(const QString& addressText) {
    const int colon = addressText.indexOf(QLatin1Char(':'));
    return colon < 0 ? addressText : addressText.left(colon);
}

void DeviceOnlineJob::Execute() {
    connect(&m_connJob, &ConnJob::Complete, this, &DeviceOnlineJob::CompleteConnect, Qt::DirectConnection);
    m_connJob.Execute();
}

void DeviceOnlineJob::Cancel() {
    // Forwarded whichever step is running; the connect and query steps are not interrupted.
    m_passwdJob.Cancel();
}

void DeviceOnlineJob::CompleteConnect(bool bSuc) {
    if (!bSuc) {
        emit Complete(false, m_strIP, tr("连接失败"));
        return;
    }
    connect(&m_queryLoginJob, &QueryLoginJob::Complete, this, &DeviceOnlineJob::CompleteQueryLogin,
            Qt::DirectConnection);
    m_queryLoginJob.Execute();
}

void DeviceOnlineJob::CompleteQueryLogin(bool bSuc, bool bNeedCheck) {
    if (!bSuc) {
        emit Complete(false, m_strIP, tr("连接失败"));
        return;
    }
    if (!bNeedCheck) {
        emit Complete(true, m_strIP, tr("连接成功"));
        return;
    }
    // Both connections must exist before Execute(), or the request for the password would reach
    // nobody.
    connect(&m_passwdJob, &PasswdJob::Complete, this, &DeviceOnlineJob::CompletePasswdCheck, Qt::DirectConnection);
    connect(&m_passwdJob, &PasswdJob::GetPasswd, this, &DeviceOnlineJob::GetPasswdSlot, Qt::DirectConnection);
    m_passwdJob.Execute();
}

void DeviceOnlineJob::GetPasswdSlot() {
    // Passes this job along so that the receiver knows where to deliver the answer.
    emit GetPasswd(this);
}

void DeviceOnlineJob::SetPasswd(std::string strPasswd, int nCode) {
    m_passwdJob.SetPasswd(std::move(strPasswd), nCode);
}

void DeviceOnlineJob::CompletePasswdCheck(bool bSuc, QString strErrMsg) {
    emit Complete(bSuc, m_strIP, strErrMsg);
}

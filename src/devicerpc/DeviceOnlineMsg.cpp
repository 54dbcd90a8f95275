/*
 * Brings a box online in up to three steps: connect, ask whether a password is needed, and check
 * it if so. Each step's slot starts the next one or emits Complete with the host and a text.
 * During the password step GetPasswd hands out this message, and the answer comes back through
 * SetPasswd.
 */
#include "DeviceOnlineMsg.h"

DeviceOnlineMsg::DeviceOnlineMsg(BoxRpcClient* client, Lumo::Net::Address address)
    : m_connMsg(client, address),
      m_queryLoginMsg(client),
      m_passwdMsg(client),
      m_strIP(HostOf(QString::fromUtf8(address.toString().c_str()))) {
    // Registered once per process, so that GetPasswd can carry the pointer over a queued
    // connection to another thread.
    static const int registered = qRegisterMetaType<DeviceOnlineMsg*>("DeviceOnlineMsg*");
    Q_UNUSED(registered);
}

// Cuts at the first colon: "box:7000" gives "box", and a text without a colon is returned whole.
QString DeviceOnlineMsg::HostOf(const QString& addressText) {
    const int colon = addressText.indexOf(QLatin1Char(':'));
    return colon < 0 ? addressText : addressText.left(colon);
}

void DeviceOnlineMsg::Execute() {
    connect(&m_connMsg, &ConnMsg::Complete, this, &DeviceOnlineMsg::CompleteConnect, Qt::DirectConnection);
    m_connMsg.Execute();
}

void DeviceOnlineMsg::Cancel() {
    // The password check is the step that waits for the user, so it is the one to cancel.
    m_passwdMsg.Cancel();
}

void DeviceOnlineMsg::CompleteConnect(bool bSuc) {
    if (!bSuc) {
        emit Complete(false, m_strIP, tr("连接失败"));
        return;
    }
    connect(&m_queryLoginMsg, &QueryLoginMsg::Complete, this, &DeviceOnlineMsg::CompleteQueryLogin,
            Qt::DirectConnection);
    m_queryLoginMsg.Execute();
}

void DeviceOnlineMsg::CompleteQueryLogin(bool bSuc, bool bNeedCheck) {
    if (!bSuc) {
        emit Complete(false, m_strIP, tr("连接失败"));
        return;
    }
    // A box that asks for no password is online at this point.
    if (!bNeedCheck) {
        emit Complete(true, m_strIP, tr("连接成功"));
        return;
    }
    connect(&m_passwdMsg, &PasswdMsg::Complete, this, &DeviceOnlineMsg::CompletePasswdCheck, Qt::DirectConnection);
    connect(&m_passwdMsg, &PasswdMsg::GetPasswd, this, &DeviceOnlineMsg::GetPasswdSlot, Qt::DirectConnection);
    m_passwdMsg.Execute();
}

void DeviceOnlineMsg::GetPasswdSlot() {
    emit GetPasswd(this);
}

void DeviceOnlineMsg::SetPasswd(std::string strPasswd, int nCode) {
    m_passwdMsg.SetPasswd(std::move(strPasswd), nCode);
}

void DeviceOnlineMsg::CompletePasswdCheck(bool bSuc, QString strErrMsg) {
    emit Complete(bSuc, m_strIP, strErrMsg);
}

#pragma once

#include "lumo/Address.h"

#include <QString>
#include <string>

#include "boxrpc/BoxJob.h"
#include "boxrpc/ConnJob.h"
#include "boxrpc/PasswdJob.h"
#include "boxrpc/QueryLoginJob.h"

// Brings a box online: connect, ask whether the project has a password, and if so check the password the user
// gives. GetPasswd(this) asks the user-interface thread for it, which answers by calling SetPasswd directly.
class DeviceOnlineJob : public BoxJob {
    Q_OBJECT
public:
    DeviceOnlineJob(BoxRpcClient* client, Lumo::Net::Address address);
    void Execute() override;
    void Cancel() override;

    // The host part of an address text: everything before the first ":", or the whole text.
    static QString HostOf(const QString& addressText);

signals:
    void Complete(bool bSuc, QString strIP, QString strErrMsg);
    void GetPasswd(DeviceOnlineJob* job);

public slots:
    // From the user-interface thread: the prompt's password (UTF-8) and its result (1 accepted).
    void SetPasswd(std::string strPasswd, int nCode);
    void GetPasswdSlot();
    void CompleteConnect(bool bSuc);
    void CompleteQueryLogin(bool bSuc, bool bNeedCheck);
    void CompletePasswdCheck(bool bSuc, QString strErrMsg);

private:
    ConnJob m_connJob;
    QueryLoginJob m_queryLoginJob;
    PasswdJob m_passwdJob;
    QString m_strIP;
};

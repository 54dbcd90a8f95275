/*
 * Enters the record and list types in Qt's run-time type table under their names. String-based
 * queued connections look their argument types up there, so the call has to come before such a
 * connection is made.
 */
#include "server/ServerRecords.h"

void RegisterServerMetaTypes() {
    qRegisterMetaType<stLoginData>("stLoginData");
    qRegisterMetaType<stLoginResult>("stLoginResult");
    qRegisterMetaType<stUsrInfoData>("stUsrInfoData");
    qRegisterMetaType<stBoxData>("stBoxData");
    qRegisterMetaType<stBoxAssocData>("stBoxAssocData");
    qRegisterMetaType<stUsrAssocData>("stUsrAssocData");
    qRegisterMetaType<stSignInState>("stSignInState");
    qRegisterMetaType<QVector<stUsrInfoData>>("QVector<stUsrInfoData>");
    qRegisterMetaType<QVector<stBoxData>>("QVector<stBoxData>");
    qRegisterMetaType<QVector<stBoxAssocData>>("QVector<stBoxAssocData>");
    qRegisterMetaType<QVector<stUsrAssocData>>("QVector<stUsrAssocData>");
}

#pragma once

#include <QMetaType>
#include <QSslConfiguration>
#include <QString>
#include <QVector>
#include <optional>

// Value records exchanged with the management server and passed between the server client and the pages.

// Protocol version the client announces at sign-in.
constexpr char kClientProtocolVersion[] = "2.0.1";

struct stLoginData {
    int nUsrType = 1;  // 0 administrator, 1 ordinary user
    QString strVersion;
    QString strUsrName;
    QString strUsrPasswd;  // clear text; leaves the program only as its hash
    QString strServer;     // https://host:port, http://host:port, or host[:port] for plain HTTP
    QString strCaFile;     // PEM file of CA certificates trusted besides the system's (HTTPS only)
    QString strVpnDir;     // the tunnel program's folder, for the box link; the server never sees it
};

// What a sign-in reply is parsed into; stays inside the server client.
struct stLoginResult {
    int nUsrType = 1;
    int nAccessFlags = 0;
    QString strToken;
    QString strConfName;
    QString strConfText;
    QString strVersion;
};

// Access bits of nAccessFlags; other bits are carried unchanged.
enum UsrAccessFlag { AccessAddBox = 1, AccessRemoveBox = 2, AccessModifyBox = 4 };

struct stUsrInfoData {
    bool bOnline = false;
    int nUsrType = 1;
    int nAccessFlags = 0;
    QString strUsrName;
    QString strUsrPasswd;  // set by the pages only, never by a reply
    QString strComment;
};

struct stBoxData {
    bool bVpn = false;
    bool bOnline = false;
    int nServerPort = 0;
    int nState = 0;  // 0 offline, 1 online, 2 occupied, 3 connected
    QString strSN;
    QString strName;
    QString strComment;
    QString strPasswd;  // set by the pages only, sent as its hash
    QString strBind;
    QString strIP;
    QString strServerIP;
};

struct stBoxAssocData {
    bool bContact = false;
    QString strName;
    QString strSN;
};

struct stUsrAssocData {
    bool bContact = false;
    QString strUsrName;
    QString strComment;
};

struct stSignInState {
    bool bLogin = false;
    QString strToken;
    stLoginData loginData;
    // Built from loginData at sign-in; every request of that sign-in to an https server uses it. Empty for
    // plain http and until then: making one loads the TLS library, which start-up does not need.
    std::optional<QSslConfiguration> sslConfiguration;
};

Q_DECLARE_TYPEINFO(stLoginData, Q_MOVABLE_TYPE);
Q_DECLARE_TYPEINFO(stLoginResult, Q_MOVABLE_TYPE);
Q_DECLARE_TYPEINFO(stUsrInfoData, Q_MOVABLE_TYPE);
Q_DECLARE_TYPEINFO(stBoxData, Q_MOVABLE_TYPE);
Q_DECLARE_TYPEINFO(stBoxAssocData, Q_MOVABLE_TYPE);
Q_DECLARE_TYPEINFO(stUsrAssocData, Q_MOVABLE_TYPE);
Q_DECLARE_TYPEINFO(stSignInState, Q_MOVABLE_TYPE);

Q_DECLARE_METATYPE(stLoginData)
Q_DECLARE_METATYPE(stLoginResult)
Q_DECLARE_METATYPE(stUsrInfoData)
Q_DECLARE_METATYPE(stBoxData)
Q_DECLARE_METATYPE(stBoxAssocData)
Q_DECLARE_METATYPE(stUsrAssocData)
Q_DECLARE_METATYPE(stSignInState)

// Registers every record and list type under its own name ("stBoxData", "QVector<stBoxData>", ...) so that
// they can cross queued connections. Safe to call more than once.
void RegisterServerMetaTypes();

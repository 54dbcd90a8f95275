#pragma once

#include <QObject>
#include <QString>

class QWidget;
class ServerClient;

// A page's lost-sign-in cycle: when the client says the sign-in is lost the page stops, the user is asked
// whether to sign in again; a refused sign-in asks again with the server's reason; declining either
// question leaves the page. Each page passes its own texts.
class LostSignIn : public QObject {
    Q_OBJECT
public:
    struct Texts {
        QString prompt;       // the question when the sign-in is lost
        QString failedTitle;  // the title over a refused sign-in
    };

    // A child of the page, listening to the client from now on.
    LostSignIn(QWidget* page, ServerClient* client, Texts texts);

signals:
    // The sign-in is lost: the page stops its requests.
    void Lost();
    // Signed in again: the page goes on.
    void Resumed();
    // The user declined: the page leaves.
    void Declined();

private:
    void OnLost();
    void OnLogin(bool bSuc, const QString& strErrMsg);
    void Listen();
    void EndRelogin();

    QWidget* m_page;
    ServerClient* m_client;
    Texts m_texts;
    QMetaObject::Connection m_relogin;
};

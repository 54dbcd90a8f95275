#include "forms/LostSignIn.h"

#include <QWidget>

#include "widgets/PageModal.h"
#include "server/ServerClient.h"

using Answer = PageModal::Answer;

LostSignIn::LostSignIn(QWidget* page, ServerClient* client, Texts texts)
    : QObject(page), m_page(page), m_client(client), m_texts(std::move(texts)) {
    Listen();
}

void LostSignIn::Listen() {
    connect(m_client, &ServerClient::DropLineSignal, this, &LostSignIn::OnLost, Qt::UniqueConnection);
}

void LostSignIn::EndRelogin() {
    disconnect(m_relogin);
    m_relogin = {};
}

void LostSignIn::OnLost() {
    emit Lost();
    disconnect(m_client, &ServerClient::DropLineSignal, this, &LostSignIn::OnLost);
    // `this` is a child of the page: when the page goes while the box is up, so does this object.
    const Answer answer = PageModal::Message(m_page, m_texts.prompt, tr("用户离线"), true);
    if (answer == Answer::PageGone) return;
    if (answer != Answer::Accepted) {
        emit Declined();
        return;
    }
    // Queued: Reconnect() may answer before it returns (a sign-in refused at once, e.g. an unusable CA
    // file), and a reply's answer comes from inside the client's reply handling. Run directly, the next
    // message box and the retry's Reconnect() would nest inside the client's call, one level deeper per
    // retry; queued, each answer is handled from the event loop with nothing of the client's on the stack.
    if (!m_relogin)
        m_relogin = connect(
            m_client, &ServerClient::LoginSignal, this,
            [this](bool bSuc, int, int, const QString& text) { OnLogin(bSuc, text); }, Qt::QueuedConnection);
    m_client->Reconnect();
}

void LostSignIn::OnLogin(bool bSuc, const QString& strErrMsg) {
    if (bSuc) {
        EndRelogin();
        Listen();
        emit Resumed();
        return;
    }
    const Answer answer = PageModal::Message(m_page, strErrMsg, m_texts.failedTitle, true);
    if (answer == Answer::PageGone) return;
    if (answer == Answer::Accepted) {
        m_client->Reconnect();
        return;
    }
    EndRelogin();
    emit Declined();
}

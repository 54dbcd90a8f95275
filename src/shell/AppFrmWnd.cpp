/*
 * Owns the server client and the box link, and runs a page stack with the login page at index 0
 * and the signed-in user's console at index 1. A successful sign-in arrives as a signal from the
 * login page and leads to a new console; the console's exit signal signs out and brings the login
 * page back. Quitting asks for a sign-out first and closes the window on its confirmation or when
 * the wait runs out.
 */
#include "shell/AppFrmWnd.h"

#include <QApplication>
#include <QDebug>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QThread>
#include <QTimer>

#include "admin/AdminPage.h"
#include "shell/AppLogin.h"
#include "localconfig/LocalConfigDialog.h"
#include "server/ServerClient.h"
#include "shell/TrayIcon.h"
#include "userconsole/UserPage.h"
#include "ui_AppFrmWnd.h"

// Members are initialized in declaration order, so the client already exists when the link is
// built on it.
AppFrmWnd::AppFrmWnd(QWidget* parent)
    : FramelessWidget(parent), m_ui(new Ui::AppFrmWnd), m_client(new ServerClient), m_link(new BoxLink(m_client)) {
    m_ui->setupUi(this);
    SetTitleLabel(m_ui->titleLabel);

    // Read as an image, not a pixmap: a pixmap read from a file stays in the pixmap cache at full size.
    const QImage logo(QStringLiteral(":/pics/tarvo_img/logohigh.png"));
    m_ui->logoLabel->setPixmap(QPixmap::fromImage(logo.scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation)));

    const QString title = QStringLiteral("TarvoClient V2.2");
    m_ui->titleLabel->setText(title);
    setWindowTitle(title);
    setWindowIcon(QIcon(QStringLiteral(":/pics/tarvo_img/app.ico")));

    m_login = new AppLogin(m_client, this);
    m_login->setFixedSize(1024, 560);
    m_ui->mainStack->addWidget(m_login);

    connect(m_login, &AppLogin::LoginSucess, this, &AppFrmWnd::ChangePage);

    if (TrayIcon* tray = TrayIcon::CreateIfAvailable(this, m_client, m_link))
        connect(tray, &TrayIcon::QuitRequested, this, &AppFrmWnd::ExitApp);
}

AppFrmWnd::~AppFrmWnd() {
    // The pages share the client and the link: they go first.
    while (m_ui->mainStack->count() > 0) {
        // Index 0 is taken each time because removal shifts the rest down; removeWidget does not
        // delete, hence the explicit delete.
        QWidget* page = m_ui->mainStack->widget(0);
        m_ui->mainStack->removeWidget(page);
        delete page;
    }
    // Both are QPointers, so if ExitTimer has already had them deleted these are deletes of null
    // and do nothing.
    delete m_link;
    delete m_client;
    delete m_ui;
    qDebug() << "AppFrmWnd::~AppFrmWnd()";
}

QWidget* AppFrmWnd::CreateConsole(int usrType, int accessFlags, const QString& strUsrName) {
    if (usrType == 0) return new AdminPage(strUsrName, m_client, this);
    if (usrType == 1) return new UserPage(strUsrName, m_client, m_link, accessFlags, this);
    return nullptr;
}

void AppFrmWnd::ChangePage(int usrType, int accessFlags, QString strUsrName) {
    QWidget* page = CreateConsole(usrType, accessFlags, strUsrName);
    m_usrType = usrType;
    if (!page) return;
    // The string form is resolved at run time, which is needed because QWidget itself declares no
    // ExitPage signal.
    connect(page, SIGNAL(ExitPage(QWidget*)), this, SLOT(ExitUsrPage(QWidget*)));
    page->setFixedSize(1024, 560);
    // Old consoles must go before the new one is added: with one left at index 1, the new page
    // would land at 2 and the old one would be shown.
    RemoveUserPages();
    m_ui->mainStack->addWidget(page);
    m_ui->mainStack->setCurrentIndex(1);
}

// Blocks for about 500 ms at most (10 rounds of 50 ms), handling events between sleeps so the
// sign-out can complete.
void AppFrmWnd::ExitUsrPage(QWidget* page) {
    m_client->Logout();
    // The sign-out reply usually comes within a few milliseconds; the login page shows regardless.
    for (int i = 0; i < 10 && !m_client->IsLogout(); ++i) {
        QApplication::processEvents();
        QThread::msleep(50);
    }
    m_ui->mainStack->setCurrentIndex(0);
    m_ui->mainStack->removeWidget(page);
    // Deletion is deferred because the page is still emitting the signal that led here.
    page->deleteLater();
}

void AppFrmWnd::RemoveUserPages() {
    QList<QWidget*> pages;
    // The pages are collected first, since removing them during this loop would shift the indexes
    // and skip some.
    for (int i = 1; i < m_ui->mainStack->count(); ++i) pages << m_ui->mainStack->widget(i);
    for (QWidget* page : pages) {
        m_ui->mainStack->removeWidget(page);
        page->deleteLater();
    }
}

void AppFrmWnd::ExitApp() {
    RemoveUserPages();
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(kExitWaitMs);
    connect(timer, &QTimer::timeout, this, &AppFrmWnd::ExitTimer);
    // Connected before Logout is called, so a confirmation that comes at once is not missed.
    connect(m_client, &ServerClient::LogoutSignal, this, &AppFrmWnd::ExitTimer);
    timer->start();
    m_client->Logout();
}

void AppFrmWnd::ExitTimer() {
    if (m_link) m_link->deleteLater();
    if (m_client) m_client->deleteLater();
    close();
}

void AppFrmWnd::LocalSettings() {
    QString address;
    if (m_ui->mainStack->count() > 1 && m_usrType == 1) {
        // The user page configures the box chosen in its table, and only that one.
        auto* page = qobject_cast<UserPage*>(m_ui->mainStack->widget(1));
        if (page) address = page->SelectedVpnIp();
        // A user with no box selected gets no dialog; on the login or administrator page it opens
        // with an empty address.
        if (address.isEmpty()) return;
    }
    QPointer<LocalConfigDialog> dlg = new LocalConfigDialog(address, this);
    dlg->exec();
    delete dlg;
}

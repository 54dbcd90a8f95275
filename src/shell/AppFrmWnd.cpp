#include "AppFrmWnd.h"

#include <QDebug>
#include <QIcon>
#include <QPixmap>
#include <QTimer>

#include "ui_AppFrmWnd.h"

AppFrmWnd::AppFrmWnd(QWidget* parent) : FramelessWidget(parent), m_ui(new Ui::AppFrmWnd) {
    m_ui->setupUi(this);
    SetTitleLabel(m_ui->titleLabel);

    const QPixmap logo(QStringLiteral(":/pics/tarvo_img/logohigh.png"));
    m_ui->logoLabel->setPixmap(logo.scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation));

    const QString title = QStringLiteral("TarvoClient V2.2");
    m_ui->titleLabel->setText(title);
    setWindowTitle(title);
    setWindowIcon(QIcon(QStringLiteral(":/pics/tarvo_img/app.ico")));
}

AppFrmWnd::~AppFrmWnd() {
    delete m_ui;
    qDebug() << "AppFrmWnd::~AppFrmWnd()";
}

void AppFrmWnd::RemoveUserPages() {
    QList<QWidget*> pages;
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
    timer->start();
}

void AppFrmWnd::ExitTimer() { close(); }

void AppFrmWnd::LocalSettings() {}

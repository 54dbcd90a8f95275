/*
 * Fills the sign-in form from saved settings, checks the input, and signs in through the shared
 * server client while waiting for its answer. The wait and the message boxes keep handling events,
 * so this page can be destroyed during them, and the code checks for that before touching its
 * members again. On success the settings are saved before the signal that opens the console is
 * emitted.
 */
#include "shell/AppLogin.h"

#include <QDebug>
#include <QKeyEvent>
#include <QPointer>

#include "platform/AppSettings.h"
#include "widgets/ErrMsgBox.h"
#include "platform/SecretStore.h"
#include "server/ServerClient.h"
#include "widgets/SignalWait.h"
#include "platform/VpnDir.h"
#include "ui_AppLogin.h"

namespace {
// These keys are shared by the code that reads and writes the settings; renaming one loses the
// values users have already saved.
const QString kUsrName = QStringLiteral("usrName");
const QString kUsrPasswd = QStringLiteral("usrPasswd");
const QString kServer = QStringLiteral("vpnConfServer");
const QString kCaFile = QStringLiteral("serverCaFile");

// Modal: it returns once the box is closed. The QPointer turns null if the box is destroyed
// meanwhile, which keeps the delete valid.
void ShowMessage(const QString& text, const QString& title) {
    QPointer<ErrMsgBox> box = new ErrMsgBox(text, nullptr);
    box->SetTitle(title);
    box->HideCancelButton();
    box->exec();
    delete box;
}
}  // namespace

AppLogin::AppLogin(ServerClient* client, QWidget* parent)
    : QWidget(parent), m_ui(new Ui::AppLogin), m_client(client), m_busy(this, kBusyLifetimeMs) {
    m_ui->setupUi(this);
    m_ui->label->setPixmap(QPixmap(QStringLiteral(":/pics/tarvo_img/banner.png")));
    setWindowFlags(Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocus();

    m_ui->usrLineEdit->setPlaceholderText(tr("用户名"));
    m_ui->usrLineEdit->setPixmapPath(QStringLiteral(":/pics/img/loginusr.png"));
    m_ui->passwdLineEdit->setPlaceholderText(tr("请输入密码"));
    m_ui->passwdLineEdit->setEchoMode(QLineEdit::Password);
    m_ui->passwdLineEdit->setPixmapPath(QStringLiteral(":/pics/img/lock.png"));

    const auto settings = Platform::OpenSettings();
    m_ui->usrLineEdit->setText(settings->value(kUsrName).toString());
    const QString password = ReadRememberedPassword(settings->value(kUsrPasswd).toString());
    m_ui->passwdLineEdit->setText(password);
    // The box is ticked when a password was restored, because a successful sign-in with it
    // unticked erases the saved name and password.
    if (!password.isEmpty()) m_ui->keepSecretCheckBox->setChecked(true);
}

AppLogin::~AppLogin() {
    delete m_ui;
    qDebug() << "AppLogin::~AppLogin()";
}

// A stored value that cannot be unprotected is returned unchanged, so text saved in plain form
// still fills the field.
QString AppLogin::ReadRememberedPassword(const QString& stored) {
    if (stored.isEmpty()) return QString();
    QString clear;
    if (Platform::UnprotectSecret(stored, &clear)) return clear;
    return stored;
}

// Returns the first problem found, or an empty string when the input is acceptable. A name of 128
// characters passes and 129 fails; for passwords the limit is 20. focusUser tells the caller which
// field to focus, and a missing server counts towards the password field.
QString AppLogin::Validate(const stLoginData& data, bool* focusUser) const {
    *focusUser = true;
    if (data.strUsrName.isEmpty()) return tr("用户名不能为空");
    if (data.strUsrName.size() > 128) return tr("用户名太长");
    *focusUser = false;
    if (data.strUsrPasswd.isEmpty()) return tr("用户密码不能为空");
    if (data.strUsrPasswd.size() > 20) return tr("用户密码太长");
    if (data.strServer.isEmpty()) return tr("登录服务器未指定");
    return QString();
}

void AppLogin::LoginServer() {
    stLoginData data;
    data.nUsrType = 1;
    data.strVersion = QString::fromLatin1(kClientProtocolVersion);
    data.strUsrName = m_ui->usrLineEdit->text();
    data.strUsrPasswd = m_ui->passwdLineEdit->text();
    data.strVpnDir = Platform::GetVpnDir();
    {
        // The inner block releases the settings object before any message box or the long wait
        // below.
        const auto settings = Platform::OpenSettings();
        data.strServer = settings->value(kServer).toString();
        data.strCaFile = settings->value(kCaFile).toString();
    }

    bool focusUser = true;
    const QString invalid = Validate(data, &focusUser);
    if (!invalid.isEmpty()) {
        QPointer<AppLogin> self(this);
        ShowMessage(invalid, tr("登录失败"));
        // The page may have been destroyed while the message was open, and m_ui with it.
        if (!self) return;
        (focusUser ? m_ui->usrLineEdit : m_ui->passwdLineEdit)->setEditFocus();
        return;
    }

    m_busy.Show(tr("服务器连接中..."), kBusyDelayMs);
    // Events still run during the wait, so a disabled button keeps a second sign-in from starting
    // inside this one; the Enter key goes through the same button.
    m_ui->vpnServerLoginBtn->setEnabled(false);

    // These defaults stand when no answer comes: a timeout leaves ok false and the text empty,
    // which leads to the general network message below.
    std::tuple<bool, int, int, QString> result{false, 0, 0, QString()};
    const WaitResult waited = WaitForSignal(
        this, m_client, &ServerClient::LoginSignal, kLoginWaitMs,
        [this, &data] {
            m_client->Logout();
            m_client->Login(data);
        },
        &result);
    // The page no longer exists here, so not even the busy indicator or the button may be touched.
    if (waited == WaitResult::OwnerDestroyed) return;
    // A late answer must not sign in behind the error shown below.
    if (waited == WaitResult::TimedOut) m_client->CancelLogin();
    m_busy.Close();

    const auto [ok, usrType, accessFlags, text] = result;
    if (ok) {
        StoreSettings();
        // The unsigned cast checks both ends at once: 0 and 1 pass, while -1 becomes a huge number
        // and is refused like 2.
        if (static_cast<unsigned>(usrType) <= 1u) emit LoginSucess(usrType, accessFlags, m_ui->usrLineEdit->text());
    } else {
        QPointer<AppLogin> self(this);
        ShowMessage(text.isEmpty() ? tr("登录失败，请检查网络是否正常") : text, tr("登录错误"));
        if (!self) return;
    }
    // Needed after success too, since this same page is shown again when the user signs out.
    m_ui->vpnServerLoginBtn->setEnabled(true);
}

void AppLogin::StoreSettings() {
    const auto settings = Platform::OpenSettings();
    if (m_ui->keepSecretCheckBox->isChecked()) {
        // A password that cannot be protected is not remembered rather than kept in clear.
        settings->setValue(kUsrPasswd, Platform::ProtectSecret(m_ui->passwdLineEdit->text()));
        settings->setValue(kUsrName, m_ui->usrLineEdit->text());
    } else {
        // Overwriting both values makes the next start show empty fields and an unticked box.
        settings->setValue(kUsrPasswd, QString());
        settings->setValue(kUsrName, QString());
    }
}

void AppLogin::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            // Accepting the event stops Escape from being passed on to the parent widget.
            event->accept();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // click() does nothing on a disabled button, so Enter is ignored while a sign-in is
            // running.
            m_ui->vpnServerLoginBtn->click();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

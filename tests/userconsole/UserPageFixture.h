#pragma once

// The user page against the real management server: the server with the stand-in tunnel program in a
// temporary working folder, a signed-in client with its page, and a recorder that answers message boxes.

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "MgmtServerProcess.h"
#include "TestSupport.h"
#include "boxlink/BoxLink.h"
#include "platform/AppSettings.h"
#include "platform/VpnDir.h"
#include "server/ServerClient.h"
#include "userconsole/UserPage.h"
#include "widgets/BusyWidget.h"
#include "widgets/ErrMsgBox.h"

namespace UserPageTest {

constexpr int kLong = 30000;  // bound of every wait on the server; never reached when things work

// Records every message box and answers it: OK unless the test says otherwise for a title, or keeps
// boxes open so that the test can look at several at once.
class BoxRecorder {
public:
    struct Shown {
        QString title;
        QString text;
        bool hasCancel;
    };

    BoxRecorder() {
        ErrMsgBox::SetAnswerHook([this](ErrMsgBox* box) {
            const auto* cancel = box->findChild<QPushButton*>(QStringLiteral("cancelBtn"));
            m_shown << Shown{box->Title(), box->Text(), cancel && !cancel->isHidden()};
            if (m_holdUntil > 0) {
                // Boxes run nested event loops: the test cannot look while they are open, so the
                // recorder counts them and closes them all once enough are up at the same time.
                m_open << box;
                m_maxOpen = qMax(m_maxOpen, OpenCount());
                if (OpenCount() >= m_holdUntil) {
                    m_holdUntil = 0;
                    QTimer::singleShot(0, [this] { CloseHeld(); });
                }
                return;
            }
            if (m_reject.contains(box->Title()))
                box->reject();
            else
                box->accept();
        });
    }
    ~BoxRecorder() {
        ErrMsgBox::SetAnswerHook(nullptr);
        CloseHeld();
    }

    void Reject(const QString& title) { m_reject << title; }
    void Accept(const QString& title) { m_reject.removeAll(title); }
    // Keeps boxes open until `count` are open at once, then closes them.
    void HoldUntil(int count) { m_holdUntil = count; }
    int MaxOpen() const { return m_maxOpen; }
    void CloseHeld() {
        while (!m_open.isEmpty()) {
            QPointer<ErrMsgBox> box = m_open.takeLast();
            if (box) box->accept();
        }
    }
    int OpenCount() const {
        int n = 0;
        for (const auto& box : m_open) n += box && box->isVisible();
        return n;
    }

    const QList<Shown>& All() const { return m_shown; }
    int Count(const QString& title) const {
        return int(std::count_if(m_shown.begin(), m_shown.end(), [&](const Shown& s) { return s.title == title; }));
    }
    QString LastText(const QString& title) const {
        for (int i = m_shown.size() - 1; i >= 0; --i)
            if (m_shown[i].title == title) return m_shown[i].text;
        return QStringLiteral("<none>");
    }
    void Clear() { m_shown.clear(); }

private:
    QList<Shown> m_shown;
    QStringList m_reject;
    int m_holdUntil = 0;
    int m_maxOpen = 0;
    QList<QPointer<ErrMsgBox>> m_open;
};

// The management server on loopback plus the tunnel folder the client starts its tunnel program from.
// Notes the first paint of `widget` at which `shown()` holds, and then calls `then`: what is on screen, not
// only what was set.
class PaintSeen : public QObject {
public:
    PaintSeen(QWidget* widget, std::function<bool()> shown, std::function<void()> then = {})
        : m_shown(std::move(shown)), m_then(std::move(then)) {
        widget->installEventFilter(this);
    }
    bool seen = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen && m_shown()) {
            seen = true;
            if (m_then) m_then();
        }
        return false;
    }

private:
    std::function<bool()> m_shown;
    std::function<void()> m_then;
};

class Peer {
public:
    bool Start(const QStringList& extraArgs = {}) {
        if (!m_dir.isValid()) return false;
        QFile conf(m_dir.filePath(QStringLiteral("client.ovpn")));
        if (!conf.open(QIODevice::WriteOnly)) return false;
        conf.write("client\ndev null\n");
        conf.close();
        if (!server.Start(QStringList{"--box-timeout", "3600", "--session-timeout", "600", "--vpn-server",
                                      "127.0.0.1:11940", "--vpn-config", conf.fileName()} +
                          extraArgs))
            return false;
        admin = server.AdminToken();
        return !admin.isEmpty();
    }

    // The working folder with vpn/<arch>/openvpn being the stand-in program, which logs where it is told.
    bool MakeTunnelFolder() {
        const QString vpnDir = Platform::GetVpnDir();
        if (!QDir::setCurrent(m_dir.path()) || !QDir().mkpath(vpnDir + QStringLiteral("config"))) return false;
        QFile::remove(vpnDir + Platform::TunnelProgramName());
        if (!QFile::link(TestSupport::BinaryDir() + QStringLiteral("/tests/platform/faketunnel"),
                         vpnDir + Platform::TunnelProgramName()))
            return false;
        qputenv("TARVO_FAKE_TUNNEL_LOG", QFile::encodeName(TunnelLog()));
        return true;
    }
    QString TunnelLog() const { return m_dir.filePath(QStringLiteral("tunnel.log")); }
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // A user with boxes: each box is added (named by its serial number), associated, and reported online
    // with the VPN address 10.9.0.<n> unless its serial number starts with "OFF".
    bool AddUserWithBoxes(const QByteArray& user, int permission, const QList<QByteArray>& sns) {
        if (!server.AddUser(admin, user, Password(user), permission)) return false;
        for (const QByteArray& sn : sns) {
            if (!server.AddBox(admin, sn, "名" + sn)) return false;
            if (!sn.startsWith("OFF") && !Report(sn)) return false;
        }
        return sns.isEmpty() || server.Associate(admin, user, sns);
    }
    bool Report(const QByteArray& sn) {
        return server.Report(sn, {{"ip", "10.9.0." + QByteArray::number(++m_lastIp % 250)}}).Succeeded();
    }
    bool RemoveBox(const QByteArray& sn) {
        return server.Get(ServerPaths::PathRemoveDevice, {{"token", admin}, {"sn", sn}}).Succeeded();
    }
    // The box's networking as the server sees it, asked with the given sign-in.
    HttpReply Status(const QByteArray& token, const QByteArray& sn) {
        return server.Get(ServerPaths::PathDeviceStatus,
                          {{"token", token},
                           {"sn", sn},
                           {"password", MgmtServerProcess::Md5Upper(Platform::DefaultBoxPassword().toUtf8())}});
    }
    static QByteArray Password(const QByteArray& user) { return user + "-password"; }

    stLoginData LoginData(const QByteArray& user, quint16 port = 0) const {
        stLoginData data;
        data.nUsrType = 1;
        data.strVersion = QString::fromLatin1(kClientProtocolVersion);
        data.strUsrName = QString::fromUtf8(user);
        data.strUsrPasswd = QString::fromUtf8(Password(user));
        data.strServer = QStringLiteral("127.0.0.1:%1").arg(port ? port : server.Port());
        data.strVpnDir = Platform::GetVpnDir();
        return data;
    }

    MgmtServerProcess server;
    QByteArray admin;

private:
    QTemporaryDir m_dir;
    int m_lastIp = 0;
};

// A signed-in client with the user page above it.
class Session {
public:
    explicit Session(Peer& peer) : m_peer(peer) {}
    ~Session() {
        delete page;
        QSignalSpy out(&client, &ServerClient::LogoutSignal);
        client.Logout();
        if (out.isEmpty()) out.wait(kLong);
    }

    bool SignIn(const QByteArray& user, quint16 port = 0) {
        m_user = user;
        QSignalSpy spy(&client, &ServerClient::LoginSignal);
        client.Login(m_peer.LoginData(user, port));
        if (spy.isEmpty() && !spy.wait(kLong)) return false;
        return spy.first().at(0).toBool();
    }
    UserPage* Open(int accessFlags) {
        page = new UserPage(QString::fromUtf8(m_user), &client, &link, accessFlags);
        page->resize(1024, 560);
        page->show();
        exits.reset(new QSignalSpy(page.data(), &UserPage::ExitPage));
        return page;
    }
    // Opens the page and waits for its first list.
    bool OpenWithRows(int accessFlags, int rows) {
        Open(accessFlags);
        return WaitRows(rows);
    }
    bool WaitRows(int rows) {
        if (QTest::qWaitFor([&] { return Rows() == rows; }, kLong)) return true;
        qWarning("the table has %d rows, not %d", Rows(), rows);
        return false;
    }

    QTableView* Table() const { return page->findChild<QTableView*>(QStringLiteral("deviceTableWidget")); }
    QPushButton* Button(const char* name) const { return page->findChild<QPushButton*>(QString::fromLatin1(name)); }
    int Rows() const { return page ? Table()->model()->rowCount() : -1; }
    QString Cell(int row, int column) const { return Table()->model()->index(row, column).data().toString(); }
    // A column's texts in the rows shown, top to bottom.
    QStringList Column(int column) const {
        QStringList texts;
        for (int row = 0; row < Rows(); ++row) texts << Cell(row, column);
        return texts;
    }
    int RowOf(const QString& sn) const {
        for (int row = 0; row < Rows(); ++row)
            if (Cell(row, 0) == sn) return row;
        return -1;
    }
    QString StateOf(const QString& sn) const { return Cell(RowOf(sn), 2); }
    int Current() const {
        const QModelIndex index = Table()->currentIndex();
        return index.isValid() ? index.row() : -1;
    }
    int Selected() const {
        const QModelIndexList rows = Table()->selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.first().row() : -1;
    }
    void Select(const QString& sn) { Table()->selectRow(RowOf(sn)); }
    BusyWidget* Busy() const { return page->BusyIndicator(); }
    QByteArray Token() const { return client.State().strToken.toUtf8(); }

    ServerClient client;
    BoxLink link{&client};
    QPointer<UserPage> page;
    QScopedPointer<QSignalSpy> exits;

private:
    Peer& m_peer;
    QByteArray m_user;
};

}  // namespace UserPageTest

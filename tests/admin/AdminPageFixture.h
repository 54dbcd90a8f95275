#pragma once

// The admin page against the real management server: a signed-in administrator client with its page,
// a recorder that answers message boxes, and a helper that fills in the page's dialogs.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>

#include "admin/AdminPage.h"
#include "admin/AssocTable.h"
#include "widgets/BusyWidget.h"
#include "widgets/ErrMsgBox.h"
#include "MgmtServerProcess.h"
#include "server/ServerClient.h"

namespace AdminPageTest {

constexpr int kLong = 30000;  // bound of every wait on the server; never reached when things work

// Records every message box and answers it: OK, or cancel where the test says so.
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
            const auto after = m_rejectAfter.find(box->Title());
            if (after != m_rejectAfter.end() && Count(box->Title()) > after.value())
                box->reject();
            else
                box->accept();
        });
    }
    ~BoxRecorder() { ErrMsgBox::SetAnswerHook(nullptr); }
    // Boxes with this title get OK the first `accepted` times, cancel afterwards.
    void RejectAfter(const QString& title, int accepted) { m_rejectAfter[title] = accepted; }
    void Reject(const QString& title) { RejectAfter(title, 0); }

    int Count() const { return m_shown.size(); }
    int Count(const QString& title) const {
        return int(std::count_if(m_shown.begin(), m_shown.end(), [&](const Shown& s) { return s.title == title; }));
    }
    QString Text(int i) const { return i < m_shown.size() ? m_shown[i].text : QStringLiteral("<none>"); }
    QString LastTitle() const { return m_shown.isEmpty() ? QString() : m_shown.last().title; }
    QString LastText() const { return m_shown.isEmpty() ? QStringLiteral("<none>") : m_shown.last().text; }
    QString LastText(const QString& title) const {
        for (int i = m_shown.size() - 1; i >= 0; --i)
            if (m_shown[i].title == title) return m_shown[i].text;
        return QStringLiteral("<none>");
    }
    bool HadCancel(const QString& title) const {
        for (int i = m_shown.size() - 1; i >= 0; --i)
            if (m_shown[i].title == title) return m_shown[i].hasCancel;
        return false;
    }
    void Clear() { m_shown.clear(); }

private:
    QList<Shown> m_shown;
    QMap<QString, int> m_rejectAfter;
};

// The rows of an association dialog's table: the key column's text and whether the row is ticked.
inline QMap<QString, bool> Bindings(const QTableWidget* table, int keyColumn) {
    QMap<QString, bool> rows;
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->item(row, keyColumn)) rows[table->item(row, keyColumn)->text()] = AssocTable::IsBound(table, row);
    return rows;
}

// Ticks or unticks the row whose key column reads `key`, as a click would; false when there is none.
inline bool SetBound(const QTableWidget* table, int keyColumn, const QString& key, bool bound) {
    for (int row = 0; row < table->rowCount(); ++row) {
        if (!table->item(row, keyColumn) || table->item(row, keyColumn)->text() != key) continue;
        QCheckBox* box = AssocTable::BindBox(table, row);
        if (!box) return false;
        if (box->isChecked() != bound) box->click();
        return true;
    }
    return false;
}

// Calls `answer` with the next modal dialog of type Dlg once it is up; gives up after kLong, or at
// CancelAnswers().
template <typename Dlg>
void AnswerDialog(std::function<void(Dlg*)> answer) {
    auto* poll = new QTimer(qApp);
    poll->setObjectName(QStringLiteral("answerPoll"));
    auto left = std::make_shared<int>(kLong / 20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer, left] {
        auto* dialog = qobject_cast<Dlg*>(QApplication::activeModalWidget());
        if ((dialog && dialog->isVisible()) || --*left <= 0) {
            poll->stop();
            poll->deleteLater();
            if (dialog) answer(dialog);
        }
    });
    poll->start(20);
}

// Ends the answers still waiting, so that one a test expected in vain cannot take the next test's
// dialog (and write to that test's gone locals).
inline void CancelAnswers() {
    for (QTimer* poll : qApp->findChildren<QTimer*>(QStringLiteral("answerPoll"), Qt::FindDirectChildrenOnly)) {
        poll->stop();
        delete poll;
    }
}

template <typename T>
T* Child(QObject* parent, const char* name) {
    return parent->findChild<T*>(QString::fromLatin1(name));
}

inline void SetText(QWidget* dialog, const char* edit, const QString& text) {
    Child<QLineEdit>(dialog, edit)->setText(text);
}

inline void Click(QWidget* dialog, const char* button) {
    QTest::mouseClick(Child<QPushButton>(dialog, button), Qt::LeftButton);
}

// A modal dialog that no answer takes would hang a test for good: its exec() runs inside the reply
// handling, under the test's own wait, whose bound cannot end it. This closes one left up for kLong and
// says so; the test then fails on what it waited for.
class ModalWatchdog {
public:
    ModalWatchdog() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal != m_seen) {
                m_seen = modal;
                m_since.start();
            } else if (modal && m_since.elapsed() > kLong) {
                qWarning("%s was left up for %d ms with nobody to answer it; rejecting it",
                         modal->metaObject()->className(), kLong);
                if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
                m_seen = nullptr;
            }
        });
        m_timer.start(500);
    }

private:
    QTimer m_timer;
    QPointer<QWidget> m_seen;
    QElapsedTimer m_since;
};

// A signed-in administrator client with the admin page.
class Session {
public:
    explicit Session(MgmtServerProcess& server) : m_server(server) {}
    ~Session() {
        delete page;
        if (client.IsLogout()) return;
        QSignalSpy out(&client, &ServerClient::LogoutSignal);
        client.Logout();
        if (out.isEmpty()) out.wait(kLong);
    }

    // Signs in as admin at the server, or at `port` on loopback when given (a relay in front of it).
    bool SignIn(const QByteArray& password = MgmtServerProcess::kAdminPassword, quint16 port = 0) {
        stLoginData data;
        data.nUsrType = 0;
        data.strVersion = QString::fromLatin1(kClientProtocolVersion);
        data.strUsrName = QStringLiteral("admin");
        data.strUsrPasswd = QString::fromUtf8(password);
        data.strServer = QStringLiteral("127.0.0.1:%1").arg(port ? port : m_server.Port());
        QSignalSpy spy(&client, &ServerClient::LoginSignal);
        client.Login(data);
        if (spy.isEmpty() && !spy.wait(kLong)) return false;
        signInText = spy.first().at(3).toString();
        return spy.first().at(0).toBool();
    }
    // Opens the page and waits for its first user list.
    bool Open() {
        QSignalSpy listed(&client, &ServerClient::QueryUsrListSignal);
        page = new AdminPage(QStringLiteral("admin"), &client);
        page->resize(1024, 560);
        page->show();
        exits.reset(new QSignalSpy(page.data(), &AdminPage::ExitPage));
        return !listed.isEmpty() || listed.wait(kLong);
    }

    QByteArray Token() const { return client.State().strToken.toUtf8(); }
    QTableView* Users() const { return Child<QTableView>(page, "usrTableWidget"); }
    QTableView* Boxes() const { return Child<QTableView>(page, "deviceTableWidget"); }
    void Press(const char* button) { QTest::mouseClick(Child<QPushButton>(page, button), Qt::LeftButton); }
    // Shows one of the two lists as the combo box would.
    void ShowList(int index) {
        auto* combo = Child<QComboBox>(page, "pageCtrlComboBox");
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    // Rows and cells as the table shows them (after its filter and sort).
    static int Rows(const QTableView* table) { return table->model()->rowCount(); }
    static int RowOf(const QTableView* table, const QString& key) {
        for (int row = 0; row < Rows(table); ++row)
            if (Cell(table, row, 0) == key) return row;
        return -1;
    }
    static QString Cell(const QTableView* table, int row, int column) {
        const QModelIndex index = table->model()->index(row, column);
        return index.isValid() ? index.data().toString() : QStringLiteral("<no item>");
    }
    static int Current(const QTableView* table) {
        return table->currentIndex().isValid() ? table->currentIndex().row() : -1;
    }
    bool WaitCell(QTableView* table, const QString& key, int column, const QString& text) {
        if (QTest::qWaitFor([&] { return RowOf(table, key) >= 0 && Cell(table, RowOf(table, key), column) == text; },
                            kLong))
            return true;
        qWarning(
            "row %s column %d is %s, not %s", qPrintable(key), column,
            qPrintable(RowOf(table, key) < 0 ? QStringLiteral("<no row>") : Cell(table, RowOf(table, key), column)),
            qPrintable(text));
        return false;
    }
    bool WaitGone(QTableView* table, const QString& key) {
        return QTest::qWaitFor([&] { return RowOf(table, key) < 0; }, kLong);
    }
    void Select(QTableView* table, const QString& key) { table->selectRow(RowOf(table, key)); }
    BusyWidget* Busy() const { return page->findChild<BusyWidget*>(); }

    // Waits for a client signal around an action; false on time-out or when the flag is false.
    template <typename... Args, typename Start>
    bool Call(void (ServerClient::*signal)(bool, Args...), Start start) {
        QSignalSpy spy(&client, signal);
        start();
        if (spy.isEmpty() && !spy.wait(kLong)) return false;
        return spy.first().at(0).toBool();
    }

    ModalWatchdog watchdog;
    ServerClient client;
    QString signInText;  // the result text of the last SignIn
    QPointer<AdminPage> page;
    QScopedPointer<QSignalSpy> exits;

private:
    MgmtServerProcess& m_server;
};

}  // namespace AdminPageTest

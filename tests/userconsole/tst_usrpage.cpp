#include <QCheckBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>

#include "DelayingProxy.h"
#include "ModalAnswer.h"
#include "TunnelTestSupport.h"
#include "UserPageFixture.h"
#include "WidgetTestMain.h"
#include "server/ReplyTexts.h"
#include "userconsole/BoxTableModel.h"
#include "widgets/FilterBar.h"

using ReplyTexts::ResultText;

using namespace UserPageTest;

namespace {

const QString kOnline = QStringLiteral("在线");
const QString kConnected = QStringLiteral("已联机");

// Fills the fields of the next modal dialog and clicks its OK button.
void ClickHeader(QTableView* table, int column) {
    QHeaderView* header = table->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
}

void AnswerDialog(const QList<QPair<QString, QString>>& fields, bool ok = true) {
    AnswerNextModal([fields, ok](QWidget* dialog) {
        for (const auto& field : fields) dialog->findChild<QLineEdit*>(field.first)->setText(field.second);
        dialog->findChild<QPushButton*>(ok ? QStringLiteral("okButton") : QStringLiteral("closeBtn"))->click();
    });
}

}  // namespace

// The user page driven as a user would, against the real management server and the stand-in tunnel program.
class TestUsrPage : public QObject {
    Q_OBJECT

    Peer m_peer;

private slots:
    void initTestCase() {
        RegisterServerMetaTypes();
        QVERIFY(m_peer.MakeTunnelFolder());
        // The 10,000-box user comes from a seed file, as a large installation would be set up.
        QJsonArray devices;
        QJsonArray sns;
        for (int i = 0; i < 10000; ++i) {
            const QString sn = QStringLiteral("BIG%1").arg(i);
            devices.append(QJsonObject{
                {"sn", sn}, {"alias", QStringLiteral("大批%1").arg(i)}, {"remark", QStringLiteral("第%1台").arg(i)}});
            sns.append(sn);
        }
        const QJsonObject user{{"user", "many"},
                               {"password", QString::fromUtf8(Peer::Password("many"))},
                               {"permission", 7},
                               {"devices", sns}};
        const QByteArray seed = QJsonDocument(QJsonObject{{"devices", devices}, {"users", QJsonArray{user}}})
                                    .toJson(QJsonDocument::Compact);
        QFile file(m_peer.Path(QStringLiteral("seed.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(seed);
        file.close();
        QVERIFY(m_peer.Start({"--seed", file.fileName()}));
    }

    void listShowsStatesIconsAndTexts() {
        QVERIFY(m_peer.AddUserWithBoxes("ann", 7, {"AN1", "OFFAN2", "AN3", "AN4"}));
        QVERIFY(m_peer.AddUserWithBoxes("ann2", 0, {}));
        QVERIFY(m_peer.server.Associate(m_peer.admin, "ann2", {"AN3"}));
        // Another user networks AN3: occupied for ann.
        const QByteArray other = m_peer.server.Login("ann2", Peer::Password("ann2"));
        QVERIFY(m_peer.server
                    .Get(ServerPaths::PathDeviceVpn,
                         {{"token", other},
                          {"sn", "AN3"},
                          {"password", MgmtServerProcess::Md5Upper(Platform::DefaultBoxPassword().toUtf8())},
                          {"vpn", "true"}})
                    .Succeeded());

        BoxRecorder boxes;
        Session s(m_peer);
        QVERIFY(s.SignIn("ann"));
        QVERIFY(s.OpenWithRows(7, 4));
        QCOMPARE(s.page->windowTitle(), QStringLiteral("用户控制"));
        QAbstractItemModel* model = s.Table()->model();
        const QStringList headers{"序列号", "设备名", "状态", "VPN IP", "备注信息"};
        for (int c = 0; c < 5; ++c) QCOMPARE(model->headerData(c, Qt::Horizontal).toString(), headers[c]);

        const QStringList sns{"AN1", "OFFAN2", "AN3", "AN4"};
        const QStringList states{kOnline, QStringLiteral("离线"), QStringLiteral("已占用"), kOnline};
        for (int row = 0; row < 4; ++row) {
            QCOMPARE(s.Cell(row, 0), sns[row]);
            QCOMPARE(s.Cell(row, 1), QStringLiteral("名") + sns[row]);
            QCOMPARE(s.Cell(row, 2), states[row]);
            QVERIFY(!model->index(row, 2).data(Qt::DecorationRole).value<QIcon>().isNull());
            QCOMPARE(s.Cell(row, 3).isEmpty(), row == 1);  // the offline box never reported an address
            QVERIFY(model->index(row, 0).data(Qt::DecorationRole).isNull());
            QCOMPARE(model->index(row, 0).data(Qt::TextAlignmentRole).toInt(), 132);
            QCOMPARE(model->index(row, 4).data(Qt::TextAlignmentRole).toInt(), 129);
        }
        // The first row is selected on the first list.
        QCOMPARE(s.Current(), 0);
        QCOMPARE(s.Selected(), 0);
        QCOMPARE(s.page->SelectedVpnIp(), s.Cell(0, 3));
        QVERIFY(s.page->SelectedVpnIp().startsWith(QStringLiteral("10.9.0.")));

        // Connect button by state: offline and occupied boxes cannot be connected, and look it.
        QPushButton* connect = s.Button("connectDeviceBtn");
        for (int row = 0; row < 4; ++row) {
            s.Table()->selectRow(row);
            QCOMPARE(connect->text(), QStringLiteral("联机设备"));
            QCOMPARE(connect->isEnabled(), states[row] == kOnline);
            QCOMPARE(connect->isCheckable(), states[row] != kOnline);
        }
        // Pressing it on an occupied box (through the slot: the button is disabled) sends nothing.
        s.Select("AN3");
        QSignalSpy connected(&s.link, &BoxLink::ConnectSignal);
        QMetaObject::invokeMethod(s.page, "ConnectDevice");
        QVERIFY(!s.Busy() || !s.Busy()->isVisible());
        QTest::qWait(300);
        QCOMPARE(connected.size(), 0);
        QCOMPARE(boxes.All().size(), 0);
        m_peer.server.Get(ServerPaths::PathLogout, {{"token", other}});
    }

    // The selection follows the box when rows move; a box that disappears leaves it on the same row.
    void refreshKeepsSelectedBox() {
        QVERIFY(m_peer.AddUserWithBoxes("ben", 7, {"BE0", "BE1", "BE2", "BE3", "BE4"}));
        BoxRecorder boxes;
        Session s(m_peer);
        QVERIFY(s.SignIn("ben"));
        QVERIFY(s.OpenWithRows(7, 5));
        s.page->SetRefreshInterval(100);
        s.Select("BE3");
        QCOMPARE(s.Current(), 3);

        QVERIFY(m_peer.RemoveBox("BE0"));  // every row below moves up
        QVERIFY(s.WaitRows(4));
        QCOMPARE(s.Cell(s.Current(), 0), QStringLiteral("BE3"));
        QCOMPARE(s.Current(), 2);
        QCOMPARE(s.Selected(), 2);

        QVERIFY(m_peer.RemoveBox("BE3"));  // the selected box goes: the row index stays
        QVERIFY(s.WaitRows(3));
        QCOMPARE(s.Current(), 2);
        QCOMPARE(s.Cell(2, 0), QStringLiteral("BE4"));

        QVERIFY(m_peer.RemoveBox("BE4"));  // ... unless that row is gone too: nothing selected
        QVERIFY(s.WaitRows(2));
        QCOMPARE(s.Current(), -1);
        QCOMPARE(s.page->SelectedVpnIp(), QString());
        QCOMPARE(boxes.All().size(), 0);
    }

    void emptyListKeepsConnectButton() {
        QVERIFY(m_peer.AddUserWithBoxes("cat", 7, {"CA1"}));
        BoxRecorder boxes;
        Session s(m_peer);
        QVERIFY(s.SignIn("cat"));
        QVERIFY(s.OpenWithRows(7, 1));
        QPushButton* connect = s.Button("connectDeviceBtn");
        QVERIFY(connect->isEnabled());
        QVERIFY(m_peer.RemoveBox("CA1"));
        s.Button("deviceListQueryBtn")->click();
        QVERIFY(s.WaitRows(0));
        QCOMPARE(s.Table()->model()->columnCount(), int(BoxTableModel::ColumnCount));
        QCOMPARE(connect->text(), QStringLiteral("联机设备"));
        QVERIFY(connect->isEnabled());  // unchanged: there is no row to judge by

        // Without a row every box operation says so.
        const QList<QPair<const char*, QString>> cases{{"ConnectDevice", "没有选择任何设备"},
                                                       {"DelDevice", "请选中要删除的设备"},
                                                       {"EditDevice", "请选中要编辑的设备"}};
        for (const auto& c : cases) {
            QMetaObject::invokeMethod(s.page, c.first);
            QCOMPARE(boxes.LastText(QStringLiteral("错误提示")), c.second);
        }
        QCOMPARE(boxes.All().size(), 3);
        QVERIFY(!boxes.All().first().hasCancel);
    }

    // Connecting networks the box at the server and starts the tunnel program; disconnecting ends both.
    void connectAndDisconnect() {
        QVERIFY(m_peer.AddUserWithBoxes("dan", 0, {"DA1", "DA2"}));
        BoxRecorder boxes;
        Session s(m_peer);
        QVERIFY(s.SignIn("dan"));
        QVERIFY(s.OpenWithRows(0, 2));
        s.Select("DA2");
        QPushButton* button = s.Button("connectDeviceBtn");
        QCOMPARE(button->text(), QStringLiteral("联机设备"));

        // The reply to the connect comes first; then the list reply puts the final text in place. The text is
        // read right after the page's own handler of the connect result (connected before this one): a later
        // look races with the list reply.
        QStringList texts;
        QObject::connect(&s.link, &BoxLink::ConnectSignal, s.page, [&] { texts << button->text(); });
        button->click();
        QCOMPARE(s.Busy()->Text(), QStringLiteral("设备联机中"));
        QTRY_COMPARE_WITH_TIMEOUT(s.StateOf("DA2"), kConnected, kLong);
        QCOMPARE(texts, QStringList{QStringLiteral("断开链接")});
        QCOMPARE(button->text(), QStringLiteral("断开联机"));
        QVERIFY(button->isEnabled());
        QCOMPARE(s.Cell(s.Current(), 0), QStringLiteral("DA2"));
        QVERIFY(!s.Busy());
        QCOMPARE(boxes.All().size(), 0);

        const HttpReply on = m_peer.Status(s.Token(), "DA2");
        QCOMPARE(on.json.value("vpn").toBool(), true);
        QCOMPARE(on.json.value("bind").toString(), QStringLiteral("dan"));
        QVERIFY(s.link.TunnelProcess().IsRunning());
        const qint64 pid = s.link.TunnelProcess().ProcessId();
        QVERIFY(TunnelTest::IsAlive(pid));
        QTRY_VERIFY_WITH_TIMEOUT(!TunnelTest::ReadLog(m_peer.TunnelLog()).isEmpty(), kLong);
        QVERIFY(TunnelTest::ReadLog(m_peer.TunnelLog()).last().contains(QStringLiteral("arg=--remote")));

        // Disconnect: waits for the result, resets the button and asks for the list.
        button->click();
        QCOMPARE(button->text(), QStringLiteral("联机设备"));
        QVERIFY(button->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(s.StateOf("DA2"), kOnline, kLong);
        QVERIFY(!s.link.TunnelProcess().IsRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!TunnelTest::IsAlive(pid), kLong);
        QCOMPARE(m_peer.Status(s.Token(), "DA2").json.value("vpn").toBool(), false);
        QCOMPARE(boxes.All().size(), 0);
    }

    // "断开链接" pressed right after the connect result, before the list reply shows the box connected:
    // the button's offer counts, not the stale state cell.
    void disconnectPressedBeforeTheListReply() {
        QVERIFY(m_peer.AddUserWithBoxes("dia", 0, {"DI1"}));
        BoxRecorder boxes;
        Session s(m_peer);
        QVERIFY(s.SignIn("dia"));
        QVERIFY(s.OpenWithRows(0, 1));
        s.page->SetRefreshInterval(3600 * 1000);
        QPushButton* button = s.Button("connectDeviceBtn");
        QSignalSpy connected(&s.link, &BoxLink::ConnectSignal);
        QSignalSpy disconnected(&s.link, &BoxLink::DisconnectSignal);
        QString offered;
        QString state;
        // Runs after the page's own handler of the result, which asked for the list but has no reply yet.
        QObject::connect(&s.link, &BoxLink::ConnectSignal, s.page, [&] {
            if (!offered.isEmpty()) return;
            offered = button->text();
            state = s.StateOf("DI1");
            button->click();
        });
        button->click();
        QTRY_VERIFY_WITH_TIMEOUT(!offered.isEmpty(), kLong);
        QCOMPARE(offered, QStringLiteral("断开链接"));
        QCOMPARE(state, kOnline);
        QTRY_COMPARE_WITH_TIMEOUT(disconnected.size() + connected.size(), 2, kLong);
        QCOMPARE(disconnected.size(), 1);
        QCOMPARE(disconnected.first().at(0).toBool(), true);
        QVERIFY(!s.link.TunnelProcess().IsRunning());
        QCOMPARE(m_peer.Status(s.Token(), "DI1").json.value("vpn").toBool(), false);
        QTRY_COMPARE_WITH_TIMEOUT(s.StateOf("DI1"), kOnline, kLong);
        QCOMPARE(button->text(), QStringLiteral("联机设备"));
        QCOMPARE(connected.size(), 1);
        QCOMPARE(boxes.All().size(), 0);
    }

    // "联机设备" pressed right after a disconnect, before the list reply shows the box online: the click
    // connects the released box, it does not turn into an offer to disconnect it.
    void connectPressedBeforeTheListReply() {
        QVERIFY(m_peer.AddUserWithBoxes("cora", 0, {"CO1"}));
        BoxRecorder boxes;
        Session s(m_peer);
        QVERIFY(s.SignIn("cora"));
        QVERIFY(s.OpenWithRows(0, 1));
        s.page->SetRefreshInterval(3600 * 1000);
        s.Select("CO1");
        QPushButton* button = s.Button("connectDeviceBtn");
        button->click();
        QTRY_COMPARE_WITH_TIMEOUT(s.StateOf("CO1"), kConnected, kLong);
        QTRY_COMPARE_WITH_TIMEOUT(button->text(), QStringLiteral("断开联机"), kLong);

        QSignalSpy connected(&s.link, &BoxLink::ConnectSignal);
        button->click();  // back with the release done; the list it asked for has not been read
        QVERIFY(!s.link.TunnelProcess().IsRunning());
        QCOMPARE(s.StateOf("CO1"), kConnected);
        QCOMPARE(button->text(), QStringLiteral("联机设备"));
        QVERIFY(button->isEnabled());
        button->click();
        QCOMPARE(s.Busy() ? s.Busy()->Text() : QString(), QStringLiteral("设备联机中"));
        QVERIFY(connected.wait(kLong));
        QCOMPARE(connected.first().at(0).toBool(), true);
        QVERIFY(s.link.TunnelProcess().IsRunning());
        QCOMPARE(m_peer.Status(s.Token(), "CO1").json.value("vpn").toBool(), true);
        QTRY_COMPARE_WITH_TIMEOUT(button->text(), QStringLiteral("断开联机"), kLong);
        QCOMPARE(s.StateOf("CO1"), kConnected);
        QCOMPARE(boxes.All().size(), 0);
    }

    // While a connect runs the button stays disabled, through list replies and selection changes; pressed
    // anyway, the second connect is refused with a message and sends nothing.
    void oneConnectAtATime() {
        QVERIFY(m_peer.AddUserWithBoxes("gwen", 0, {"GW1", "GW2"}));
        DelayingProxy proxy(m_peer.server.Port(), "GET /user/device/instruct/vpn");
        BoxRecorder boxes;
        Session s(m_peer);
        QVERIFY(s.SignIn("gwen", proxy.Port()));
        QVERIFY(s.OpenWithRows(0, 2));
        s.page->SetRefreshInterval(3600 * 1000);
        QPushButton* button = s.Button("connectDeviceBtn");
        QSignalSpy connected(&s.link, &BoxLink::ConnectSignal);
        s.Select("GW1");
        button->click();
        QTRY_COMPARE_WITH_TIMEOUT(proxy.HeldConnections(), 1, kLong);
        QVERIFY(!button->isEnabled());
        QSignalSpy lists(&s.client, &ServerClient::QueryBoxListSignal);
        s.Button("deviceListQueryBtn")->click();
        QVERIFY(lists.wait(kLong));
        QVERIFY(!button->isEnabled());
        s.Select("GW2");
        QVERIFY(!button->isEnabled());

        QMetaObject::invokeMethod(s.page, "ConnectDevice");
        QCOMPARE(boxes.LastText(QStringLiteral("错误提示")), QStringLiteral("正在联机设备，请稍后再试"));
        QCOMPARE(proxy.HeldConnections(), 1);

        boxes.Clear();
        proxy.Release();
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 2, kLong);
        QCOMPARE(connected.last().at(0).toBool(), true);
        QCOMPARE(s.StateOf("GW1"), kConnected);  // networked at the server from the first step on
        QCOMPARE(s.StateOf("GW2"), kOnline);
        QVERIFY(button->isEnabled());  // GU2 is online and nothing runs
        QCOMPARE(boxes.All().size(), 0);
    }

    // The connect completes while another user's box is selected: only the connected box's row offers to
    // disconnect, with the table sorted so that view and model rows differ.
    void disconnectOfferedOnlyForTheConnectedBox() {
        QVERIFY(m_peer.AddUserWithBoxes("hank", 0, {"HK1", "HK2"}));
        QVERIFY(m_peer.AddUserWithBoxes("hank2", 0, {}));
        QVERIFY(m_peer.server.Associate(m_peer.admin, "hank2", {"HK2"}));
        const QByteArray other = m_peer.server.Login("hank2", Peer::Password("hank2"));
        const auto signOutOther = qScopeGuard([&] { m_peer.server.Get(ServerPaths::PathLogout, {{"token", other}}); });
        const QByteArray password = MgmtServerProcess::Md5Upper(Platform::DefaultBoxPassword().toUtf8());
        QVERIFY(m_peer.server
                    .Get(ServerPaths::PathDeviceVpn,
                         {{"token", other}, {"sn", "HK2"}, {"password", password}, {"vpn", "true"}})
                    .Succeeded());

        DelayingProxy proxy(m_peer.server.Port(), "GET /user/device/status");
        BoxRecorder boxes;
        Session s(m_peer);
        QVERIFY(s.SignIn("hank", proxy.Port()));
        QVERIFY(s.OpenWithRows(0, 2));
        s.page->SetRefreshInterval(3600 * 1000);
        ClickHeader(s.Table(), 0);
        ClickHeader(s.Table(), 0);
        QCOMPARE(s.Cell(0, 0), QStringLiteral("HK2"));
        QPushButton* button = s.Button("connectDeviceBtn");
        s.Select("HK1");
        button->click();
        QTRY_COMPARE_WITH_TIMEOUT(proxy.HeldConnections(), 1, kLong);
        s.Select("HK2");

        QSignalSpy connected(&s.link, &BoxLink::ConnectSignal);
        QSignalSpy disconnected(&s.link, &BoxLink::DisconnectSignal);
        proxy.Release();
        QVERIFY(connected.wait(kLong));
        QCOMPARE(connected.first().at(0).toBool(), true);
        QCOMPARE(button->text(), QStringLiteral("联机设备"));
        QVERIFY(!button->isEnabled());
        QMetaObject::invokeMethod(s.page, "ConnectDevice");
        QCOMPARE(disconnected.size(), 0);
        QVERIFY(s.link.TunnelProcess().IsRunning());
        const HttpReply occupied = m_peer.Status(other, "HK2");
        QCOMPARE(occupied.json.value("vpn").toBool(), true);
        QCOMPARE(occupied.json.value("bind").toString(), QStringLiteral("hank2"));

        s.Select("HK1");
        QVERIFY(button->isEnabled());
        QVERIFY(button->text() != QStringLiteral("联机设备"));
        QCOMPARE(boxes.All().size(), 0);
    }

    void connectRefusedShowsServerText() {
        QVERIFY(m_peer.AddUserWithBoxes("eve", 0, {"EV1"}));
        BoxRecorder boxes;
        Session s(m_peer);
        QVERIFY(s.SignIn("eve"));
        QVERIFY(s.OpenWithRows(0, 1));
        // The box goes offline at the server after the list showed it online.
        QVERIFY(m_peer.server.Report("EV1", {{"online", "false"}}).Succeeded());
        s.Button("connectDeviceBtn")->click();
        QTRY_COMPARE_WITH_TIMEOUT(boxes.Count(QStringLiteral("错误提示")), 1, kLong);
        QCOMPARE(boxes.LastText(QStringLiteral("错误提示")),
                 ResultText(ReplyTexts::kDeviceVpnRule, 5, ReplyTexts::kVpnOnFailed));
        QVERIFY(!s.Busy());
        QVERIFY(!s.link.TunnelProcess().IsRunning());
    }

    void accessBitsDisableButtons_data() {
        QTest::addColumn<int>("flags");
        for (int flags = 0; flags < 8; ++flags) QTest::newRow(qPrintable(QString::number(flags))) << flags;
        QTest::newRow("other bits carried") << (8 | 16 | 2);
    }
    void accessBitsDisableButtons() {
        QFETCH(int, flags);
        ServerClient client;  // not signed in: the page's first request is answered with the lost sign-in
        BoxLink link(&client);
        BoxRecorder boxes;
        boxes.Reject(QStringLiteral("用户离线"));
        UserPage page(QStringLiteral("x"), &client, &link, flags);
        const QList<QPair<const char*, int>> buttons{{"addDevBtn", 1}, {"delDevBtn", 2}, {"editDevBtn", 4}};
        for (const auto& b : buttons) {
            auto* button = page.findChild<QPushButton*>(QString::fromLatin1(b.first));
            QCOMPARE(button->isEnabled(), bool(flags & b.second));
            QCOMPARE(button->isCheckable(), !(flags & b.second));
        }
        QVERIFY(page.findChild<QPushButton*>(QStringLiteral("deviceListQueryBtn"))->isEnabled());
    }

    void addEditDelete() {
        QVERIFY(m_peer.AddUserWithBoxes("fay", 7, {"FA1"}));
        BoxRecorder boxes;
        Session s(m_peer);
        QVERIFY(s.SignIn("fay"));
        QVERIFY(s.OpenWithRows(7, 1));

        AnswerDialog({{"snLineEdit", "FA2"}, {"nameLineEdit", "新泵"}, {"commentLineEdit", "东侧"}});
        s.Button("addDevBtn")->click();
        QVERIFY(s.WaitRows(2));
        QCOMPARE(s.Cell(1, 0), QStringLiteral("FA2"));
        QCOMPARE(s.Cell(1, 1), QStringLiteral("新泵"));
        QCOMPARE(s.Cell(1, 4), QStringLiteral("东侧"));
        QVERIFY(s.Button("addDevBtn")->isEnabled());

        AnswerDialog({{"snLineEdit", "FA2"}});  // again: refused by the server
        s.Button("addDevBtn")->click();
        QCOMPARE(boxes.LastText(QStringLiteral("添加设备提示")), ResultText(ReplyTexts::kAddDeviceRule, 3));
        QVERIFY(s.Button("addDevBtn")->isEnabled());

        AnswerDialog({}, false);  // cancelled: nothing sent
        s.Button("addDevBtn")->click();
        QCOMPARE(boxes.All().size(), 1);

        // Edit: the dialog gets the server address from a fresh list.
        s.Select("FA2");
        QString shownServer;
        AnswerNextModal([&](QWidget* dialog) {
            shownServer = dialog->findChild<QLineEdit*>(QStringLiteral("serverLineEdit"))->text();
            dialog->findChild<QLineEdit*>(QStringLiteral("nameLineEdit"))->setText(QStringLiteral("改名"));
            dialog->findChild<QLineEdit*>(QStringLiteral("serverLineEdit"))->setText(QStringLiteral("10.8.0.9"));
            dialog->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        });
        s.Button("editDevBtn")->click();
        QCOMPARE(shownServer, QStringLiteral("127.0.0.1"));
        QTRY_COMPARE_WITH_TIMEOUT(s.Cell(1, 1), QStringLiteral("改名"), kLong);
        QCOMPARE(s.Cell(1, 4), QStringLiteral("东侧"));
        QVERIFY(s.Button("editDevBtn")->isEnabled());

        // An edit the server refuses shows nothing and gives the button back.
        AnswerDialog({{"serverLineEdit", "not-an-address"}});
        s.Button("editDevBtn")->click();
        QVERIFY(s.Button("editDevBtn")->isEnabled());
        QCOMPARE(s.Cell(1, 1), QStringLiteral("改名"));

        // Delete asks with the name and removes the box.
        QString asked;
        AnswerNextModal([&](QWidget* dialog) {
            asked = dialog->findChild<QLabel*>(QStringLiteral("deleteInfoLabel"))->text();
            dialog->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        });
        s.Button("delDevBtn")->click();
        QCOMPARE(asked, QStringLiteral("确定要删除设备：改名?"));
        QVERIFY(s.WaitRows(1));
        QCOMPARE(s.Cell(0, 0), QStringLiteral("FA1"));
        QVERIFY(s.Button("delDevBtn")->isEnabled());
        QCOMPARE(boxes.All().size(), 1);
    }

    void passwordChangeLeavesPage() {
        QVERIFY(m_peer.AddUserWithBoxes("gus", 0, {}));
        BoxRecorder boxes;
        Session s(m_peer);
        QVERIFY(s.SignIn("gus"));
        s.Open(0);
        s.page->resize(600, 500);  // the menu then fits on the offscreen screen, which would move it

        // The portrait opens the menu under its right edge.
        auto* portrait = s.page->findChild<QWidget*>(QStringLiteral("portraitLabel"));
        auto* menu = s.page->findChild<QMenu*>();
        QTest::mouseClick(portrait, Qt::LeftButton);
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(menu->width() >= 120);
        const QPoint expected =
            s.page->findChild<QWidget*>(QStringLiteral("mainFrame"))
                ->mapToGlobal(QPoint(portrait->geometry().right() - menu->width(), portrait->geometry().bottom() + 4));
        QCOMPARE(menu->pos(), expected);
        menu->hide();

        // A wrong old password: the server's text, and the page stays.
        AnswerDialog({{"oldPasswdLineEdit", "wrong-password"},
                      {"newPasswdLineEdit", "brand-new-pw"},
                      {"confirmPasswdLineEdit", "brand-new-pw"}});
        menu->actions().at(0)->trigger();
        QCOMPARE(boxes.LastText(QStringLiteral("错误提示")), ResultText(ReplyTexts::kUsrPasswdRule, 4));
        QCOMPARE(s.exits->size(), 0);
        QVERIFY(s.page->IsListening());

        AnswerDialog({{"oldPasswdLineEdit", QString::fromUtf8(Peer::Password("gus"))},
                      {"newPasswdLineEdit", "brand-new-pw"},
                      {"confirmPasswdLineEdit", "brand-new-pw"}});
        menu->actions().at(0)->trigger();
        QCOMPARE(boxes.LastText(QStringLiteral("重新登录提示")), QStringLiteral("密码修改了，请重新登录"));
        QCOMPARE(s.exits->size(), 1);
        QCOMPARE(s.exits->first().at(0).value<QWidget*>(), s.page.data());
        QVERIFY(!s.page->IsListening());
        // The new password holds at the server.
        QSignalSpy out(&s.client, &ServerClient::LogoutSignal);
        s.client.Logout();
        QVERIFY(out.wait(kLong));
        const QByteArray token = m_peer.server.Login("gus", "brand-new-pw");
        QVERIFY(!token.isEmpty());
        m_peer.server.Get(ServerPaths::PathLogout, {{"token", token}});
    }

    void exitFromMenu() {
        QVERIFY(m_peer.AddUserWithBoxes("hal", 0, {}));
        BoxRecorder boxes;
        Session s(m_peer);
        QVERIFY(s.SignIn("hal"));
        s.Open(0);
        QVERIFY(s.page->IsListening());
        s.page->findChild<QMenu*>()->actions().last()->trigger();
        QCOMPARE(s.exits->size(), 1);
        QCOMPARE(s.exits->first().at(0).value<QWidget*>(), s.page.data());
        QVERIFY(!s.page->IsListening());
        QCOMPARE(boxes.All().size(), 0);
    }

    // Texts as the server cannot send them: empty, and far longer than the columns.
    void oddTextsAreShownAsTheyCome() {
        ServerClient client;
        BoxLink link(&client);
        BoxRecorder boxes;
        boxes.Reject(QStringLiteral("用户离线"));
        UserPage page(QStringLiteral("x"), &client, &link, 7);
        QSignalSpy exits(&page, &UserPage::ExitPage);
        page.resize(1024, 560);
        page.show();
        QVector<stBoxData> list(3);
        list[0].strSN = QStringLiteral("E1");
        list[0].nState = 1;
        list[1].strSN = QStringLiteral("L1");
        list[1].strName = QString(5000, QChar(0x957F));
        list[1].strComment = QString(20000, 'c');
        list[1].strIP = QStringLiteral("10.9.0.1");
        list[1].nState = 3;
        list[2].strSN = QString(300, 'S');
        list[2].nState = 7;  // not a state the page knows
        QMetaObject::invokeMethod(&page, "QueryDeviceListComplete", Q_ARG(bool, true), Q_ARG(QVector<stBoxData>, list),
                                  Q_ARG(QString, QString()));
        auto* table = page.findChild<QTableView*>(QStringLiteral("deviceTableWidget"));
        QAbstractItemModel* model = table->model();
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->index(0, 1).data().toString(), QString());
        QCOMPARE(model->index(1, 1).data().toString(), list[1].strName);
        QCOMPARE(model->index(1, 4).data().toString(), list[1].strComment);
        QCOMPARE(model->index(2, 2).data().toString(), QString());
        QVERIFY(model->index(2, 2).data(Qt::DecorationRole).isNull());
        table->selectRow(1);
        QCOMPARE(page.SelectedVpnIp(), QStringLiteral("10.9.0.1"));
        QCOMPARE(page.findChild<QPushButton*>(QStringLiteral("connectDeviceBtn"))->text(), QStringLiteral("断开联机"));
        table->selectRow(2);
        QVERIFY(!page.findChild<QPushButton*>(QStringLiteral("connectDeviceBtn"))->isEnabled());
        QTest::qWait(50);  // painting the long texts must not fail
        QVERIFY(page.isVisible());
    }

    // With a filter typed and a column sorted, every action takes the box on the selected row; the selection
    // follows its box across refreshes; a filter that hides it leaves no box to act on until it shows again.
    void filterAndSortActOnShownBox() {
        QVERIFY(m_peer.AddUserWithBoxes("ivy", 7, {"IV10", "IV9", "XX1", "IV2"}));
        BoxRecorder boxes;
        Session s(m_peer);
        QVERIFY(s.SignIn("ivy"));
        QVERIFY(s.OpenWithRows(7, 4));
        s.page->SetRefreshInterval(100);
        auto* bar = s.page->findChild<FilterBar*>();
        QTest::keyClicks(bar->Edit(), "iv");
        QCOMPARE(bar->CountText(), QStringLiteral("3 / 4"));
        ClickHeader(s.Table(), 0);
        QCOMPARE((QStringList{s.Cell(0, 0), s.Cell(1, 0), s.Cell(2, 0)}), (QStringList{"IV2", "IV9", "IV10"}));

        s.Select("IV10");  // shown last, first in the list
        const QString ip = s.Cell(2, 3);
        QCOMPARE(s.page->SelectedVpnIp(), ip);
        QSignalSpy lists(&s.client, &ServerClient::QueryBoxListSignal);
        QTRY_VERIFY_WITH_TIMEOUT(lists.size() >= 2, kLong);
        QCOMPARE(s.Cell(s.Current(), 0), QStringLiteral("IV10"));
        QCOMPARE(s.page->SelectedVpnIp(), ip);

        // Connect and disconnect the shown box.
        s.Select("IV9");
        s.Button("connectDeviceBtn")->click();
        QTRY_COMPARE_WITH_TIMEOUT(s.StateOf("IV9"), kConnected, kLong);
        QCOMPARE(s.StateOf("IV2"), kOnline);
        QCOMPARE(s.Cell(s.Current(), 0), QStringLiteral("IV9"));
        s.Button("connectDeviceBtn")->click();
        QTRY_COMPARE_WITH_TIMEOUT(s.StateOf("IV9"), kOnline, kLong);

        // Delete the shown box.
        s.Select("IV10");
        QString asked;
        AnswerNextModal([&](QWidget* dialog) {
            asked = dialog->findChild<QLabel*>(QStringLiteral("deleteInfoLabel"))->text();
            dialog->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        });
        s.Button("delDevBtn")->click();
        QCOMPARE(asked, QStringLiteral("确定要删除设备：名IV10?"));
        QVERIFY(s.WaitRows(2));
        QCOMPARE(bar->CountText(), QStringLiteral("2 / 3"));

        // Hidden by the filter: nothing selected, through refreshes; each action says there is no box.
        s.Select("IV2");
        bar->Edit()->insert(QStringLiteral("9"));
        QCOMPARE(s.Rows(), 1);
        QCOMPARE(s.Current(), -1);
        QCOMPARE(s.page->SelectedVpnIp(), QString());
        lists.clear();
        QTRY_VERIFY_WITH_TIMEOUT(lists.size() >= 2, kLong);
        QCOMPARE(s.Current(), -1);
        const QList<QPair<const char*, QString>> cases{{"ConnectDevice", "没有选择任何设备"},
                                                       {"DelDevice", "请选中要删除的设备"},
                                                       {"EditDevice", "请选中要编辑的设备"}};
        for (const auto& c : cases) {
            QMetaObject::invokeMethod(s.page, c.first);
            QCOMPARE(boxes.LastText(QStringLiteral("错误提示")), c.second);
        }
        QTest::keyClick(bar->Edit(), Qt::Key_Escape);
        QCOMPARE(s.Rows(), 3);
        QCOMPARE(s.Cell(s.Current(), 0), QStringLiteral("IV2"));
        QCOMPARE(boxes.All().size(), 3);
    }

    // A click on the star cell or Ctrl+D stars the box on its row: starred boxes come first in the server's
    // order and in both directions of a sorted column, "只看收藏" narrows the filter text's rows, and the
    // stars stay for this user on this server only.
    void favouritesStarSortAndFilter() {
        Platform::OpenSettings()->remove(QStringLiteral("favourites"));
        Platform::OpenSettings()->remove(QStringLiteral("favouritesOnly"));
        QVERIFY(m_peer.AddUserWithBoxes("star", 0, {"ST1", "ST2", "YS3", "ST4"}));
        QVERIFY(m_peer.AddUserWithBoxes("star2", 0, {}));
        QVERIFY(m_peer.server.Associate(m_peer.admin, "star2", {"ST1", "YS3"}));
        const int star = BoxTableModel::ColStar;
        BoxRecorder boxes;
        {
            Session s(m_peer);
            QVERIFY(s.SignIn("star"));
            QVERIFY(s.OpenWithRows(0, 4));
            s.page->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(s.page));
            QTableView* table = s.Table();
            QCOMPARE(table->horizontalHeader()->visualIndex(star), 0);
            const QIcon unstarred = table->model()->index(0, star).data(Qt::DecorationRole).value<QIcon>();
            QVERIFY(!unstarred.isNull());

            const QRect cell = table->visualRect(table->model()->index(s.RowOf("YS3"), star));
            QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
            QCOMPARE(s.Column(0), (QStringList{"YS3", "ST1", "ST2", "ST4"}));
            const QModelIndex first = table->model()->index(0, star);
            QVERIFY(first.data(Qt::DecorationRole).value<QIcon>().cacheKey() != unstarred.cacheKey());
            QVERIFY2(first.data(Qt::ToolTipRole).toString().contains(QLatin1String("Ctrl+D")),
                     qPrintable(first.data(Qt::ToolTipRole).toString()));

            s.Select("ST4");
            table->setFocus();
            QTest::keyClick(table, Qt::Key_D, Qt::ControlModifier);
            QCOMPARE(s.Column(0), (QStringList{"YS3", "ST4", "ST1", "ST2"}));
            QCOMPARE(s.Cell(s.Current(), 0), QStringLiteral("ST4"));  // the selection follows its box

            ClickHeader(table, 1);
            QCOMPARE(s.Column(0), (QStringList{"ST4", "YS3", "ST1", "ST2"}));
            ClickHeader(table, 1);
            QCOMPARE(s.Column(0), (QStringList{"YS3", "ST4", "ST2", "ST1"}));

            auto* bar = s.page->findChild<FilterBar*>();
            auto* only = bar->findChild<QCheckBox*>(QStringLiteral("favouritesOnly"));
            QCOMPARE(only->text(), QStringLiteral("只看收藏"));
            only->click();
            QCOMPARE(s.Column(0), (QStringList{"YS3", "ST4"}));
            QTest::keyClicks(bar->Edit(), "st");
            QCOMPARE(s.Column(0), (QStringList{"ST4"}));
            QCOMPARE(bar->CountText(), QStringLiteral("1 / 4"));
            // Unstarred by its key while only starred boxes show: gone, and nothing else selected.
            QTest::keyClick(table, Qt::Key_D, Qt::ControlModifier);
            QCOMPARE(s.Rows(), 0);
            QCOMPARE(s.Current(), -1);
            only->click();
            QCOMPARE(s.Column(0), (QStringList{"ST4", "ST2", "ST1"}));
            QCOMPARE(s.Cell(s.Current(), 0), QStringLiteral("ST4"));
            s.Select("ST2");
            QTest::keyClick(table, Qt::Key_D, Qt::ControlModifier);
            QCOMPARE(s.Column(0), (QStringList{"ST2", "ST4", "ST1"}));

            // A refresh keeps the order.
            QSignalSpy lists(&s.client, &ServerClient::QueryBoxListSignal);
            s.Button("deviceListQueryBtn")->click();
            QVERIFY(lists.wait(kLong));
            QCOMPARE(s.Column(0), (QStringList{"ST2", "ST4", "ST1"}));
            only->click();
        }
        {
            // The stars and "只看收藏" as this user left them.
            Session s(m_peer);
            QVERIFY(s.SignIn("star"));
            QVERIFY(s.OpenWithRows(0, 2));
            QCOMPARE(s.Column(0), (QStringList{"ST2", "YS3"}));
            auto* only = s.page->findChild<QCheckBox*>(QStringLiteral("favouritesOnly"));
            QVERIFY(only->isChecked());
            only->click();
            QVERIFY(s.WaitRows(4));
            QCOMPARE(s.Column(0), (QStringList{"ST2", "YS3", "ST1", "ST4"}));
        }
        {
            Session s(m_peer);
            QVERIFY(s.SignIn("star2"));
            QVERIFY(s.OpenWithRows(0, 2));
            QCOMPARE(s.Column(0), (QStringList{"ST1", "YS3"}));
        }
        QCOMPARE(boxes.All().size(), 0);
    }

    // 10,000 boxes through the real server: all shown in order, the selection kept across a refresh.
    void tenThousandBoxes() {
        BoxRecorder boxes;
        Session s(m_peer);
        QVERIFY(s.SignIn("many"));
        QVERIFY(s.OpenWithRows(7, 10000));
        QCOMPARE(s.Cell(0, 0), QStringLiteral("BIG0"));
        QCOMPARE(s.Cell(9999, 0), QStringLiteral("BIG9999"));
        QCOMPARE(s.Cell(9999, 1), QStringLiteral("大批9999"));
        QCOMPARE(s.Cell(9999, 2), QStringLiteral("离线"));
        s.Table()->selectRow(9000);
        QVERIFY(m_peer.RemoveBox("BIG5"));
        QVERIFY(m_peer.Report("BIG9000"));
        s.Button("deviceListQueryBtn")->click();
        QVERIFY(s.WaitRows(9999));
        QCOMPARE(s.Current(), 8999);
        QCOMPARE(s.Cell(8999, 0), QStringLiteral("BIG9000"));
        QCOMPARE(s.Cell(8999, 2), kOnline);
        QVERIFY(s.Button("connectDeviceBtn")->isEnabled());
        QCOMPARE(boxes.All().size(), 0);
    }
};

TARVO_WIDGET_TEST_MAIN(TestUsrPage)
#include "tst_usrpage.moc"

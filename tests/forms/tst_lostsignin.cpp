// The lost-sign-in cycle both pages share, where no page test reaches: a sign-in that the client refuses
// before Reconnect() returns.

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "widgets/ErrMsgBox.h"
#include "forms/LostSignIn.h"
#include "server/ServerClient.h"
#include "WidgetTestMain.h"

class TestLostSignIn : public QObject {
    Q_OBJECT

private slots:
    // The CA file of the sign-in is gone, so every reconnect is refused at once. Each refusal is still
    // answered from the event loop, not from inside the client's call that caused it: retries do not nest
    // one inside the other, and declining ends the cycle once.
    void refusalAtOnceIsAnsweredFromTheEventLoop() {
        QTemporaryDir dir;
        ServerClient client;
        stLoginData data;
        data.strUsrName = QStringLiteral("eve");
        data.strUsrPasswd = QStringLiteral("Passw0rd1");
        data.strServer = QStringLiteral("https://127.0.0.1:1");
        data.strCaFile = dir.filePath(QStringLiteral("gone.pem"));
        data.strVpnDir = dir.path();
        QSignalSpy refused(&client, &ServerClient::LoginSignal);
        client.Login(data);
        QCOMPARE(refused.size(), 1);
        QVERIFY(!refused.first().at(0).toBool());

        QWidget page;
        page.show();
        auto* cycle = new LostSignIn(&page, &client, {QStringLiteral("重连?"), QStringLiteral("失败")});
        QSignalSpy lost(cycle, &LostSignIn::Lost);
        QSignalSpy resumed(cycle, &LostSignIn::Resumed);
        QSignalSpy declined(cycle, &LostSignIn::Declined);

        bool inClientCall = false;
        QStringList titles;
        QList<bool> inside;
        QString lastText;
        ErrMsgBox::SetAnswerHook([&](ErrMsgBox* box) {
            titles << box->Title();
            inside << inClientCall;
            lastText = box->Text();
            if (titles.count(QStringLiteral("失败")) == 3)
                box->reject();
            else
                box->accept();
        });
        inClientCall = true;
        client.QueryBoxList();  // not signed in: the client says the sign-in is lost
        inClientCall = false;
        QTRY_COMPARE_WITH_TIMEOUT(declined.size(), 1, 10000);
        ErrMsgBox::SetAnswerHook(nullptr);

        const QStringList expected{QStringLiteral("用户离线"), QStringLiteral("失败"), QStringLiteral("失败"),
                                   QStringLiteral("失败")};
        QCOMPARE(titles, expected);
        QCOMPARE(inside, (QList<bool>{true, false, false, false}));
        QVERIFY(!lastText.isEmpty());  // the client's reason
        QCOMPARE(lost.size(), 1);
        QCOMPARE(resumed.size(), 0);

        // Declined: a later loss is no longer this cycle's business.
        QTest::qWait(50);
        client.QueryBoxList();
        QCOMPARE(lost.size(), 1);
        QCOMPARE(titles.size(), 4);
    }
};

TARVO_WIDGET_TEST_MAIN(TestLostSignIn)
#include "tst_lostsignin.moc"

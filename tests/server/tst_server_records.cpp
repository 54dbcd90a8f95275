// Record defaults and their registration for queued connections.

#include <QMetaType>
#include <QThread>
#include <QtTest>
#include <mutex>

#include "server/ServerRecords.h"

// Gives the test a signal whose argument type is spelled exactly as in the SIGNAL string, since
// string-based connections match signatures as text.
class BoxListSender : public QObject {
    Q_OBJECT
signals:
    void Boxes(QVector<stBoxData> boxes);
};

// Filled on its own thread and read by the test's: the lock orders the two, also for ThreadSanitizer.
class BoxListReceiver : public QObject {
    Q_OBJECT
public:
    QThread* Thread() {
        const std::lock_guard<std::mutex> guard(m_lock);
        return m_thread;
    }
    QVector<stBoxData> Boxes() {
        const std::lock_guard<std::mutex> guard(m_lock);
        return m_boxes;
    }
public slots:
    // Runs in the event loop of the thread the receiver was moved to. List and thread are stored
    // under one lock, so a caller that sees the thread set also finds the list complete.
    void OnBoxes(QVector<stBoxData> boxes) {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_boxes = boxes;
        m_thread = QThread::currentThread();
    }

private:
    std::mutex m_lock;
    QVector<stBoxData> m_boxes;
    // Null until the first delivery, which is what the test polls for.
    QThread* m_thread = nullptr;
};

class TestServerRecords : public QObject {
    Q_OBJECT

private slots:
    void defaults();
    void registeredNames_data();
    void registeredNames();
    void listCrossesThreadsByName();
};

void TestServerRecords::defaults() {
    // An unset record never denotes an administrator.
    QCOMPARE(stLoginData().nUsrType, 1);
    QCOMPARE(stUsrInfoData().nUsrType, 1);
    QCOMPARE(stLoginResult().nUsrType, 1);
    QCOMPARE(stUsrInfoData().nAccessFlags, 0);
    const stBoxData box;
    QVERIFY(!box.bVpn && !box.bOnline);
    QCOMPARE(box.nServerPort, 0);
    QCOMPARE(box.nState, 0);
    QVERIFY(box.strSN.isEmpty() && box.strPasswd.isEmpty() && box.strServerIP.isEmpty());
    const stSignInState state;
    QVERIFY(!state.bLogin);
    QVERIFY(state.strToken.isEmpty());
    // The nested record must keep its own default of 1 and not be zeroed along with the outer one.
    QCOMPARE(state.loginData.nUsrType, 1);
}

void TestServerRecords::registeredNames_data() {
    QTest::addColumn<QByteArray>("name");
    // Each name becomes its own row, so a type left unregistered fails under its own name.
    for (const char* name : {"stLoginData", "stLoginResult", "stUsrInfoData", "stBoxData", "stBoxAssocData",
                             "stUsrAssocData", "stSignInState", "QVector<stUsrInfoData>", "QVector<stBoxData>",
                             "QVector<stBoxAssocData>", "QVector<stUsrAssocData>"}) {
        QTest::newRow(name) << QByteArray(name);
    }
}

void TestServerRecords::registeredNames() {
    QFETCH(QByteArray, name);
    RegisterServerMetaTypes();
    RegisterServerMetaTypes();  // twice is harmless
    QVERIFY(QMetaType::type(name) != QMetaType::UnknownType);
}

void TestServerRecords::listCrossesThreadsByName() {
    // A string-based queued connection finds the list type only by its registered name.
    RegisterServerMetaTypes();
    QThread thread;
    BoxListSender sender;
    BoxListReceiver receiver;
    receiver.moveToThread(&thread);
    // With a queued connection Qt looks up the argument type here and returns an invalid
    // connection if the name is unknown, so a missing registration already fails at this check.
    QVERIFY(QObject::connect(&sender, SIGNAL(Boxes(QVector<stBoxData>)), &receiver, SLOT(OnBoxes(QVector<stBoxData>)),
                             Qt::QueuedConnection));
    thread.start();
    stBoxData box;
    box.strSN = "SN1";
    box.nServerPort = 1194;
    emit sender.Boxes({box, stBoxData()});
    // A direct call would have stored the test's own thread, so equality proves the list was
    // queued across.
    QTRY_VERIFY_WITH_TIMEOUT(receiver.Thread() == &thread, 10000);
    // The event loop must end and the thread be joined before the locals are destroyed, as
    // destroying a running QThread aborts the program.
    thread.quit();
    QVERIFY(thread.wait(10000));
    const QVector<stBoxData> boxes = receiver.Boxes();
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes[0].strSN, QStringLiteral("SN1"));
    QCOMPARE(boxes[0].nServerPort, 1194);
}

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestServerRecords)
#include "tst_server_records.moc"

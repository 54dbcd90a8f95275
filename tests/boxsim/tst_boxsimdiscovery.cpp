// The simulator's discovery responder, as a process on its own loopback address: the reply's exact bytes,
// requests it must ignore, and a clean stop.

#include <QUdpSocket>
#include <QtTest>

#include "BoxSimProcess.h"

namespace {

const char* kAddress = "127.0.0.61";
const quint16 kPort = 43690;

QByteArray LE32(quint32 v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

QByteArray Request(quint32 number, char command = 1, quint32 stated = 0) {
    return LE32(number) + QByteArray(1, command) + LE32(stated);
}

// The first datagram within timeoutMs, or an empty array.
QByteArray NextDatagram(QUdpSocket& socket, int timeoutMs = 10000) {
    if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(timeoutMs)) return {};
    QByteArray datagram(int(socket.pendingDatagramSize()), '\0');
    socket.readDatagram(datagram.data(), datagram.size());
    return datagram;
}

}  // namespace

class TestBoxSimDiscovery : public QObject {
    Q_OBJECT

private slots:
    void answersWithSerialAddressAndPort();
    void ignoresWhatIsNotARequest();
};

void TestBoxSimDiscovery::answersWithSerialAddressAndPort() {
    BoxSimProcess box;
    QVERIFY2(box.Start(kAddress, {"--sn", "TB21000077"}), qPrintable(box.Process().readAllStandardError()));
    QUdpSocket socket;
    QVERIFY(socket.bind(QHostAddress(QHostAddress::LocalHost), 0));
    socket.writeDatagram(Request(0xA1B2C3D4u), QHostAddress(kAddress), kPort);

    const QByteArray payload = LE32(10) + "TB21000077" + LE32(10) + "127.0.0.61" + LE32(box.ConfigPort());
    const QByteArray expected = LE32(0xA1B2C3D4u) + QByteArray(1, 1) + LE32(quint32(payload.size())) + payload;
    QCOMPARE(NextDatagram(socket), expected);
    QVERIFY(box.Terminate());
}

void TestBoxSimDiscovery::ignoresWhatIsNotARequest() {
    BoxSimProcess box;
    QVERIFY2(box.Start(kAddress), qPrintable(box.Process().readAllStandardError()));
    QUdpSocket socket;
    QVERIFY(socket.bind(QHostAddress(QHostAddress::LocalHost), 0));
    const QList<QByteArray> ignored = {Request(1, 2), Request(2).left(8), Request(3, 1, 4), Request(4) + "x",
                                       QByteArray()};
    for (const QByteArray& datagram : ignored) socket.writeDatagram(datagram, QHostAddress(kAddress), kPort);
    socket.writeDatagram(Request(5), QHostAddress(kAddress), kPort);
    // Datagrams on loopback keep their order: the first answer is the one to the only real request.
    const QByteArray reply = NextDatagram(socket);
    QVERIFY(reply.size() >= 9);
    QCOMPARE(reply.left(4), LE32(5));
}

QTEST_GUILESS_MAIN(TestBoxSimDiscovery)
#include "tst_boxsimdiscovery.moc"

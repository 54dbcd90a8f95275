// Helper for the scan tests, run inside a network namespace (ip netns exec):
//   discovery_probe scan IFACE                  one ScanThread on IFACE; prints what its signal carried
//   discovery_probe respond PORT                answers every request with malformed replies, then a good one
//   discovery_probe inject IFACE OWN_MAC OWN_IP sends crafted ARP frames every 200 ms until killed
// The scan prints "device ip=HEX info=HEX n=N" per record, then "done ms=N signals=N".

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkInterface>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "discovery/DiscoveryProtocol.h"
#include "discovery/ScanThread.h"

namespace {

using Bytes = std::string;

// Shifting the value rather than copying its memory puts the low byte first whatever the host's
// byte order: 0x04030201 is appended as 01 02 03 04.
void PutLE32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

Bytes Payload(const Bytes& info, const Bytes& ip, std::int32_t n) {
    Bytes p;
    PutLE32(p, static_cast<std::uint32_t>(info.size()));
    p += info;
    PutLE32(p, static_cast<std::uint32_t>(ip.size()));
    p += ip;
    PutLE32(p, static_cast<std::uint32_t>(n));
    return p;
}

// Nine bytes: number, command, stated length. The length is whatever the caller passes and is not
// checked against a payload, which lets Replies() build headers that lie.
Bytes Header(std::uint32_t number, unsigned char command, std::uint32_t stated) {
    Bytes h;
    PutLE32(h, number);
    h += static_cast<char>(command);
    PutLE32(h, stated);
    return h;
}

// The stated length counts the payload alone, without the nine header bytes. Cases built through
// here have a truthful header, so they can only be refused for what the payload holds.
Bytes Reply(std::uint32_t number, const Bytes& payload) {
    return Header(number, 1, static_cast<std::uint32_t>(payload.size())) + payload;
}

int Scan(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) return 2;
    const QNetworkInterface iface = QNetworkInterface::interfaceFromName(QString::fromLocal8Bit(argv[2]));
    if (!iface.isValid()) {
        std::fprintf(stderr, "no interface %s\n", argv[2]);
        return 1;
    }
    int signalCount = 0;
    QElapsedTimer timer;
    // Stays -1 until a signal arrives, so a scan that never emitted prints "done ms=-1 signals=0".
    qint64 elapsed = -1;
    auto* scan = new ScanThread(&app, iface);
    // Queued, as the dialog receives it: the record list must cross threads intact.
    QObject::connect(scan, &ScanThread::UpdateDeviceList, &app, [&](QVector<stDeviceInfo> infos) {
        // Only the first signal sets the time; later ones would still raise the count, which the
        // tests compare with 1.
        if (elapsed < 0) elapsed = timer.elapsed();
        ++signalCount;
        // Both texts are printed in hex because they may hold arbitrary bytes: a space or line
        // break in them would otherwise split the record that the test reads line by line.
        for (const stDeviceInfo& d : infos) {
            std::printf("device ip=%s info=%s n=%d\n", QByteArray::fromStdString(d.strIP).toHex().constData(),
                        QByteArray::fromStdString(d.strInfo).toHex().constData(), d.nInfo);
        }
    });
    // The result is queued before finished() is, so it has been handled when this runs.
    QObject::connect(scan, &QThread::finished, &app, [] { QTimer::singleShot(0, qApp, &QCoreApplication::quit); });
    // Started before the thread, so the time printed covers thread start-up as well as the scan.
    timer.start();
    scan->start();
    app.exec();
    // The scan is also a child of app. Deleting it here takes it off app's child list, so app's
    // destructor does not delete it again.
    delete scan;
    std::printf("done ms=%lld signals=%d\n", static_cast<long long>(elapsed), signalCount);
    return 0;
}

// Every kind of reply the scan must drop, then the good one (twice: duplicates are dropped too).
std::vector<Bytes> Replies(std::uint32_t number) {
    std::vector<Bytes> out;
    // Well formed apart from the number, so only the comparison with the request's own number can
    // drop it.
    out.push_back(Reply(number + 1, Payload("wrong", "10.77.0.101", 1)));
    out.push_back(Header(number, 2, static_cast<std::uint32_t>(Payload("cmd", "10.77.0.102", 1).size())) +
                  Payload("cmd", "10.77.0.102", 1));
    // This payload is 4 + 4 + 4 + 11 + 4 = 27 bytes while its header states 28. The next one is 28
    // bytes and states 27, so the length is wrong by one in each direction.
    const Bytes p103 = Payload("long", "10.77.0.103", 1);
    out.push_back(Header(number, 1, static_cast<std::uint32_t>(p103.size() + 1)) + p103);
    const Bytes p104 = Payload("short", "10.77.0.104", 1);
    out.push_back(Header(number, 1, static_cast<std::uint32_t>(p104.size() - 1)) + p104);
    Bytes truncated;  // second text claims more than is there
    PutLE32(truncated, 5);
    truncated += "trunc";
    PutLE32(truncated, 40);
    truncated += "10.77.0.105";
    PutLE32(truncated, 1);
    // The header agrees with the payload here, so the bounds check on the second text has to catch
    // it: 40 bytes claimed, 11 + 4 = 15 left.
    out.push_back(Reply(number, truncated));
    Bytes overflowFirst;
    // In 32-bit arithmetic, 4 + 0xFFFFFFFF wraps to 3, which would look like an end inside the
    // payload.
    PutLE32(overflowFirst, 0xFFFFFFFFu);
    overflowFirst += "10.77.0.106";
    out.push_back(Reply(number, overflowFirst));
    Bytes overflowSecond;
    PutLE32(overflowSecond, 3);
    overflowSecond += "ovf";
    // Adding the four bytes of the integer to this length wraps to 0 in 32 bits, so a check of the
    // form "length + 4 fits" would pass.
    PutLE32(overflowSecond, 0xFFFFFFFCu);
    overflowSecond += "10.77.0.107";
    PutLE32(overflowSecond, 1);
    out.push_back(Reply(number, overflowSecond));
    Bytes noInteger = Payload("noint", "10.77.0.108", 1);
    // Leaves three of the integer's four bytes. Reply() measures the payload after the cut, so the
    // header still matches.
    noInteger.resize(noInteger.size() - 1);
    out.push_back(Reply(number, noInteger));
    out.push_back(Header(number, 1, 1015) + Bytes(1015, '\xFF'));  // right header, 1024 bytes of garbage
    Bytes garbage(1024, '\0');
    // A fixed seed makes the garbage the same on every run. The bytes come from bit 16 upwards
    // because the low bits of such a generator repeat after short periods.
    std::uint32_t seed = 12345;
    for (char& c : garbage) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    out.push_back(garbage);
    out.push_back(Reply(number, Payload(Bytes(1380, 'x'), "10.77.0.110", 1)));  // beyond the 1024-byte buffer
    // Five bytes hold the number and the command but no stated length.
    out.push_back(Header(number, 1, 0).substr(0, 5));
    out.push_back(Bytes());
    // The order matters: both replies carry the same address but differ in info and integer, and
    // the test expects "good" and 7, so the first must win.
    out.push_back(Reply(number, Payload("good", "10.77.0.9", 7)));
    out.push_back(Reply(number, Payload("again", "10.77.0.9", 8)));
    return out;
}

int Respond(int argc, char** argv) {
    if (argc < 3) return 2;
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int on = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in local{};
    // The address stays zero, meaning any local address, so the socket also receives requests sent
    // to a broadcast address.
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<std::uint16_t>(std::atoi(argv[2])));
    if (::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        std::perror("bind");
        return 1;
    }
    // Printed only once the port is bound, and flushed because output to a pipe is buffered. The
    // test waits for this line before it starts the scan.
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        unsigned char request[2048];
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const ssize_t size = ::recvfrom(s, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
        // Drops receive errors (-1) as well as datagrams shorter than the nine-byte request.
        if (size < 9) continue;
        // Low byte first, as PutLE32 writes it. The top byte is cast before the shift because 0x80
        // or more shifted by 24 does not fit a signed int.
        const std::uint32_t number =
            request[0] | request[1] << 8 | request[2] << 16 | static_cast<std::uint32_t>(request[3]) << 24;
        for (const Bytes& reply : Replies(number))
            ::sendto(s, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), fromSize);
        std::printf("answered %u\n", number);
        std::fflush(stdout);
    }
}

// Builds 14 bytes of Ethernet header and 28 of ARP, 42 in all. The src address goes into both the
// Ethernet source and the ARP sender field, so the two always agree.
Bytes ArpFrame(const DiscoveryProtocol::MacAddress& dst, const DiscoveryProtocol::MacAddress& src, std::uint16_t hwType,
               std::uint16_t protoType, std::uint16_t op, const Bytes& senderIp) {
    auto be16 = [](Bytes& b, std::uint16_t v) {
        b += static_cast<char>(v >> 8);
        b += static_cast<char>(v & 0xFF);
    };
    auto ip = [](const Bytes& text) {
        in_addr a{};
        ::inet_pton(AF_INET, text.c_str(), &a);
        // inet_pton already stores the address in network order, so its four bytes are copied as
        // they lie.
        return Bytes(reinterpret_cast<const char*>(&a), 4);
    };
    Bytes f(reinterpret_cast<const char*>(dst.data()), 6);
    f.append(reinterpret_cast<const char*>(src.data()), 6);
    be16(f, 0x0806);
    be16(f, hwType);
    be16(f, protoType);
    f += static_cast<char>(6);
    f += static_cast<char>(4);
    be16(f, op);
    f.append(reinterpret_cast<const char*>(src.data()), 6);
    f += ip(senderIp);
    f += Bytes(6, '\0');
    f += ip("10.77.0.200");  // nobody's: no host answers these
    return f;
}

int Inject(int argc, char** argv) {
    if (argc < 5) return 2;
    // Returns 0 when there is no such interface; that is tested below together with the socket.
    const unsigned index = if_nametoindex(argv[2]);
    const auto scannerMac = DiscoveryProtocol::ParseMac(argv[3]);
    const Bytes scannerIp = argv[4];
    const int s = ::socket(AF_PACKET, SOCK_RAW, 0);
    if (s < 0 || index == 0) {
        std::perror("packet socket");
        return 1;
    }
    const DiscoveryProtocol::MacAddress broadcast{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const DiscoveryProtocol::MacAddress other{0x02, 0x00, 0x00, 0x00, 0x00, 0x50};
    std::vector<Bytes> frames;
    // The plain request that the scan must list. Most frames below change one thing about it and
    // carry their own sender address, so an address wrongly listed shows which rule failed.
    frames.push_back(ArpFrame(broadcast, other, 1, 0x0800, 1, "10.77.0.50"));
    Bytes padded = ArpFrame(broadcast, other, 1, 0x0800, 1, "10.77.0.60");
    // From 42 to 60 bytes, the shortest Ethernet frame without its checksum. The trailing zeros
    // must not get it refused.
    padded.resize(60, '\0');
    frames.push_back(padded);
    frames.push_back(ArpFrame(broadcast, other, 1, 0x0800, 1, "0.0.0.0"));
    frames.push_back(ArpFrame(broadcast, other, 1, 0x0800, 2, "10.77.0.52"));
    frames.push_back(ArpFrame(scannerMac, other, 1, 0x0800, 1, "10.77.0.53"));
    frames.push_back(ArpFrame(broadcast, other, 6, 0x0800, 1, "10.77.0.54"));
    frames.push_back(ArpFrame(broadcast, other, 1, 0x86DD, 1, "10.77.0.55"));
    frames.push_back(ArpFrame(broadcast, scannerMac, 1, 0x0800, 1, "10.77.0.56"));
    frames.push_back(ArpFrame(broadcast, other, 1, 0x0800, 1, scannerIp));
    // One byte short of a whole ARP request; the next frame ends right after the Ethernet header.
    frames.push_back(ArpFrame(broadcast, other, 1, 0x0800, 1, "10.77.0.57").substr(0, 41));
    frames.push_back(ArpFrame(broadcast, other, 1, 0x0800, 1, "10.77.0.58").substr(0, 14));
    std::printf("ready\n");
    std::fflush(stdout);
    // Repeats because the capture begins at a moment this process cannot know; frames sent once
    // could all pass before it.
    for (;;) {
        for (const Bytes& frame : frames) {
            sockaddr_ll to{};
            to.sll_family = AF_PACKET;
            to.sll_ifindex = static_cast<int>(index);
            to.sll_halen = 6;
            // A frame begins with its destination, so its first six bytes serve as the link
            // address. The shortest frame has 14 bytes, so the copy stays inside it.
            std::memcpy(to.sll_addr, frame.data(), 6);
            if (::sendto(s, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0)
                std::perror("sendto");
        }
        ::usleep(200 * 1000);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Without an argument the mode is empty, matches nothing and falls through to the usage text
    // and exit code 2.
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "scan") return Scan(argc, argv);
    if (mode == "respond") return Respond(argc, argv);
    if (mode == "inject") return Inject(argc, argv);
    std::fprintf(stderr, "usage: discovery_probe scan IFACE | respond PORT | inject IFACE OWN_MAC OWN_IP\n");
    return 2;
}

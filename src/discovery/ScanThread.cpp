#include "discovery/ScanThread.h"

#ifdef Q_OS_WIN
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <QDateTime>
#include <QElapsedTimer>
#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/native/Adapters.h"
#include "discovery/DiscoveryProtocol.h"
#include "discovery/PcapLibrary.h"
#include "platform/native/Sockets.h"

namespace {

#ifdef Q_OS_WIN
using SocketHandle = SOCKET;
const SocketHandle kNoSocket = INVALID_SOCKET;
void CloseSocket(SocketHandle s) {
    closesocket(s);
}
#else
using SocketHandle = int;
const SocketHandle kNoSocket = -1;
void CloseSocket(SocketHandle s) {
    ::close(s);
}
#endif

SocketHandle OpenUdpSocket() {
#if defined(SOCK_CLOEXEC)
    // Not inherited by a child process started meanwhile (the tunnel program).
    return ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
#else
    return ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
#endif
}

void SetTimeouts(SocketHandle s, int ms) {
#ifdef Q_OS_WIN
    const DWORD value = static_cast<DWORD>(ms);
#else
    timeval value{};
    value.tv_sec = ms / 1000;
    value.tv_usec = (ms % 1000) * 1000;
#endif
    ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&value), sizeof value);
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&value), sizeof value);
}

enum class WaitOutcome { Ready, TimedOut, Failed };

WaitOutcome WaitReadable(SocketHandle s, int ms) {
#ifdef Q_OS_WIN
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    timeval timeout{0, ms * 1000};
    const int r = ::select(0, &readable, nullptr, nullptr, &timeout);
    if (r == SOCKET_ERROR) return WaitOutcome::Failed;
    return r > 0 ? WaitOutcome::Ready : WaitOutcome::TimedOut;
#else
    // poll rather than select: a descriptor above FD_SETSIZE would overrun an fd_set.
    pollfd p{s, POLLIN, 0};
    const int r = ::poll(&p, 1, ms);
    if (r < 0) return errno == EINTR ? WaitOutcome::TimedOut : WaitOutcome::Failed;
    return r > 0 ? WaitOutcome::Ready : WaitOutcome::TimedOut;
#endif
}

sockaddr_in Ipv4SocketAddress(quint32 hostOrderAddress, quint16 port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(hostOrderAddress);
    address.sin_port = htons(port);
    return address;
}

const int kCaptureWaitMs = 200;

struct DeviceListFree {
    const PcapLibrary* pcap;
    void operator()(pcap_if_t* list) const { pcap->freealldevs(list); }
};
struct CaptureClose {
    const PcapLibrary* pcap;
    void operator()(pcap_t* handle) const { pcap->close(handle); }
};

}  // namespace

ScanThread::ScanThread(QObject* parent, QNetworkInterface iface) : QThread(parent), m_iface(std::move(iface)) {
    // The result crosses threads by a queued signal, which needs the type registered.
    qRegisterMetaType<QVector<stDeviceInfo>>("QVector<stDeviceInfo>");
}

ScanThread::~ScanThread() {
    wait();
    const std::lock_guard<std::mutex> ended(m_runLock);
}

void ScanThread::run() {
    const std::lock_guard<std::mutex> running(m_runLock);
    // Neither Qt nor Asio need have started Winsock in this process yet; without it only the capture can run.
    if (StartSockets()) {
        for (const QNetworkAddressEntry& entry : m_iface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) BroadcastStage(entry);
        }
    }
    if (m_devices.isEmpty()) ArpStage();
    emit UpdateDeviceList(m_devices);
    m_devices.clear();
}

void ScanThread::AddDevice(const stDeviceInfo& info) {
    const bool known = std::any_of(m_devices.cbegin(), m_devices.cend(),
                                   [&info](const stDeviceInfo& found) { return found.strIP == info.strIP; });
    if (!known) m_devices.append(info);
}

void ScanThread::BroadcastStage(const QNetworkAddressEntry& entry) {
    // Without a broadcast address (point-to-point links) the request would go to 0.0.0.0, that is to this
    // host itself: nothing to ask on such a network.
    if (entry.broadcast().isNull()) return;
    const quint32 broadcast = entry.broadcast().toIPv4Address();
    const quint32 own = entry.ip().toIPv4Address();
    const std::uint32_t requestNumber = DiscoveryProtocol::RequestNumber(QDateTime::currentMSecsSinceEpoch());
    // The window is measured on a monotonic clock, so that a clock change cannot stretch or cut it.
    QElapsedTimer window;
    window.start();

    const SocketHandle s = OpenUdpSocket();
    if (s == kNoSocket) return;
    const int on = 1;
    ::setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on);
    SetTimeouts(s, DiscoveryProtocol::kWaitMs);
    const sockaddr_in local = Ipv4SocketAddress(own, 0);
    if (::bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        CloseSocket(s);
        return;
    }

    const auto request = DiscoveryProtocol::BuildRequest(requestNumber);
    const sockaddr_in target = Ipv4SocketAddress(broadcast, DiscoveryProtocol::kPort);
    ::sendto(s, reinterpret_cast<const char*>(request.data()), static_cast<int>(request.size()), 0,
             reinterpret_cast<const sockaddr*>(&target), sizeof target);

    unsigned char buffer[DiscoveryProtocol::kMaxDatagram];
    do {
        std::memset(buffer, 0, sizeof buffer);
        const WaitOutcome outcome = WaitReadable(s, DiscoveryProtocol::kWaitMs);
        if (outcome == WaitOutcome::Failed) break;
        if (outcome == WaitOutcome::Ready) {
            sockaddr_in from{};
#ifdef Q_OS_WIN
            int fromSize = sizeof from;
#else
            socklen_t fromSize = sizeof from;
#endif
            const auto received = ::recvfrom(s, reinterpret_cast<char*>(buffer), static_cast<int>(sizeof buffer), 0,
                                             reinterpret_cast<sockaddr*>(&from), &fromSize);
            stDeviceInfo info;
            if (received > 0 &&
                DiscoveryProtocol::ParseReply(buffer, static_cast<std::size_t>(received), requestNumber, &info))
                AddDevice(info);
        }
    } while (window.elapsed() < DiscoveryProtocol::kWindowMs);
    CloseSocket(s);
}

void ScanThread::ArpStage() {
    // Without the capture library the scan keeps what the broadcast found.
    const PcapLibrary* pcap = PcapLibrary::System();
    if (!pcap) return;
    char error[PCAP_ERRBUF_SIZE] = {};
    pcap_if_t* rawList = nullptr;
    if (pcap->findalldevs(&rawList, error) != 0 || !rawList) {
        if (rawList) pcap->freealldevs(rawList);
        return;
    }
    std::unique_ptr<pcap_if_t, DeviceListFree> devices(rawList, DeviceListFree{pcap});

    const std::string deviceName = CaptureDeviceName(static_cast<unsigned>(m_iface.index()));
    if (deviceName.empty()) return;
    pcap_if_t* device = nullptr;
    for (pcap_if_t* d = devices.get(); d; d = d->next) {
        if (d->name && deviceName == d->name) {
            device = d;
            break;
        }
    }
    if (!device) return;

    std::vector<std::string> ownAddresses;
    for (const QNetworkAddressEntry& entry : m_iface.addressEntries()) {
        if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
            ownAddresses.push_back(entry.ip().toString().toStdString());
    }
    const DiscoveryProtocol::MacAddress ownMac = DiscoveryProtocol::ParseMac(m_iface.hardwareAddress().toStdString());

    std::unique_ptr<pcap_t, CaptureClose> capture(pcap->open_live(device->name, 65536, 1, kCaptureWaitMs, error),
                                                   CaptureClose{pcap});
    if (!capture) return;

    // The filter needs a netmask only for broadcast tests, which "arp" has none of; take the device's
    // first IPv4 one (the first address may be a link-layer one, without a netmask), else 255.255.255.0.
    bpf_u_int32 netmask = htonl(0xFFFFFF00u);
    for (pcap_addr_t* a = device->addresses; a; a = a->next) {
        if (a->netmask && a->netmask->sa_family == AF_INET) {
            netmask = reinterpret_cast<const sockaddr_in*>(a->netmask)->sin_addr.s_addr;
            break;
        }
    }
    bpf_program program{};
    if (pcap->compile(capture.get(), &program, "arp", 1, netmask) != 0) return;
    const int installed = pcap->setfilter(capture.get(), &program);
    pcap->freecode(&program);
    devices.reset();
    // Unfiltered, any broadcast frame would be read as ARP.
    if (installed != 0) return;

#ifndef Q_OS_WIN
    // On Linux the capture's read time-out starts only with a first packet, so on a silent network
    // pcap_next_ex would never return: wait on the descriptor ourselves, with the same 200 ms bound.
    const int fd = pcap->get_selectable_fd(capture.get());
    if (fd < 0 || pcap->setnonblock(capture.get(), 1, error) != 0) return;
#endif
    QElapsedTimer window;
    window.start();
    while (window.elapsed() < DiscoveryProtocol::kCaptureMs) {
#ifndef Q_OS_WIN
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, kCaptureWaitMs);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
#endif
        pcap_pkthdr* header = nullptr;
        const u_char* frame = nullptr;
        const int r = pcap->next_ex(capture.get(), &header, &frame);
        if (r < 0) break;
        if (r == 0 || !header || !frame) continue;
        std::string sender;
        if (DiscoveryProtocol::AcceptArpFrame(frame, header->caplen, ownMac, ownAddresses, &sender))
            AddDevice(stDeviceInfo{std::string(), sender, 0});
    }
}

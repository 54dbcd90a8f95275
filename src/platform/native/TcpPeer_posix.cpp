/*
 * Finds out which process holds the other end of a local connection. For TCP it goes through the
 * socket inode: LoopbackInode takes it from the kernel's connection table, then the process's
 * descriptor links are searched for the same number. For unix sockets the kernel's stored peer
 * credentials answer directly.
 */
#include <dirent.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/native/TcpPeer.h"

namespace Native {

namespace {

// The socket inode of the established IPv4 connection local -> remote, both on 127.0.0.1; 0 when none.
unsigned long LoopbackInode(uint16_t localPort, uint16_t remotePort) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // heading
    while (std::getline(table, line)) {
        unsigned localAddr = 0, local = 0, remoteAddr = 0, remote = 0, state = 0, uid = 0;
        unsigned long inode = 0;
        // sl local rem st tx:rx tr:when retrnsmt uid timeout inode
        if (std::sscanf(line.c_str(), " %*d: %8X:%4X %8X:%4X %2X %*X:%*X %*X:%*X %*X %u %*d %lu", &localAddr, &local,
                        &remoteAddr, &remote, &state, &uid, &inode) != 7)
            continue;
        // Addresses in the kernel's byte order: 127.0.0.1 reads 0100007F on little-endian machines.
        const bool loopback = (localAddr == 0x0100007Fu || localAddr == 0x7F000001u) && localAddr == remoteAddr;
        if (loopback && local == localPort && remote == remotePort && state == 1 && inode != 0) return inode;
    }
    return 0;
}

}  // namespace

bool LoopbackPeerIsProcess(uint16_t peerPort, uint16_t ourPort, long long pid) {
    if (pid <= 0) return false;
    // Both ends of a loopback connection have their own row, with the ports swapped. With peer
    // port 50000 and our port 8080, the peer's row is 50000 -> 8080, so peerPort goes in as the
    // local one.
    const unsigned long inode = LoopbackInode(peerPort, ourPort);
    if (inode == 0) return false;
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    const std::string wanted = "socket:[" + std::to_string(inode) + "]";
    DIR* dir = ::opendir(fds.c_str());
    if (!dir) return false;
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        char target[64];
        // readlinkat adds no terminator, hence the string built from n. Entries that are not
        // links, such as "." and "..", fail here and are passed over.
        const ssize_t n = ::readlinkat(::dirfd(dir), entry->d_name, target, sizeof(target));
        if (n > 0 && std::string(target, size_t(n)) == wanted) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

bool LocalPeerIsProcess(intptr_t fd, long long pid) {
    struct ucred peer {};
    socklen_t size = sizeof(peer);
    if (pid <= 0 || ::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof(peer))
        return false;
    // The pid alone is not enough: the peer must also have run as our own user.
    return peer.pid == pid && peer.uid == ::getuid();
}

}  // namespace Native

/*
 * Looks up the owner of a loopback TCP connection in the system's table of connections with their
 * pids. The table is fetched whole, then searched for the peer's row. Unix sockets are not
 * resolved here, so that question is answered with false.
 */
#include <vector>

#include "platform/native/TcpPeer.h"

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
// clang-format on

namespace Native {

bool LoopbackPeerIsProcess(uint16_t peerPort, uint16_t ourPort, long long pid) {
    if (pid <= 0) return false;
    std::vector<unsigned char> buffer(16 * 1024);
    DWORD result = ERROR_INSUFFICIENT_BUFFER;
    // The table may grow between the calls.
    for (int attempt = 0; attempt < 4 && result == ERROR_INSUFFICIENT_BUFFER; ++attempt) {
        DWORD size = DWORD(buffer.size());
        result = ::GetExtendedTcpTable(buffer.data(), &size, FALSE, AF_INET, TCP_TABLE_OWNER_PID_CONNECTIONS, 0);
        // The extra 4096 bytes leave room for connections opened before the next call.
        if (result == ERROR_INSUFFICIENT_BUFFER) buffer.resize(size + 4096);
    }
    if (result != NO_ERROR) return false;
    const auto* table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(buffer.data());
    const DWORD loopback = htonl(INADDR_LOOPBACK);
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_TCPROW_OWNER_PID& row = table->table[i];
        // The row is seen from the peer's side, so its local port is peerPort. Ports are stored in
        // network order in the low 16 bits, hence the cast before ntohs.
        if (row.dwLocalAddr == loopback && row.dwRemoteAddr == loopback && row.dwState == MIB_TCP_STATE_ESTAB &&
            ntohs(u_short(row.dwLocalPort)) == peerPort && ntohs(u_short(row.dwRemotePort)) == ourPort)
            return row.dwOwningPid == DWORD(pid);
    }
    return false;
}

bool LocalPeerIsProcess(intptr_t, long long) {
    return false;
}

}  // namespace Native

#pragma once

#include <cstdint>

namespace Native {

// True when the loopback TCP connection from 127.0.0.1:peerPort to our 127.0.0.1:ourPort is held, at its
// peer's end, by the process `pid`: the owning pid from the system's connection table on Windows; on Linux
// the connection's socket inode among the process's open files. False when it cannot be told.
bool LoopbackPeerIsProcess(uint16_t peerPort, uint16_t ourPort, long long pid);

// True when the connected local (unix domain) socket `fd` has the process `pid` at its other end, as the
// system saw it at connect (POSIX); false when it cannot be told, and always on Windows.
bool LocalPeerIsProcess(intptr_t fd, long long pid);

}  // namespace Native

#include "platform/native/Sockets.h"

#include <winsock2.h>

bool StartSockets() {
    // Never paired with WSACleanup: sockets may be open in any thread until the process ends.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

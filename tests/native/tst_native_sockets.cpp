// StartSockets: plain socket calls work after it in a process that has started nothing else.

#include "PlainTest.h"
#include "platform/native/Sockets.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
using Socket = SOCKET;
const Socket kNoSocket = INVALID_SOCKET;
void Close(Socket s) { closesocket(s); }
#else
using Socket = int;
const Socket kNoSocket = -1;
void Close(Socket s) { ::close(s); }
#endif

}  // namespace

PLAIN_TEST(socketWorksAfterStartInFreshProcess) {
#ifdef _WIN32
    // The fault this guards against: nothing here has started Winsock yet, so a socket call fails.
    const Socket before = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    CHECK(before == kNoSocket);
    CHECK_EQ(WSAGetLastError(), WSANOTINITIALISED);
#endif
    CHECK(StartSockets());
    const Socket s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    CHECK(s != kNoSocket);
    Close(s);
    // Again, as every scan calls it: still started, and sockets still work.
    CHECK(StartSockets());
    const Socket again = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    CHECK(again != kNoSocket);
    Close(again);
}

PLAIN_TEST_MAIN()

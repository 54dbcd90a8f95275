/*
 * POSIX sockets need no start-up, so this just reports success.
 */
#include "platform/native/Sockets.h"

bool StartSockets() {
    return true;
}

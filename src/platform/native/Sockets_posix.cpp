#include "Sockets.h"

bool StartSockets() {
    return true;
}

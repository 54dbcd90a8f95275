/*
 * Tells a 64-bit machine by the name uname() reports: one containing "64", or s390x, which lacks
 * those digits.
 */
#include <sys/utsname.h>

#include "platform/native/NativeSystem.h"

namespace Native {

bool NativeMachineIs64Bit() {
    struct utsname name {};
    // x86_64, aarch64, ppc64le, riscv64, s390x ...
    return ::uname(&name) == 0 &&
           (std::string(name.machine).find("64") != std::string::npos || std::string(name.machine) == "s390x");
}

std::string InstalledTunnelProgram() {
    return std::string();
}

}  // namespace Native

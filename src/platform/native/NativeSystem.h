#pragma once

#include <string>

namespace Native {

// Whether the machine itself is 64-bit, whatever this program was built for (a 32-bit program on 64-bit
// Windows sees the machine as it is through GetNativeSystemInfo). False also when it cannot be told.
bool NativeMachineIs64Bit();

// The tunnel program an installer put on this system: on Windows the value "exe_path" of
// HKLM\SOFTWARE\OpenVPN (64-bit view). Empty when there is none, and elsewhere.
std::string InstalledTunnelProgram();

}  // namespace Native

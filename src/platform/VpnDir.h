#pragma once

#include <QString>

namespace Platform {

// Folder of the tunnel program, relative to the working folder, by the machine's native architecture:
// "vpn\x64\" or "vpn\x86\" on Windows, "vpn/x64/" or "vpn/x86/" elsewhere. Empty when it cannot be told.
QString GetVpnDir();

// File name of the tunnel program inside that folder.
QString TunnelProgramName();

}  // namespace Platform

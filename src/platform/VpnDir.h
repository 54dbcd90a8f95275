#pragma once

#include <QString>

namespace Platform {

// Folder of the tunnel program, relative to the working folder, by the machine's native architecture:
// "vpn\x64\" or "vpn\x86\" on Windows, "vpn/x64/" or "vpn/x86/" elsewhere.
QString GetVpnDir();

// File name of the tunnel program inside that folder.
QString TunnelProgramName();

// The tunnel program to run: the one in `vpnDir` when it is there; otherwise, on Windows, one installed on
// the system (its registry entry) when that file exists. Empty when there is neither.
QString FindTunnelProgram(const QString& vpnDir);

}  // namespace Platform

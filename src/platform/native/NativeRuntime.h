#pragma once

#include <string>

namespace Native {

// The user's private folder for runtime files (instance lock, pid file, the tunnel's control socket), without
// a trailing separator; empty when no sound folder can be had. On POSIX: XDG_RUNTIME_DIR when it is a
// private folder of ours, else a per-user folder in the temporary folder, else one in the home folder (when
// another user took the name in the temporary folder); each is created 0700 and must be a real folder, owned
// by us and closed to everyone else. On Windows: a folder in the user's local application data.
std::string PrivateRuntimeDir();

#ifndef _WIN32
// True when `path` is a folder (not a link to one) owned by the effective user, with no rights for others.
bool IsPrivateDir(const std::string& path);

// Creates `path` with mode 0700 unless it exists, then checks it with IsPrivateDir.
bool MakePrivateDir(const std::string& path);
#endif

}  // namespace Native

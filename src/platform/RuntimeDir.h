#pragma once

#include <QString>

namespace Platform {

// The user's private folder for runtime files (lock, pid file, the tunnel's control socket): a folder of
// ours that nobody else can enter, created when needed. Empty when none can be had.
QString PrivateRuntimeDir();

}  // namespace Platform

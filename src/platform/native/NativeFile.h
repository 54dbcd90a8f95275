#pragma once

#include <string>

namespace Native {

// Writes `bytes` as the whole content of the file at `path`, readable and writable by the user alone: mode
// 0600 (also for a file that was there before), never through a link, never into another user's file. On
// Windows the file takes the ACL of its folder. False when it cannot be written.
bool WriteOwnerOnlyFile(const std::string& path, const std::string& bytes);

}  // namespace Native

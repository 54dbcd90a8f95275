#pragma once

#include <string>

namespace Native {

// Writes `bytes` as the whole content of the file at `path`, readable and writable by the user alone, never
// through a link, never into another user's file. POSIX: mode 0600, also for a file that was there before.
// Windows: a file made anew, owned by the user, whose protected DACL grants the user and SYSTEM alone (nothing
// inherited from the folder); a file of the user's already there is replaced, with its ACL. False when it
// cannot be written.
bool WriteOwnerOnlyFile(const std::string& path, const std::string& bytes);

// Removes such a file (a link at its place goes, not what it points to). True when nothing is left there.
bool RemoveOwnerOnlyFile(const std::string& path);

}  // namespace Native

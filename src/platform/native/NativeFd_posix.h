#pragma once

// POSIX only: the few descriptor steps every file of ours takes.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace Native {

enum class OwnFileMode {
    AsFound,    // a file that was there before keeps its mode
    OwnerOnly,  // it is made 0600 like a new one, and refused when that fails
};

// Opens `path` with `flags` (plus O_NOFOLLOW and O_CLOEXEC; `mode` for a file O_CREAT makes), never through a
// link, and keeps it only when it is a regular file owned by the effective user. `info`, when given, receives
// the file's status. -1 otherwise, with errno from open(), or EINVAL for other than a regular file, or EPERM
// for another user's file. No O_TRUNC: it would empty a file before the check; ftruncate() it once returned.
int OpenOwnFile(const std::string& path, int flags, mode_t mode, OwnFileMode existing = OwnFileMode::AsFound,
                struct stat* info = nullptr);

// Writes all of `data`, on through interrupted and short writes; false when the file takes no more.
bool WriteAll(int fd, const void* data, size_t size);

}  // namespace Native

#include "platform/native/NativeFile.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/native/NativeFd_posix.h"

namespace Native {

bool WriteOwnerOnlyFile(const std::string& path, const std::string& bytes) {
    // No O_TRUNC here: a file that turns out not to be ours must stay as it is.
    const int fd = OpenOwnFile(path, O_WRONLY | O_CREAT | O_NONBLOCK, 0600, OwnFileMode::OwnerOnly);
    if (fd < 0) return false;
    const bool ok = ::ftruncate(fd, 0) == 0 && WriteAll(fd, bytes.data(), bytes.size());
    return ::close(fd) == 0 && ok;
}

bool RemoveOwnerOnlyFile(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

}  // namespace Native

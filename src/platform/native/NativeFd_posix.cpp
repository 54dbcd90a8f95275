/*
 * Opens files that must belong to the user and writes to them in full. The checks run on the open
 * descriptor, not the path, so they hold for the very file that is returned.
 */
#include "platform/native/NativeFd_posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace Native {

int OpenOwnFile(const std::string& path, int flags, mode_t mode, OwnFileMode existing, struct stat* info) {
    const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    struct stat st {};
    int err = 0;
    if (::fstat(fd, &st) != 0) {
        err = errno;
    } else if (!S_ISREG(st.st_mode)) {
        err = EINVAL;
    } else if (st.st_uid != ::geteuid()) {
        err = EPERM;
    } else if (existing == OwnFileMode::OwnerOnly && (st.st_mode & 07777) != 0600) {
        if (::fchmod(fd, 0600) == 0) {
            // Keeps the status handed to the caller in line with the new mode.
            st.st_mode = (st.st_mode & ~mode_t(07777)) | 0600;
        } else {
            err = errno;
        }
    }
    if (err != 0) {
        ::close(fd);
        // Set after close, which may change errno itself.
        errno = err;
        return -1;
    }
    if (info) *info = st;
    return fd;
}

bool WriteAll(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        // A short write goes on from here: 100 bytes with 60 taken leaves 40.
        done += size_t(n);
    }
    return true;
}

}  // namespace Native

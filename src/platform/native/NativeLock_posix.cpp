/*
 * Keeps the lock as an flock() on an open file in the private runtime folder. Acquire() opens the
 * file and locks it without waiting; the descriptor in m_fd carries the lock until Release() or
 * the destructor closes it. A file left on disk therefore does not block a later start.
 */
#include "platform/native/NativeLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/native/NativeFd_posix.h"
#include "platform/native/NativeRuntime.h"

namespace Native {

InstanceLock::InstanceLock(std::string name) : m_name(std::move(name)) {}

InstanceLock::~InstanceLock() { Release(); }

std::string InstanceLock::LockFilePath() const {
    const std::string dir = PrivateRuntimeDir();
    if (dir.empty()) return std::string();
    // Separators become underscores so that the name stays a single file in that folder: "a/b"
    // gives "a_b.lock".
    std::string file = m_name;
    for (char& c : file)
        if (c == '/' || c == '\\') c = '_';
    return dir + '/' + file + ".lock";
}

InstanceLock::Result InstanceLock::Acquire() {
    if (m_fd >= 0) return Acquired;
    const std::string path = LockFilePath();
    if (path.empty()) return CannotCreate;
    const int fd = OpenOwnFile(path, O_RDWR | O_CREAT, 0600);
    if (fd < 0) return CannotCreate;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because close() may overwrite errno.
        const int err = errno;
        ::close(fd);
        return err == EWOULDBLOCK ? AlreadyRunning : CannotCreate;
    }
    m_fd = fd;
    return Acquired;
}

void InstanceLock::Release() {
    if (m_fd >= 0) {
        // The file stays: removing it would let a third process lock a fresh inode while a second holds the old.
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        m_fd = -1;
    }
}

}  // namespace Native

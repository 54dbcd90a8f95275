#include "InstanceLock.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace Platform {

InstanceLock::InstanceLock(const QString& name) : m_name(name) {}

InstanceLock::~InstanceLock() { Release(); }

#ifdef Q_OS_WIN

InstanceLock::Result InstanceLock::Acquire() {
    const QByteArray local = m_name.toLocal8Bit();
    HANDLE h = ::CreateMutexA(nullptr, TRUE, local.constData());
    const DWORD err = ::GetLastError();
    if (!h) return CannotCreate;
    if (err == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(h);
        return AlreadyRunning;
    }
    m_handle = h;
    return Acquired;
}

void InstanceLock::Release() {
    if (m_handle) {
        ::CloseHandle(static_cast<HANDLE>(m_handle));
        m_handle = nullptr;
    }
}

QString InstanceLock::LockFilePath() const { return QString(); }

#else

QString InstanceLock::LockFilePath() const {
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty()) dir = QDir::tempPath();
    QString file = m_name;
    file.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    return dir + QLatin1Char('/') + file + QStringLiteral(".lock");
}

InstanceLock::Result InstanceLock::Acquire() {
    if (m_fd >= 0) return Acquired;
    const QByteArray path = QFile::encodeName(LockFilePath());
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return CannotCreate;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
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

#endif

}  // namespace Platform

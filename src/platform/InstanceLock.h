#pragma once

#include <QString>

namespace Platform {

// A system-wide named lock held for the life of the process: the guard against a second running copy.
// On Windows it is a named mutex; here it is flock() on a file named after the mutex in the runtime folder.
class InstanceLock {
public:
    enum Result {
        Acquired,        // this process now holds the lock
        CannotCreate,    // the lock object could not be created at all (rights, missing folder)
        AlreadyRunning,  // another process holds it
    };

    explicit InstanceLock(const QString& name);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    Result Acquire();
    void Release();

    // The file that stands for the mutex on POSIX systems (empty on Windows).
    QString LockFilePath() const;

private:
    QString m_name;
#ifdef Q_OS_WIN
    void* m_handle = nullptr;
#else
    int m_fd = -1;
#endif
};

}  // namespace Platform

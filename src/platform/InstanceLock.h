#pragma once

#include <QString>

#include "platform/native/NativeLock.h"

namespace Platform {

// A system-wide named lock held for the life of the process: the guard against a second running copy.
// On Windows it is a named mutex; here it is flock() on a file named after the mutex in the user's private
// runtime folder.
class InstanceLock {
public:
    enum Result {
        Acquired,        // this process now holds the lock
        CannotCreate,    // the lock object could not be created at all (rights, missing folder)
        AlreadyRunning,  // another process holds it
    };

    // The lock the client and the command line share: one of them at a time signs in and runs a tunnel.
    static QString ClientName() { return QStringLiteral("Global/TarvoClient"); }

    explicit InstanceLock(const QString& name);
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    Result Acquire();
    void Release();

    // The file that stands for the mutex on POSIX systems (empty on Windows).
    QString LockFilePath() const;

private:
    Native::InstanceLock m_lock;
};

}  // namespace Platform

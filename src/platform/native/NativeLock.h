#pragma once

#include <string>

namespace Native {

// A lock held for the life of the process, the guard against a second running copy: a named mutex on
// Windows; elsewhere flock() on a file named after it in the user's private runtime folder.
class InstanceLock {
public:
    enum Result {
        Acquired,        // this process now holds the lock
        CannotCreate,    // the lock object could not be created at all (rights, no private folder)
        AlreadyRunning,  // another process holds it
    };

    explicit InstanceLock(std::string name);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    Result Acquire();
    void Release();

    // The file that stands for the mutex on POSIX systems (empty on Windows, or without a private folder).
    std::string LockFilePath() const;

private:
    std::string m_name;
    void* m_handle = nullptr;
    int m_fd = -1;
};

}  // namespace Native

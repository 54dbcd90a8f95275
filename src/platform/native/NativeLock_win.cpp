/*
 * Uses the existence of a named mutex as the lock: the process that creates the object holds it
 * until Release() or the destructor closes the handle.
 */
#include "platform/native/NativeLock.h"

#include "platform/native/NativeWin.h"

namespace Native {

InstanceLock::InstanceLock(std::string name) : m_name(std::move(name)) {}

InstanceLock::~InstanceLock() { Release(); }

std::string InstanceLock::LockFilePath() const { return std::string(); }

InstanceLock::Result InstanceLock::Acquire() {
    if (m_handle) return Acquired;
    HANDLE h = ::CreateMutexW(nullptr, TRUE, Wide(m_name).c_str());
    // An existing name still yields a valid handle, so only the last error tells a second copy
    // apart.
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

}  // namespace Native

/*
 * Puts a Qt face on Native::InstanceLock, which holds all the state; only texts and result codes
 * are translated here.
 */
#include "platform/InstanceLock.h"

#include "platform/NativeText.h"

namespace Platform {

InstanceLock::InstanceLock(const QString& name) : m_lock(ToNative(name)) {}

InstanceLock::Result InstanceLock::Acquire() {
    switch (m_lock.Acquire()) {
        case Native::InstanceLock::Acquired:
            return Acquired;
        case Native::InstanceLock::AlreadyRunning:
            return AlreadyRunning;
        case Native::InstanceLock::CannotCreate:
            break;
    }
    // Reached for CannotCreate and for any unlisted value, so an unexpected result never counts as
    // holding the lock.
    return CannotCreate;
}

void InstanceLock::Release() { m_lock.Release(); }

QString InstanceLock::LockFilePath() const { return FromNative(m_lock.LockFilePath()); }

}  // namespace Platform

/*
 * Hands on the Native layer's private runtime folder as a QString.
 */
#include "platform/RuntimeDir.h"

#include "platform/NativeText.h"

#include "platform/native/NativeRuntime.h"

namespace Platform {

QString PrivateRuntimeDir() { return FromNative(Native::PrivateRuntimeDir()); }

}  // namespace Platform

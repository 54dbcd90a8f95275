#include "RuntimeDir.h"

#include "NativeText.h"

#include "NativeRuntime.h"

namespace Platform {

QString PrivateRuntimeDir() { return FromNative(Native::PrivateRuntimeDir()); }

}  // namespace Platform

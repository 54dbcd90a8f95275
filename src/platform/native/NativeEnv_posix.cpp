/*
 * Wraps the C library's environment calls, passing the bytes through unconverted.
 */
#include "platform/native/NativeEnv.h"

#include <cstdlib>

namespace Native {

bool GetEnv(const std::string& name, std::string* value) {
    const char* found = std::getenv(name.c_str());
    if (!found) return false;
    *value = found;
    return true;
}

// The 1 makes setenv replace an existing value.
bool SetEnv(const std::string& name, const std::string& value) { return ::setenv(name.c_str(), value.c_str(), 1) == 0; }

const char* PathListSeparator() { return ":"; }

}  // namespace Native

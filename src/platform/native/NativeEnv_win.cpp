/*
 * Reads and writes the process environment through the wide API, converting names and values from
 * and to UTF-8.
 */
#include "platform/native/NativeEnv.h"

#include "platform/native/NativeWin.h"

namespace Native {

bool GetEnv(const std::string& name, std::string* value) {
    const std::wstring key = Wide(name);
    ::SetLastError(ERROR_SUCCESS);
    DWORD size = ::GetEnvironmentVariableW(key.c_str(), nullptr, 0);
    if (size == 0) {
        if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
        value->clear();  // set but empty
        return true;
    }
    // The variable may grow between the calls (another thread): ask again with the new size.
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::wstring buffer(size, L'\0');
        const DWORD got = ::GetEnvironmentVariableW(key.c_str(), &buffer[0], size);
        // An empty value needs room for its null, so the first call gives 1 and this one 0; the
        // last error tells it from a variable removed in between.
        if (got == 0) {
            if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
            value->clear();
            return true;
        }
        if (got < size) {
            buffer.resize(got);
            *value = Utf8(buffer);
            return true;
        }
        // Too small a buffer: got is the needed size, null included.
        size = got;
    }
    return false;
}

bool SetEnv(const std::string& name, const std::string& value) {
    return ::SetEnvironmentVariableW(Wide(name).c_str(), Wide(value).c_str()) != 0;
}

const char* PathListSeparator() { return ";"; }

}  // namespace Native

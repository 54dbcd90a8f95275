#include "NativeFile.h"

#include "NativeWin.h"

namespace Native {

bool WriteOwnerOnlyFile(const std::string& path, const std::string& bytes) {
    // Not shared while written, and a link at the place is opened as itself, not followed.
    HANDLE h = ::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    bool ok = ::GetFileInformationByHandle(h, &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
              ::SetEndOfFile(h);
    size_t done = 0;
    while (ok && done < bytes.size()) {
        DWORD written = 0;
        const DWORD chunk = DWORD(bytes.size() - done > 0x10000000 ? 0x10000000 : bytes.size() - done);
        ok = ::WriteFile(h, bytes.data() + done, chunk, &written, nullptr) && written > 0;
        done += written;
    }
    return ::CloseHandle(h) && ok;
}

}  // namespace Native

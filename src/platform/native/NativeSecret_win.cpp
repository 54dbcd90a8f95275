/*
 * Passes secrets to Windows data protection, which manages the key for the current user, so there
 * is no key file. Both functions give the system a copy, because DATA_BLOB takes a non-const
 * pointer, and copy the result out before freeing the system's buffer.
 */
#include "platform/native/NativeSecret.h"

#include "platform/native/NativeWin.h"

#include <wincrypt.h>

namespace Native {

std::string SecretKeyPath() { return std::string(); }

bool ProtectSecret(const std::string& clear, std::string* sealed) {
    std::string bytes = clear;
    DATA_BLOB in{DWORD(bytes.size()), reinterpret_cast<BYTE*>(&bytes[0])};
    DATA_BLOB out{};
    // CRYPTPROTECT_UI_FORBIDDEN makes the call fail where it would otherwise show a prompt.
    const BOOL ok = ::CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
    ::SecureZeroMemory(&bytes[0], bytes.size());
    if (!ok) return false;
    sealed->assign(reinterpret_cast<const char*>(out.pbData), out.cbData);
    ::LocalFree(out.pbData);
    return true;
}

bool UnprotectSecret(const std::string& sealed, std::string* clear) {
    if (sealed.empty()) return false;
    std::string bytes = sealed;
    DATA_BLOB in{DWORD(bytes.size()), reinterpret_cast<BYTE*>(&bytes[0])};
    DATA_BLOB out{};
    if (!::CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return false;
    clear->assign(reinterpret_cast<const char*>(out.pbData), out.cbData);
    ::SecureZeroMemory(out.pbData, out.cbData);
    ::LocalFree(out.pbData);
    return true;
}

}  // namespace Native

/*
 * Reads the processor architecture from the system and the tunnel program's path from the
 * registry. The path takes two calls, the first for its size and the second for its text.
 */
#include "platform/native/NativeSystem.h"

#include <vector>

#include "platform/native/NativeWin.h"

namespace Native {

bool NativeMachineIs64Bit() {
    SYSTEM_INFO info{};
    ::GetNativeSystemInfo(&info);
    const WORD arch = info.wProcessorArchitecture;
    return arch == PROCESSOR_ARCHITECTURE_AMD64 || arch == PROCESSOR_ARCHITECTURE_IA64 ||
           arch == PROCESSOR_ARCHITECTURE_ARM64;
}

std::string InstalledTunnelProgram() {
    // The 64-bit view: a 32-bit build would otherwise read the WOW6432Node copy, which the installer does not write.
    const DWORD flags = RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY;
    DWORD size = 0;
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\OpenVPN", L"exe_path", flags, nullptr, nullptr, &size) !=
            ERROR_SUCCESS ||
        size < sizeof(wchar_t))
        return std::string();
    // The size is in bytes, and one zero element is added: 40 bytes give 21 elements.
    std::vector<wchar_t> text(size / sizeof(wchar_t) + 1, L'\0');
    size = DWORD(text.size() * sizeof(wchar_t));
    // A value that outgrew the buffer since the first call fails here and counts as none.
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\OpenVPN", L"exe_path", flags, nullptr, text.data(), &size) !=
        ERROR_SUCCESS)
        return std::string();
    return Utf8(std::wstring(text.data()));
}

}  // namespace Native

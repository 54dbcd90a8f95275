#include "platform/native/NativeRuntime.h"

#include "platform/native/NativeWin.h"

namespace Native {

namespace {

bool MakeDir(const std::wstring& path) {
    if (::CreateDirectoryW(path.c_str(), nullptr)) return true;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) return false;
    // A link or a file of that name is not our folder.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

std::string PrivateRuntimeDir() {
    // The user's local application data carries an ACL of the user's own; folders made in it inherit it.
    wchar_t buffer[MAX_PATH + 1];
    const DWORD size = ::GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, MAX_PATH + 1);
    if (size == 0 || size > MAX_PATH) return std::string();
    std::wstring base(buffer, size);
    while (!base.empty() && (base.back() == L'\\' || base.back() == L'/')) base.pop_back();
    if (base.empty()) return std::string();
    const std::wstring app = base + L"\\TarvoClient";
    const std::wstring run = app + L"\\run";
    if (!MakeDir(app) || !MakeDir(run)) return std::string();
    return Utf8(run);
}

}  // namespace Native

#include "platform/native/SystemLibrary.h"

#include <windows.h>

#include <string>

void* OpenSystemLibrary(const char* name) {
    char folder[MAX_PATH];
    const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    const std::string path = std::string(folder, length) + "\\" + name;
    // With a full path, the altered search order finds its dependencies in its own folder first.
    return reinterpret_cast<void*>(LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
}

void* SystemLibrarySymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseSystemLibrary(void* library) {
    FreeLibrary(static_cast<HMODULE>(library));
}

#pragma once

// A library of the system's, loaded at run time. On Windows only from the system folder (System32, with the
// given relative path), never from the current folder or PATH, where anyone could put a DLL of that name;
// the libraries it needs are looked up beside it. Elsewhere by the loader's usual search.
void* OpenSystemLibrary(const char* name);
// The named function, or nullptr.
void* SystemLibrarySymbol(void* library, const char* name);
void CloseSystemLibrary(void* library);

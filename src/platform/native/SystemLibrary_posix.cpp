/*
 * Wraps dlopen, dlsym and dlclose; RTLD_NOW makes unresolved symbols fail the open, not a later
 * call.
 */
#include "platform/native/SystemLibrary.h"

#include <dlfcn.h>

void* OpenSystemLibrary(const char* name) {
    return dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

void* SystemLibrarySymbol(void* library, const char* name) {
    return dlsym(library, name);
}

void CloseSystemLibrary(void* library) {
    dlclose(library);
}

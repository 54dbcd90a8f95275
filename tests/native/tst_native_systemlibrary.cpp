// OpenSystemLibrary: loads the system's libraries, and on Windows none of the same name elsewhere.

#include <cstdio>
#include <string>

#include "PlainTest.h"
#include "platform/native/SystemLibrary.h"

#ifdef _WIN32
#include <windows.h>
const char* const kCaptureLibrary = "wpcap.dll";
#else
const char* const kCaptureLibrary = "libpcap.so.0.8";
#endif

PLAIN_TEST(loadsTheCaptureLibraryAndItsFunctions) {
    void* library = OpenSystemLibrary(kCaptureLibrary);
    CHECK(library != nullptr);
    CHECK(SystemLibrarySymbol(library, "pcap_findalldevs") != nullptr);
    CHECK(SystemLibrarySymbol(library, "no_such_function") == nullptr);
    CloseSystemLibrary(library);
}

PLAIN_TEST(missingLibraryIsNull) {
    CHECK(OpenSystemLibrary("tarvo-no-such-library.dll") == nullptr);
}

#ifdef _WIN32
PLAIN_TEST(libraryInTheCurrentFolderIsNotLoaded) {
    // A module planted in the current folder under a name the client might ask for: the plain search
    // would load it, the system one must not.
    char self[MAX_PATH];
    CHECK(GetModuleFileNameA(nullptr, self, MAX_PATH) > 0);
    const char* planted = "tarvo_planted.dll";
    CHECK(CopyFileA(self, planted, FALSE));
    HMODULE plain = LoadLibraryA(planted);
    CHECK(plain != nullptr);
    FreeLibrary(plain);
    CHECK(OpenSystemLibrary(planted) == nullptr);
    DeleteFileA(planted);
}
#endif

PLAIN_TEST_MAIN()

/*
 * Reads secrets from the console or the environment and passes console stop events to a callback.
 * The text is handled as UTF-16 and returned as UTF-8, and the wide string it was gathered in is
 * overwritten after the conversion.
 */
#include <windows.h>

#include "platform/native/NativeConsole.h"
#include "platform/native/NativeWin.h"

namespace Native {

namespace {
// Set before the handler is registered; non-null also makes later OnStopRequest calls do nothing.
void (*g_onStop)() = nullptr;

BOOL WINAPI Handler(DWORD type) {
    switch (type) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
            // Called on a thread of the system's: the program stops in its own time.
            if (g_onStop) g_onStop();
            // TRUE keeps the default handler, which would end the process, from running; other
            // events are passed on to it.
            return TRUE;
        default:
            return FALSE;
    }
}
}  // namespace

bool StdinIsTerminal() {
    DWORD mode = 0;
    // The call fails for a file or a pipe, which have no console mode.
    return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

bool ReadSecretLine(std::string* line) {
    const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD old = 0;
    if (!::GetConsoleMode(in, &old)) return false;
    ::SetConsoleMode(in, (old & ~DWORD(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT);
    std::wstring wide;
    wchar_t buffer[256];
    DWORD read = 0;
    bool ok = false;
    // A longer line comes in pieces: 300 characters and the line end arrive as 256 and 46.
    while (::ReadConsoleW(in, buffer, 256, &read, nullptr) && read > 0) {
        wide.append(buffer, read);
        ok = true;
        if (wide.find(L'\n') != std::wstring::npos) break;
    }
    ::SetConsoleMode(in, old);
    const size_t end = wide.find_first_of(L"\r\n");
    if (end != std::wstring::npos) wide.resize(end);
    *line = Utf8(wide);
    // Unlike a plain memset, this is not optimized away.
    SecureZeroMemory(&wide[0], wide.size() * sizeof(wchar_t));
    ::WriteConsoleW(::GetStdHandle(STD_ERROR_HANDLE), L"\r\n", 2, &read, nullptr);
    return ok;
}

std::string TakeSecretFromEnvironment(const char* name) {
    const std::wstring wideName = Wide(name);
    const DWORD size = ::GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (size == 0) return std::string();
    std::wstring value(size, L'\0');
    const DWORD got = ::GetEnvironmentVariableW(wideName.c_str(), &value[0], size);
    // The first size counts the null, this one does not: "abc" gives 4, then 3.
    value.resize(got < size ? got : 0);
    ::SetEnvironmentVariableW(wideName.c_str(), nullptr);
    const std::string secret = Utf8(value);
    SecureZeroMemory(&value[0], value.size() * sizeof(wchar_t));
    return secret;
}

void OnStopRequest(void (*onStop)()) {
    if (g_onStop) return;
    g_onStop = onStop;
    ::SetConsoleCtrlHandler(Handler, TRUE);
}

}  // namespace Native

/* Stands in for openvpn.exe in the Windows end-to-end run, where no real tunnel program can be had.
 * Appends one line to standin.log beside itself: "start <pid> config=<readable|unreadable> <command line>",
 * then waits until it is ended from outside (the client's job object, or the run's clean-up). */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>
#include <stdio.h>
#include <wchar.h>

static void AppendUtf8(HANDLE file, const wchar_t* text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, NULL, 0, NULL, NULL);
    if (n <= 1) return;
    char* bytes = (char*)HeapAlloc(GetProcessHeap(), 0, (SIZE_T)n);
    if (!bytes) return;
    WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, n, NULL, NULL);
    DWORD written = 0;
    WriteFile(file, bytes, (DWORD)(n - 1), &written, NULL);
    HeapFree(GetProcessHeap(), 0, bytes);
}

/* The client writes the configuration owner-only: the program it starts must still be able to read it. */
static const wchar_t* ConfigState(void) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    const wchar_t* state = L"missing";
    for (int i = 1; argv && i + 1 < argc; ++i) {
        if (wcscmp(argv[i], L"--config") != 0) continue;
        HANDLE f = CreateFileW(argv[i + 1], GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
        state = f == INVALID_HANDLE_VALUE ? L"unreadable" : L"readable";
        if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
        break;
    }
    LocalFree(argv);
    return state;
}

int wmain(void) {
    wchar_t path[MAX_PATH + 16];
    DWORD len = GetModuleFileNameW(NULL, path, MAX_PATH);
    if (len == 0 || len >= MAX_PATH) return 2;
    wchar_t* slash = wcsrchr(path, L'\\');
    if (!slash) return 2;
    wcscpy(slash + 1, L"standin.log");

    HANDLE log = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, NULL);
    if (log == INVALID_HANDLE_VALUE) return 3;
    wchar_t head[96];
    swprintf(head, sizeof head / sizeof head[0], L"start %lu config=%ls ", (unsigned long)GetCurrentProcessId(),
             ConfigState());
    AppendUtf8(log, head);
    AppendUtf8(log, GetCommandLineW());
    AppendUtf8(log, L"\r\n");
    CloseHandle(log);

    for (;;) Sleep(INFINITE);
}

// Stands, under wine, for a Linux program a test starts (a peer, openssl): asks peerhost (TARVO_PEER_HOST,
// "127.0.0.1:PORT") to run "program args..." and behaves as that program to the test's QProcess: its stdout and
// stderr come out of ours, its exit code is ours (a signal ends us with a crash code), QProcess::terminate()
// (WM_CLOSE to our main thread) becomes SIGTERM, each byte on our stdin is a signal number to send it (after
// SIGSTOP, "peerstub: stopped" on stdout once it has stopped), and when we are killed the host kills it. Arguments that
// are Windows paths ("C:\..." or "C:/...") and the working folder are given to it as the Linux paths wine maps them to.
// Usage: peerstub.exe /linux/program [args...]

#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

SOCKET g_socket = INVALID_SOCKET;
const char* const kStoppedLine = "peerstub: stopped\n";

std::string Utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size_t(size) : 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], size, nullptr, nullptr);
    out.resize(std::strlen(out.c_str()));
    return out;
}

// wine's own path mapping; the text unchanged when it is not a Windows path.
std::string UnixPath(const wchar_t* text) {
    const bool windowsPath = iswalpha(text[0]) && text[1] == L':' && (text[2] == L'\\' || text[2] == L'/');
    using Mapper = char*(CDECL*)(LPCWSTR);
    static const auto mapper = reinterpret_cast<Mapper>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
    if (!windowsPath || !mapper) return Utf8(text);
    char* mapped = mapper(text);
    if (!mapped) return Utf8(text);
    std::string out(mapped);
    HeapFree(GetProcessHeap(), 0, mapped);
    return out;
}

bool SendAll(const char* data, size_t size) {
    while (size > 0) {
        const int n = send(g_socket, data, int(size), 0);
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool ReceiveAll(char* data, size_t size) {
    while (size > 0) {
        const int n = recv(g_socket, data, int(size), 0);
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

void WriteAll(HANDLE to, const char* data, DWORD size) {
    DWORD written = 0;
    while (size > 0 && WriteFile(to, data, size, &written, nullptr) && written > 0) {
        data += written;
        size -= written;
    }
}

// Relays the frames until the exit frame, then ends the process with the program's exit code.
DWORD WINAPI Relay(void*) {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE), err = GetStdHandle(STD_ERROR_HANDLE);
    std::string buffer;
    for (;;) {
        unsigned char head[5];
        if (!ReceiveAll(reinterpret_cast<char*>(head), sizeof head)) break;
        const uint32_t size = uint32_t(head[1]) << 24 | uint32_t(head[2]) << 16 | uint32_t(head[3]) << 8 | head[4];
        buffer.resize(size);
        if (size && !ReceiveAll(&buffer[0], size)) break;
        if (head[0] == 1) WriteAll(out, buffer.data(), size);
        if (head[0] == 2) WriteAll(err, buffer.data(), size);
        if (head[0] == 4) WriteAll(out, kStoppedLine, DWORD(std::strlen(kStoppedLine)));
        if (head[0] == 3 && size == 4) {
            const auto* b = reinterpret_cast<const unsigned char*>(buffer.data());
            const int status = int(uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]);
            // As Linux encodes a wait status: the low 7 bits the signal, else the exit code in the next byte.
            const int signal = status & 0x7f;
            ExitProcess(signal ? 0xC0000000u | UINT(signal) : UINT((status >> 8) & 0xff));
        }
    }
    std::fputs("peerstub: the connection to peerhost ended\n", stderr);
    ExitProcess(0xC0000001u);
}

// Signal numbers from our stdin, passed on to the host.
DWORD WINAPI Signals(void*) {
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    char signal;
    DWORD n = 0;
    while (ReadFile(in, &signal, 1, &n, nullptr) && n == 1) SendAll(&signal, 1);
    return 0;
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    const char* host = std::getenv("TARVO_PEER_HOST");
    if (argc < 2 || !host || !std::strchr(host, ':')) {
        std::fputs("peerstub: usage: TARVO_PEER_HOST=127.0.0.1:PORT peerstub.exe /linux/program [args...]\n", stderr);
        return 2;
    }
    // The message queue QProcess::terminate() posts WM_CLOSE to, made before anything can be posted.
    MSG msg;
    PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);

    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    const std::string hostText(host);
    const size_t colon = hostText.rfind(':');
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(u_short(std::atoi(hostText.c_str() + colon + 1)));
    inet_pton(AF_INET, hostText.substr(0, colon).c_str(), &addr.sin_addr);
    g_socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (g_socket == INVALID_SOCKET || connect(g_socket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        std::fprintf(stderr, "peerstub: cannot reach peerhost at %s\n", host);
        return 2;
    }

    wchar_t cwd[MAX_PATH * 4];
    GetCurrentDirectoryW(MAX_PATH * 4, cwd);
    std::string request = UnixPath(cwd) + '\0';
    for (int i = 1; i < argc; ++i) request += 'A' + UnixPath(argv[i]) + '\0';
    // The variables a peer reads are all TARVO_*: those the test set (or kept) replace the host's.
    if (wchar_t* block = GetEnvironmentStringsW()) {
        for (const wchar_t* e = block; *e; e += std::wcslen(e) + 1)
            if (std::wcsncmp(e, L"TARVO_", 6) == 0) request += 'E' + Utf8(e) + '\0';
        FreeEnvironmentStringsW(block);
    }
    request += '\0';
    if (!SendAll(request.data(), request.size())) return 2;

    CreateThread(nullptr, 0, Relay, nullptr, 0, nullptr);
    CreateThread(nullptr, 0, Signals, nullptr, 0, nullptr);
    const char terminate = 15;  // SIGTERM
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_CLOSE) SendAll(&terminate, 1);
    }
    return 0;
}

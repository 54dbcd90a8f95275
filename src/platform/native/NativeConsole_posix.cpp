/*
 * Reads secrets from the terminal or the environment and turns SIGINT and SIGTERM into calls of a
 * callback. The signal handler only writes a byte to a pipe; a detached thread blocks on the other
 * end and makes the call, so the callback is free of the limits on signal handlers.
 */
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "platform/native/NativeConsole.h"

namespace Native {

namespace {
// Read end, then write end; a read end of 0 or more also marks OnStopRequest as done.
int g_stopPipe[2] = {-1, -1};

void Handler(int) {
    // write may change errno under the code the signal interrupted.
    const int saved = errno;
    const char byte = 1;
    // Async-signal-safe: the thread below does the rest.
    if (write(g_stopPipe[1], &byte, 1) < 0) {
    }
    errno = saved;
}
}  // namespace

bool StdinIsTerminal() {
    return isatty(STDIN_FILENO) == 1;
}

bool ReadSecretLine(std::string* line) {
    if (!StdinIsTerminal()) return false;
    termios old{};
    if (tcgetattr(STDIN_FILENO, &old) != 0) return false;
    termios quiet = old;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    // The user's Enter still moves the cursor to a new line though ECHO is off.
    quiet.c_lflag |= ECHONL;
    if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) != 0) return false;
    const bool ok = static_cast<bool>(std::getline(std::cin, *line));
    // Restored before the result is looked at, so a failed read leaves the echo on too.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return ok;
}

std::string TakeSecretFromEnvironment(const char* name) {
    char* value = getenv(name);
    if (!value) return std::string();
    std::string secret(value);
    // getenv points into the block the process started with: overwrite it there before unsetenv drops it.
    volatile char* p = value;
    while (*p) *p++ = '\0';
    unsetenv(name);
    return secret;
}

void OnStopRequest(void (*onStop)()) {
    if (g_stopPipe[0] >= 0 || pipe(g_stopPipe) != 0) return;
    std::thread([onStop] {
        char byte = 0;
        for (;;) {
            const ssize_t n = read(g_stopPipe[0], &byte, 1);
            // One call per byte: a second Ctrl+C calls onStop again.
            if (n == 1)
                onStop();
            else if (n < 0 && errno == EINTR)
                continue;
            else
                return;
        }
    }).detach();
    // Installed last, when the pipe and its reader exist for the first signal.
    struct sigaction action {};
    action.sa_handler = Handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace Native

/*
 * Writes one time-stamped line to stderr, after replacing control characters in the text with
 * question marks.
 */
#include "ServerLog.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

void ServerLog::Line(const std::string& text) {
    // Names come from requests: no control character may forge or break a log line.
    std::string line = text;
    for (char& c : line) {
        // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and
        // would be replaced as well.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    static std::mutex mutex;
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
    // Keeps lines from different threads whole.
    std::lock_guard<std::mutex> lock(mutex);
    std::fprintf(stderr, "%s.%03lld tarvo-mgmt-server: %s\n", stamp, static_cast<long long>(millis), line.c_str());
    std::fflush(stderr);
}

/*
 * Formats one printf-style line, puts the local time and program name before it and writes it to
 * stderr under one shared lock, so concurrent lines do not mix.
 */
#include "BoxLog.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>

void BoxLog(const char* format, ...) {
    static std::mutex lock;
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%H:%M:%S", &tm);

    std::lock_guard<std::mutex> guard(lock);
    std::fprintf(stderr, "%s tarvo-boxsim: ", stamp);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

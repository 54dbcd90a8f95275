#pragma once

// One line to stderr with a time stamp. Callers never pass passwords or their digests.
void BoxLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

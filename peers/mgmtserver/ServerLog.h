#pragma once

#include <string>

// One line per event on stderr. Callers never pass passwords, hashes or tokens.
class ServerLog {
public:
    static void Line(const std::string& text);
};

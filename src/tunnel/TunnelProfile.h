#pragma once

#include <string>
#include <vector>

// The tunnel configuration the management server hands out is read here as the tunnel program reads it, and
// only a client profile is let through: every directive must be on our list of what connecting needs. A
// directive naming a file (keys, credentials, logs, scripts) would let the server read or write files of its
// choosing with the client's rights, so key material is taken only from inline blocks.
namespace Tunnel {

struct ProfileCheck {
    enum class Fault {
        None,
        NotAllowed,   // `directive` is not on the list (or is a file directive given as a line)
        Malformed,    // a line the program would not read the way we do: refused rather than guessed
        Unterminated  // a block without its end tag
    };
    Fault fault = Fault::None;
    std::string directive;  // the name as the program reads it (block names without the angle brackets)
    int line = 0;           // 1-based

    bool Ok() const { return fault == Fault::None; }
};

ProfileCheck CheckProfile(const std::string& text);

// One line's words as the program splits them: blanks separate, quotes and backslashes as it reads them, a
// word starting with '#' or ';' ends the line. False on an open quote or a trailing backslash.
bool SplitDirectiveLine(const std::string& line, std::vector<std::string>& words);

struct Directive {
    std::vector<std::string> words;  // the name first, without a leading "--"
    int line = 0;                    // 1-based
};

// The directives of a configuration, inline blocks passed over; stops at the first line it cannot read
// (CheckProfile says why).
std::vector<Directive> ReadDirectives(const std::string& text);

}  // namespace Tunnel

/*
 * Converts between a command line and its arguments by the Windows quoting rules, where
 * backslashes are special only in front of a quote. SplitCommandLine parses in one pass;
 * JoinCommandLine quotes each argument through QuoteArgument and puts spaces between. The two must
 * stay in step: splitting a joined line gives the same arguments back.
 */
#include "platform/native/NativeProcess.h"

namespace Native {

std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
    std::vector<std::string> out;
    std::string current;
    bool inQuotes = false;
    // Set once a token has begun, even with no characters, so that "" yields an empty argument
    // while repeated blanks yield none.
    bool haveToken = false;
    const size_t n = commandLine.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = commandLine[i];
        if (c == '\\') {
            size_t slashes = 0;
            while (i < n && commandLine[i] == '\\') {
                ++slashes;
                ++i;
            }
            if (i < n && commandLine[i] == '"') {
                // 2n backslashes and a quote: n backslashes, the quote toggles; 2n+1: n and a literal quote.
                current.append(slashes / 2, '\\');
                if (slashes % 2) {
                    current += '"';
                } else {
                    inQuotes = !inQuotes;
                }
            } else {
                current.append(slashes, '\\');
                // The run ended one past its last backslash; stepping back lets the loop's ++i
                // land on the next character. In the quote branch that ++i skips the quote already
                // handled.
                --i;
            }
            haveToken = true;
        } else if (c == '"') {
            if (inQuotes && i + 1 < n && commandLine[i + 1] == '"') {
                current += '"';  // "" inside quotes is a literal quote
                ++i;
            } else {
                inQuotes = !inQuotes;
            }
            haveToken = true;
        } else if ((c == ' ' || c == '\t') && !inQuotes) {
            if (haveToken) out.push_back(current);
            current.clear();
            haveToken = false;
        } else {
            current += c;
            haveToken = true;
        }
    }
    // An unclosed quote is no error: the rest of the line, blanks included, is the last argument.
    if (haveToken) out.push_back(current);
    return out;
}

std::string QuoteArgument(const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) return argument;
    std::string out = "\"";
    size_t slashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped; elsewhere they stand as they are.
        out.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, '\\');  // before the closing quote
    out += '"';
    return out;
}

std::string JoinCommandLine(const std::vector<std::string>& arguments) {
    std::string out;
    for (const std::string& a : arguments) {
        if (!out.empty()) out += ' ';
        out += QuoteArgument(a);
    }
    return out;
}

}  // namespace Native

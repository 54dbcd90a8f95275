/*
 * Turns the byte stream of the management interface into events, and picks the most telling line
 * from plain program output. Feed gathers bytes into lines across calls and hands each finished
 * line to ParseManagementLine, which chooses the event by the line's prefix. Lines that fail their
 * checks come back as Other, and Feed leaves those out. Message texts pass through CleanText,
 * which bounds them and blanks control characters.
 */
#include "tunnel/ManagementParser.h"

#include <cstring>

namespace Tunnel {

namespace {

bool StartsWith(const std::string& s, const char* prefix) {
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// Keeps texts printable and bounded: they end up in a label and a message box.
std::string CleanText(const std::string& s, std::size_t max = ManagementParser::kMaxText) {
    std::string out = s.substr(0, max);
    // The cast matters where char is signed: bytes from 0x80 up would otherwise count as below
    // 0x20 and be blanked, breaking UTF-8 text.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    return out;
}

std::vector<std::string> Split(const std::string& s, std::size_t maxParts) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    // Stops one part early so that the last part keeps the rest, commas included: "1,I,a,b" with
    // maxParts 3 gives "1", "I" and "a,b". Empty input gives one empty part.
    while (parts.size() + 1 < maxParts) {
        const std::size_t comma = s.find(',', from);
        if (comma == std::string::npos) break;
        parts.push_back(s.substr(from, comma - from));
        from = comma + 1;
    }
    parts.push_back(s.substr(from));
    return parts;
}

bool ParseCount(const std::string& s, uint64_t& out) {
    if (s.empty() || s.size() > 20) return false;
    uint64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        const uint64_t digit = uint64_t(c - '0');
        // Tests before multiplying, so the sum never wraps. At 1844674407370955161 a next digit 5
        // still fits, giving the 64-bit maximum, while 6 is refused.
        if (value > (UINT64_MAX - digit) / 10) return false;
        value = value * 10 + digit;
    }
    out = value;
    return true;
}

bool IsStateName(const std::string& s) {
    if (s.empty() || s.size() > 32) return false;
    for (char c : s)
        if (!((c >= 'A' && c <= 'Z') || c == '_')) return false;
    return true;
}

}  // namespace

std::string PickErrorLine(const std::string& output) {
    std::string last, lastError;
    std::size_t from = 0;
    while (from < output.size()) {
        std::size_t end = output.find('\n', from);
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(from, end - from);
        // May land one past the end after an unterminated last line, which ends the loop.
        from = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        // "2026-12-15 19:03:45 " in front when the program stamps its lines
        if (line.size() > 20 && line[4] == '-' && line[7] == '-' && line[10] == ' ' && line[13] == ':' &&
            line[16] == ':' && line[19] == ' ')
            line.erase(0, 20);
        if (line.empty() || StartsWith(line, "Use --help") || StartsWith(line, "Exiting due to")) continue;
        last = line;
        // The search runs on a lower-cased copy; the line returned keeps its own spelling.
        std::string lower = line;
        for (char& c : lower) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (lower.find("error") != std::string::npos || lower.find("fatal") != std::string::npos ||
            lower.find("cannot") != std::string::npos || lower.find("failed") != std::string::npos)
            lastError = line;
    }
    return CleanText(lastError.empty() ? last : lastError);
}

MgmtEvent ParseManagementLine(const std::string& line) {
    MgmtEvent event;
    if (StartsWith(line, ">STATE:")) {
        // time,name,detail,local address,remote address,remote port,...
        const std::vector<std::string> f = Split(line.substr(7), 9);
        // The kind is set after this check, so a malformed line returns as Other.
        if (f.size() < 2 || !IsStateName(f[1])) return event;
        event.kind = MgmtEvent::Kind::State;
        event.name = f[1];
        if (f.size() > 2) event.text = CleanText(f[2]);
        if (f.size() > 3) event.localIp = CleanText(f[3]);
    } else if (StartsWith(line, ">BYTECOUNT:")) {
        const std::vector<std::string> f = Split(line.substr(11), 3);
        // Three parts are allowed in the split so that a surplus field is noticed and refused. A
        // fresh event is returned because the first count may already be stored when the second
        // fails.
        if (f.size() != 2 || !ParseCount(f[0], event.bytesIn) || !ParseCount(f[1], event.bytesOut)) return MgmtEvent();
        event.kind = MgmtEvent::Kind::ByteCount;
    } else if (StartsWith(line, ">LOG:")) {
        // time,flags,message; the message may hold commas itself
        const std::vector<std::string> f = Split(line.substr(5), 3);
        if (f.size() != 3) return event;
        event.kind = MgmtEvent::Kind::Log;
        // A flags field of any other length leaves logFlag at 0.
        if (f[1].size() == 1) event.logFlag = f[1][0];
        // The server's push reply is read whole: its routes are shown.
        event.text =
            CleanText(f[2], StartsWith(f[2], "PUSH: ") ? ManagementParser::kMaxLine : ManagementParser::kMaxText);
    } else if (StartsWith(line, ">FATAL:")) {
        event.kind = MgmtEvent::Kind::Fatal;
        event.text = CleanText(line.substr(7));
    } else if (StartsWith(line, ">HOLD:")) {
        event.kind = MgmtEvent::Kind::Hold;
        event.text = CleanText(line.substr(6));
    } else if (StartsWith(line, ">INFO:")) {
        event.kind = MgmtEvent::Kind::Info;
        event.text = CleanText(line.substr(6));
    }
    return event;
}

// m_partial and m_dropping carry over between calls, so a line cut anywhere, even between "\r" and
// "\n", is still read as one.
std::vector<MgmtEvent> ManagementParser::Feed(const char* data, std::size_t size) {
    std::vector<MgmtEvent> events;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == '\n') {
            if (!m_dropping) {
                if (!m_partial.empty() && m_partial.back() == '\r') m_partial.pop_back();
                MgmtEvent event = ParseManagementLine(m_partial);
                if (event.kind != MgmtEvent::Kind::Other) events.push_back(std::move(event));
            }
            m_partial.clear();
            m_dropping = false;
        } else if (!m_dropping) {
            if (m_partial.size() >= kMaxLine) {
                // Too long: what was gathered is discarded and the rest skipped until the next
                // newline, so the tail of the line is not mistaken for a new one.
                m_partial.clear();
                m_dropping = true;
            } else {
                m_partial.push_back(c);
            }
        }
    }
    return events;
}

}  // namespace Tunnel

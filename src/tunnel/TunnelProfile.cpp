#include "tunnel/TunnelProfile.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Tunnel {

namespace {

// What a client profile needs, with any arguments: none of these names a file, runs a program or changes
// where the program writes or who it runs as.
// clang-format off
const char* const kDirectives[] = {
    // connection
    "client", "pull", "tls-client", "dev", "dev-type", "proto", "proto-force", "remote", "port", "rport", "lport",
    "bind", "nobind", "local", "float", "resolv-retry", "connect-retry", "connect-retry-max", "connect-timeout",
    "server-poll-timeout", "remote-random", "remote-random-hostname", "persist-key", "persist-tun",
    "persist-remote-ip", "persist-local-ip", "explicit-exit-notify", "topology", "ifconfig", "ifconfig-ipv6",
    "ifconfig-noexec", "ifconfig-nowarn", "tun-mtu", "tun-mtu-extra", "link-mtu", "mssfix", "fragment", "mtu-disc",
    "sndbuf", "rcvbuf", "fast-io", "txqueuelen", "disable-dco", "windows-driver",
    // TLS and crypto
    "remote-cert-tls", "remote-cert-ku", "remote-cert-eku", "ns-cert-type", "verify-x509-name", "verify-hash",
    "peer-fingerprint", "tls-version-min", "tls-version-max", "tls-cipher", "tls-ciphersuites", "tls-groups",
    "tls-cert-profile", "ecdh-curve", "cipher", "data-ciphers", "data-ciphers-fallback", "ncp-ciphers",
    "ncp-disable", "auth", "key-direction", "auth-nocache", "auth-retry", "reneg-sec", "reneg-bytes", "reneg-pkts",
    "hand-window", "tran-window", "tls-timeout", "tls-exit", "replay-window", "mute-replay-warnings", "comp-lzo",
    "compress", "allow-compression",
    // routing
    "route", "route-ipv6", "route-gateway", "route-metric", "route-delay", "route-method", "route-nopull",
    "route-noexec", "redirect-gateway", "redirect-private", "pull-filter", "dhcp-option", "block-outside-dns",
    "register-dns", "ip-win32", "block-ipv6", "allow-pull-fqdn",
    // keep-alive and the program's own output
    "keepalive", "ping", "ping-exit", "ping-restart", "ping-timer-rem", "inactive", "verb", "mute",
    "suppress-timestamps",
};

// Without an argument these ask on the console (which the program does not have); with one they read a file.
const char* const kBareOnly[] = {"auth-user-pass", "askpass"};

// Inline blocks: key material and credentials travel in the text itself, never as a path.
const char* const kBlocks[] = {
    "ca", "cert", "key", "tls-auth", "tls-crypt", "tls-crypt-v2", "extra-certs", "pkcs12", "crl-verify", "secret",
    "auth-user-pass", "peer-fingerprint",
};
// clang-format on

// The program refuses longer lines: so do we, rather than guess how another version would read one.
constexpr size_t kMaxLine = 255;

template <size_t N>
bool In(const char* const (&list)[N], const std::string& name) {
    return std::any_of(std::begin(list), std::end(list), [&](const char* s) { return name == s; });
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

bool IsPlainName(const std::string& s) {
    return !s.empty() && s[0] != '-' && std::all_of(s.begin(), s.end(), IsNameChar);
}

}  // namespace

// "..." and '...' quote, a backslash outside single quotes takes the next character as it is.
bool SplitDirectiveLine(const std::string& line, std::vector<std::string>& words) {
    words.clear();
    size_t i = 0;
    const size_t n = line.size();
    while (i < n) {
        while (i < n && IsSpace(line[i])) ++i;
        if (i >= n || line[i] == '#' || line[i] == ';') break;
        std::string word;
        char quote = 0;
        for (; i < n; ++i) {
            const char c = line[i];
            if (quote == '\'') {
                if (c == '\'')
                    quote = 0;
                else
                    word += c;
            } else if (c == '\\') {
                if (++i >= n) return false;
                word += line[i];
            } else if (quote == '"') {
                if (c == '"')
                    quote = 0;
                else
                    word += c;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (IsSpace(c)) {
                break;
            } else {
                word += c;
            }
        }
        if (quote) return false;
        words.push_back(word);
    }
    return true;
}

namespace {

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (from <= text.size()) {
        const size_t end = std::min(text.find('\n', from), text.size());
        lines.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return lines;
}

std::string FirstRawWord(const std::string& line) {
    size_t start = 0;
    while (start < line.size() && IsSpace(line[start])) ++start;
    size_t end = start;
    while (end < line.size() && !IsSpace(line[end])) ++end;
    return line.substr(start, end - start);
}

bool StartsWithAfterBlanks(const std::string& line, const std::string& tag) {
    size_t start = 0;
    while (start < line.size() && IsSpace(line[start])) ++start;
    return line.compare(start, tag.size(), tag) == 0;
}

}  // namespace

ProfileCheck CheckProfile(const std::string& text) {
    ProfileCheck check;
    const auto refuse = [&check](ProfileCheck::Fault fault, const std::string& name, int line) {
        check.fault = fault;
        check.directive = name;
        check.line = line;
        return check;
    };

    const std::vector<std::string> lines = SplitLines(text);
    std::vector<std::string> words;
    for (size_t i = 0; i < lines.size(); ++i) {
        const int number = int(i) + 1;
        const std::string& line = lines[i];
        if (line.size() > kMaxLine) return refuse(ProfileCheck::Fault::Malformed, std::string(), number);
        if (!SplitDirectiveLine(line, words)) return refuse(ProfileCheck::Fault::Malformed, FirstRawWord(line), number);
        if (words.empty()) continue;

        // The name is judged as written: a quoted or escaped name could read differently to the program.
        std::string raw = FirstRawWord(line);
        if (raw.size() > 2 && raw.front() == '<' && raw.back() == '>') {
            const std::string name = raw.substr(1, raw.size() - 2);
            if (!IsPlainName(name) || words.size() != 1) return refuse(ProfileCheck::Fault::Malformed, name, number);
            if (!In(kBlocks, name)) return refuse(ProfileCheck::Fault::NotAllowed, name, number);
            // The program ends a block at the first line that starts with its end tag, blanks before it allowed.
            // It reads the block in pieces of kMaxLine characters, so a longer line could hide an end tag at the
            // start of a piece, with a directive after it: refused, as outside a block.
            const std::string endTag = "</" + name + ">";
            size_t j = i + 1;
            for (; j < lines.size() && !StartsWithAfterBlanks(lines[j], endTag); ++j)
                if (lines[j].size() > kMaxLine)
                    return refuse(ProfileCheck::Fault::Malformed, std::string(), int(j) + 1);
            if (j == lines.size()) return refuse(ProfileCheck::Fault::Unterminated, name, number);
            if (lines[j].size() > kMaxLine) return refuse(ProfileCheck::Fault::Malformed, std::string(), int(j) + 1);
            i = j;
            continue;
        }
        if (raw.size() >= 3 && raw.compare(0, 2, "--") == 0) raw.erase(0, 2);
        std::string name = words[0];
        if (name.size() >= 3 && name.compare(0, 2, "--") == 0) name.erase(0, 2);
        if (!IsPlainName(raw) || raw != name) return refuse(ProfileCheck::Fault::NotAllowed, name, number);
        if (In(kDirectives, name)) continue;
        if (In(kBareOnly, name) && words.size() == 1) continue;
        return refuse(ProfileCheck::Fault::NotAllowed, name, number);
    }
    return check;
}

std::vector<Directive> ReadDirectives(const std::string& text) {
    std::vector<Directive> directives;
    const std::vector<std::string> lines = SplitLines(text);
    std::vector<std::string> words;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].size() > kMaxLine || !SplitDirectiveLine(lines[i], words)) break;
        if (words.empty()) continue;
        const std::string raw = FirstRawWord(lines[i]);
        if (raw.size() > 2 && raw.front() == '<' && raw.back() == '>') {
            const std::string endTag = "</" + raw.substr(1);
            while (++i < lines.size() && !StartsWithAfterBlanks(lines[i], endTag)) {
            }
            continue;
        }
        if (words[0].size() >= 3 && words[0].compare(0, 2, "--") == 0) words[0].erase(0, 2);
        directives.push_back(Directive{words, int(i) + 1});
    }
    return directives;
}

}  // namespace Tunnel

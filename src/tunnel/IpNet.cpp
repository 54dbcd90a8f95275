/*
 * Converts IPv4 and IPv6 addresses and networks between text and bytes, and compares networks.
 * Parsed text becomes an IpAddr, and MakeNet clears its host bits to form an IpNet. The
 * containment checks rely on that cleared form, since they mask an address and compare it byte for
 * byte with the network's own. The parsers return false on bad text and leave the caller's output
 * untouched, except for the two internal ones, which may have written part of their buffer.
 */
#include "tunnel/IpNet.h"

#include <cstdio>
#include <vector>

namespace Tunnel {

namespace {

bool ParseV4(const std::string& text, uint8_t* out) {
    int part = 0;
    size_t i = 0;
    while (part < 4) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
        unsigned value = 0;
        const size_t start = i;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            value = value * 10 + unsigned(text[i] - '0');
            // Checked per digit, so value cannot overflow: "256" fails on its third digit and
            // "0001" on its fourth. Leading zeros are read as decimal, so "010" is 10.
            if (value > 255 || i - start > 2) return false;
        }
        out[part++] = uint8_t(value);
        if (part < 4) {
            if (i >= text.size() || text[i] != '.') return false;
            ++i;
        }
    }
    return i == text.size();
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ParseV6(const std::string& text, uint8_t* out) {
    // 45 characters is the longest form: six full groups with their colons (30) and a 15-character
    // IPv4 tail.
    if (text.size() < 2 || text.size() > 45) return false;
    std::vector<uint16_t> head, tail;
    bool gap = false;
    size_t i = 0;
    if (text.compare(0, 2, "::") == 0) {
        gap = true;
        i = 2;
    } else if (text[0] == ':') {
        return false;
    }
    while (i < text.size()) {
        // Groups before "::" collect in head and those after it in tail, because the size of the
        // gap is known only at the end.
        std::vector<uint16_t>& groups = gap ? tail : head;
        // An IPv4 tail ("::ffff:1.2.3.4") gives the last two groups.
        const size_t colon = text.find(':', i);
        const std::string piece = text.substr(i, colon == std::string::npos ? std::string::npos : colon - i);
        if (colon == std::string::npos && piece.find('.') != std::string::npos) {
            uint8_t v4[4];
            if (!ParseV4(piece, v4)) return false;
            groups.push_back(uint16_t(v4[0] << 8 | v4[1]));
            groups.push_back(uint16_t(v4[2] << 8 | v4[3]));
            i = text.size();
            break;
        }
        if (piece.empty() || piece.size() > 4) return false;
        unsigned value = 0;
        for (char c : piece) {
            const int h = HexValue(c);
            if (h < 0) return false;
            value = value << 4 | unsigned(h);
        }
        groups.push_back(uint16_t(value));
        i += piece.size();
        if (i == text.size()) break;
        ++i;  // the colon
        if (i < text.size() && text[i] == ':') {
            // A second "::" would leave the split of the zeros between the two gaps undecided.
            if (gap) return false;
            gap = true;
            ++i;
        } else if (i == text.size()) {
            return false;  // a single colon at the end
        }
    }
    const size_t count = head.size() + tail.size();
    // With a gap at most seven groups may be written, as "::" stands for at least one zero group;
    // without one all eight are needed.
    if (gap ? count > 7 : count != 8) return false;
    std::vector<uint16_t> all = head;
    // For "fd00::1" head holds fd00 and tail holds 1: head is padded with zeros to seven groups,
    // then the tail fills the eighth.
    all.resize(8 - tail.size(), 0);
    all.insert(all.end(), tail.begin(), tail.end());
    for (int g = 0; g < 8; ++g) {
        out[2 * g] = uint8_t(all[g] >> 8);
        out[2 * g + 1] = uint8_t(all[g] & 0xff);
    }
    return true;
}

}  // namespace

bool ParseIp(const std::string& text, IpAddr& out) {
    IpAddr addr;
    // A failed IPv4 try can leave bytes behind ("12::1" stores 12 first). That does no harm, since
    // ParseV6 writes all sixteen when it succeeds.
    if (ParseV4(text, addr.bytes.data())) {
        out = addr;
        return true;
    }
    addr.v6 = true;
    if (!ParseV6(text, addr.bytes.data())) return false;
    out = addr;
    return true;
}

std::string ToString(const IpAddr& addr) {
    char buffer[64];
    if (!addr.v6) {
        std::snprintf(buffer, sizeof buffer, "%u.%u.%u.%u", addr.bytes[0], addr.bytes[1], addr.bytes[2], addr.bytes[3]);
        return buffer;
    }
    unsigned groups[8];
    for (int g = 0; g < 8; ++g) groups[g] = unsigned(addr.bytes[2 * g]) << 8 | addr.bytes[2 * g + 1];
    // The longest run of two or more zero groups becomes "::" (the first such run on a tie).
    int bestStart = -1, bestLength = 1;
    for (int g = 0; g < 8;) {
        if (groups[g] != 0) {
            ++g;
            continue;
        }
        int end = g;
        while (end < 8 && groups[end] == 0) ++end;
        if (end - g > bestLength) {
            bestStart = g;
            bestLength = end - g;
        }
        g = end;
    }
    std::string out;
    for (int g = 0; g < 8; ++g) {
        if (g == bestStart) {
            out += "::";
            // The loop's own ++g takes the last step past the run. For fd00:0:0:0:0:0:0:1 the run
            // starts at 1 with length 6, so g goes to 6 and then 7, giving "fd00::1".
            g += bestLength - 1;
            continue;
        }
        if (!out.empty() && out.back() != ':') out += ':';
        std::snprintf(buffer, sizeof buffer, "%x", groups[g]);
        out += buffer;
    }
    return out;
}

IpNet MakeNet(const IpAddr& addr, int prefix) {
    IpNet net;
    net.addr = addr;
    net.prefix = prefix < 0 ? 0 : (prefix > net.Bits() ? net.Bits() : prefix);
    const int bytes = net.Bits() / 8;
    for (int i = 0; i < 16; ++i) {
        const int keep = net.prefix - 8 * i;
        if (i >= bytes || keep <= 0)
            net.addr.bytes[i] = 0;
        else if (keep < 8)
            net.addr.bytes[i] &= uint8_t(0xff << (8 - keep));
    }
    return net;
}

bool ParseNet(const std::string& text, IpNet& out) {
    const size_t slash = text.find('/');
    IpAddr addr;
    if (!ParseIp(text.substr(0, slash), addr)) return false;
    int prefix = addr.v6 ? 128 : 32;
    if (slash != std::string::npos) {
        const std::string digits = text.substr(slash + 1);
        // Three digits at most keep the sum below 1000, far from overflow.
        if (digits.empty() || digits.size() > 3) return false;
        prefix = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return false;
            prefix = prefix * 10 + (c - '0');
        }
        if (prefix > (addr.v6 ? 128 : 32)) return false;
    }
    out = MakeNet(addr, prefix);
    return true;
}

bool MaskPrefix(const std::string& mask, int& prefix) {
    IpAddr addr;
    if (!ParseIp(mask, addr) || addr.v6) return false;
    const uint32_t bits =
        uint32_t(addr.bytes[0]) << 24 | uint32_t(addr.bytes[1]) << 16 | uint32_t(addr.bytes[2]) << 8 | addr.bytes[3];
    int n = 0;
    while (n < 32 && (bits >> (31 - n) & 1)) ++n;
    if (n < 32 && (bits << n) != 0) return false;  // a one after a zero
    prefix = n;
    return true;
}

std::string ToString(const IpNet& net) {
    return ToString(net.addr) + "/" + std::to_string(net.prefix);
}

IpAddr FirstHost(const IpNet& net) {
    IpAddr addr = net.addr;
    if (net.prefix >= net.Bits() - 1) return addr;
    for (int i = net.Bits() / 8 - 1; i >= 0; --i)
        if (++addr.bytes[i] != 0) break;
    return addr;
}

bool Contains(const IpNet& outer, const IpAddr& addr) {
    // Needs outer to have its host bits cleared, as MakeNet leaves it; with stray bits set the
    // comparison could not match.
    return addr.v6 == outer.addr.v6 && MakeNet(addr, outer.prefix).addr == outer.addr;
}

bool Contains(const IpNet& outer, const IpNet& inner) {
    return inner.prefix >= outer.prefix && Contains(outer, inner.addr);
}

bool Overlaps(const IpNet& a, const IpNet& b) {
    // Two prefixes either nest or are disjoint, so testing both directions covers every overlap.
    return Contains(a, b) || Contains(b, a);
}

}  // namespace Tunnel

// Feeds arbitrary text to the address rules of the network tab: the editor's dotted-text match and split,
// the field join, the strict parser (against the C library's) and the Ethernet checks (against a bit-by-bit
// reference). The input is split at '\n' into IP, mask and gateway.
//   fuzz_ip_text -max_len=256 corpus/

#include <arpa/inet.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "confpages/EthernetCheck.h"
#include "confpages/IPAddressText.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

bool ReferenceContiguous(std::uint32_t mask) {
    bool seenZero = false;
    for (int bit = 31; bit >= 0; --bit) {
        const bool one = (mask >> bit) & 1u;
        if (one && seenZero) return false;
        seenZero = seenZero || !one;
    }
    return true;
}

void TextRules(const std::string& text) {
    const QString qtext = QString::fromUtf8(text.data(), static_cast<int>(text.size()));

    // The editor's pattern and the parser agree on what a dotted address is.
    std::uint32_t address = 0;
    const bool parsed = IPAddressText::ParseIPv4(text, &address);
    Check(IPAddressText::IsDottedAddress(qtext) == parsed);

    // Whatever the C library reads (it refuses leading zeros) the parser reads the same.
    in_addr libc{};
    if (text.find('\0') == std::string::npos && inet_pton(AF_INET, text.c_str(), &libc) == 1)
        Check(parsed && address == ntohl(libc.s_addr));

    // A text the editor takes comes back unchanged from its fields.
    QStringList parts;
    if (IPAddressText::SplitForFields(qtext, &parts)) {
        Check(parts.size() == 4);
        for (const QString& part : parts) Check(part.size() <= 3);
        Check(IPAddressText::JoinFields(parts) == qtext);
    } else {
        Check(!qtext.isEmpty() && !parsed);
    }

    // Any four fields join to a text with four parts, or to nothing when all are empty.
    QStringList fields;
    for (int i = 0; i < 4; ++i) fields << qtext.mid(i * 3, 3).remove(QLatin1Char('.'));
    const QString joined = IPAddressText::JoinFields(fields);
    const bool allEmpty = fields.join(QString()).isEmpty();
    Check(joined.isEmpty() == allEmpty);
    if (!allEmpty) Check(joined.split(QLatin1Char('.')).size() == 4);
}

void EthernetRules(const std::string& ip, const std::string& mask, const std::string& gateway) {
    stAdapterCommonInfo info;
    info.nType = 0;
    info.strIP = ip;
    info.strMask = mask;
    info.strGateway = gateway;
    info.strDNS = ip;
    const bool valid = CheckEthernetAddressing(info);

    Check(info.strMask == (mask.empty() ? std::string("255.255.255.0") : mask));
    Check(info.strIP == ip && info.strGateway == gateway && info.strDNS == ip && info.nType == 0);

    std::uint32_t ipBits = 0, maskBits = 0, gatewayBits = 0;
    const bool ipOk = IPAddressText::ParseIPv4(info.strIP, &ipBits) && ipBits != 0xFFFFFFFFu;
    const bool maskOk = IPAddressText::ParseIPv4(info.strMask, &maskBits);
    if (!IPAddressText::ParseIPv4(gateway, &gatewayBits)) gatewayBits = 0xFFFFFFFFu;
    const bool subnetOk = ipBits == 0 || gatewayBits == 0 || (maskOk && ((ipBits ^ gatewayBits) & maskBits) == 0);
    Check(valid == (ipOk && subnetOk && maskOk && ReferenceContiguous(maskBits)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    TextRules(input);

    std::string pieces[3];
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        const std::size_t end = i < 2 ? input.find('\n', start) : std::string::npos;
        pieces[i] = input.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    for (const std::string& piece : pieces) TextRules(piece);
    EthernetRules(pieces[0], pieces[1], pieces[2]);
    return 0;
}

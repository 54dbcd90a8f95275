// Feeds arbitrary text to the check of the tunnel configuration the server hands out. Besides not crashing:
// a refusal names a line of the text, and no accepted text can hide a directive written after it (an open
// block, quote or escape carried past its end would let the server slip one through).
//   fuzz_tunnel_profile -max_len=4096 corpus/

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tunnel/TunnelProfile.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Tunnel::ProfileCheck check = Tunnel::CheckProfile(text);
    if (!check.Ok()) {
        std::size_t lines = 1;
        for (const char c : text) lines += c == '\n';
        Check(check.line >= 1 && static_cast<std::size_t>(check.line) <= lines);
        return 0;
    }
    const Tunnel::ProfileCheck appended = Tunnel::CheckProfile(text + "\nwritepid /tmp/fuzz.pid\n");
    Check(!appended.Ok());
    return 0;
}

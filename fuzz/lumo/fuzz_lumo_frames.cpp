// Feeds arbitrary bytes to everything that reads peer input: the frame parser (in random cuts, as
// a socket delivers them) and the value readers on each frame body.
//   fuzz_lumo_frames -max_len=65536 -rss_limit_mb=512 corpus/

#include <cstddef>
#include <cstdint>
#include <string>

#include "lumo/FrameParser.h"
#include "lumo/Lumo.h"

using namespace Lumo;

namespace {

void ReadValues(const unsigned char* data, std::size_t size) {
    utils::MemoryBuffer buffer(data, size);
    while (buffer.remaining() > 0) {
        const std::size_t before = buffer.remaining();
        std::string text;
        utils::String tag;
        std::uint32_t count = 0;
        if (utils::DeserializeCount(&buffer, count, 4)) {
            for (std::uint32_t i = 0; i < count && utils::Deserialize(&buffer, text); ++i) {
            }
        }
        tag.deserialize(&buffer);
        try {
            utils::ReadDouble(&buffer);
        } catch (const utils::deserialize_block_error&) {
        }
        if (buffer.remaining() == before) {
            unsigned char skip;
            buffer.read(&skip, 1, 0);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // First byte picks the cut size, so frames arrive split at varying places.
    const std::size_t cut = 1 + data[0] % 32;
    ++data;
    --size;
    FrameParser parser(64 * 1024);
    std::size_t offset = 0;
    while (offset < size) {
        const std::size_t piece = std::min(cut, size - offset);
        std::size_t fed = 0;
        while (fed < piece) {
            std::size_t used = 0;
            const auto status = parser.feed(data + offset + fed, piece - fed, used);
            fed += used;
            if (status == FrameParser::Status::Error) return 0;
            if (status == FrameParser::Status::Frame) ReadValues(parser.body().data(), parser.body().size());
            if (status == FrameParser::Status::NeedMore) break;
        }
        offset += piece;
    }
    ReadValues(data, size);
    return 0;
}

#pragma once

#include <stdexcept>
#include <string>

namespace Lumo {
namespace utils {

// Thrown by the throwing readers (ReadOrThrow and the typed helpers) when a value cannot be read.
class deserialize_block_error : public std::logic_error {
public:
    explicit deserialize_block_error(const std::string& what) : std::logic_error(what) {}
};

}  // namespace utils
}  // namespace Lumo

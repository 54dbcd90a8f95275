/*
 * Forwards both directions to the free text functions, so String and std::string fields share one
 * format.
 */
#include "lumo/String.h"

#include "lumo/Serialize.h"

namespace Lumo {
namespace utils {

bool String::serialize(IBuffer* buffer) const {
    return Serialize(buffer, m_text);
}

bool String::deserialize(IBuffer* buffer) {
    return Deserialize(buffer, m_text);
}

}  // namespace utils
}  // namespace Lumo

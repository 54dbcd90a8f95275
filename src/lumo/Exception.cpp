/*
 * Joins the what() text once, at construction, so what() only returns a stored string; null C
 * strings become empty ones.
 */
#include "lumo/Exception.h"

namespace Lumo {
namespace Net {

Exception::Exception(const char* where, const char* message)
    : Exception(std::string(where ? where : ""), std::string(message ? message : "")) {}

Exception::Exception(const std::string& where, const std::string& message)
    : m_where(where), m_message(message), m_what(where + ": " + message) {}

}  // namespace Net
}  // namespace Lumo

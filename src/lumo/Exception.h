#pragma once

#include <exception>
#include <string>

namespace Lumo {
namespace Net {

// Transport and decoding failures. where names the operation, message says what went wrong;
// what() gives "where: message".
class Exception : public std::exception {
public:
    Exception(const char* where, const char* message);
    Exception(const std::string& where, const std::string& message);

    const char* what() const noexcept override { return m_what.c_str(); }
    const std::string& where() const { return m_where; }
    const std::string& message() const { return m_message; }

private:
    std::string m_where;
    std::string m_message;
    std::string m_what;
};

}  // namespace Net
}  // namespace Lumo

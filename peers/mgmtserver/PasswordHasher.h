#pragma once

#include <string>

// Salted slow hashes (Argon2id through libsodium) of the password form the client sends.
class PasswordHasher {
public:
    enum class Cost { Interactive, Minimum };

    explicit PasswordHasher(Cost cost = Cost::Interactive);

    // Calls sodium_init(); false when libsodium cannot be used.
    static bool Init();

    // Throws std::runtime_error when the hash cannot be made (out of memory).
    std::string Hash(const std::string& secret) const;
    bool Verify(const std::string& storedHash, const std::string& secret) const;
    // Constant-time comparison of two texts.
    static bool SameText(const std::string& a, const std::string& b);

private:
    unsigned long long m_opsLimit;
    std::size_t m_memLimit;
};

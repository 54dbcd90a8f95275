/*
 * Makes and checks password hashes with libsodium. The text from Hash carries its own salt and
 * cost, so Verify needs neither limit and hashes made at another cost still match.
 */
#include "PasswordHasher.h"

#include <sodium.h>

#include <stdexcept>

PasswordHasher::PasswordHasher(Cost cost)
    : m_opsLimit(cost == Cost::Interactive ? crypto_pwhash_OPSLIMIT_INTERACTIVE : crypto_pwhash_OPSLIMIT_MIN),
      m_memLimit(cost == Cost::Interactive ? crypto_pwhash_MEMLIMIT_INTERACTIVE : crypto_pwhash_MEMLIMIT_MIN) {}

bool PasswordHasher::Init() {
    return sodium_init() >= 0;
}

std::string PasswordHasher::Hash(const std::string& secret) const {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, secret.data(), secret.size(), m_opsLimit, m_memLimit) != 0) {
        throw std::runtime_error("password hashing failed (out of memory)");
    }
    return std::string(out);
}

bool PasswordHasher::Verify(const std::string& storedHash, const std::string& secret) const {
    // A valid hash and its terminating NUL fit in STRBYTES, so anything longer cannot match.
    if (storedHash.empty() || storedHash.size() >= crypto_pwhash_STRBYTES) return false;
    return crypto_pwhash_str_verify(storedHash.c_str(), secret.data(), secret.size()) == 0;
}

bool PasswordHasher::SameText(const std::string& a, const std::string& b) {
    // sodium_memcmp takes a single length for both buffers, so sizes must agree first.
    if (a.size() != b.size()) return false;
    return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

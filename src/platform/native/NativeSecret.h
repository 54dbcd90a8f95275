#pragma once

#include <string>

namespace Native {

// Protection of a secret for the current user: Windows data protection there; elsewhere a secret box
// (libsodium) with a random key kept in the user's configuration folder, readable only by the user.
// The protected form is binary.
//
// False when the secret cannot be protected (then it must not be kept at all).
bool ProtectSecret(const std::string& clear, std::string* sealed);

// The secret behind a protected form; false when `sealed` is not one of this user's, or was changed.
bool UnprotectSecret(const std::string& sealed, std::string* clear);

// Where the key lives on this system (empty on Windows).
std::string SecretKeyPath();

}  // namespace Native

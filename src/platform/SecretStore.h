#pragma once

#include <QString>

namespace Platform {

// Protection of the remembered password for the current user: Windows data protection there; here a
// secret box (libsodium) with a random key kept in the user's configuration folder, readable only by the
// user. The protected text is Base64.
//
// Returns the protected form, or an empty text when the password cannot be protected (then it must not be
// remembered at all).
QString ProtectSecret(const QString& clear);

// The password behind a protected text; false when `stored` is not a protected text of this user (for
// example a password saved in clear by an older version).
bool UnprotectSecret(const QString& stored, QString* clear);

// Where the key lives on this system (empty on Windows).
QString SecretKeyPath();

}  // namespace Platform

/*
 * Seals secrets with libsodium's secretbox under a random key kept in a file. The sealed form is
 * the nonce, then the authentication tag, then the ciphertext. ProtectSecret() creates the key
 * when it is missing, while UnprotectSecret() only reads it, since a new key could open nothing
 * sealed before. Both hold the key in a stack buffer and wipe it after use.
 */
#include "platform/native/NativeSecret.h"

#include <fcntl.h>
#include <pwd.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/native/NativeFd_posix.h"

namespace Native {

namespace {

constexpr size_t kKeySize = crypto_secretbox_KEYBYTES;
// What sealing adds to a secret: 24 bytes of nonce and 16 of tag, so 10 bytes become 50.
constexpr size_t kOverhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;

std::string ConfigBase() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config) return config;
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.config";
    const passwd* pw = ::getpwuid(::geteuid());
    return pw && pw->pw_dir ? std::string(pw->pw_dir) + "/.config" : std::string();
}

// An empty base would give "/TarvoClient", so LoadKey() tests SecretKeyPath() before it makes this
// folder.
std::string KeyDir() { return ConfigBase() + "/TarvoClient"; }

// mkdir -p; the folders it makes are the user's alone.
bool MakePath(const std::string& path) {
    // Makes each prefix that ends before a slash, then the whole: "/a/b" makes "/a" and "/a/b".
    // Starting at 1 skips the empty prefix before the leading slash.
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        const std::string part = path.substr(0, i);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    // EEXIST may also mean a plain file, so the result is checked; stat() follows links, so a link
    // to a folder is accepted.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ReadAll(int fd, unsigned char* buf, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, buf + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        // End of file before `size` bytes is a failure, so a short key is not used.
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// Reads the user's key, creating it on first use. `create` false only reads.
bool LoadKey(unsigned char key[kKeySize], bool create) {
    // A return of 1 means the library was already initialised, so only a negative value is an
    // error.
    if (sodium_init() < 0) return false;
    const std::string path = SecretKeyPath();
    if (path.empty() || path[0] != '/') return false;
    struct stat st {};
    int fd = OpenOwnFile(path, O_RDONLY, 0, OwnFileMode::AsFound, &st);
    // Only a missing file leads to a new key; replacing one that merely failed to open would lose
    // everything sealed under it.
    if (fd < 0 && errno == ENOENT && create) {
        if (!MakePath(KeyDir())) return false;
        // O_EXCL: of two clients creating the key at once, one writes it and the other reads it.
        fd = OpenOwnFile(path, O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
            randombytes_buf(key, kKeySize);
            const bool ok = WriteAll(fd, key, kKeySize) && ::fsync(fd) == 0;
            ::close(fd);
            // A partial key left behind would fail the size check at later loads and block the
            // creation of a good one.
            if (!ok) {
                ::unlink(path.c_str());
                sodium_memzero(key, kKeySize);
            }
            return ok;
        }
        if (errno != EEXIST) return false;
        fd = OpenOwnFile(path, O_RDONLY, 0, OwnFileMode::AsFound, &st);
    }
    // Not ours, or a key others can read, protects nothing.
    if (fd < 0) return false;
    const bool sound = (st.st_mode & 077) == 0 && st.st_size == off_t(kKeySize);
    const bool ok = sound && ReadAll(fd, key, kKeySize);
    ::close(fd);
    if (!ok) sodium_memzero(key, kKeySize);
    return ok;
}

}  // namespace

std::string SecretKeyPath() {
    const std::string base = ConfigBase();
    return base.empty() ? std::string() : KeyDir() + "/secret.key";
}

bool ProtectSecret(const std::string& clear, std::string* sealed) {
    unsigned char key[kKeySize];
    if (!LoadKey(key, true)) return false;
    std::string out(kOverhead + clear.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(&out[0]);
    // The nonce must be fresh for each call: repeating one under the same key would break the
    // encryption. It is not secret and travels in front.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(clear.data()),
                          clear.size(), nonce, key);
    sodium_memzero(key, kKeySize);
    *sealed = std::move(out);
    return true;
}

bool UnprotectSecret(const std::string& sealed, std::string* clear) {
    // Shorter input cannot hold nonce and tag, and the subtraction below would wrap around.
    if (sealed.size() < kOverhead) return false;
    unsigned char key[kKeySize];
    if (!LoadKey(key, false)) return false;
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data());
    std::string message(sealed.size() - kOverhead, '\0');
    // The tag is verified first, so a changed byte or another key fails here and leaves *clear
    // untouched.
    const int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(&message[0]),
                                              nonce + crypto_secretbox_NONCEBYTES,
                                              sealed.size() - crypto_secretbox_NONCEBYTES, nonce, key);
    sodium_memzero(key, kKeySize);
    if (rc != 0) return false;
    *clear = std::move(message);
    return true;
}

}  // namespace Native

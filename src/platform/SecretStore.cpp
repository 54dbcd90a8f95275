#include "SecretStore.h"

#include <QByteArray>

#ifdef Q_OS_WIN
#include <windows.h>
#include <wincrypt.h>
#else
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace Platform {

#ifdef Q_OS_WIN

QString SecretKeyPath() { return QString(); }

QString ProtectSecret(const QString& clear) {
    QByteArray bytes = clear.toUtf8();
    DATA_BLOB in{DWORD(bytes.size()), reinterpret_cast<BYTE*>(bytes.data())};
    DATA_BLOB out{};
    if (!::CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return QString();
    const QByteArray result(reinterpret_cast<const char*>(out.pbData), int(out.cbData));
    ::LocalFree(out.pbData);
    return QString::fromLatin1(result.toBase64());
}

bool UnprotectSecret(const QString& stored, QString* clear) {
    QByteArray bytes = QByteArray::fromBase64(stored.toLatin1());
    if (bytes.isEmpty()) return false;
    DATA_BLOB in{DWORD(bytes.size()), reinterpret_cast<BYTE*>(bytes.data())};
    DATA_BLOB out{};
    if (!::CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return false;
    *clear = QString::fromUtf8(reinterpret_cast<const char*>(out.pbData), int(out.cbData));
    ::SecureZeroMemory(out.pbData, out.cbData);
    ::LocalFree(out.pbData);
    return true;
}

#else

namespace {

constexpr int kKeySize = crypto_secretbox_KEYBYTES;

QString KeyDir() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/TarvoClient");
}

bool ReadAll(int fd, unsigned char* buf, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, buf + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

bool WriteAll(int fd, const unsigned char* buf, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, buf + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// Reads the user's key, creating it on first use. `create` false only reads.
bool LoadKey(unsigned char key[kKeySize], bool create) {
    if (sodium_init() < 0) return false;
    const QByteArray path = QFile::encodeName(SecretKeyPath());
    int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT && create) {
        if (!QDir().mkpath(KeyDir())) return false;
        // O_EXCL: of two clients creating the key at once, one writes it and the other reads it.
        fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            randombytes_buf(key, kKeySize);
            const bool ok = WriteAll(fd, key, kKeySize) && ::fsync(fd) == 0;
            ::close(fd);
            if (!ok) {
                ::unlink(path.constData());
                sodium_memzero(key, kKeySize);
            }
            return ok;
        }
        if (errno != EEXIST) return false;
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    }
    if (fd < 0) return false;
    struct stat st {};
    // A key others can read, or that is not ours, protects nothing.
    const bool sound = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                       (st.st_mode & 077) == 0 && st.st_size == kKeySize;
    const bool ok = sound && ReadAll(fd, key, kKeySize);
    ::close(fd);
    if (!ok) sodium_memzero(key, kKeySize);
    return ok;
}

}  // namespace

QString SecretKeyPath() { return KeyDir() + QStringLiteral("/secret.key"); }

QString ProtectSecret(const QString& clear) {
    unsigned char key[kKeySize];
    if (!LoadKey(key, true)) return QString();
    const QByteArray message = clear.toUtf8();
    QByteArray out(int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + message.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(message.constData()),
                          size_t(message.size()), nonce, key);
    sodium_memzero(key, kKeySize);
    return QString::fromLatin1(out.toBase64());
}

bool UnprotectSecret(const QString& stored, QString* clear) {
    const QByteArray latin = stored.toLatin1();
    if (latin.isEmpty() || QString::fromLatin1(latin) != stored) return false;
    const auto decoded = QByteArray::fromBase64Encoding(latin, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return false;
    const QByteArray& box = *decoded;
    const int overhead = int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES);
    if (box.size() < overhead) return false;
    unsigned char key[kKeySize];
    if (!LoadKey(key, false)) return false;
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
    QByteArray message(box.size() - overhead, '\0');
    const int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(message.data()),
                                              nonce + crypto_secretbox_NONCEBYTES,
                                              size_t(box.size()) - crypto_secretbox_NONCEBYTES, nonce, key);
    sodium_memzero(key, kKeySize);
    if (rc != 0) return false;
    *clear = QString::fromUtf8(message);
    return true;
}

#endif

}  // namespace Platform

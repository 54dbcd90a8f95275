/*
 * Wraps the Native layer's sealing of secrets in Base64, so that the sealed bytes can be stored as
 * text.
 */
#include "platform/SecretStore.h"

#include <QByteArray>

#include "platform/native/NativeSecret.h"
#include "platform/NativeText.h"

namespace Platform {

QString SecretKeyPath() { return FromNative(Native::SecretKeyPath()); }

QString ProtectSecret(const QString& clear) {
    std::string sealed;
    if (!Native::ProtectSecret(clear.toStdString(), &sealed)) return QString();
    return QString::fromLatin1(QByteArray::fromStdString(sealed).toBase64());
}

bool UnprotectSecret(const QString& stored, QString* clear) {
    const QByteArray latin = stored.toLatin1();
    // toLatin1 cannot carry characters outside Latin-1, so the comparison refuses such text before
    // decoding.
    if (latin.isEmpty() || QString::fromLatin1(latin) != stored) return false;
    const auto decoded = QByteArray::fromBase64Encoding(latin, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return false;
    std::string message;
    // *clear is set only after this succeeds; on false it keeps its old value.
    if (!Native::UnprotectSecret(decoded.decoded.toStdString(), &message)) return false;
    *clear = QString::fromStdString(message);
    return true;
}

}  // namespace Platform

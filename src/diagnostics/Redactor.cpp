/*
 * Masks secrets in two ways: by the name of a value, and by searching text for key blocks and for
 * strings registered earlier. AddSecret has to run before Value or Apply, because both use the
 * list as it stands at the call. Value falls back on Apply when the name gives no reason to mask.
 */
#include "diagnostics/Redactor.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <algorithm>

namespace Diagnostics {

bool Redactor::IsSecretName(const QString& name) {
    // The pattern is not anchored, so a part of the name is enough: "usrPasswd" matches on
    // "passw".
    static const QRegularExpression secret(QStringLiteral("passw|pwd|token|secret|key|credential|auth"),
                                           QRegularExpression::CaseInsensitiveOption);
    return secret.match(name).hasMatch();
}

void Redactor::AddSecret(const QString& value) {
    if (value.isEmpty()) return;
    const QByteArray md5 = QCryptographicHash::hash(value.toUtf8(), QCryptographicHash::Md5).toHex();
    // Both spellings of the hash are listed because Apply replaces with case-sensitive matching.
    for (const QString& form : {value, QString::fromLatin1(md5), QString::fromLatin1(md5.toUpper())})
        if (!m_secrets.contains(form)) m_secrets << form;
    // The longest first, so that a secret inside another leaves no part of the longer one.
    std::sort(m_secrets.begin(), m_secrets.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
}

QString Redactor::Value(const QString& name, const QString& value) const {
    if (IsSecretName(name) && !value.isEmpty()) return QString::fromLatin1(kMask);
    return Apply(value);
}

QString Redactor::Apply(const QString& text) const {
    QString out = text;
    // PEM private keys, and the tunnel configuration's inline key blocks, whatever they hold.
    static const QRegularExpression pem(
        QStringLiteral("(-----BEGIN [A-Z0-9 ]*(PRIVATE KEY|KEY)[A-Z0-9 ]*-----).*?(-----END [A-Z0-9 ]*-----|$)"),
        QRegularExpression::DotMatchesEverythingOption);
    // The lazy body ends at the first END line or, failing that, at the end of the text, so a key
    // that was cut off is masked too.
    out.replace(pem, QStringLiteral("\\1\n***\n\\3"));
    static const QRegularExpression blocks(
        QStringLiteral("<(key|tls-auth|tls-crypt|tls-crypt-v2|secret|pkcs12|auth-user-pass)>.*?(</\\1>|$)"),
        QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption);
    // The closing tag is written even where the text ended without one.
    out.replace(blocks, QStringLiteral("<\\1>***</\\1>"));
    for (const QString& secret : m_secrets)
        if (secret.size() >= kMinFreeLength) out.replace(secret, QLatin1String(kMask));
    return out;
}

}  // namespace Diagnostics

#pragma once

#include <QString>
#include <QStringList>

// Keeps secrets out of the diagnostic report: a value whose name says it is secret, any known secret string
// (and the hashes the client sends of it) wherever it appears, and private key blocks, become "***".
namespace Diagnostics {

class Redactor {
public:
    static constexpr char kMask[] = "***";
    // Shorter secrets are only masked where their name says so: masking every "12" would ruin the report.
    static constexpr int kMinFreeLength = 4;

    // True for names such as "usrPasswd", "password", "token", "apiKey", "secret".
    static bool IsSecretName(const QString& name);

    // From now on this value, and its MD5 in hex, is masked wherever it appears.
    void AddSecret(const QString& value);
    QStringList Secrets() const { return m_secrets; }

    // The value as it may be shown under `name`.
    QString Value(const QString& name, const QString& value) const;
    // The text with every known secret and every private key block masked.
    QString Apply(const QString& text) const;

private:
    QStringList m_secrets;
};

}  // namespace Diagnostics

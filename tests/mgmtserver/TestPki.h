#pragma once

// Throw-away certificates for HTTPS tests, made with the openssl program in a folder of the test's own, so
// no key is ever committed.

#include <QString>
#include <QStringList>

class TestPki {
public:
    explicit TestPki(const QString& dir) : m_dir(dir) {}

    // A certificate authority: NAME.crt and NAME.key.
    bool MakeCa(const QString& name);
    // A server certificate NAME.crt / NAME.key signed by the CA `ca`, for the names in altNames (a
    // subjectAltName value such as "IP:127.0.0.1,DNS:localhost"), valid for `days` from now; -1 makes
    // one that has already expired.
    bool MakeServer(const QString& name, const QString& ca, const QString& altNames, int days = 30);

    QString Cert(const QString& name) const { return m_dir + QLatin1Char('/') + name + QStringLiteral(".crt"); }
    QString Key(const QString& name) const { return m_dir + QLatin1Char('/') + name + QStringLiteral(".key"); }
    // What openssl said when a step failed.
    QString Error() const { return m_error; }

private:
    bool Run(const QStringList& args);

    QString m_dir;
    QString m_error;
};

/*
 * Creates throwaway test certificates by running the openssl command line tool in m_dir. MakeCa
 * has to come first, because MakeServer signs with the key and certificate it leaves there; both
 * go through Run, which keeps the tool's output in m_error on failure.
 */
#include "TestPki.h"

#include <QFile>
#include <QProcess>

#include "TestSupport.h"

namespace {
// -nodes leaves the key unencrypted; otherwise openssl would ask for a passphrase.
const QStringList kEcKey{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
}

bool TestPki::Run(const QStringList& args) {
    QProcess openssl;
    openssl.setWorkingDirectory(m_dir);
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    TestSupport::SetLinuxProgram(openssl, QStringLiteral("openssl"), args);
    openssl.start();
    // waitForFinished also returns false when the program could not be started.
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        m_error = QStringLiteral("openssl %1: %2").arg(args.join(' '), QString::fromLocal8Bit(openssl.readAll()));
        return false;
    }
    return true;
}

bool TestPki::MakeCa(const QString& name) {
    return Run(
        QStringList{"req", "-x509"} + kEcKey +
        QStringList{"-keyout", Key(name), "-out", Cert(name), "-days", "30", "-subj", "/CN=" + name + " test CA"});
}

bool TestPki::MakeServer(const QString& name, const QString& ca, const QString& altNames, int days) {
    const QString request = m_dir + QLatin1Char('/') + name + QStringLiteral(".csr");
    const QString extensions = m_dir + QLatin1Char('/') + name + QStringLiteral(".ext");
    QFile ext(extensions);
    if (!ext.open(QIODevice::WriteOnly)) return false;
    ext.write(
        "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyAgreement\nextendedKeyUsage=serverAuth\n"
        "subjectAltName=" +
        altNames.toUtf8() + "\n");
    // Closing flushes the extensions to disk before openssl reads them.
    ext.close();
    // The request creates the key, then the CA signs it; a failed first step skips the second.
    return Run(QStringList{"req"} + kEcKey +
               QStringList{"-keyout", Key(name), "-out", request, "-subj", "/CN=" + name}) &&
           Run({"x509", "-req", "-in", request, "-CA", Cert(ca), "-CAkey", Key(ca), "-CAcreateserial", "-out",
                Cert(name), "-days", QString::number(days), "-extfile", extensions});
}

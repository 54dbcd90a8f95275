/*
 * Gathers the diagnostic text and writes it to disk. BuildReport first collects the secrets into a
 * Redactor, then lets the section functions append to one string in turn, and at the end runs the
 * whole string through the redactor. Sections such as Routes, Tunnel and Errors append their text
 * unmasked, so a new section relies on that last pass as well. TunnelProgramVersion starts a child
 * process and holds up the calling thread until it ends or the wait runs out.
 */
#include "diagnostics/Report.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QNetworkInterface>
#include <QSaveFile>
#include <QSslCertificate>
#include <QSysInfo>
#include <QThread>
#include <memory>

#include "platform/AppSettings.h"
#include "diagnostics/Redactor.h"
#include "platform/native/Routes.h"
#include "platform/RuntimeDir.h"
#include "platform/SecretStore.h"
#include "diagnostics/ShownErrors.h"
#include "platform/VpnDir.h"
#include "platform/ChildProcess.h"

#ifndef TARVO_VERSION
// Used when the build defines no version, so that the report still has something to print.
#define TARVO_VERSION "unknown"
#endif
#ifndef TARVO_BUILD_TYPE
#define TARVO_BUILD_TYPE ""
#endif

namespace Diagnostics {

namespace {

// Counted in bytes, not characters, since the output is cut before it is decoded.
constexpr int kOutputKept = 8192;
// Limits what is read back from the version file, of which one line is used.
constexpr qint64 kVersionOutputCap = 64 * 1024;

// Qt's ISO form writes local times without a zone and UTC times with a trailing Z.
QString Stamp(const QDateTime& at) {
    return at.toString(Qt::ISODate);
}

void Heading(QString& out, const char* title) {
    out += QStringLiteral("\n== %1 ==\n").arg(QLatin1String(title));
}

// Clang is tested first because it defines __GNUC__ too and would otherwise be reported as gcc.
QString Compiler() {
#if defined(__clang__)
    return QStringLiteral("clang %1").arg(QLatin1String(__clang_version__));
#elif defined(__GNUC__)
    return QStringLiteral("gcc %1").arg(QLatin1String(__VERSION__));
#else
    return QStringLiteral("unknown compiler");
#endif
}

void Versions(QString& out, const ReportInput& input) {
    Heading(out, "Program");
    // One arg() call with several strings fills its markers in a single pass, so a percent sign
    // inside a value is not taken for a marker.
    out += QStringLiteral("program: %1\nversion: %2\nbuild: %3, %4, %5, %6\n")
               .arg(input.program, QLatin1String(TARVO_VERSION), QLatin1String(TARVO_BUILD_TYPE), QSysInfo::buildAbi(),
                    Compiler(), QStringLiteral(__DATE__));
    out += QStringLiteral("made: %1\n").arg(Stamp(QDateTime::currentDateTime()));
    out += QStringLiteral("system: %1 (%2, kernel %3 %4)\n")
               .arg(QSysInfo::prettyProductName(), QSysInfo::currentCpuArchitecture(), QSysInfo::kernelType(),
                    QSysInfo::kernelVersion());
    // The first is the library loaded at run time, the second the headers compiled against; the
    // two can differ.
    out += QStringLiteral("Qt: %1 (built with %2)\n").arg(QLatin1String(qVersion()), QLatin1String(QT_VERSION_STR));
    out += QStringLiteral("tunnel program: %1\n").arg(TunnelProgramVersion(input.vpnDir, input.versionWaitMs));
}

void Certificates(QString& out, const QString& caFile) {
    if (caFile.isEmpty()) return;
    // The file name alone goes into the report, without its folder.
    out += QStringLiteral("CA file: %1\n").arg(QFileInfo(caFile).fileName());
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(caFile, QSsl::Pem);
    // A missing file and one without a PEM certificate both end here with an empty list.
    if (certs.isEmpty()) out += QStringLiteral("  no certificate could be read from it\n");
    for (const QSslCertificate& cert : certs) {
        out += QStringLiteral("  subject: %1\n  expires: %2%3\n")
                   .arg(cert.subjectDisplayName(), Stamp(cert.expiryDate()),
                        cert.expiryDate() < QDateTime::currentDateTime() ? QStringLiteral(" (expired)") : QString());
    }
}

void Settings(QString& out, const Redactor& redactor) {
    Heading(out, "Settings");
    const auto settings = Platform::OpenSettings();
    // Value masks by the key's name first and otherwise searches the text for known secrets. A
    // setting that has no single text form prints as empty.
    for (const QString& key : settings->allKeys())
        out += QStringLiteral("%1 = %2\n").arg(key, redactor.Value(key, settings->value(key).toString()));
    Certificates(out, settings->value(QStringLiteral("serverCaFile")).toString());
}

void Adapters(QString& out) {
    Heading(out, "Adapters");
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        const auto flags = iface.flags();
        // valueToKey returns null for a number the enum has no name for; the line then shows "?".
        const char* type = QMetaEnum::fromType<QNetworkInterface::InterfaceType>().valueToKey(int(iface.type()));
        // Each chained arg() fills the lowest markers left, so the calls must keep the markers'
        // order: names take %1 and %2, the index %3, the type %4, the state %5 and %6.
        out += QStringLiteral("%1 (%2) index %3, type %4, %5%6, mtu %7, mac %8\n")
                   .arg(iface.humanReadableName(), iface.name())
                   .arg(iface.index())
                   .arg(type ? QLatin1String(type) : QLatin1String("?"))
                   .arg(flags & QNetworkInterface::IsUp ? QStringLiteral("up") : QStringLiteral("down"),
                        flags & QNetworkInterface::IsRunning ? QStringLiteral(", running") : QString())
                   .arg(iface.maximumTransmissionUnit())
                   .arg(iface.hardwareAddress());
        for (const QNetworkAddressEntry& entry : iface.addressEntries())
            out += QStringLiteral("  %1/%2\n").arg(entry.ip().toString()).arg(entry.prefixLength());
    }
}

void Routes(QString& out) {
    Heading(out, "Routes");
    for (const SystemRoute& route : ListRoutes()) {
        // An empty gateway stands for a destination reached directly, without a router.
        out += QStringLiteral("%1 %2 dev %3 metric %4\n")
                   .arg(QString::fromStdString(route.destination),
                        route.gateway.empty() ? QStringLiteral("on-link")
                                              : QStringLiteral("via ") + QString::fromStdString(route.gateway),
                        QString::fromStdString(route.adapter))
                   .arg(route.metric);
    }
}

void Tunnel(QString& out, const ReportInput& input) {
    Heading(out, "Tunnel state history");
    for (const QString& line : input.tunnelHistory) out += line + QLatin1Char('\n');
    Heading(out, "Tunnel output (end)");
    QByteArray tail = input.tunnelOutput.right(kOutputKept);
    out += QString::fromUtf8(tail);
    // Output that broke off in the middle of a line must not run into the next heading.
    if (!out.endsWith(QLatin1Char('\n'))) out += QLatin1Char('\n');
}

void Errors(QString& out) {
    Heading(out, "Errors shown");
    // Line breaks become spaces so that each entry stays on the line of its own time stamp.
    for (const ShownError& error : ShownErrors::Last())
        out += QStringLiteral("%1  %2\n")
                   .arg(Stamp(error.at), QString(error.text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
}

// Collects the caller's secrets, then the settings whose names sound secret. Both sources are
// needed, since a password in use need not be stored.
Redactor MakeRedactor(const ReportInput& input) {
    Redactor redactor;
    for (const QString& secret : input.secrets) redactor.AddSecret(secret);
    // Every secret the settings hold, and the remembered password behind its protection.
    const auto settings = Platform::OpenSettings();
    for (const QString& key : settings->allKeys()) {
        if (!Redactor::IsSecretName(key)) continue;
        const QString value = settings->value(key).toString();
        // The stored form is registered as well as the clear one, because either could turn up in
        // the text. When UnprotectSecret fails, the stored form alone is masked.
        redactor.AddSecret(value);
        QString clear;
        if (Platform::UnprotectSecret(value, &clear)) redactor.AddSecret(clear);
    }
    return redactor;
}

}  // namespace

// The program's output goes to a file in the private runtime folder and is read back after the
// process has ended or been stopped. Failures are returned as text in place of the version, so the
// caller can print the result without checking it.
QString TunnelProgramVersion(const QString& vpnDir, int waitMs) {
    const QString program = Platform::FindTunnelProgram(vpnDir);
    if (program.isEmpty()) return QStringLiteral("not found in %1").arg(vpnDir);
    const QString runtime = Platform::PrivateRuntimeDir();
    if (runtime.isEmpty()) return QStringLiteral("unknown (no private runtime folder)");
    const QString outFile = runtime + QStringLiteral("/version.out");
    ChildProcess process;
    process.SetOutputFile(outFile);
    if (!process.StartArgumentVector(program, {QStringLiteral("--version")}))
        return QStringLiteral("unknown (%1 did not start)").arg(program);
    QElapsedTimer clock;
    clock.start();
    ChildProcess::ExitStatus exit;
    // The loop polls before it looks at the clock, so even waitMs 0 gives one poll. With 5000 ms
    // and sleeps of 10 ms there are about 500 polls at most.
    bool ended = false;
    while (!(ended = process.PollExit(&exit)) && clock.elapsed() < waitMs) QThread::msleep(10);
    // Comes before the file is read and removed, so that a program which outlasted the wait is
    // stopped first.
    process.Stop();
    QFile file(outFile);
    QString line;
    if (file.open(QIODevice::ReadOnly))
        line = QString::fromUtf8(file.read(kVersionOutputCap)).section(QLatin1Char('\n'), 0, 0);
    file.close();
    QFile::remove(outFile);
    // The outcome is judged after the file is closed and removed, so these early returns do not
    // skip the cleanup.
    if (!ended) return QStringLiteral("unknown (%1 gave no answer in %2 ms)").arg(program).arg(waitMs);
    if (line.trimmed().isEmpty()) return QStringLiteral("unknown (%1 printed nothing)").arg(program);
    // Trimming also drops the carriage return that is left when lines end in CR LF.
    return line.trimmed();
}

QString BuildReport(const ReportInput& input) {
    // Made before any section, because Settings already needs it and the last pass uses the same
    // list.
    const Redactor redactor = MakeRedactor(input);
    QString out = QStringLiteral("Diagnostic report\n");
    Versions(out, input);
    // A caller that knows nothing of a session gets no empty heading.
    if (!input.session.isEmpty()) {
        Heading(out, "Session");
        out += input.session.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    Settings(out, redactor);
    Adapters(out);
    Routes(out);
    Tunnel(out, input);
    Errors(out);
    // Once more over everything: a secret may also sit in an error text, a line of output or a path.
    return redactor.Apply(out);
}

bool WriteReport(const QString& path, const QString& text, QString* error) {
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and commit() puts it in place of the target, so a
    // failure at any step leaves an earlier report as it was. The chain stops at the first failing
    // step, and errorString() then describes that one.
    if (file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0 && file.commit()) return true;
    if (error) *error = file.errorString();
    return false;
}

}  // namespace Diagnostics

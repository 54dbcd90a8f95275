#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The diagnostic report a user mails to support: one UTF-8 text with the program's version and build, the
// system, Qt and the tunnel program's versions, the settings, the CA file's certificates, the adapters and
// routes, the last tunnel's state history and output, and the last errors shown. Every secret is masked
// (Redactor) before the text is handed out. Widget-free: the client and the command line both make it.
namespace Diagnostics {

struct ReportInput {
    QString program;  // who made it: "TarvoClient", "tarvo"
    QString vpnDir;   // the tunnel folder (Platform::GetVpnDir())
    // What the caller knows of the session: the server address, the user, the box connected.
    QStringList session;
    // The last tunnel's state changes, one line each with its time, and the end of its output.
    QStringList tunnelHistory;
    QByteArray tunnelOutput;
    // Secret values the report must not hold: the password in use, the session token, ...
    QStringList secrets;
    // Bound on the wait for the tunnel program's version.
    int versionWaitMs = 5000;
};

// Section headings stay English whatever the interface language: support reads one form.
QString BuildReport(const ReportInput& input);

// Writes the report; false with `error` when the file cannot be written.
bool WriteReport(const QString& path, const QString& text, QString* error = nullptr);

// The tunnel program's own first line for --version, run through the child-process class and waited for at
// most waitMs; why not, when it cannot be had.
QString TunnelProgramVersion(const QString& vpnDir, int waitMs);

}  // namespace Diagnostics

#pragma once

#include <QString>
#include <QStringList>

class Win32Process;

// The tunnel program's files and command line. Paths are relative to the working folder; the tunnel
// folder (`vpnDir`) ends in a separator, and the texts are joined as they stand.
namespace Tunnel {

// True when `name` may be used as the configuration file's name: a plain name, no folder part, no double
// quote and no leading "-" (nothing that could read as another argument of the tunnel program).
bool IsPlainFileName(const QString& name);

// Writes the configuration text (up to its first zero character) to vpnDir + "config" + name and returns
// that path; returns an empty path, writing nothing, when the name is not a plain file name. The file holds
// the client's private key: it is written owner-only, and a link at its place is not followed. A file that
// cannot be written is not reported: the tunnel program will fail on its own.
QString WriteConfigFile(const QString& vpnDir, const QString& name, const QString& text);

// Puts the absolute "depends" folder of the tunnel folder in front of PATH, once per process.
void PutDependsOnPath(const QString& vpnDir);

// True when `remote` is a host name or an IPv4/IPv6 literal, and so cannot be taken for anything else on
// the tunnel's command line: no blanks, quotes, control characters or leading "-".
bool IsSafeRemote(const QString& remote);

struct Command {
    QString program;
    QStringList arguments;
};

// "--config" "<absolute config path>" "--remote" host port, and the absolute program path; each argument
// reaches the program as one, whatever it holds.
Command BuildCommand(const QString& vpnDir, const QString& confFile, const QString& remote, int port);

// True when the tunnel may start with these: a configuration file whose name was not refused, and a safe
// server address (IsSafeRemote).
bool MayStart(const QString& confFile, const QString& remote);

// PATH, then the command with `extra` after its own arguments, then the start. False, starting nothing,
// when MayStart() is false, and when the start fails.
bool StartTunnel(Win32Process& process, const QString& vpnDir, const QString& confFile, const QString& remote,
                 int port, const QStringList& extra = {});

}  // namespace Tunnel

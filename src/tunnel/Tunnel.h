#pragma once

#include <QString>
#include <QStringList>

class ChildProcess;

// The tunnel program's files and command line. Paths are relative to the working folder; the tunnel
// folder (`vpnDir`) ends in a separator, and the texts are joined as they stand.
namespace Tunnel {

// True when `name` may be used as the configuration file's name: a plain name, no folder part, no double
// quote and no leading "-" (nothing that could read as another argument of the tunnel program).
bool IsPlainFileName(const QString& name);

// Where the configuration goes: "config" in the user's private runtime folder, where no other local user can
// put a file first. Empty when there is no such folder.
QString ConfigFolder();

// Writes the configuration text (up to its first zero character) to folder + name, making the folder, and
// returns that path. Returns an empty path, writing nothing, when the name is not a plain file name; and also
// says why in `error` when the text is not a plain client profile (CheckProfile) or the file cannot be
// written: the tunnel must then not start on whatever is at that place. The file holds the
// client's private key: it is written owner-only, a link at its place is not followed, and another user's
// file there is left alone.
QString WriteConfigFile(const QString& folder, const QString& name, const QString& text, QString* error = nullptr);

// Puts the absolute "depends" folder of the tunnel folder in front of PATH, once per process.
void PutDependsOnPath(const QString& vpnDir);

// True when `remote` is a host name or an IPv4/IPv6 literal, and so cannot be taken for anything else on
// the tunnel's command line: no blanks, quotes, control characters or leading "-".
bool IsSafeRemote(const QString& remote);

struct Command {
    QString program;
    QStringList arguments;
};

// "--config" "<absolute config path>" "--script-security" "1" "--remote" host port (the script level after
// the file, so that nothing in it can raise it), and the absolute program path (the bundled one, or an
// installed one when that is missing: Platform::FindTunnelProgram); each argument reaches the program as
// one, whatever it holds.
Command BuildCommand(const QString& vpnDir, const QString& confFile, const QString& remote, int port);

// Why no tunnel program can be run from `vpnDir`, naming where it belongs; empty when there is one.
QString MissingProgramText(const QString& vpnDir);

// True when the tunnel may start with these: a configuration file whose name was not refused, and a safe
// server address (IsSafeRemote).
bool MayStart(const QString& confFile, const QString& remote);

// PATH, then the command with `extra` after its own arguments, then the start. False, starting nothing,
// when MayStart() is false, and when the start fails.
bool StartTunnel(ChildProcess& process, const QString& vpnDir, const QString& confFile, const QString& remote, int port,
                 const QStringList& extra = {});

}  // namespace Tunnel

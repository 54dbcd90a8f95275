#pragma once

#include <QString>
#include <QStringList>

class Win32Process;

// The tunnel program's files and command line. Paths are relative to the working folder; the tunnel
// folder (`vpnDir`) ends in a separator, and the texts are joined as they stand.
namespace Tunnel {

// True when `name` may be used as the configuration file's name: a plain name, no folder part.
bool IsPlainFileName(const QString& name);

// Writes the configuration text (up to its first zero character) to vpnDir + "config" + name and returns
// that path; returns an empty path, writing nothing, when the name is not a plain file name. A file that
// cannot be written is not reported: the tunnel program will fail on its own.
QString WriteConfigFile(const QString& vpnDir, const QString& name, const QString& text);

// Puts the absolute "depends" folder of the tunnel folder in front of PATH, once per process.
void PutDependsOnPath(const QString& vpnDir);

struct Command {
    QString program;
    QStringList arguments;
};

// "--config" "<absolute config path>" "--remote" host port, and the absolute program path.
Command BuildCommand(const QString& vpnDir, const QString& confFile, const QString& remote, int port);

// PATH, then the command, then the start; the result is not used by the client.
bool StartTunnel(Win32Process& process, const QString& vpnDir, const QString& confFile, const QString& remote,
                 int port);

}  // namespace Tunnel

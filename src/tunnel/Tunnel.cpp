#include "Tunnel.h"

#include <QDir>
#include <QFile>

#include "Environment.h"
#include "VpnDir.h"
#include "Win32Process.h"

namespace Tunnel {

namespace {
QString Sep() { return QString(QDir::separator()); }

QString Absolute(const QString& path) { return QDir::toNativeSeparators(QDir(QString()).absoluteFilePath(path)); }
}  // namespace

bool IsPlainFileName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    return !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char(':')) &&
           !name.contains(QChar(0));
}

QString WriteConfigFile(const QString& vpnDir, const QString& name, const QString& text) {
    if (!IsPlainFileName(name)) return QString();
    const QString path = vpnDir + Sep() + QStringLiteral("config") + Sep() + name;
    QByteArray bytes = text.toUtf8();
    const int zero = bytes.indexOf('\0');
    if (zero >= 0) bytes.truncate(zero);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
        file.close();
    }
    return path;
}

void PutDependsOnPath(const QString& vpnDir) {
    const QString folder = Absolute(vpnDir);
    const QString path = Platform::GetEnvironmentVariable(QStringLiteral("PATH"));
    if (path.contains(folder)) return;
    const QString depends = folder + Sep() + QStringLiteral("depends") + Sep() + Platform::PathListSeparator();
    Platform::SetEnvironmentVariable(QStringLiteral("PATH"), depends + path);
}

Command BuildCommand(const QString& vpnDir, const QString& confFile, const QString& remote, int port) {
    Command command;
    command.program = Absolute(vpnDir + Platform::TunnelProgramName());
    command.arguments << QStringLiteral("--config") << QStringLiteral("\"%1\"").arg(Absolute(confFile))
                      << QStringLiteral("--remote") << remote << QString::number(port);
    return command;
}

bool StartTunnel(Win32Process& process, const QString& vpnDir, const QString& confFile, const QString& remote,
                 int port) {
    PutDependsOnPath(vpnDir);
    const Command command = BuildCommand(vpnDir, confFile, remote, port);
    return process.Start(command.program, command.arguments);
}

}  // namespace Tunnel

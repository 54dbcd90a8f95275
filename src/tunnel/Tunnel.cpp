/*
 * Writes the tunnel's configuration file and starts the tunnel program on it. The path from
 * WriteConfigFile is handed to StartTunnel, and an empty one, its sign of refusal, is turned down
 * there by MayStart. BuildCommand checks nothing itself, so whoever calls it directly must ask
 * MayStart first. The only state changed here outside the file is the process's own PATH.
 */
#include "tunnel/Tunnel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstring>

#include "platform/ChildProcess.h"
#include "platform/Environment.h"
#include "platform/native/NativeFile.h"
#include "platform/NativeText.h"
#include "platform/RuntimeDir.h"
#include "tunnel/TunnelProfile.h"
#include "tunnel/TunnelText.h"
#include "platform/VpnDir.h"

namespace Tunnel {

namespace {
QString Sep() { return QString(QDir::separator()); }

// Resolves against the working folder of the moment; a path that is already absolute keeps its
// place.
QString Absolute(const QString& path) { return QDir::toNativeSeparators(QDir(QString()).absoluteFilePath(path)); }
}  // namespace

bool IsPlainFileName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    // Both kinds of slash are refused on every platform. The colon is refused because on Windows
    // it can name a drive or a file's alternate stream.
    return !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char(':')) &&
           !name.contains(QChar(0)) && !name.contains(QLatin1Char('"')) && !name.startsWith(QLatin1Char('-'));
}

QString ConfigFolder() {
    // Without this test an empty runtime folder would give "config" directly under the root.
    const QString runtime = Platform::PrivateRuntimeDir();
    return runtime.isEmpty() ? QString() : runtime + Sep() + QStringLiteral("config");
}

QString WriteConfigFile(const QString& folder, const QString& name, const QString& text, QString* error) {
    QString ignored;
    // Lets the rest write a reason whether or not the caller wants one. A bad name leaves it
    // empty, so success is told by the returned path, not by an empty error.
    QString& why = error ? *error : ignored;
    why.clear();
    // A bad name is the connect's own refusal (MayStart), as a bad server address is.
    if (!IsPlainFileName(name)) return QString();
    QByteArray bytes = text.toUtf8();
    const int zero = bytes.indexOf('\0');
    if (zero >= 0) bytes.truncate(zero);
    // The text is cut at its zero character before this check, so that the bytes judged here are
    // exactly the bytes written below.
    const ProfileCheck check = CheckProfile(bytes.toStdString());
    if (!check.Ok()) {
        why = ProfileRefusal(check);
        return QString();
    }
    const QString path = folder + Sep() + name;
    // The order matters: an empty folder stops here before anything is made or written, as `path`
    // would then point at the root.
    if (folder.isEmpty() || !QDir().mkpath(folder) ||
        !Native::WriteOwnerOnlyFile(Platform::ToNative(path), bytes.toStdString())) {
        why = QCoreApplication::translate("Tunnel", "无法写入隧道配置");
        return QString();
    }
    return path;
}

bool IsSafeRemote(const QString& remote) {
    // 253 characters is the longest host name DNS allows in text form; the 63 below is its limit
    // for one label.
    if (remote.isEmpty() || remote.size() > 253) return false;
    // strchr also finds the set's closing zero, so a zero character would match any set. That is
    // why both loops test for QChar(0) first.
    const auto is = [](QChar c, const char* set) { return c.unicode() < 128 && std::strchr(set, c.toLatin1()); };
    if (remote.contains(QLatin1Char(':'))) {
        // An IPv6 literal: hexadecimal groups and colons, perhaps with an IPv4 tail.
        for (const QChar c : remote)
            if (c == QChar(0) || !is(c, "0123456789abcdefABCDEF:.")) return false;
        return remote.count(QLatin1Char(':')) >= 2;
    }
    // A host name or an IPv4 literal: labels of letters, digits, "-" and "_", none starting with "-".
    for (const QString& label : remote.split(QLatin1Char('.'))) {
        // split keeps empty parts, so "a..b" and a name with a closing dot are refused here.
        if (label.isEmpty() || label.size() > 63 || label.startsWith(QLatin1Char('-'))) return false;
        for (const QChar c : label)
            if (c == QChar(0) || !is(c, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_"))
                return false;
    }
    return true;
}

bool MayStart(const QString& confFile, const QString& remote) {
    return !confFile.isEmpty() && IsPlainFileName(QFileInfo(confFile).fileName()) && IsSafeRemote(remote);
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
    command.program = Platform::FindTunnelProgram(vpnDir);
    // With no program found, the command still names the place where it belongs, the same path
    // MissingProgramText shows.
    if (command.program.isEmpty()) command.program = Absolute(vpnDir + Platform::TunnelProgramName());
    command.arguments << QStringLiteral("--config") << Absolute(confFile) << QStringLiteral("--script-security")
                      << QStringLiteral("1") << QStringLiteral("--remote") << remote << QString::number(port);
    return command;
}

QString MissingProgramText(const QString& vpnDir) {
    if (!Platform::FindTunnelProgram(vpnDir).isEmpty()) return QString();
    return QCoreApplication::translate("Tunnel", "找不到隧道程序，请将它放在 %1")
        .arg(Absolute(vpnDir + Platform::TunnelProgramName()));
}

bool StartTunnel(ChildProcess& process, const QString& vpnDir, const QString& confFile, const QString& remote, int port,
                 const QStringList& extra) {
    // Comes before PATH is touched, so a refusal leaves the process unchanged. `extra` is not
    // looked at.
    if (!MayStart(confFile, remote)) return false;
    PutDependsOnPath(vpnDir);
    const Command command = BuildCommand(vpnDir, confFile, remote, port);
    return process.StartArgumentVector(command.program, command.arguments + extra);
}

}  // namespace Tunnel

/*
 * Chooses the tunnel program's folder and file name by platform and architecture, and looks for
 * the program on disk.
 */
#include "platform/VpnDir.h"

#include <QDir>
#include <QFileInfo>

#include "platform/native/NativeSystem.h"

namespace Platform {

QString GetVpnDir() {
#ifdef Q_OS_WIN
    return Native::NativeMachineIs64Bit() ? QStringLiteral("vpn\\x64\\") : QStringLiteral("vpn\\x86\\");
#else
    return Native::NativeMachineIs64Bit() ? QStringLiteral("vpn/x64/") : QStringLiteral("vpn/x86/");
#endif
}

QString TunnelProgramName() {
#ifdef Q_OS_WIN
    return QStringLiteral("openvpn.exe");
#else
    return QStringLiteral("openvpn");
#endif
}

QString FindTunnelProgram(const QString& vpnDir) {
    // An empty QDir means the current working folder, so the result depends on it at the time of
    // the call.
    const QString bundled = QDir::toNativeSeparators(QDir(QString()).absoluteFilePath(vpnDir + TunnelProgramName()));
    if (QFileInfo(bundled).isFile()) return bundled;
    const QString installed = QString::fromStdString(Native::InstalledTunnelProgram());
    // An absolute path is required, as a relative one would be looked up from the working folder.
    if (!installed.isEmpty() && QFileInfo(installed).isAbsolute() && QFileInfo(installed).isFile())
        return QDir::toNativeSeparators(installed);
    return QString();
}

}  // namespace Platform

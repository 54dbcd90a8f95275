#include "VpnDir.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QSysInfo>
#endif

namespace Platform {

#ifdef Q_OS_WIN

QString GetVpnDir() {
    using GetNativeSystemInfoFn = void(WINAPI*)(LPSYSTEM_INFO);
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    auto fn = kernel ? reinterpret_cast<GetNativeSystemInfoFn>(::GetProcAddress(kernel, "GetNativeSystemInfo")) : nullptr;
    if (!fn) return QString();
    SYSTEM_INFO info{};
    fn(&info);
    const WORD arch = info.wProcessorArchitecture;
    return (arch == PROCESSOR_ARCHITECTURE_AMD64 || arch == PROCESSOR_ARCHITECTURE_IA64) ? QStringLiteral("vpn\\x64\\")
                                                                                        : QStringLiteral("vpn\\x86\\");
}

QString TunnelProgramName() { return QStringLiteral("openvpn.exe"); }

#else

QString GetVpnDir() {
    const QString arch = QSysInfo::currentCpuArchitecture();
    if (arch.isEmpty()) return QString();
    const bool wide = arch == QLatin1String("x86_64") || arch == QLatin1String("ia64") || arch.contains(QLatin1String("64"));
    return wide ? QStringLiteral("vpn/x64/") : QStringLiteral("vpn/x86/");
}

QString TunnelProgramName() { return QStringLiteral("openvpn"); }

#endif

}  // namespace Platform

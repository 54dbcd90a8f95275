/*
 * Puts the tunnel's state, a refused configuration and network clashes into translated words.
 * StatusLine chooses by phase: while connecting it adds the program's current step, once connected
 * it formats the duration and the traffic, and for a failed tunnel it wraps what FailureReason
 * returns. The functions keep no state and read only their arguments, so the caller decides when
 * to ask again. An empty string means there is nothing to show.
 */
#include "tunnel/TunnelText.h"

#include <QCoreApplication>
#include <QStringList>

namespace Tunnel {

namespace {

// Step names are compared exactly, case included. An unknown or empty step gives an empty string,
// which WithStep takes as "leave the step out", so a new step name does no harm.
QString StepText(const std::string& step) {
    // QT_TRANSLATE_NOOP only marks the texts for the translation tools; the table keeps the source
    // text. The lookup happens at each call, so a translator installed after the first call still
    // takes effect.
    static const struct {
        const char* name;
        const char* text;
    } kSteps[] = {
        {"RESOLVE", QT_TRANSLATE_NOOP("Tunnel", "解析地址")},
        {"TCP_CONNECT", QT_TRANSLATE_NOOP("Tunnel", "建立连接")},
        {"WAIT", QT_TRANSLATE_NOOP("Tunnel", "等待服务器")},
        {"AUTH", QT_TRANSLATE_NOOP("Tunnel", "认证")},
        {"AUTH_PENDING", QT_TRANSLATE_NOOP("Tunnel", "认证")},
        {"GET_CONFIG", QT_TRANSLATE_NOOP("Tunnel", "获取配置")},
        {"ASSIGN_IP", QT_TRANSLATE_NOOP("Tunnel", "分配地址")},
        {"ADD_ROUTES", QT_TRANSLATE_NOOP("Tunnel", "添加路由")},
    };
    for (const auto& s : kSteps)
        if (step == s.name) return QCoreApplication::translate("Tunnel", s.text);
    return QString();
}

// Both values go into a single arg() call, which fills the placeholders in one pass: a percent
// sign inside the first text is not taken for a placeholder.
QString WithStep(const QString& text, const std::string& step) {
    const QString name = StepText(step);
    return name.isEmpty() ? text : QCoreApplication::translate("Tunnel", "%1（%2）").arg(text, name);
}

}  // namespace

QString ProfileRefusal(const ProfileCheck& check) {
    const QString name = QString::fromUtf8(check.directive.c_str());
    switch (check.fault) {
        case ProfileCheck::Fault::NotAllowed:
            return QCoreApplication::translate("Tunnel", "服务器的隧道配置含有不允许的指令“%1”（第 %2 行）")
                .arg(name)
                .arg(check.line);
        case ProfileCheck::Fault::Unterminated:
            return QCoreApplication::translate("Tunnel", "服务器的隧道配置中“<%1>”没有结尾（第 %2 行）")
                .arg(name)
                .arg(check.line);
        // Only the line number is given here: the line could not be read, so no directive name is
        // quoted.
        case ProfileCheck::Fault::Malformed:
            return QCoreApplication::translate("Tunnel", "服务器的隧道配置第 %1 行无法识别").arg(check.line);
        case ProfileCheck::Fault::None:
            break;
    }
    return QString();
}

// Below 1024 the count is shown whole; above, it is divided by 1024 until it fits, with one
// decimal. For example 1536 gives "1.5 KB", and 1258291 goes through 1228.8 KB to "1.2 MB".
QString ByteText(uint64_t bytes) {
    if (bytes < 1024) return QStringLiteral("%1 B").arg(bytes);
    static const char* const kUnits[] = {"KB", "MB", "GB", "TB"};
    double value = double(bytes) / 1024.0;
    int unit = 0;
    // The limit of 3 is the last index of kUnits. Larger values stay in TB, so 2048 TB reads
    // "2048.0 TB"; a new unit needs a higher limit too.
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(value, 0, 'f', 1).arg(QLatin1String(kUnits[unit]));
}

QString DurationText(int64_t ms) {
    // A negative span counts as zero, and part seconds are cut off, not rounded: 192999 ms is 192
    // s, shown as "00:03:12".
    const int64_t seconds = ms < 0 ? 0 : ms / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString ClashText(const Clash& clash) {
    switch (clash.kind) {
        case Clash::Kind::FullTunnel:
            return clash.v6 ? QCoreApplication::translate("Tunnel", "全部 IPv6 流量经隧道发往设备")
                            : QCoreApplication::translate("Tunnel", "全部 IPv4 流量经隧道发往设备");
        case Clash::Kind::Adapter:
            // The two-string arg() fills both places at once, so an adapter name that holds "%2"
            // is shown as it is.
            return QCoreApplication::translate("Tunnel", "与本机网卡 %1 的网络 %2 重叠")
                .arg(QString::fromStdString(clash.adapter), QString::fromStdString(ToString(clash.other)));
        case Clash::Kind::Route:
            return QCoreApplication::translate("Tunnel", "与隧道的另一网络 %1 重叠")
                .arg(QString::fromStdString(ToString(clash.other)));
    }
    return QString();
}

// Clashes of kind Route add no line here; ClashText is where they get words.
QString ClashWarning(const std::vector<Clash>& clashes) {
    // clang-format off
    static const char* const kAll4 = QT_TRANSLATE_NOOP("Tunnel", "该设备的隧道接管全部流量：本机的网络访问都将发往设备");
    static const char* const kAll6 = QT_TRANSLATE_NOOP("Tunnel", "该设备的隧道接管全部 IPv6 流量：本机的 IPv6 访问都将发往设备");
    static const char* const kOverlap = QT_TRANSLATE_NOOP("Tunnel", "本机网卡 %1 的网络 %2 与设备网络 %3 重叠，访问该网段可能不走隧道");
    // clang-format on
    QStringList lines;
    for (const Clash& clash : clashes) {
        if (clash.kind == Clash::Kind::FullTunnel)
            lines << QCoreApplication::translate("Tunnel", clash.v6 ? kAll6 : kAll4);
        else if (clash.kind == Clash::Kind::Adapter)
            lines << QCoreApplication::translate("Tunnel", kOverlap)
                         .arg(QString::fromStdString(clash.adapter), QString::fromStdString(ToString(clash.other)),
                              QString::fromStdString(ToString(clash.remote)));
    }
    // Several clashes can yield the same sentence, since the full tunnel texts name no network.
    // The first of each is kept, so the lines stay in the order of the clashes.
    lines.removeDuplicates();
    return lines.join(QLatin1Char('\n'));
}

QString FailureReason(const Status& status, int timeoutSeconds) {
    // The program's own line wins over the cause, so a timeout or an exit code is mentioned only
    // when this text is empty.
    if (!status.programText.empty()) return QString::fromUtf8(status.programText.c_str());
    switch (status.cause) {
        case FailCause::TimedOut:
            // wasUp separates a lost connection that did not come back from a tunnel that never
            // came up. The reason is put in last, after the number, so percent signs in it are
            // left alone.
            if (status.wasUp && !status.reason.empty())
                return QCoreApplication::translate("Tunnel", "%1 秒内未能重连（%2）")
                    .arg(timeoutSeconds)
                    .arg(QString::fromUtf8(status.reason.c_str()));
            return status.wasUp ? QCoreApplication::translate("Tunnel", "%1 秒内未能重连").arg(timeoutSeconds)
                                : QCoreApplication::translate("Tunnel", "%1 秒内未能建立隧道").arg(timeoutSeconds);
        case FailCause::Killed:
            // For a killed program exitCode carries the signal number, not an exit code.
            return QCoreApplication::translate("Tunnel", "隧道程序被终止（信号 %1）").arg(status.exitCode);
        case FailCause::Exited:
            return QCoreApplication::translate("Tunnel", "隧道程序已退出（退出码 %1）").arg(status.exitCode);
        case FailCause::None:
            break;
    }
    return QCoreApplication::translate("Tunnel", "隧道出错");
}

QString StatusLine(const Status& status, int64_t nowMs, int timeoutSeconds) {
    switch (status.phase) {
        case Phase::Stopped:
            return QString();
        case Phase::Starting:
            return QCoreApplication::translate("Tunnel", "隧道启动中…");
        case Phase::Connecting:
            return WithStep(QCoreApplication::translate("Tunnel", "隧道连接中…"), status.step);
        case Phase::Connected: {
            // Both times must come from the same clock. If connectedAtMs lies ahead of nowMs,
            // DurationText shows zero.
            const QString duration = DurationText(nowMs - status.connectedAtMs);
            const QString in = ByteText(status.bytesIn);
            const QString out = ByteText(status.bytesOut);
            // Without a local address the sentence has one placeholder fewer and the rest move up
            // by one, so the two texts need separate translations.
            if (status.localIp.empty())
                return QCoreApplication::translate("Tunnel", "隧道已建立 · %1 · ↓%2 ↑%3").arg(duration, in, out);
            return QCoreApplication::translate("Tunnel", "隧道已建立 %1 · %2 · ↓%3 ↑%4")
                .arg(QString::fromUtf8(status.localIp.c_str()), duration, in, out);
        }
        case Phase::Reconnecting:
            return status.reason.empty() ? QCoreApplication::translate("Tunnel", "隧道重连中…")
                                         : QCoreApplication::translate("Tunnel", "隧道重连中：%1")
                                               .arg(QString::fromUtf8(status.reason.c_str()));
        case Phase::Failed:
            return QCoreApplication::translate("Tunnel", "隧道失败：%1").arg(FailureReason(status, timeoutSeconds));
    }
    return QString();
}

}  // namespace Tunnel

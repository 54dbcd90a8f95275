#include "TunnelText.h"

namespace Tunnel {

namespace {

QString StepText(const std::string& step) {
    static const struct {
        const char* name;
        const char* text;
    } kSteps[] = {{"RESOLVE", "解析地址"},   {"TCP_CONNECT", "建立连接"}, {"WAIT", "等待服务器"},
                  {"AUTH", "认证"},          {"AUTH_PENDING", "认证"},    {"GET_CONFIG", "获取配置"},
                  {"ASSIGN_IP", "分配地址"}, {"ADD_ROUTES", "添加路由"}};
    for (const auto& s : kSteps)
        if (step == s.name) return QString::fromUtf8(s.text);
    return QString();
}

QString WithStep(const QString& text, const std::string& step) {
    const QString name = StepText(step);
    return name.isEmpty() ? text : QStringLiteral("%1（%2）").arg(text, name);
}

}  // namespace

QString ByteText(uint64_t bytes) {
    if (bytes < 1024) return QStringLiteral("%1 B").arg(bytes);
    static const char* const kUnits[] = {"KB", "MB", "GB", "TB"};
    double value = double(bytes) / 1024.0;
    int unit = 0;
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(value, 0, 'f', 1).arg(QLatin1String(kUnits[unit]));
}

QString DurationText(int64_t ms) {
    const int64_t seconds = ms < 0 ? 0 : ms / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString FailureReason(const Status& status, int timeoutSeconds) {
    if (!status.programText.empty()) return QString::fromUtf8(status.programText.c_str());
    switch (status.cause) {
        case FailCause::TimedOut:
            if (status.wasUp && !status.reason.empty())
                return QStringLiteral("%1 秒内未能重连（%2）")
                    .arg(timeoutSeconds)
                    .arg(QString::fromUtf8(status.reason.c_str()));
            return status.wasUp ? QStringLiteral("%1 秒内未能重连").arg(timeoutSeconds)
                                : QStringLiteral("%1 秒内未能建立隧道").arg(timeoutSeconds);
        case FailCause::Killed:
            return QStringLiteral("隧道程序被终止（信号 %1）").arg(status.exitCode);
        case FailCause::Exited:
            return QStringLiteral("隧道程序已退出（退出码 %1）").arg(status.exitCode);
        case FailCause::None:
            break;
    }
    return QStringLiteral("隧道出错");
}

QString StatusLine(const Status& status, int64_t nowMs, int timeoutSeconds) {
    switch (status.phase) {
        case Phase::Stopped:
            return QString();
        case Phase::Starting:
            return QStringLiteral("隧道启动中…");
        case Phase::Connecting:
            return WithStep(QStringLiteral("隧道连接中…"), status.step);
        case Phase::Connected: {
            QString text = QStringLiteral("隧道已建立");
            if (!status.localIp.empty()) text += QLatin1Char(' ') + QString::fromUtf8(status.localIp.c_str());
            return text + QStringLiteral(" · %1 · ↓%2 ↑%3")
                              .arg(DurationText(nowMs - status.connectedAtMs), ByteText(status.bytesIn),
                                   ByteText(status.bytesOut));
        }
        case Phase::Reconnecting:
            return status.reason.empty()
                       ? QStringLiteral("隧道重连中…")
                       : QStringLiteral("隧道重连中：%1").arg(QString::fromUtf8(status.reason.c_str()));
        case Phase::Failed:
            return QStringLiteral("隧道失败：%1").arg(FailureReason(status, timeoutSeconds));
    }
    return QString();
}

}  // namespace Tunnel

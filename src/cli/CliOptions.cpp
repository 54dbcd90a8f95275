/*
 * Turns the argument list into one CliOptions value, or a translated error text. Parse first walks
 * all arguments, storing options and collecting plain words, then matches the first word against a
 * command table and checks that the remaining words fit. Options may therefore stand before or
 * after the command. ParseDuration serves --for, and Help builds the text that the help command
 * prints.
 */
#include "cli/CliOptions.h"

#include <QRegularExpression>

// Resets *options first, so nothing from an earlier call remains. After a false return the options
// may be partly filled and only *error is meaningful.
bool CliParser::Parse(const QStringList& args, CliOptions* options, QString* error) {
    using Command = CliOptions::Command;
    *options = CliOptions();
    QStringList words;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        // --name value or --name=value
        QString name = arg;
        QString value;
        bool inlineValue = false;
        if (arg.startsWith(QLatin1String("--")) && arg.contains(QLatin1Char('='))) {
            name = arg.section(QLatin1Char('='), 0, 0);
            // Splits at the first equals sign only: "--user=a=b" gives the name "--user" and the
            // value "a=b".
            value = arg.section(QLatin1Char('='), 1);
            inlineValue = true;
        }
        // Fetches an option's value from the inline part or the next argument. An empty value is
        // an error in both forms, so "--user=" is refused and does not fall back to the setting.
        auto take = [&](QString* into) {
            if (!inlineValue) {
                if (i + 1 >= args.size()) {
                    *error = tr("选项 %1 缺少参数").arg(name);
                    return false;
                }
                // Moves the outer loop's index on, so the value is not read again as a command
                // word or option.
                value = args.at(++i);
            }
            if (value.isEmpty()) {
                *error = tr("选项 %1 缺少参数").arg(name);
                return false;
            }
            *into = value;
            return true;
        };
        if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
            options->command = Command::Help;
            // Help wins at once: arguments after it are not checked, though an error before it has
            // already been returned.
            return true;
        } else if (name == QLatin1String("--json") && !inlineValue) {
            // A switch without a value; "--json=1" fails this test and ends as an unknown option.
            options->json = true;
        } else if (name == QLatin1String("--server")) {
            if (!take(&options->server)) return false;
        } else if (name == QLatin1String("--ca")) {
            if (!take(&options->caFile)) return false;
        } else if (name == QLatin1String("--user")) {
            if (!take(&options->user)) return false;
        } else if (name == QLatin1String("--output") || name == QLatin1String("-o")) {
            if (!take(&options->output)) return false;
        } else if (name == QLatin1String("--for")) {
            QString text;
            if (!take(&text)) return false;
            options->forMs = ParseDuration(text);
            if (options->forMs <= 0) {
                *error = tr("无法识别的时长“%1”（例如 90s、15m、1h30m）").arg(text);
                return false;
            }
        } else if (name.startsWith(QLatin1Char('-')) && name.size() > 1) {
            // A password never comes from an argument: say so rather than only "unknown".
            if (name.contains(QLatin1String("pass"), Qt::CaseInsensitive))
                *error = tr("密码不能作为参数给出：请用记住的密码、环境变量 TARVO_PASSWORD 或终端输入");
            else
                *error = tr("未知选项 %1").arg(name);
            return false;
        } else {
            words << arg;
        }
    }
    if (words.isEmpty()) {
        *error = tr("缺少命令");
        return false;
    }
    // needsSn makes the next word the serial number. A new command needs a row here, a case in Cli
    // and a line in Help.
    static const struct {
        const char* name;
        Command command;
        bool needsSn;
    } kCommands[] = {
        {"list", Command::List, false},      {"status", Command::Status, true},
        {"connect", Command::Connect, true}, {"disconnect", Command::Disconnect, true},
        {"report", Command::Report, false},  {"version", Command::Version, false},
        {"help", Command::Help, false},
    };
    const QString word = words.takeFirst();
    for (const auto& c : kCommands) {
        if (word != QLatin1String(c.name)) continue;
        options->command = c.command;
        if (c.needsSn) {
            if (words.isEmpty()) {
                *error = tr("命令 %1 需要设备序列号").arg(word);
                return false;
            }
            options->sn = words.takeFirst();
        }
        // Whatever is left after the command and its serial number is an error, as in "list X".
        if (!words.isEmpty()) {
            *error = tr("多余的参数 %1").arg(words.first());
            return false;
        }
        // Checked only now because --for may come before the command word, when the command is not
        // yet known.
        if (options->forMs > 0 && c.command != Command::Connect) {
            *error = tr("选项 --for 只用于 connect");
            return false;
        }
        return true;
    }
    *error = tr("未知命令 %1").arg(word);
    return false;
}

qint64 CliParser::ParseDuration(const QString& text) {
    // Every part is optional but the order is fixed: "1h30m" matches and "30m1h" does not. A bare
    // number is seconds, also after another part, so "1h30" is 3630 seconds.
    static const QRegularExpression form(QStringLiteral("^(?:(\\d+)h)?(?:(\\d+)m)?(?:(\\d+)s?)?$"));
    const QRegularExpressionMatch match = form.match(text);
    // The empty text matches the pattern too, since all its parts are optional, and is refused
    // here.
    if (text.isEmpty() || !match.hasMatch()) return -1;
    qint64 seconds = 0;
    const qint64 scale[] = {3600, 60, 1};
    for (int part = 1; part <= 3; ++part) {
        const QString digits = match.captured(part);
        if (digits.isEmpty()) continue;
        // Nine digits per part keep the sum far inside 64 bits: the largest total is about 3.7e15
        // ms. A longer number is refused, even one with leading zeros.
        if (digits.size() > 9) return -1;
        // For "1h30m" this adds 1 * 3600 and 30 * 60, 5400 seconds, returned as 5400000 ms.
        seconds += digits.toLongLong() * scale[part - 1];
    }
    // Zero, as in "0s", is refused because forMs 0 means no limit.
    return seconds > 0 ? seconds * 1000 : -1;
}

QString CliParser::Help() {
    const auto item = [](const char* name, const QString& text) {
        // The negative width pads the name on the right to 20 columns so the descriptions line up;
        // a longer name is not cut.
        return QStringLiteral("  %1 %2").arg(QLatin1String(name), -20).arg(text);
    };
    const QStringList lines{
        tr("用法: tarvo [选项] 命令"),
        QString(),
        tr("命令:"),
        item("list", tr("列出用户的设备及其状态")),
        item("status SN", tr("显示一台设备的状态")),
        item("connect SN", tr("联机设备并保持隧道，直到 Ctrl+C、SIGTERM 或 --for 到时，然后断开并退出登录")),
        item("disconnect SN", tr("断开设备的联机")),
        item("report", tr("输出诊断信息（-o 文件 写入文件）")),
        item("version", tr("显示版本")),
        QString(),
        tr("选项:"),
        item("--server URL", tr("管理服务器地址（默认为客户端的设置）")),
        item("--ca FILE", tr("信任的 CA 证书文件（PEM）")),
        item("--user NAME", tr("用户名（默认为记住的用户）")),
        item("--json", tr("以 JSON 输出")),
        item("--for DURATION", tr("connect 的时长，例如 90s、15m、1h30m")),
        item("-o, --output FILE", tr("report 写入的文件")),
        item("-h, --help", tr("显示本帮助")),
        QString(),
        tr("密码来自记住的密码、环境变量 TARVO_PASSWORD，或在终端中输入（不回显）；不接受命令行参数。"),
        QString(),
        tr("退出码: 0 完成，1 其他错误（如客户端正在运行），2 用法错误，3 登录被拒绝，"),
        tr("4 服务器无法连接或其证书被拒绝，5 服务器拒绝设备操作，6 隧道失败"),
    };
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

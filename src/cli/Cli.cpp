/*
 * Runs one command as a chain of asynchronous steps that ends the event loop with an exit code.
 * Version, report and help finish at once; the other commands take the instance lock, sign in, and
 * go on in slots as the server client and the box link signal their results. Those commands end
 * through Finish, which signs out first where needed. The flags steer late events: m_finishing
 * keeps the first exit code, m_releasing allows one release, and m_connected and m_stopRequested
 * decide how a stop hands the box back.
 */
#include "cli/Cli.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <cstdio>
#include <limits>

#include "boxlink/BoxLink.h"
#include "diagnostics/Report.h"
#include "diagnostics/ShownErrors.h"
#include "platform/AppSettings.h"
#include "platform/InstanceLock.h"
#include "platform/SecretStore.h"
#include "platform/VpnDir.h"
#include "platform/native/NativeConsole.h"
#include "server/ServerClient.h"
#include "tunnel/TunnelText.h"
#include "tunnel/TunnelWatch.h"

namespace {

// The sign-out at the end waits this long for its answer.
constexpr int kSignOutWaitMs = 5000;
// A failed connect's release of the box, likewise.
constexpr int kReleaseWaitMs = 15000;

// These words go untranslated into both the JSON and the text output, so changing one changes what
// scripts read. A number outside 0 to 3 gives "unknown" instead of failing.
const char* StateName(int state) {
    switch (state) {
        case 0:
            return "offline";
        case 1:
            return "online";
        case 2:
            return "occupied";
        case 3:
            return "connected";
        default:
            return "unknown";
    }
}

const char* PhaseName(Tunnel::Phase phase) {
    switch (phase) {
        case Tunnel::Phase::Stopped:
            return "stopped";
        case Tunnel::Phase::Starting:
            return "starting";
        case Tunnel::Phase::Connecting:
            return "connecting";
        case Tunnel::Phase::Connected:
            return "connected";
        case Tunnel::Phase::Reconnecting:
            return "reconnecting";
        case Tunnel::Phase::Failed:
            return "failed";
    }
    // The switch has no default, so a compiler can warn when a new phase lacks a case; a value
    // outside the enum ends here.
    return "unknown";
}

// Shared by list and status, so one box has the same keys in both. "state" comes from nState and
// "online" from bOnline; they are separate fields and neither is derived from the other here.
QJsonObject BoxJson(const stBoxData& box) {
    return QJsonObject{{"sn", box.strSN},       {"name", box.strName}, {"state", StateName(box.nState)},
                       {"online", box.bOnline}, {"ip", box.strIP},     {"comment", box.strComment},
                       {"vpn", box.bVpn}};
}

void Write(FILE* to, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
    // Piped output is block buffered, so without the flush a reader of a long connect would get
    // its lines late.
    std::fflush(to);
}

// The tunnel folder: beside the program when it is there (an installed tarvo runs from anywhere), else under
// the working folder, as the window finds it.
QString TunnelFolder() {
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(Platform::GetVpnDir());
    if (QFileInfo(beside).isDir()) return QDir::toNativeSeparators(beside);
    return Platform::GetVpnDir();
}

}  // namespace

Cli::Cli(CliOptions options, QObject* parent) : QObject(parent), m_options(std::move(options)) {
    m_for.setSingleShot(true);
    // The end of --for takes the same path as Ctrl+C. m_bound gets no handler here, because its
    // timeout means different things in FailAfterRelease and Finish.
    connect(&m_for, &QTimer::timeout, this, &Cli::Stop);
    m_bound.setSingleShot(true);
}

// Defaulted here and not in the header, where the unique_ptr members point to types that are only
// declared. Members go in reverse order: link, client, then the lock, so the lock is held until
// the client is gone.
Cli::~Cli() = default;

// Must run inside the event loop, which is why main queues it: QCoreApplication::exit has no
// effect before exec has started. The commands that return early need no lock and work while the
// window is open.
void Cli::Start() {
    using Command = CliOptions::Command;
    switch (m_options.command) {
        case Command::Version:
            QCoreApplication::exit(RunVersion());
            return;
        case Command::Report:
            QCoreApplication::exit(RunReport());
            return;
        case Command::Help:
        case Command::None:
            Write(stdout, CliParser::Help());
            QCoreApplication::exit(ExitDone);
            return;
        default:
            break;
    }
    // The window and another tarvo sign in to the same account and write the same tunnel files: one at a time.
    m_lock = std::make_unique<Platform::InstanceLock>(Platform::InstanceLock::ClientName());
    // Any result but Acquired counts as taken. No client exists yet, so Fail leads straight to the
    // exit with code 1.
    if (m_lock->Acquire() != Platform::InstanceLock::Acquired) {
        m_lock.reset();
        Fail(ExitFailed, tr("客户端或另一个 tarvo 正在运行"));
        return;
    }
    SignIn();
}

// Settles server, user and password before any network object is made, so a usage error ends
// without a sign-out. Command line options win over the stored settings.
void Cli::SignIn() {
    stLoginData data;
    data.nUsrType = 1;
    data.strVersion = QString::fromLatin1(kClientProtocolVersion);
    data.strVpnDir = TunnelFolder();
    const auto settings = Platform::OpenSettings();
    data.strServer =
        m_options.server.isEmpty() ? settings->value(QStringLiteral("vpnConfServer")).toString() : m_options.server;
    // A path from the command line is relative to the working folder and is made absolute here;
    // the stored setting is passed on as it is.
    data.strCaFile = m_options.caFile.isEmpty() ? settings->value(QStringLiteral("serverCaFile")).toString()
                                                : QFileInfo(m_options.caFile).absoluteFilePath();
    // Kept apart from the chosen user name, because the stored password belongs to this user
    // alone. With --user naming someone else it is skipped, and the password must come from the
    // environment or the terminal.
    const QString remembered = settings->value(QStringLiteral("usrName")).toString();
    data.strUsrName = m_options.user.isEmpty() ? remembered : m_options.user;
    if (data.strServer.isEmpty()) return Fail(ExitUsage, tr("登录服务器未指定：请用 --server 指定"));
    if (data.strUsrName.isEmpty()) return Fail(ExitUsage, tr("用户名未指定：请用 --user 指定"));

    // Taken out of the environment at once: the tunnel program must not inherit it.
    const QByteArray fromEnv = QByteArray::fromStdString(Native::TakeSecretFromEnvironment("TARVO_PASSWORD"));
    const QString stored = settings->value(QStringLiteral("usrPasswd")).toString();
    if (!fromEnv.isEmpty()) {
        data.strUsrPasswd = QString::fromLocal8Bit(fromEnv);
    } else if (data.strUsrName == remembered && !stored.isEmpty()) {
        // As the window reads it: a value that does not unprotect is a password an older version kept in clear.
        if (!Platform::UnprotectSecret(stored, &data.strUsrPasswd)) data.strUsrPasswd = stored;
    } else if (Native::StdinIsTerminal()) {
        Write(stderr, tr("%1 的密码: ").arg(data.strUsrName));
        std::string line;
        // A failed read and an empty line both count as no password, so no sign-in is tried with
        // an empty one.
        if (!Native::ReadSecretLine(&line) || line.empty()) return Fail(ExitUsage, tr("没有输入密码"));
        data.strUsrPasswd = QString::fromStdString(line);
    } else {
        return Fail(ExitUsage, tr("没有密码：请先在客户端记住密码，或设置环境变量 TARVO_PASSWORD，或在终端中运行"));
    }

    m_client = std::make_unique<ServerClient>();
    m_link = std::make_unique<BoxLink>(m_client.get());
    ServerClient* client = m_client.get();
    // Connected before Login is called, so that no answer can be missed.
    connect(client, &ServerClient::LoginSignal, this,
            [this](bool ok, int, int, QString text) { OnSignedIn(ok, text); });
    connect(client, &ServerClient::DropLineSignal, this, [this] {
        m_connected = false;
        Fail(ExitUnreachable, tr("登录已失效"));
    });
    client->Login(data);
}

void Cli::OnSignedIn(bool ok, const QString& text) {
    // A stop during sign-in has already called Finish; a late answer must not start the command
    // after that.
    if (m_finishing) return;
    if (!ok) {
        // Separates a refusal by the server (3) from a sign-in that failed for another reason,
        // such as no connection (4).
        const int code = m_client->LoginRefused() ? ExitSignInRefused : ExitUnreachable;
        return Fail(code, text.isEmpty() ? tr("登录失败") : text);
    }
    RunCommand();
}

void Cli::RunCommand() {
    using Command = CliOptions::Command;
    ServerClient* client = m_client.get();
    m_box = stBoxData();
    // Only the serial number is known here. It also serves as the filter by which the later slots
    // ignore signals about other boxes.
    m_box.strSN = m_options.sn;
    switch (m_options.command) {
        case Command::List:
        case Command::Status:
            connect(client, &ServerClient::QueryBoxListSignal, this, &Cli::OnBoxList);
            client->QueryBoxList();
            return;
        case Command::Connect:
            connect(m_link.get(), &BoxLink::ConnectSignal, this, &Cli::OnConnected);
            connect(m_link->Watch(), &TunnelWatch::StatusChanged, this, &Cli::OnTunnelChanged);
            connect(m_link.get(), &BoxLink::TunnelErrorSignal, this, [this](stBoxData, QString text) {
                m_connected = false;
                FailAfterRelease(ExitTunnelFailed, text);
            });
            m_link->Connect(m_box);
            return;
        case Command::Disconnect:
            Release();
            return;
        default:
            Finish(ExitUsage);
    }
}

// Serves both list and status, since status picks its box out of the full list. A serial number
// that is not in the list ends with code 5, the same as a refused query.
void Cli::OnBoxList(bool ok, const QVector<stBoxData>& boxes, const QString& text) {
    if (!ok) return Fail(ExitBoxRefused, text);
    if (m_options.command == CliOptions::Command::Status) {
        for (const stBoxData& box : boxes) {
            if (box.strSN != m_options.sn) continue;
            if (m_options.json) {
                PrintJson(QJsonDocument(BoxJson(box)).toJson(QJsonDocument::Compact));
            } else {
                // The multi-argument arg() fills all places in one pass, so a name or comment that
                // contains "%1" is printed as it is and not replaced.
                Print(tr("序列号: %1\n名称: %2\n状态: %3\nIP: %4\n备注: %5\n")
                          .arg(box.strSN, box.strName, QString::fromLatin1(StateName(box.nState)), box.strIP,
                               box.strComment));
            }
            return Finish(ExitDone);
        }
        return Fail(ExitBoxRefused, tr("没有设备 %1").arg(m_options.sn));
    }
    if (m_options.json) {
        QJsonArray list;
        for (const stBoxData& box : boxes) list.append(BoxJson(box));
        PrintJson(QJsonDocument(QJsonObject{{"boxes", list}}).toJson(QJsonDocument::Compact));
    } else {
        QString out = tr("序列号\t名称\t状态\tIP\t备注") + QLatin1Char('\n');
        for (const stBoxData& box : boxes)
            out += QStringList{box.strSN, box.strName, QString::fromLatin1(StateName(box.nState)), box.strIP,
                               box.strComment}
                       .join(QLatin1Char('\t')) +
                   QLatin1Char('\n');
        Print(out);
    }
    Finish(ExitDone);
}

void Cli::OnConnected(bool ok, const stBoxData& box, const QString& text) {
    // The signal may concern another box, or arrive after the command has begun to end; neither
    // may change the state.
    if (box.strSN != m_box.strSN || m_finishing) return;
    if (!ok) {
        // A tunnel that did not start or come up is the tunnel's failure; anything else the server refused.
        const int code = m_link->ConnectFailedInTunnel() ? ExitTunnelFailed : ExitBoxRefused;
        // When the link is handing the box back itself, the exit waits for that; otherwise there
        // is nothing to wait for.
        if (m_link->ConnectReleasesBox()) return FailAfterRelease(code, text);
        return Fail(code, text);
    }
    m_connected = true;
    if (m_options.json)
        PrintJson(QJsonDocument(QJsonObject{{"event", "connected"}, {"sn", box.strSN}}).toJson(QJsonDocument::Compact));
    else
        Print(tr("设备 %1 已联机").arg(box.strSN) + QLatin1Char('\n'));
    // Stop could not release during the connect and left this flag. If the connect fails instead,
    // the failure's exit code stands.
    if (m_stopRequested) return Release();  // stopped while the connect ran
    // QTimer takes an int of milliseconds, so longer times are cut: 700h is 2,520,000,000 ms and
    // becomes 2,147,483,647, about 24.8 days. The time counts from the finished connect, not from
    // the program's start.
    if (m_options.forMs > 0) m_for.start(int(qMin<qint64>(m_options.forMs, std::numeric_limits<int>::max())));
}

void Cli::OnTunnelChanged() {
    const TunnelWatch* watch = m_link->Watch();
    const Tunnel::Status& status = watch->Current();
    // The state's changes, not the connected line's every second.
    if (int(status.phase) == m_lastPhase && status.step == m_lastStep) return;
    m_lastPhase = int(status.phase);
    m_lastStep = status.step;
    if (m_options.json) {
        QJsonObject event{{"event", "tunnel"}, {"state", PhaseName(status.phase)}};
        // The optional keys are left out when they have no value, so a reader must test for their
        // presence.
        if (!status.step.empty()) event.insert("step", QString::fromStdString(status.step));
        if (!status.localIp.empty()) event.insert("localIp", QString::fromStdString(status.localIp));
        if (status.phase == Tunnel::Phase::Failed) event.insert("reason", watch->FailureText());
        PrintJson(QJsonDocument(event).toJson(QJsonDocument::Compact));
    } else {
        const QString line = status.phase == Tunnel::Phase::Failed ? watch->FailureText() : watch->StatusText();
        if (!line.isEmpty()) Print(line + QLatin1Char('\n'));
    }
}

// Reached from Ctrl+C, a termination signal or the --for timer, at any stage. The checks run from
// the latest stage back: ending, connected, connecting, then anything earlier.
void Cli::Stop() {
    if (m_finishing) {
        // Asked twice: end now; the tunnel ends with this process.
        QCoreApplication::exit(m_exitCode);
        return;
    }
    // m_connected stays true until the release is answered, so a repeated stop comes back to
    // Release, which ignores it.
    if (m_connected) return Release();
    if (m_link && m_link->IsConnecting()) {
        // Released as soon as the running connect completes.
        m_stopRequested = true;
        return;
    }
    // Stopped before the command was done.
    Finish(ExitFailed);
}

// Shared by the disconnect command, a stop while connected and a stop that waited for the connect.
// The process goes on until DisconnectSignal arrives for this box.
void Cli::Release() {
    if (m_releasing) return;
    m_releasing = true;
    // Otherwise the --for timer could call Stop in the middle of the release.
    m_for.stop();
    stBoxData record;
    record.strSN = m_box.strSN;
    record.strPasswd = Platform::DefaultBoxPassword();  // as the window releases it
    connect(m_link.get(), &BoxLink::DisconnectSignal, this, [this](bool ok, QString sn, QString text) {
        if (sn != m_box.strSN) return;
        // Cleared on failure too, so that a later stop does not try to release again.
        m_connected = false;
        if (!ok) return Fail(ExitBoxRefused, text.isEmpty() ? tr("断开联机失败") : text);
        if (m_options.json)
            PrintJson(QJsonDocument(QJsonObject{{"event", "disconnected"}, {"sn", sn}}).toJson(QJsonDocument::Compact));
        else
            Print(tr("设备 %1 已断开").arg(sn) + QLatin1Char('\n'));
        Finish(ExitDone);
    });
    m_link->Disconnect(record);
}

void Cli::FailAfterRelease(int code, const QString& text) {
    // The client stopped the tunnel and hands the box back: the sign-out waits for that (bounded), or the box
    // would stay networked at the server.
    if (m_releasing || m_finishing) return Fail(code, text);
    m_releasing = true;
    Diagnostics::ShownErrors::Record(text);
    Write(stderr, QStringLiteral("tarvo: ") + text + QLatin1Char('\n'));
    // Whichever comes first, the answer or the timeout, calls Finish; the other then finds
    // m_finishing set and does nothing. The code is the connect's failure, whatever the release
    // gives.
    connect(m_link.get(), &BoxLink::DisconnectSignal, this, [this, code] { Finish(code); });
    connect(&m_bound, &QTimer::timeout, this, [this, code] { Finish(code); });
    m_bound.start(kReleaseWaitMs);
}

// The text is recorded and printed even if the command is already ending, but then the earlier
// exit code stays.
void Cli::Fail(int code, const QString& text) {
    Diagnostics::ShownErrors::Record(text);
    Write(stderr, QStringLiteral("tarvo: ") + text + QLatin1Char('\n'));
    Finish(code);
}

void Cli::Finish(int code) {
    // Several paths can end the command; only the first sets the code and starts the sign-out.
    if (m_finishing) return;
    m_finishing = true;
    m_exitCode = code;
    m_for.stop();
    m_bound.stop();
    // The timer is used again below, so the release handler is removed and the new timeout only
    // exits.
    m_bound.disconnect(this);
    // Without a client, or with one that reports itself logged out, no answer would be worth
    // waiting for.
    if (!m_client || m_client->IsLogout()) {
        QCoreApplication::exit(code);
        return;
    }
    // A tunnel still up ends with the client; the sign-out is waited for, within a bound.
    connect(m_client.get(), &ServerClient::LogoutSignal, this, [code] { QCoreApplication::exit(code); });
    connect(&m_bound, &QTimer::timeout, this, [code] { QCoreApplication::exit(code); });
    m_bound.start(kSignOutWaitMs);
    m_client->Logout();
}

void Cli::Print(const QString& text) {
    Write(stdout, text);
}

// Callers pass compact JSON, so each document fills exactly one line and a reader can parse the
// stream line by line. The bytes are already UTF-8 and need no conversion.
void Cli::PrintJson(const QByteArray& json) {
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Needs no sign-in. With -o a success prints nothing, and a file that cannot be written gives code
// 1.
int Cli::RunReport() {
    Diagnostics::ReportInput input;
    input.program = QStringLiteral("tarvo");
    input.vpnDir = TunnelFolder();
    const QString report = Diagnostics::BuildReport(input);
    if (m_options.output.isEmpty()) {
        Print(report);
        return ExitDone;
    }
    QString error;
    if (Diagnostics::WriteReport(m_options.output, report, &error)) return ExitDone;
    Write(stderr, QStringLiteral("tarvo: ") + tr("诊断信息无法保存：%1").arg(error) + QLatin1Char('\n'));
    return ExitFailed;
}

int Cli::RunVersion() {
    // Shown beside the Qt version; qVersion() names the Qt library loaded at run time, which can
    // differ from the one compiled against.
    const QString tunnel = Diagnostics::TunnelProgramVersion(TunnelFolder(), 5000);
    if (m_options.json) {
        PrintJson(QJsonDocument(QJsonObject{{"version", QCoreApplication::applicationVersion()},
                                            {"qt", QString::fromLatin1(qVersion())},
                                            {"tunnelProgram", tunnel}})
                      .toJson(QJsonDocument::Compact));
    } else {
        Print(QStringLiteral("tarvo %1\nQt %2\n%3\n")
                  .arg(QCoreApplication::applicationVersion(), QString::fromLatin1(qVersion()), tunnel));
    }
    return ExitDone;
}

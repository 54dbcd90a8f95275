#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

// The command line of `tarvo`: one sub-command and its options.
struct CliOptions {
    enum class Command { None, List, Status, Connect, Disconnect, Report, Version, Help };

    Command command = Command::None;
    QString sn;
    bool json = false;
    QString server;  // empty: the client's setting
    QString caFile;
    QString user;
    qint64 forMs = 0;  // connect: 0 runs until stopped
    QString output;    // report: a file instead of standard output
};

// The exit codes `tarvo` ends with (stated in its help and the README).
enum CliExit {
    ExitDone = 0,
    ExitFailed = 1,  // anything else: a file not written, the client already running, stopped before done
    ExitUsage = 2,
    ExitSignInRefused = 3,
    ExitUnreachable = 4,  // server unreachable, or its certificate refused
    ExitBoxRefused = 5,
    ExitTunnelFailed = 6,
};

class CliParser {
    Q_DECLARE_TR_FUNCTIONS(CliParser)
public:
    // Reads the arguments after the program name; false with `error` (in the interface language) on a usage
    // error.
    static bool Parse(const QStringList& args, CliOptions* options, QString* error);

    // "90", "90s", "15m", "2h", "1h30m" in milliseconds; -1 when it is none of these or zero.
    static qint64 ParseDuration(const QString& text);

    static QString Help();
};

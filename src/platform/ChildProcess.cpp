/*
 * Wraps Native::ChildProcess for Qt callers: it converts texts, serialises access with m_mutex and
 * remembers the program and arguments of the last successful start. Both ways of starting end in
 * Started, which records those texts, and Stop clears them again. Construction first deals with a
 * child left from an earlier run, and destruction stops the current one.
 */
#include "platform/ChildProcess.h"

#include <QDir>

#include "platform/NativeText.h"
#include "platform/RuntimeDir.h"

using Platform::FromNative;
using Platform::ToNative;

namespace {

// A child left behind by a client that died in a way the kernel did not catch is ended at the next start:
// its pid and start time are kept here while it runs (POSIX only; on Windows the job object sees to it).
QString PidFilePath() {
#ifdef Q_OS_WIN
    return QString();
#else
    const QString dir = Platform::PrivateRuntimeDir();
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/TarvoClient-tunnel.pid");
#endif
}

}  // namespace

ChildProcess::ChildProcess() {
#ifndef Q_OS_WIN
    // The leftover child is handled before the same path is handed to m_child, which will use it
    // for its own child.
    const std::string pidFile = ToNative(PidFilePath());
    Native::EndStaleChild(pidFile);
    m_child.SetPidFile(pidFile);
#endif
}

ChildProcess::~ChildProcess() {
    Stop();
}

bool ChildProcess::Start(const QString& program, const QStringList& arguments) {
    // Joining loses the argument boundaries: the single entry "a b" reaches the child as two
    // arguments. StartArgumentVector keeps them.
    return Start(program, arguments.join(QLatin1Char(' ')));
}

bool ChildProcess::Start(const QString& program, const QString& arguments) {
    // The lock spans the check and the start, so two threads cannot both find no child and start
    // one each.
    QMutexLocker lock(&m_mutex);
    if (m_child.IsRunning()) return false;
    return Started(
        program, arguments,
        m_child.StartCommandLine(ToNative(QDir::toNativeSeparators(program)), ToNative(CommandLine(arguments))));
}

bool ChildProcess::StartArgumentVector(const QString& program, const QStringList& arguments) {
    QMutexLocker lock(&m_mutex);
    if (m_child.IsRunning()) return false;
    std::vector<std::string> args;
    args.reserve(size_t(arguments.size()));
    for (const QString& a : arguments) args.push_back(ToNative(a));
    // The child gets the arguments from args; the joined text is only what Arguments() will
    // report.
    return Started(program, JoinCommandLine(arguments),
                   m_child.Start(ToNative(QDir::toNativeSeparators(program)), args));
}

// Called with m_mutex held. The start itself has already run as the argument `ok`, and a failed
// one leaves the recorded texts as they were.
bool ChildProcess::Started(const QString& program, const QString& arguments, bool ok) {
    if (!ok) return false;
    m_program = program;
    m_arguments = arguments;
    return true;
}

void ChildProcess::Stop() {
    QMutexLocker lock(&m_mutex);
    m_child.Stop();
    m_program.clear();
    m_arguments.clear();
}

bool ChildProcess::IsRunning() const {
    QMutexLocker lock(&m_mutex);
    return m_child.IsRunning();
}

QString ChildProcess::Program() const {
    QMutexLocker lock(&m_mutex);
    return m_program;
}

QString ChildProcess::Arguments() const {
    QMutexLocker lock(&m_mutex);
    return m_arguments;
}

qint64 ChildProcess::ProcessId() const {
    QMutexLocker lock(&m_mutex);
    return m_child.ProcessId();
}

QString ChildProcess::CommandLine(const QString& arguments) {
    // "--x" becomes " --x", while " --x" and an empty text stay unchanged, so applying this twice
    // adds no second blank.
    if (!arguments.isEmpty() && !arguments.startsWith(QLatin1Char(' '))) return QLatin1Char(' ') + arguments;
    return arguments;
}

QStringList ChildProcess::SplitCommandLine(const QString& commandLine) {
    QStringList out;
    for (const std::string& a : Native::SplitCommandLine(commandLine.toStdString())) out << QString::fromStdString(a);
    return out;
}

QString ChildProcess::JoinCommandLine(const QStringList& arguments) {
    std::vector<std::string> args;
    for (const QString& a : arguments) args.push_back(a.toStdString());
    return QString::fromStdString(Native::JoinCommandLine(args));
}

bool ChildProcess::PollExit(ExitStatus* status) {
    QMutexLocker lock(&m_mutex);
    // A local takes the result, so *status is written only once the child has ended; status may be
    // null when the caller needs just the yes or no.
    ExitStatus exit;
    if (!m_child.PollExit(&exit.code, &exit.killed)) return false;
    if (status) *status = exit;
    return true;
}

void ChildProcess::SetOutputFile(const QString& path) {
    QMutexLocker lock(&m_mutex);
    m_child.SetOutputFile(ToNative(path));
}

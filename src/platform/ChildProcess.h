#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

#include "platform/native/NativeProcess.h"

// Runs at most one child program (the tunnel) that can never outlive this process: on Windows it sits in
// a job object that kills it when the job's handle closes; elsewhere it runs in its own process group,
// asks the kernel to kill it when its parent dies, and is killed and reaped by Stop().
class ChildProcess {
public:
    ChildProcess();
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Joins the list with single blanks and calls the string form.
    bool Start(const QString& program, const QStringList& arguments);
    // `arguments` is one command-line text, split by the Windows rules (blanks, double quotes, backslashes).
    // Returns false, changing nothing, while a child is recorded.
    bool Start(const QString& program, const QString& arguments);
    // Each argument reaches the child as it stands, whatever blanks or quotes it holds; Arguments() then
    // gives them quoted by the Windows rules.
    bool StartArgumentVector(const QString& program, const QStringList& arguments);
    void Stop();

    bool IsRunning() const;
    QString Program() const;
    QString Arguments() const;
    // Process id of the recorded child, 0 when there is none.
    qint64 ProcessId() const;

    // How a child ended.
    struct ExitStatus {
        bool killed = false;  // ended by a signal (POSIX); code is the signal
        int code = 0;
    };
    // True once the recorded child has ended, with how; never blocks. The child stays recorded until
    // Stop(), which then ends nothing.
    bool PollExit(ExitStatus* status);
    // The next start sends the child's standard output and error to this file (made anew, owner-only;
    // POSIX only). Empty: nowhere.
    void SetOutputFile(const QString& path);

    // The command line as the child sees it: `arguments` with one blank put in front unless empty or
    // already starting with a blank (the program-name slot stays empty).
    static QString CommandLine(const QString& arguments);
    // Splits a command line by the Windows rules into the child's arguments.
    static QStringList SplitCommandLine(const QString& commandLine);
    // Quotes each argument by the Windows rules and joins them with single blanks.
    static QString JoinCommandLine(const QStringList& arguments);

private:
    bool Started(const QString& program, const QString& arguments, bool ok);

    mutable QRecursiveMutex m_mutex;
    Native::ChildProcess m_child;
    QString m_program;
    QString m_arguments;
};

#pragma once

#include <string>
#include <vector>

namespace Native {

// One child program that can never outlive this process. On Windows it is created suspended, put in an
// unnamed job object that kills it when the job's handle closes, and only then resumed; when the job cannot
// be set up the child is ended and the start fails. Elsewhere it runs in its own process group, the kernel
// kills it when its parent dies, and Stop() kills and reaps it. Not thread-safe: callers serialise.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Each argument reaches the child exactly as given (on Windows quoted by the standard rules).
    bool Start(const std::string& program, const std::vector<std::string>& arguments);
    // `commandLine` is the whole command line: on Windows handed over as it stands, elsewhere split by the
    // Windows rules (SplitCommandLine); the child's argv[0] is the program path.
    bool StartCommandLine(const std::string& program, const std::string& commandLine);
    void Stop();

    bool IsRunning() const { return m_pid != 0; }
    long long ProcessId() const { return m_pid; }

    // POSIX: while a child runs, its pid and start time are kept in this file, so that the next start can end a
    // child a crashed client left behind (EndStaleChild). Empty: none.
    void SetPidFile(const std::string& path) { m_pidFile = path; }

    // The next start sends the child's standard output and error to this file, made anew and owner-only
    // (POSIX; on Windows the child keeps none). Empty: nowhere.
    void SetOutputFile(const std::string& path) { m_outputFile = path; }

    // True once the child has ended, with its exit status, or with the signal that ended it (POSIX; then
    // `killed`). Never blocks. The child stays recorded until Stop(), which then ends nothing.
    bool PollExit(int* code, bool* killed);

private:
    bool Launch(const std::string& program, const std::vector<std::string>& arguments, const std::string& commandLine);

    long long m_pid = 0;
    void* m_job = nullptr;
    void* m_process = nullptr;
    std::string m_pidFile;
    std::string m_outputFile;
    bool m_exited = false;
    bool m_killed = false;
    int m_exitCode = 0;
};

// Splits a command line by the Windows rules (blanks, double quotes, backslashes) into arguments.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);
// One argument quoted by the Windows rules so that SplitCommandLine (and the child's C runtime) gives it back.
std::string QuoteArgument(const std::string& argument);
// The arguments quoted and joined by single blanks.
std::string JoinCommandLine(const std::vector<std::string>& arguments);

#ifndef _WIN32
// Ends the child recorded in `pidFile` and removes the file. The file is trusted only when it is a regular
// file (not a link) owned by the effective user, and the process only when it is still the one recorded: the
// same pid with the same start time in the same boot (its program path may not be readable: a tunnel program
// with raised capabilities hides it).
void EndStaleChild(const std::string& pidFile);
#endif

}  // namespace Native

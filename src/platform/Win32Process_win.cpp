/*
 * Runs one hidden child process at a time, tied to a job object. Start creates the child
 * suspended, puts it in a job that kills on close and only then lets it run, so it executes
 * nothing before that; Stop closes the handles and clears the state. The methods share the handles
 * and the running flag under m_mutex, and a second Start needs a Stop in between.
 */
#include "Win32Process.h"

#include <QDir>
#include <windows.h>

Win32Process::Win32Process() = default;

bool Win32Process::Start(const QString& program, const QString& arguments) {
    QMutexLocker lock(&m_mutex);
    // Stop alone clears the flag, so a child that has exited by itself still blocks a new start.
    if (m_running) return false;

    QByteArray commandLine = CommandLine(arguments).toLocal8Bit();
    const QByteArray application = QDir::toNativeSeparators(program).toLocal8Bit();

    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof(startup));
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION info;
    ZeroMemory(&info, sizeof(info));
    if (!::CreateProcessA(application.constData(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                          nullptr, nullptr, &startup, &info))
        return false;

    HANDLE job = ::CreateJobObjectA(nullptr, "Win32Process");
    if (!job) {
        ::CloseHandle(info.hThread);
        ::CloseHandle(info.hProcess);
        return false;
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
    ZeroMemory(&limits, sizeof(limits));
    // Windows kills the job's processes when its last handle closes, which also covers this
    // process dying without a call to Stop.
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits))) {
        ::CloseHandle(info.hThread);
        ::CloseHandle(info.hProcess);
        ::CloseHandle(job);
        return false;
    }
    ::AssignProcessToJobObject(job, info.hProcess);

    m_process = info.hProcess;
    m_thread = info.hThread;
    m_job = job;
    m_running = true;
    m_program = program;
    m_arguments = arguments;
    ::ResumeThread(info.hThread);
    return true;
}

void Win32Process::Stop() {
    QMutexLocker lock(&m_mutex);
    if (!m_running && !m_thread && !m_process && !m_job) return;
    if (m_thread) ::CloseHandle(m_thread);
    if (m_process) ::CloseHandle(m_process);
    if (m_job) ::CloseHandle(m_job);  // the kill-on-close limit ends the child here
    m_thread = m_process = m_job = nullptr;
    m_program.clear();
    m_arguments.clear();
    m_running = false;
}

// 0 when no child is held; the id stays readable after the child exits, as long as its handle is
// open.
qint64 Win32Process::ProcessId() const {
    QMutexLocker lock(&m_mutex);
    return m_process ? qint64(::GetProcessId(static_cast<HANDLE>(m_process))) : 0;
}

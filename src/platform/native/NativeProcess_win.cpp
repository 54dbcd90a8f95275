#include "platform/native/NativeProcess.h"

#include "platform/native/NativeWin.h"

namespace Native {

namespace {

std::wstring NativeSeparators(std::wstring path) {
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    return path;
}

}  // namespace

ChildProcess::~ChildProcess() { Stop(); }

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> all;
    all.reserve(arguments.size() + 1);
    all.push_back(Utf8(NativeSeparators(Wide(program))));
    all.insert(all.end(), arguments.begin(), arguments.end());
    return Launch(program, arguments, JoinCommandLine(all));
}

bool ChildProcess::StartCommandLine(const std::string& program, const std::string& commandLine) {
    return Launch(program, std::vector<std::string>(), commandLine);
}

bool ChildProcess::Launch(const std::string& program, const std::vector<std::string>&, const std::string& commandLine) {
    if (m_pid != 0) return false;

    // The job comes first and has no name: a named one could be opened by another process, whose handle
    // would keep the child alive after ours closes.
    HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
    if (!job) return false;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
    ZeroMemory(&limits, sizeof(limits));
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits))) {
        ::CloseHandle(job);
        return false;
    }

    const std::wstring application = NativeSeparators(Wide(program));
    std::wstring line = Wide(commandLine);
    line.push_back(L'\0');  // CreateProcessW may write into the command line
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof(startup));
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;  // no standard handles
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION info;
    ZeroMemory(&info, sizeof(info));
    if (!::CreateProcessW(application.c_str(), &line[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED | CREATE_NO_WINDOW,
                          nullptr, nullptr, &startup, &info)) {
        ::CloseHandle(job);
        return false;
    }
    // A child that cannot be tied to the job never runs.
    if (!::AssignProcessToJobObject(job, info.hProcess) || ::ResumeThread(info.hThread) == DWORD(-1)) {
        ::TerminateProcess(info.hProcess, 1);
        ::WaitForSingleObject(info.hProcess, 5000);
        ::CloseHandle(info.hThread);
        ::CloseHandle(info.hProcess);
        ::CloseHandle(job);
        return false;
    }
    ::CloseHandle(info.hThread);
    m_job = job;
    m_process = info.hProcess;
    m_pid = info.dwProcessId;
    m_exited = false;
    return true;
}

void ChildProcess::Stop() {
    if (m_pid == 0) return;
    // The kill-on-close limit ends the child (and anything it started) when the job's last handle closes.
    if (m_job) ::CloseHandle(static_cast<HANDLE>(m_job));
    if (m_process) {
        ::WaitForSingleObject(static_cast<HANDLE>(m_process), 5000);
        ::CloseHandle(static_cast<HANDLE>(m_process));
    }
    m_job = m_process = nullptr;
    m_pid = 0;
    m_exited = false;
}

bool ChildProcess::PollExit(int* code, bool* killed) {
    if (m_pid == 0 || !m_process) return false;
    if (!m_exited) {
        if (::WaitForSingleObject(static_cast<HANDLE>(m_process), 0) != WAIT_OBJECT_0) return false;
        DWORD exitCode = 0;
        ::GetExitCodeProcess(static_cast<HANDLE>(m_process), &exitCode);
        m_exited = true;
        m_killed = false;
        m_exitCode = int(exitCode);
    }
    if (code) *code = m_exitCode;
    if (killed) *killed = m_killed;
    return true;
}

}  // namespace Native

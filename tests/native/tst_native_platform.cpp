// The Qt-free operating-system layer: runtime folder, instance lock, child process, secrets, environment.
// Runs on Linux in ctest and, built with mingw-w64, under wine. The program also serves as its own child:
// with TST_NATIVE_CHILD set it sleeps ("sleep") or writes its arguments to a file ("args").
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "NativeEnv.h"
#include "NativeFile.h"
#include "NativeLock.h"
#include "NativeProcess.h"
#include "NativeRuntime.h"
#include "NativeSecret.h"
#include "PlainTest.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

std::string OwnPath() {
#ifdef _WIN32
    wchar_t buffer[MAX_PATH + 1];
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer, MAX_PATH + 1);
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, buffer, int(n), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, buffer, int(n), &out[0], size, nullptr, nullptr);
    return out;
#else
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
#endif
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A scratch folder of its own per test run.
std::string Scratch(const std::string& name) {
#ifdef _WIN32
    std::string base;
    if (!Native::GetEnv("TEMP", &base)) base = ".";
    const std::string dir = base + "\\tst_native_" + std::to_string(::GetCurrentProcessId()) + "_" + name;
    ::CreateDirectoryA(dir.c_str(), nullptr);
#else
    std::string base;
    if (!Native::GetEnv("TMPDIR", &base) || base.empty()) base = "/tmp";
    const std::string dir = base + "/tst_native_" + std::to_string(::getpid()) + "_" + name;
    ::mkdir(dir.c_str(), 0755);
    ::chmod(dir.c_str(), 0755);
#endif
    return dir;
}

// Waits, with a generous bound, until the process has ended.
bool Ended(long long pid) {
#ifdef _WIN32
    HANDLE h = ::OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
    if (!h) return true;
    const bool ended = ::WaitForSingleObject(h, 30000) == WAIT_OBJECT_0;
    ::CloseHandle(h);
    return ended;
#else
    for (int i = 0; i < 3000; ++i) {
        int status = 0;
        const pid_t got = ::waitpid(pid_t(pid), &status, WNOHANG);
        if (got == pid_t(pid) || (got < 0 && ::kill(pid_t(pid), 0) != 0)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
#endif
}

bool Running(long long pid) {
#ifdef _WIN32
    HANDLE h = ::OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
    if (!h) return false;
    const bool running = ::WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
    ::CloseHandle(h);
    return running;
#else
    int status = 0;
    return ::waitpid(pid_t(pid), &status, WNOHANG) == 0;
#endif
}

int RunAsChild(const char* mode, int argc, char** argv) {
    if (std::string(mode) == "args") {
        std::string path;
        if (!Native::GetEnv("TST_NATIVE_ARGS_FILE", &path)) return 2;
        std::ofstream out(path, std::ios::binary);
        for (int i = 1; i < argc; ++i) out << argv[i] << '\0';
        return 0;
    }
#ifndef _WIN32
    if (std::string(mode) == "hidden") {
        // As a program that raised its capabilities: its /proc entries other than stat are closed to us.
        ::prctl(PR_SET_DUMPABLE, 0);
        std::ofstream(argc > 1 ? argv[1] : "/dev/null") << "hidden";
    }
#endif
    std::this_thread::sleep_for(std::chrono::seconds(300));
    return 0;
}

}  // namespace

PLAIN_TEST(environmentRoundTrip) {
    CHECK(Native::SetEnv("TST_NATIVE_VALUE", "a b;c=d \xc3\xa4"));
    std::string value;
    CHECK(Native::GetEnv("TST_NATIVE_VALUE", &value));
    CHECK_EQ(value, std::string("a b;c=d \xc3\xa4"));
    CHECK(!Native::GetEnv("TST_NATIVE_NEVER_SET", &value));
#ifdef _WIN32
    CHECK_EQ(std::string(Native::PathListSeparator()), std::string(";"));
#else
    CHECK_EQ(std::string(Native::PathListSeparator()), std::string(":"));
#endif
}

PLAIN_TEST(secondInstanceIsRefused) {
    const std::string name = "tst-native-lock-" + std::to_string(std::rand());
    Native::InstanceLock first(name);
    Native::InstanceLock second(name);
    CHECK_EQ(int(first.Acquire()), int(Native::InstanceLock::Acquired));
    CHECK_EQ(int(second.Acquire()), int(Native::InstanceLock::AlreadyRunning));
    first.Release();
    CHECK_EQ(int(second.Acquire()), int(Native::InstanceLock::Acquired));
}

PLAIN_TEST(commandLineQuotingRoundTrips) {
    const std::vector<std::vector<std::string>> cases = {
        {"plain", "--remote", "10.0.0.1"},
        {"a b", "", "tab\there"},
        {"say \"hi\"", "\"", "\\\""},
        {"C:\\vpn dir\\", "trailing\\\\", "a\\b"},
        {"1.2.3.4 --script-security 2 --up x"},
    };
    for (const auto& args : cases) CHECK(Native::SplitCommandLine(Native::JoinCommandLine(args)) == args);
    CHECK_EQ(Native::QuoteArgument("plain"), std::string("plain"));
    CHECK_EQ(Native::QuoteArgument(""), std::string("\"\""));
    CHECK_EQ(Native::QuoteArgument("a b\\"), std::string("\"a b\\\\\""));
}

// Every argument reaches the child exactly, blanks, quotes and backslashes included.
PLAIN_TEST(argumentsReachTheChildUnchanged) {
    const std::string file = Scratch("args") + "/args.txt";
    CHECK(Native::SetEnv("TST_NATIVE_CHILD", "args"));
    CHECK(Native::SetEnv("TST_NATIVE_ARGS_FILE", file));
    const std::vector<std::string> args = {"--config", "/a dir/\"q\".ovpn", "1.2.3.4 --up x", "", "end\\"};
    Native::ChildProcess child;
    const bool started = child.Start(OwnPath(), args);
    Native::SetEnv("TST_NATIVE_CHILD", "");
    CHECK(started);
    CHECK(Ended(child.ProcessId()));
    child.Stop();
    std::string expected;
    for (const std::string& a : args) expected += a + '\0';
    CHECK_EQ(ReadFile(file), expected);
}

// Stop() ends the child; on Windows through the job, which nobody else can open by a name.
PLAIN_TEST(childEndsWhenStopped) {
    CHECK(Native::SetEnv("TST_NATIVE_CHILD", "sleep"));
    Native::ChildProcess child;
    const bool started = child.Start(OwnPath(), {});
    Native::SetEnv("TST_NATIVE_CHILD", "");
    CHECK(started);
    const long long pid = child.ProcessId();
    CHECK(pid != 0 && Running(pid));
    CHECK(!child.Start(OwnPath(), {}));  // one at a time
    CHECK_EQ(child.ProcessId(), pid);
#ifdef _WIN32
    HANDLE other = ::OpenJobObjectW(JOB_OBJECT_ALL_ACCESS, FALSE, L"Win32Process");
    if (other) ::CloseHandle(other);
    CHECK(other == nullptr);
    HANDLE watch = ::OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
    CHECK(watch != nullptr);
    child.Stop();
    const bool ended = ::WaitForSingleObject(watch, 30000) == WAIT_OBJECT_0;
    ::CloseHandle(watch);
    CHECK(ended);
#else
    child.Stop();
    CHECK(::kill(pid_t(pid), 0) != 0);  // killed and reaped
#endif
    CHECK(!child.IsRunning());
}

PLAIN_TEST(missingProgramDoesNotStart) {
    Native::ChildProcess child;
    CHECK(!child.Start(Scratch("missing") + "/no-such-program", {"x"}));
    CHECK(!child.IsRunning());
    CHECK_EQ(child.ProcessId(), 0LL);
}

PLAIN_TEST(secretProtectUnprotectTamper) {
    const std::string clear = "p\xc3\xa4ss word \"1\"";
    std::string sealed;
    CHECK(Native::ProtectSecret(clear, &sealed));
    CHECK(sealed.find(clear) == std::string::npos);
    std::string back;
    CHECK(Native::UnprotectSecret(sealed, &back));
    CHECK_EQ(back, clear);

    // One bit changed at the start (the header on Windows, the nonce here) or near the end (the signature on
    // Windows, the sealed text here).
    for (const size_t at : {size_t(0), sealed.size() - 5}) {
        std::string tampered = sealed;
        tampered[at] = char(tampered[at] ^ 0x01);
        CHECK(!Native::UnprotectSecret(tampered, &back));
    }
    CHECK(!Native::UnprotectSecret(sealed.substr(0, sealed.size() - 1), &back));
    CHECK(!Native::UnprotectSecret(std::string(), &back));
    CHECK(!Native::UnprotectSecret("not a protected text at all", &back));
}

PLAIN_TEST(ownerOnlyFileIsReplacedWhole) {
    const std::string path = Scratch("file") + "/conf.ovpn";
    CHECK(Native::WriteOwnerOnlyFile(path, "a long first text"));
    CHECK(Native::WriteOwnerOnlyFile(path, "short"));
    CHECK_EQ(ReadFile(path), std::string("short"));
#ifndef _WIN32
    struct stat st {};
    CHECK(::chmod(path.c_str(), 0644) == 0);
    CHECK(Native::WriteOwnerOnlyFile(path, "key"));
    CHECK(::lstat(path.c_str(), &st) == 0 && (st.st_mode & 0777) == 0600);
    // A link is not followed; another user's file is left as it is.
    const std::string link = path + ".link";
    CHECK(::symlink(path.c_str(), link.c_str()) == 0);
    CHECK(!Native::WriteOwnerOnlyFile(link, "x"));
    CHECK(::chown(path.c_str(), 65534, 65534) == 0);
    CHECK(!Native::WriteOwnerOnlyFile(path, "x"));
    CHECK_EQ(ReadFile(path), std::string("key"));
#endif
}

#ifdef _WIN32

PLAIN_TEST(runtimeDirIsMadeInLocalAppData) {
    const std::string dir = Native::PrivateRuntimeDir();
    CHECK(!dir.empty());
    const DWORD attributes = ::GetFileAttributesA(dir.c_str());
    CHECK(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
}

#else

struct EnvGuard {
    explicit EnvGuard(const char* name) : name(name) {
        const char* v = std::getenv(name);
        had = v != nullptr;
        if (had) value = v;
    }
    ~EnvGuard() {
        if (had) {
            ::setenv(name, value.c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    const char* name;
    bool had = false;
    std::string value;
};

unsigned ModeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? unsigned(st.st_mode) : 0u;
}

std::string Octal(unsigned mode) {
    std::ostringstream out;
    out << std::oct << mode;
    return out.str();
}

// XDG_RUNTIME_DIR only when private; otherwise a 0700 folder of ours in the temporary folder, or in the
// home folder when someone else took that name.
PLAIN_TEST(runtimeDirIsPrivate) {
    EnvGuard runtime("XDG_RUNTIME_DIR"), temp("TMPDIR"), home("HOME");
    const std::string base = Scratch("runtime");
    const std::string xdg = base + "/xdg";
    ::mkdir(xdg.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", xdg.c_str(), 1);
    CHECK_EQ(Native::PrivateRuntimeDir(), xdg);

    const std::string shared = base + "/shared";
    ::mkdir(shared.c_str(), 0777);
    ::chmod(shared.c_str(), 01777);
    ::setenv("TMPDIR", shared.c_str(), 1);
    const std::string home1 = base + "/home";
    ::mkdir(home1.c_str(), 0700);
    ::setenv("HOME", home1.c_str(), 1);
    const std::string own = shared + "/TarvoClient-" + std::to_string(::geteuid());

    ::chmod(xdg.c_str(), 0755);  // open to others: not used
    CHECK_EQ(Native::PrivateRuntimeDir(), own);
    CHECK_EQ(ModeOf(own), 040700u);
    ::unsetenv("XDG_RUNTIME_DIR");
    CHECK_EQ(Native::PrivateRuntimeDir(), own);

    // Taken by another user, opened up, or a link: the home folder instead.
    const std::string fallback = home1 + "/.cache/TarvoClient-runtime-" + std::to_string(::geteuid());
    CHECK(::chown(own.c_str(), 65534, 65534) == 0);
    CHECK_EQ(Native::PrivateRuntimeDir(), fallback);
    CHECK_EQ(ModeOf(fallback), 040700u);
    CHECK(::chown(own.c_str(), ::geteuid(), ::getegid()) == 0);
    ::chmod(own.c_str(), 0777);
    CHECK_EQ(Native::PrivateRuntimeDir(), fallback);
    ::rmdir(own.c_str());
    CHECK(::symlink(xdg.c_str(), own.c_str()) == 0);
    ::chmod(xdg.c_str(), 0700);
    CHECK_EQ(Native::PrivateRuntimeDir(), fallback);
    CHECK(Native::IsPrivateDir(xdg) && !Native::IsPrivateDir(own));
}

// Another user's lock file in the shared temporary folder does not keep us from starting.
PLAIN_TEST(lockFileLivesInPrivateFolder) {
    EnvGuard runtime("XDG_RUNTIME_DIR"), temp("TMPDIR");
    ::unsetenv("XDG_RUNTIME_DIR");
    const std::string shared = Scratch("lock");
    ::chmod(shared.c_str(), 01777);
    ::setenv("TMPDIR", shared.c_str(), 1);
    Native::InstanceLock lock("Global/Tst");
    CHECK_EQ(int(lock.Acquire()), int(Native::InstanceLock::Acquired));
    const std::string path = lock.LockFilePath();
    CHECK_EQ(path, shared + "/TarvoClient-" + std::to_string(::geteuid()) + "/Global_Tst.lock");
    CHECK_EQ(ModeOf(path), 0100600u);
}

// The stale-child pid file is trusted only when it is a regular file of ours naming the very process we
// started: the same pid with the same start time.
PLAIN_TEST(stalePidFileTrustedOnlyWhenOurs) {
    const std::string dir = Scratch("pid");
    const std::string target = dir + "/real.pid";
    const std::string pidFile = dir + "/tunnel.pid";
    const std::string written = dir + "/written.pid";
    CHECK(Native::SetEnv("TST_NATIVE_CHILD", "sleep"));
    Native::ChildProcess child;
    child.SetPidFile(written);
    const bool started = child.Start(OwnPath(), {});
    Native::SetEnv("TST_NATIVE_CHILD", "");
    CHECK(started);
    const long long pid = child.ProcessId();
    // What a client that crashed would have left.
    const std::string text = ReadFile(written);
    CHECK(text.compare(0, std::to_string(pid).size() + 1, std::to_string(pid) + "\n") == 0);
    auto write = [&](const std::string& path) { std::ofstream(path, std::ios::binary) << text; };

    write(target);  // a link to a good file
    CHECK(::symlink(target.c_str(), pidFile.c_str()) == 0);
    Native::EndStaleChild(pidFile);
    CHECK(Running(pid));
    ::unlink(pidFile.c_str());

    write(pidFile);  // another user's file
    CHECK(::chown(pidFile.c_str(), 65534, 65534) == 0);
    Native::EndStaleChild(pidFile);
    CHECK(Running(pid));
    ::unlink(pidFile.c_str());

    // Ours, but the pid now belongs to a process started at another time (the recorded one ended, the pid was
    // reused), or the file is of an older form that named the program.
    const size_t firstLine = text.find('\n') + 1;
    const std::string later = text.substr(0, firstLine) +
                              std::to_string(std::stoll(text.substr(firstLine)) + 1) +
                              text.substr(text.find('\n', firstLine));
    for (const std::string& other : {later, std::to_string(pid) + "\n" + OwnPath() + "\n"}) {
        std::ofstream(pidFile, std::ios::binary) << other;
        Native::EndStaleChild(pidFile);
        CHECK(Running(pid));
        CHECK(::access(pidFile.c_str(), F_OK) != 0);
    }

    write(pidFile);  // ours
    Native::EndStaleChild(pidFile);
    CHECK(Ended(pid));
    CHECK(::access(pidFile.c_str(), F_OK) != 0);
    child.Stop();
}

// A tunnel program whose path cannot be read back (raised capabilities, another user's rights) is still ended
// at the next start: it is known by its start time.
PLAIN_TEST(staleChildWithHiddenProgramIsEnded) {
    const std::string dir = Scratch("hidden");
    const std::string pidFile = dir + "/tunnel.pid";
    const std::string ready = dir + "/ready";
    CHECK(Native::SetEnv("TST_NATIVE_CHILD", "hidden"));
    Native::ChildProcess child;
    child.SetPidFile(pidFile);
    const bool started = child.Start(OwnPath(), {ready});
    Native::SetEnv("TST_NATIVE_CHILD", "");
    CHECK(started);
    const long long pid = child.ProcessId();
    for (int i = 0; i < 3000 && ReadFile(ready) != "hidden"; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    CHECK_EQ(ReadFile(ready), std::string("hidden"));
    const std::string left = dir + "/left.pid";
    std::ofstream(left, std::ios::binary) << ReadFile(pidFile);

    // The next client, without the right to look into other processes (root has it: drop it).
    const pid_t next = ::fork();
    if (next == 0) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct caps[2] = {};
        if (::syscall(SYS_capget, &header, caps) != 0) ::_exit(3);
        caps[CAP_SYS_PTRACE / 32].effective &= ~(1u << (CAP_SYS_PTRACE % 32));
        caps[CAP_SYS_PTRACE / 32].permitted &= ~(1u << (CAP_SYS_PTRACE % 32));
        if (::syscall(SYS_capset, &header, caps) != 0) ::_exit(3);
        char buffer[4096];
        const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
        if (::readlink(exe.c_str(), buffer, sizeof(buffer)) >= 0) ::_exit(4);  // not hidden after all
        Native::EndStaleChild(left);
        ::_exit(0);
    }
    CHECK(next > 0);
    int status = -1;
    CHECK(::waitpid(next, &status, 0) == next);
    CHECK(WIFEXITED(status));
    CHECK_EQ(WEXITSTATUS(status), 0);
    CHECK(Ended(pid));
    child.Stop();
}

// The child's pid file is written owner-only without following a planted link, and removed by Stop().
PLAIN_TEST(pidFileIsWrittenPrivately) {
    const std::string dir = Scratch("pidwrite");
    const std::string pidFile = dir + "/tunnel.pid";
    const std::string victim = dir + "/victim";
    std::ofstream(victim) << "keep";
    CHECK(::symlink(victim.c_str(), pidFile.c_str()) == 0);
    CHECK(Native::SetEnv("TST_NATIVE_CHILD", "sleep"));
    Native::ChildProcess child;
    child.SetPidFile(pidFile);
    const bool started = child.Start(OwnPath(), {});
    CHECK(started);
    CHECK_EQ(ReadFile(victim), std::string("keep"));
    child.Stop();
    ::unlink(pidFile.c_str());

    CHECK(child.Start(OwnPath(), {}));
    Native::SetEnv("TST_NATIVE_CHILD", "");
    CHECK_EQ(ModeOf(pidFile), 0100600u);
    // The pid, then its start time and the boot it belongs to.
    const std::string text = ReadFile(pidFile);
    const std::string stat = ReadFile("/proc/" + std::to_string(child.ProcessId()) + "/stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string start;
    for (int field = 3; field <= 22; ++field) fields >> start;
    CHECK_EQ(text, std::to_string(child.ProcessId()) + "\n" + start + "\n" +
                       ReadFile("/proc/sys/kernel/random/boot_id"));
    child.Stop();
    CHECK(::access(pidFile.c_str(), F_OK) != 0);
}

// In the place of a file of ours lies a link to a file of ours, another user's file, a file of ours open to all,
// or a named pipe. Each user of such a file refuses it and leaves it as it was, or takes it with the mode it
// then has.
PLAIN_TEST(ownFilesRefuseWhatIsNotOurs) {
    enum Planted { LinkToOurs, OthersFile, OpenToAll, Pipe };
    const char* const plantedNames[] = {"link", "others", "open", "pipe"};
    struct Row {
        const char* user;
        Planted planted;
        bool taken;
        unsigned mode;  // of the file once taken
    };
    const Row rows[] = {
        {"lock", LinkToOurs, false, 0},
        {"lock", OthersFile, false, 0},
        {"lock", OpenToAll, true, 0100644},  // used as it is
        {"lock", Pipe, false, 0},            // opening it does not block, and it could be locked
        {"pid", LinkToOurs, false, 0},
        {"pid", OthersFile, false, 0},
        {"pid", OpenToAll, true, 0100600},
        {"output", LinkToOurs, true, 0100600},  // the link goes and a new file takes its place
        {"key", LinkToOurs, false, 0},
        {"key", OthersFile, false, 0},
        {"key", OpenToAll, false, 0},  // a key others could read protects nothing
    };
    EnvGuard runtime("XDG_RUNTIME_DIR"), config("XDG_CONFIG_HOME");
    const std::string content(32, 'k');  // a key's size, so that only what is planted can make it refused
    int n = 0;
    for (const Row& row : rows) {
        const std::string where = std::string(row.user) + "/" + plantedNames[row.planted];
        const std::string dir = Scratch("own" + std::to_string(n++));
        ::chmod(dir.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        const std::string user = row.user;
        std::string path = dir + "/tunnel." + user;
        if (user == "lock") path = Native::InstanceLock("tst-own").LockFilePath();
        if (user == "key") {
            path = Native::SecretKeyPath();
            ::mkdir((dir + "/TarvoClient").c_str(), 0700);
        }
        const std::string victim = row.planted == LinkToOurs ? dir + "/victim" : path;
        const unsigned plantedMode =
            unsigned(row.planted == Pipe ? S_IFIFO : S_IFREG) | (row.planted == OpenToAll ? 0644u : 0600u);
        if (row.planted == Pipe) {
            CHECK(::mkfifo(victim.c_str(), 0600) == 0);
        } else {
            std::ofstream(victim, std::ios::binary) << content;
        }
        CHECK(::chmod(victim.c_str(), plantedMode & 0777) == 0);
        if (row.planted == OthersFile) CHECK(::chown(victim.c_str(), 65534, 65534) == 0);
        if (row.planted == LinkToOurs) CHECK(::symlink(victim.c_str(), path.c_str()) == 0);

        // What the user left, seen before a child's Stop() removes its pid file.
        bool taken = false;
        unsigned modeTaken = 0;
        unsigned victimMode = 0;
        std::string victimText;
        auto look = [&] {
            modeTaken = ModeOf(path);
            victimMode = ModeOf(victim);
            if (row.planted != Pipe) victimText = ReadFile(victim);
        };
        if (user == "lock") {
            Native::InstanceLock lock("tst-own");
            const Native::InstanceLock::Result result = lock.Acquire();
            CHECK(result != Native::InstanceLock::AlreadyRunning);
            taken = result == Native::InstanceLock::Acquired;
            look();
        } else if (user == "key") {
            std::string sealed;
            taken = Native::ProtectSecret("secret", &sealed);
            look();
        } else {
            CHECK(Native::SetEnv("TST_NATIVE_CHILD", "sleep"));
            Native::ChildProcess child;
            if (user == "pid") {
                child.SetPidFile(path);
            } else {
                child.SetOutputFile(path);
            }
            const bool started = child.Start(OwnPath(), {});
            Native::SetEnv("TST_NATIVE_CHILD", "");
            CHECK(started);
            look();
            const std::string pidLine = std::to_string(child.ProcessId()) + "\n";
            taken = user == "pid" ? ReadFile(path).compare(0, pidLine.size(), pidLine) == 0 : S_ISREG(modeTaken);
            child.Stop();
        }
        CHECK_EQ(where + (taken ? " taken" : " refused"), where + (row.taken ? " taken" : " refused"));
        if (row.taken) CHECK_EQ(where + " mode " + Octal(modeTaken), where + " mode " + Octal(row.mode));
        if (!row.taken || row.planted == LinkToOurs) {
            CHECK_EQ(where + " mode " + Octal(victimMode), where + " mode " + Octal(plantedMode));
            if (row.planted != Pipe) CHECK_EQ(where + " " + victimText, where + " " + content);
        }
    }
}

#endif

int main(int argc, char** argv) {
    const char* mode = std::getenv("TST_NATIVE_CHILD");
    if (mode && *mode) return RunAsChild(mode, argc, argv);
    return PlainTest::Main(argc, argv);
}

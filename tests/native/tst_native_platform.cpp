// The Qt-free operating-system layer: runtime folder, instance lock, child process, secrets, environment.
// Runs on Linux in ctest and, built with mingw-w64, under wine. The program also serves as its own child:
// with TST_NATIVE_CHILD set it sleeps ("sleep") or writes its arguments to a file ("args").
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "PlainTest.h"
#include "platform/native/NativeEnv.h"
#include "platform/native/NativeFile.h"
#include "platform/native/NativeLock.h"
#include "platform/native/NativeProcess.h"
#include "platform/native/NativeRuntime.h"
#include "platform/native/NativeSecret.h"
#include "platform/native/NativeSystem.h"
#include "platform/native/Sockets.h"
#include "platform/native/TcpPeer.h"

#ifdef _WIN32
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
// clang-format on
#else
#include <arpa/inet.h>
#include <linux/capability.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
bool UnderWine() {
    HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}
#endif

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

#ifdef _WIN32
using Socket = SOCKET;
const Socket kNoSocket = INVALID_SOCKET;
void CloseSocket(Socket s) {
    ::closesocket(s);
}
#else
using Socket = int;
const Socket kNoSocket = -1;
void CloseSocket(Socket s) {
    ::close(s);
}
#endif

uint16_t LocalPort(Socket s) {
    sockaddr_in address{};
    socklen_t size = sizeof(address);
    return ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0 ? ntohs(address.sin_port) : 0;
}

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

Socket ConnectLoopback(uint16_t port) {
    const Socket s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    const sockaddr_in address = Loopback(port);
    if (s != kNoSocket && ::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        CloseSocket(s);
        return kNoSocket;
    }
    return s;
}

// Waits, with a generous bound, for the child's exit code; -1 when it did not end.
int ExitCodeOf(Native::ChildProcess& child) {
    for (int i = 0; i < 3000; ++i) {
        int code = 0;
        bool killed = false;
        if (child.PollExit(&code, &killed)) return killed ? -1 : code;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

int RunAsChild(const char* mode, int argc, char** argv) {
    std::string value;
    if (std::string(mode) == "lock") {
        // Exit code: the result of taking the lock named in the environment.
        if (!Native::GetEnv("TST_NATIVE_LOCK", &value)) return 9;
        Native::InstanceLock lock(value);
        return 10 + int(lock.Acquire());
    }
    if (std::string(mode) == "connect") {
        // Connects to the loopback port in the environment and holds the connection.
        if (!Native::GetEnv("TST_NATIVE_PORT", &value) || !StartSockets()) return 2;
        if (ConnectLoopback(uint16_t(std::stoi(value))) == kNoSocket) return 3;
        std::this_thread::sleep_for(std::chrono::seconds(300));
        return 0;
    }
    if (std::string(mode) == "args") {
        std::string path;
        if (!Native::GetEnv("TST_NATIVE_ARGS_FILE", &path)) return 2;
        std::ofstream out(path, std::ios::binary);
        for (int i = 1; i < argc; ++i) out << argv[i] << '\0';
        return 0;
    }
#ifndef _WIN32
    if (std::string(mode) == "connect-unix") {
        // Connects to the socket file in the environment and holds the connection.
        sockaddr_un to{};
        to.sun_family = AF_UNIX;
        if (!Native::GetEnv("TST_NATIVE_SOCKET", &value) || value.size() >= sizeof(to.sun_path)) return 2;
        value.copy(to.sun_path, value.size());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) != 0) return 3;
        std::this_thread::sleep_for(std::chrono::seconds(300));
        return 0;
    }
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

    // A second copy of the program is refused while this one holds the lock, and takes it once let go.
    CHECK(Native::SetEnv("TST_NATIVE_CHILD", "lock"));
    CHECK(Native::SetEnv("TST_NATIVE_LOCK", name));
    for (const bool held : {true, false}) {
        if (!held) second.Release();
        Native::ChildProcess child;
        CHECK(child.Start(OwnPath(), {}));
        CHECK_EQ(ExitCodeOf(child),
                 10 + int(held ? Native::InstanceLock::AlreadyRunning : Native::InstanceLock::Acquired));
        child.Stop();
    }
    Native::SetEnv("TST_NATIVE_CHILD", "");
}

// The management listener's check: which process holds the other end of a loopback connection.
PLAIN_TEST(loopbackPeerIsTold) {
    CHECK(StartSockets());
    const Socket listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    const sockaddr_in any = Loopback(0);
    CHECK(::bind(listener, reinterpret_cast<const sockaddr*>(&any), sizeof(any)) == 0 && ::listen(listener, 4) == 0);
    const uint16_t port = LocalPort(listener);
#ifdef _WIN32
    const long long self = ::GetCurrentProcessId();
#else
    const long long self = ::getpid();
#endif

    const Socket own = ConnectLoopback(port);
    CHECK(own != kNoSocket);
    const Socket ownAccepted = ::accept(listener, nullptr, nullptr);
#ifdef _WIN32
    // Wine's connection table gives every connection the owner 0: only the refusals can be seen there.
    const bool ownersKnown = !UnderWine();
    if (!ownersKnown) std::printf("note: no owners in this system's connection table\n");
#else
    const bool ownersKnown = true;
#endif
    CHECK(Native::LoopbackPeerIsProcess(LocalPort(own), port, self) == ownersKnown);
    CHECK(!Native::LoopbackPeerIsProcess(LocalPort(own), port, self + 1));
    CHECK(!Native::LoopbackPeerIsProcess(LocalPort(own), uint16_t(port + 1), self));

    CHECK(Native::SetEnv("TST_NATIVE_CHILD", "connect"));
    CHECK(Native::SetEnv("TST_NATIVE_PORT", std::to_string(port)));
    Native::ChildProcess child;
    const bool started = child.Start(OwnPath(), {});
    Native::SetEnv("TST_NATIVE_CHILD", "");
    CHECK(started);
    sockaddr_in from{};
    socklen_t size = sizeof(from);
    const Socket childAccepted = ::accept(listener, reinterpret_cast<sockaddr*>(&from), &size);
    CHECK(childAccepted != kNoSocket);
    const uint16_t childPort = ntohs(from.sin_port);
    CHECK(Native::LoopbackPeerIsProcess(childPort, port, child.ProcessId()) == ownersKnown);
    CHECK(!Native::LoopbackPeerIsProcess(childPort, port, self));
    child.Stop();
    for (const Socket s : {own, ownAccepted, childAccepted, listener}) CloseSocket(s);
}

#ifndef _WIN32
// The same for the socket file the tunnel program connects to.
PLAIN_TEST(localPeerIsTold) {
    int pair[2];
    CHECK(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0);
    CHECK(Native::LocalPeerIsProcess(pair[0], ::getpid()));
    CHECK(!Native::LocalPeerIsProcess(pair[0], ::getpid() + 1));
    CHECK(!Native::LocalPeerIsProcess(-1, ::getpid()));

    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    const std::string path = Scratch("peer") + "/s";
    CHECK(path.size() < sizeof(at.sun_path));
    path.copy(at.sun_path, path.size());
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    CHECK(::bind(listener, reinterpret_cast<const sockaddr*>(&at), sizeof(at)) == 0 && ::listen(listener, 4) == 0);
    CHECK(Native::SetEnv("TST_NATIVE_CHILD", "connect-unix"));
    CHECK(Native::SetEnv("TST_NATIVE_SOCKET", path));
    Native::ChildProcess child;
    const bool started = child.Start(OwnPath(), {});
    Native::SetEnv("TST_NATIVE_CHILD", "");
    CHECK(started);
    const int accepted = ::accept(listener, nullptr, nullptr);
    CHECK(accepted >= 0);
    CHECK(Native::LocalPeerIsProcess(accepted, child.ProcessId()));
    CHECK(!Native::LocalPeerIsProcess(accepted, ::getpid()));
    child.Stop();
    for (const int fd : {pair[0], pair[1], accepted, listener}) ::close(fd);
}
#endif

PLAIN_TEST(machineIs64Bit) {
    // Both the Linux machines and wine64 here are 64-bit: the tunnel folder is "x64".
    CHECK(Native::NativeMachineIs64Bit());
}

PLAIN_TEST(commandLineQuotingRoundTrips) {
    const std::vector<std::vector<std::string>> cases = {
        {"plain", "--remote", "10.0.0.1"},      {"a b", "", "tab\there"},
        {"say \"hi\"", "\"", "\\\""},           {"C:\\vpn dir\\", "trailing\\\\", "a\\b"},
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

std::vector<BYTE> TokenUserSid() {
    HANDLE token = nullptr;
    std::vector<BYTE> out;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return out;
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> info(size ? size : 1);
    if (::GetTokenInformation(token, TokenUser, info.data(), size, &size)) {
        PSID sid = reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid;
        out.assign(static_cast<BYTE*>(sid), static_cast<BYTE*>(sid) + ::GetLengthSid(sid));
    }
    ::CloseHandle(token);
    return out;
}

std::vector<BYTE> WellKnownSid(WELL_KNOWN_SID_TYPE type) {
    std::vector<BYTE> sid(SECURITY_MAX_SID_SIZE);
    DWORD size = DWORD(sid.size());
    if (!::CreateWellKnownSid(type, nullptr, sid.data(), &size)) return {};
    sid.resize(size);
    return sid;
}

std::string SidText(PSID sid) {
    LPSTR text = nullptr;
    if (!sid || !::ConvertSidToStringSidA(sid, &text)) return "(none)";
    std::string out(text);
    ::LocalFree(text);
    return out;
}

// The file's owner and DACL as text: "owner O; protected|inherits;" and its entries "SID:mask:flags", sorted.
// Wine keeps no DACL of files, only their mode bits: it makes up an unprotected one of the user and SYSTEM
// from them, and so shows "inherits" where Windows shows what was set.
std::string AclOf(const std::string& path) {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (::GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                &owner, nullptr, &dacl, nullptr, &sd) != ERROR_SUCCESS)
        return "unreadable";
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ::GetSecurityDescriptorControl(sd, &control, &revision);
    std::vector<std::string> entries;
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        ACE_HEADER* ace = nullptr;
        if (!::GetAce(dacl, i, reinterpret_cast<void**>(&ace))) break;
        if (ace->AceType != ACCESS_ALLOWED_ACE_TYPE) {
            entries.push_back("type" + std::to_string(ace->AceType));
            continue;
        }
        auto* allowed = reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace);
        std::ostringstream mask;
        mask << std::hex << allowed->Mask;
        entries.push_back(SidText(&allowed->SidStart) + ":" + mask.str() + ":" + std::to_string(ace->AceFlags));
    }
    std::sort(entries.begin(), entries.end());
    std::string out = "owner " + SidText(owner) + ((control & SE_DACL_PROTECTED) ? "; protected;" : "; inherits;");
    for (const std::string& entry : entries) out += " " + entry;
    ::LocalFree(sd);
    return out;
}

// Sets the owner and/or a DACL open to everyone (inheriting from the folder) on a file, as someone else left it.
DWORD Plant(const std::string& path, PSID owner, bool openToAll) {
    std::vector<BYTE> everyone = WellKnownSid(WinWorldSid);
    EXPLICIT_ACCESS_A access{};
    access.grfAccessPermissions = GENERIC_READ;
    access.grfAccessMode = SET_ACCESS;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.ptstrName = reinterpret_cast<LPSTR>(everyone.data());
    PACL acl = nullptr;
    if (openToAll && ::SetEntriesInAclA(1, &access, nullptr, &acl) != ERROR_SUCCESS) return ERROR_INVALID_ACL;
    const DWORD result =
        ::SetNamedSecurityInfoA(const_cast<LPSTR>(path.c_str()), SE_FILE_OBJECT,
                                (owner ? OWNER_SECURITY_INFORMATION : 0) |
                                    (openToAll ? DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION : 0),
                                owner, nullptr, acl, nullptr);
    if (acl) ::LocalFree(acl);
    return result;
}

// The configuration with the private key: owned by the user, a protected DACL of the user and SYSTEM alone,
// whatever the folder would pass on; a file of ours already there is replaced with that ACL, another
// owner's file or a link is refused and left as it is.
PLAIN_TEST(ownerOnlyFileHasOwnerOnlyAcl) {
    std::vector<BYTE> user = TokenUserSid();
    std::vector<BYTE> system = WellKnownSid(WinLocalSystemSid);
    CHECK(!user.empty() && !system.empty());
    std::vector<std::string> entries = {SidText(user.data()) + ":1f01ff:0", SidText(system.data()) + ":1f01ff:0"};
    std::sort(entries.begin(), entries.end());
    const std::string own = "owner " + SidText(user.data()) + (UnderWine() ? "; inherits; " : "; protected; ") +
                            entries[0] + " " + entries[1];
    const std::string dir = Scratch("acl");
    const std::string path = dir + "\\conf.ovpn";
    CHECK(Native::WriteOwnerOnlyFile(path, "key one"));
    CHECK_EQ(AclOf(path), own);

    // Ours, opened to everyone since: replaced, with our ACL again.
    CHECK_EQ(Plant(path, nullptr, true), DWORD(ERROR_SUCCESS));
    CHECK(AclOf(path) != own);
    CHECK(Native::WriteOwnerOnlyFile(path, "key two"));
    CHECK_EQ(AclOf(path), own);
    CHECK_EQ(ReadFile(path), std::string("key two"));

    // Another owner's file, open to all: refused, left as it was.
    std::vector<BYTE> other = WellKnownSid(WinBuiltinUsersSid);
    const std::string planted = dir + "\\planted.ovpn";
    std::ofstream(planted, std::ios::binary) << "theirs";
    const DWORD planting = Plant(planted, other.data(), true);
    const std::string theirs = AclOf(planted);
    if (planting == ERROR_SUCCESS && theirs.find("owner " + SidText(other.data())) == 0) {
        CHECK(!Native::WriteOwnerOnlyFile(planted, "key"));
        CHECK_EQ(ReadFile(planted), std::string("theirs"));
        CHECK_EQ(AclOf(planted), theirs);
    } else {
        // Wine takes the owner from the file's Unix owner; Windows lets only a privileged user give a file away.
        std::printf("note: a file of another owner cannot be made here (%lu, %s)\n", planting, theirs.c_str());
    }

    // A link at the place is neither followed nor replaced.
    const std::string link = dir + "\\link.ovpn";
    // Wine reports success but makes no link; Windows wants a privilege or developer mode for one.
    if (::CreateSymbolicLinkA(link.c_str(), path.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
        ::GetFileAttributesA(link.c_str()) != INVALID_FILE_ATTRIBUTES) {
        CHECK(!Native::WriteOwnerOnlyFile(link, "x"));
        CHECK_EQ(ReadFile(path), std::string("key two"));
        CHECK(Native::RemoveOwnerOnlyFile(link));
        CHECK_EQ(ReadFile(path), std::string("key two"));
    } else {
        std::printf("note: no symbolic links here (error %lu)\n", ::GetLastError());
    }

    CHECK(Native::RemoveOwnerOnlyFile(path));
    CHECK(::GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES);
    CHECK(Native::RemoveOwnerOnlyFile(path));  // nothing there: done
}

// An installed tunnel program is found through the installer's registry value (64-bit view).
PLAIN_TEST(installedTunnelProgramFromRegistry) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\OpenVPN", 0, KEY_READ | KEY_WOW64_64KEY, &key) ==
        ERROR_SUCCESS) {
        // A real installation: left alone.
        ::RegCloseKey(key);
        std::printf("note: an installed tunnel program is registered here: %s\n",
                    Native::InstalledTunnelProgram().c_str());
        return;
    }
    CHECK_EQ(Native::InstalledTunnelProgram(), std::string());
    const std::wstring program = L"C:\\Program Files\\\u96a7\u9053\\bin\\openvpn.exe";
    CHECK_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\OpenVPN", 0, nullptr, 0, KEY_WRITE | KEY_WOW64_64KEY,
                               nullptr, &key, nullptr),
             LONG(ERROR_SUCCESS));
    CHECK_EQ(::RegSetValueExW(key, L"exe_path", 0, REG_SZ, reinterpret_cast<const BYTE*>(program.c_str()),
                              DWORD((program.size() + 1) * sizeof(wchar_t))),
             LONG(ERROR_SUCCESS));
    ::RegCloseKey(key);
    const std::string found = Native::InstalledTunnelProgram();
    ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\OpenVPN", KEY_WOW64_64KEY, 0);
    CHECK_EQ(found, std::string("C:\\Program Files\\\xe9\x9a\xa7\xe9\x81\x93\\bin\\openvpn.exe"));
}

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
    const std::string later = text.substr(0, firstLine) + std::to_string(std::stoll(text.substr(firstLine)) + 1) +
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
    for (int i = 0; i < 3000 && ReadFile(ready) != "hidden"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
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
    CHECK_EQ(text,
             std::to_string(child.ProcessId()) + "\n" + start + "\n" + ReadFile("/proc/sys/kernel/random/boot_id"));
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

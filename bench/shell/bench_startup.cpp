// Start-up to the login page shown (offscreen), beside a bare Qt Widgets program that shows one 1024 x 600
// window, run side by side in alternating order: the wall time from starting the process to its first paint,
// and its peak resident memory. Each process gets fresh, empty home and settings folders.
//   ./bench_startup [rounds]     (default 21; run from the build folder's bench/shell)
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Run {
    double ms = 0;
    long peakKb = 0;
};

std::string Here() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    std::string exe(path, size_t(n));
    return exe.substr(0, exe.rfind('/'));
}

bool Start(const std::string& program, const std::string& home, Run& run) {
    int out[2];
    if (::pipe(out) != 0) return false;
    std::vector<std::string> env{"QT_QPA_PLATFORM=offscreen", "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                                 "XDG_RUNTIME_DIR=" + home, "TMPDIR=" + home};
    for (const char* keep : {"PATH", "LANG", "LC_ALL"})
        if (const char* value = std::getenv(keep)) env.push_back(std::string(keep) + "=" + value);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string prog = program;
    char* argv[] = {prog.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = posix_spawn(&pid, prog.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        return false;
    }
    char buf[16];
    const ssize_t n = ::read(out[0], buf, sizeof buf);
    const auto t1 = std::chrono::steady_clock::now();
    ::close(out[0]);
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    run.ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
    run.peakKb = usage.ru_maxrss;
    return n > 0 && std::string(buf, size_t(n)).rfind("shown", 0) == 0;
}

template <typename T>
T Median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    const std::string dir = Here();
    const std::string client = dir + "/startup_probe", bare = dir + "/bare_window";
    char tmpl[] = "/tmp/bench_startup.XXXXXX";
    const char* base = ::mkdtemp(tmpl);
    if (!base) return 1;

    std::vector<double> clientMs, bareMs;
    std::vector<long> clientKb, bareKb;
    Run warm;  // the first start of each pays for cold caches
    Start(bare, base, warm);
    Start(client, base, warm);
    for (int i = 0; i < rounds; ++i) {
        for (int k = 0; k < 2; ++k) {
            const bool isClient = (i + k) % 2 == 0;
            const std::string home = std::string(base) + "/r" + std::to_string(i) + (isClient ? "c" : "b");
            std::system(("mkdir -m 700 '" + home + "' && mkdir '" + home + "/config'").c_str());
            Run run;
            if (!Start(isClient ? client : bare, home, run)) {
                std::fprintf(stderr, "%s did not show its window\n", isClient ? "startup_probe" : "bare_window");
                return 1;
            }
            (isClient ? clientMs : bareMs).push_back(run.ms);
            (isClient ? clientKb : bareKb).push_back(run.peakKb);
        }
    }
    std::system(("rm -rf '" + std::string(base) + "'").c_str());

    const double cm = Median(clientMs), bm = Median(bareMs);
    const long ck = Median(clientKb), bk = Median(bareKb);
    std::printf("start-up to the first paint, median of %d starts each, offscreen:\n", rounds);
    std::printf("  login page  %7.1f ms  peak %6ld kB\n", cm, ck);
    std::printf("  bare window %7.1f ms  peak %6ld kB\n", bm, bk);
    std::printf("RESULT start-up wall time: %.1f ms vs bare %.1f ms, ratio %.2f (goal <= 2.00) %s\n", cm, bm, cm / bm,
                cm / bm <= 2.0 ? "met" : "NOT MET");
    std::printf("RESULT start-up peak memory: %ld kB vs bare %ld kB, ratio %.2f (goal <= 1.30) %s\n", ck, bk,
                double(ck) / double(bk), double(ck) / double(bk) <= 1.3 ? "met" : "NOT MET");
    return 0;
}

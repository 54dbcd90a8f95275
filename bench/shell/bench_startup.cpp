// Start-up to the login page shown (offscreen), in Chinese and in English, beside a bare Qt Widgets program
// that shows one empty 1024 x 600 window, run side by side in turn: the wall time from starting the process
// to its first paint, and its peak resident memory (max RSS) until then. Each process gets fresh home and
// settings folders; the client's settings hold only the interface language, so the locale is the same for all.
//   ./bench_startup [rounds]     (default 21; run from the build folder's bench/shell)
//   TARVO_STARTUP_SMAPS=file ./startup_probe   writes its mappings (smaps) at the first paint, to see where
//   the memory goes.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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

    // 0: the bare window; 1, 2: the client with its interface in Chinese, in English.
    struct Kind {
        const char* name;
        std::string program;
        const char* language;
        std::vector<double> ms;
        std::vector<long> kb;
    };
    Kind kinds[] = {{"bare window", bare, nullptr, {}, {}},
                    {"login page, Chinese", client, "zh", {}, {}},
                    {"login page, English", client, "en", {}, {}}};
    const auto prepare = [&](const std::string& home, const char* language) {
        std::system(("mkdir -m 700 '" + home + "' && mkdir -p '" + home + "/config/TarvoClient'").c_str());
        if (language)
            std::ofstream(home + "/config/TarvoClient/TarvoClient.conf") << "[General]\nlanguage=" << language << "\n";
    };
    Run warm;  // the first start of each pays for cold caches
    for (int k = 0; k < 3; ++k) {
        const std::string home = std::string(base) + "/w" + std::to_string(k);
        prepare(home, kinds[k].language);
        Start(kinds[k].program, home, warm);
    }
    for (int i = 0; i < rounds; ++i) {
        for (int j = 0; j < 3; ++j) {
            Kind& kind = kinds[(i + j) % 3];
            const std::string home = std::string(base) + "/r" + std::to_string(i) + "-" + std::to_string(j);
            prepare(home, kind.language);
            Run run;
            if (!Start(kind.program, home, run)) {
                std::fprintf(stderr, "%s did not show its window\n", kind.name);
                return 1;
            }
            kind.ms.push_back(run.ms);
            kind.kb.push_back(run.peakKb);
        }
    }
    std::system(("rm -rf '" + std::string(base) + "'").c_str());

    std::printf("start-up to the first paint, median of %d starts each, offscreen:\n", rounds);
    for (const Kind& kind : kinds)
        std::printf("  %-20s %7.1f ms  peak %6ld kB\n", kind.name, Median(kind.ms), Median(kind.kb));
    const double bm = Median(kinds[0].ms);
    const long bk = Median(kinds[0].kb);
    for (int k = 1; k < 3; ++k) {
        const double cm = Median(kinds[k].ms), ratio = cm / bm;
        std::printf(
            "RESULT start-up wall time to the first paint (%s): %.1f ms vs bare window %.1f ms, ratio %.2f "
            "(goal <= 2.00) %s\n",
            kinds[k].name, cm, bm, ratio, ratio <= 2.0 ? "met" : "NOT MET");
    }
    for (int k = 1; k < 3; ++k) {
        const long ck = Median(kinds[k].kb);
        const double ratio = double(ck) / double(bk);
        std::printf(
            "RESULT start-up peak memory, max RSS to the first paint (%s): %ld kB vs bare window %ld kB, "
            "ratio %.2f (goal <= 1.30) %s\n",
            kinds[k].name, ck, bk, ratio, ratio <= 1.3 ? "met" : "NOT MET");
    }
    return 0;
}

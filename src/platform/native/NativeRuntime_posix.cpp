/*
 * Finds the folder for runtime files by trying up to three places in order and returning the first
 * that passes the check of type, owner and mode. The candidates must be absolute paths, and
 * nothing is cached, so each call checks again.
 */
#include "platform/native/NativeRuntime.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace Native {

namespace {

std::string EnvOr(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    // A variable set to an empty string counts as unset.
    return value && *value ? std::string(value) : fallback;
}

std::string HomeDir() {
    std::string home = EnvOr("HOME", std::string());
    if (!home.empty()) return home;
    const passwd* pw = ::getpwuid(::geteuid());
    return pw && pw->pw_dir ? std::string(pw->pw_dir) : std::string();
}

std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

bool IsPrivateDir(const std::string& path) {
    struct stat st {};
    // lstat() judges a symbolic link as a link, so one is refused even when its target would pass.
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) return false;
    // 077 covers the group and other bits: 0700 passes, 0750 does not.
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

bool MakePrivateDir(const std::string& path) {
    // An existing entry is no failure yet; the check below decides whether it will do.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return IsPrivateDir(path);
}

std::string PrivateRuntimeDir() {
    const std::string runtime = WithoutTrailingSlash(EnvOr("XDG_RUNTIME_DIR", std::string()));
    if (!runtime.empty() && runtime[0] == '/' && IsPrivateDir(runtime)) return runtime;

    const std::string user = std::to_string(unsigned(::geteuid()));
    const std::string temp = WithoutTrailingSlash(EnvOr("TMPDIR", "/tmp")) + "/TarvoClient-" + user;
    if (temp[0] == '/' && MakePrivateDir(temp)) return temp;

    // Someone else holds the name in the temporary folder: the home folder is ours alone.
    const std::string home = WithoutTrailingSlash(HomeDir());
    if (home.empty() || home[0] != '/') return std::string();
    const std::string cache = home + "/.cache";
    // This parent only has to exist; the folder made inside it gets the strict check.
    if (::mkdir(cache.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
    const std::string own = cache + "/TarvoClient-runtime-" + user;
    return MakePrivateDir(own) ? own : std::string();
}

}  // namespace Native

#pragma once

// A test harness without Qt, for code that is also built for Windows with mingw-w64 and run under wine,
// where no Qt exists. One program per file: cases with PLAIN_TEST, checks with CHECK / CHECK_EQ, and
// PLAIN_TEST_MAIN() once. The program runs every case (or those named on its command line), prints one
// line per case and ends with "N passed, N failed"; its exit status is non-zero when a case failed.

#include <cstdio>
#include <cstring>
#include <exception>
#include <sstream>
#include <string>
#include <vector>

namespace PlainTest {

struct Case {
    const char* name;
    void (*run)();
};

inline std::vector<Case>& Cases() {
    static std::vector<Case> cases;
    return cases;
}

struct Register {
    Register(const char* name, void (*run)()) { Cases().push_back({name, run}); }
};

struct Failure {
    std::string what;
};

template <typename T>
std::string Show(const T& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

inline int Main(int argc, char** argv) {
    int passed = 0;
    int failed = 0;
    for (const Case& c : Cases()) {
        bool wanted = argc < 2;
        for (int i = 1; i < argc; ++i) wanted = wanted || std::strcmp(argv[i], c.name) == 0;
        if (!wanted) continue;
        std::string error;
        try {
            c.run();
        } catch (const Failure& f) {
            error = f.what;
        } catch (const std::exception& e) {
            error = std::string("exception: ") + e.what();
        } catch (...) {
            error = "unknown exception";
        }
        if (error.empty()) {
            ++passed;
            std::printf("PASS %s\n", c.name);
        } else {
            ++failed;
            std::printf("FAIL %s: %s\n", c.name, error.c_str());
        }
        std::fflush(stdout);
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 && passed > 0 ? 0 : 1;
}

}  // namespace PlainTest

#define PLAIN_TEST(name)                                                  \
    static void name();                                                   \
    static const PlainTest::Register name##_registered(#name, &name);     \
    static void name()

#define PLAIN_FAIL(text) throw PlainTest::Failure{std::string(__FILE__) + ":" + std::to_string(__LINE__) + ": " + (text)}

#define CHECK(cond)                              \
    do {                                         \
        if (!(cond)) PLAIN_FAIL("CHECK(" #cond ")"); \
    } while (0)

#define CHECK_EQ(actual, expected)                                                                   \
    do {                                                                                             \
        const auto& plainActual = (actual);                                                          \
        const auto& plainExpected = (expected);                                                      \
        if (!(plainActual == plainExpected))                                                         \
            PLAIN_FAIL(std::string(#actual " == " #expected ": got ") + PlainTest::Show(plainActual) + \
                       ", want " + PlainTest::Show(plainExpected));                                  \
    } while (0)

#define PLAIN_TEST_MAIN() \
    int main(int argc, char** argv) { return PlainTest::Main(argc, argv); }

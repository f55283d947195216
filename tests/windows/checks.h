// A small check harness for the program that runs under wine, where the
// project's test framework is not built: named cases, checks that report
// file, line and the values compared, and the closing line
// "N passed, N failed".
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace wintest {

// Thrown by a failed REQUIRE: the rest of the case depends on it.
struct RequireFailed {};

struct Case {
    const char *Name;
    std::function<void()> Body;
};

// Failures of the case that runs now.
inline int &CaseFailures()
{
    static int failures = 0;
    return failures;
}

inline void Fail(const char *file, int line, const std::string &what)
{
    std::printf("  FAILED %s:%d: %s\n", file, line, what.c_str());
    ++CaseFailures();
}

inline std::string Show(uint64_t v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%llu (0x%llx)", static_cast<unsigned long long>(v),
                  static_cast<unsigned long long>(v));
    return text;
}
inline std::string Show(int64_t v)
{
    return std::to_string(v);
}
inline std::string Show(const std::string &v)
{
    return "\"" + v + "\"";
}

// Runs the cases in order; a case goes on after a failed check unless the
// check was a REQUIRE. Returns the process exit status.
inline int RunCases(const std::vector<Case> &cases)
{
    int passed = 0;
    int failed = 0;
    for (const Case &c : cases) {
        std::printf("[ RUN  ] %s\n", c.Name);
        std::fflush(stdout);
        CaseFailures() = 0;
        try {
            c.Body();
        } catch (const RequireFailed &) {
        }
        const bool ok = CaseFailures() == 0;
        std::printf("[ %s ] %s\n", ok ? " OK " : "FAIL", c.Name);
        std::fflush(stdout);
        (ok ? passed : failed) += 1;
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}

} // namespace wintest

#define WT_COMPARE(kind, a, b, abort)                                                              \
  do {                                                                                             \
    const auto wt_a = (a);                                                                         \
    const auto wt_b = (b);                                                                         \
    if (!(kind(wt_a) == kind(wt_b))) {                                                             \
      wintest::Fail(__FILE__, __LINE__,                                                            \
                    std::string(#a " == " #b ": ") + wintest::Show(kind(wt_a)) + " vs " +          \
                        wintest::Show(kind(wt_b)));                                                \
      if (abort)                                                                                   \
        throw wintest::RequireFailed{};                                                            \
    }                                                                                              \
  } while (0)

// Result codes, counts and other integers.
#define CHECK_EQ(a, b)     WT_COMPARE(static_cast<int64_t>, a, b, false)
#define REQUIRE_EQ(a, b)   WT_COMPARE(static_cast<int64_t>, a, b, true)
// Unsigned values shown in hexadecimal too (result codes).
#define CHECK_CODE(a, b)   WT_COMPARE(static_cast<uint64_t>, a, b, false)
#define REQUIRE_CODE(a, b) WT_COMPARE(static_cast<uint64_t>, a, b, true)
#define CHECK_TEXT(a, b)   WT_COMPARE(std::string, a, b, false)
#define CHECK_TRUE(cond)                                                                           \
  do {                                                                                             \
    if (!(cond))                                                                                   \
      wintest::Fail(__FILE__, __LINE__, "expected: " #cond);                                       \
  } while (0)

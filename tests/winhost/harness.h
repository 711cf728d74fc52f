#pragma once

// A small test runner for the host tests: they run under wine, as one cross-built program
// without the test framework of the Linux build. Cases register by group; the program runs the
// groups named on its command line (all without one) and exits non-zero on any failure.

#include <sstream>
#include <string>
#include <vector>

namespace hosttest {

int addCase(const char *group, const char *name, void (*run)());
void fail(const char *file, int line, const std::string &message);

// Names the row of a table being checked, for the failure messages inside its scope.
class Note {
public:
    explicit Note(std::string text);
    ~Note();
    Note(const Note &) = delete;
    Note &operator=(const Note &) = delete;
};

std::string show(const std::string &value);
std::string show(const std::wstring &value);
std::string show(const std::vector<std::string> &value);
std::string show(const char *value);
template <typename T>
std::string show(const T &value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

} // namespace hosttest

#define HOST_TEST(group, name)                                                                   \
    static void group##_##name();                                                                \
    [[maybe_unused]] static const int group##_##name##_case = hosttest::addCase(#group, #name, &group##_##name); \
    static void group##_##name()

#define CHECK(condition)                                                                         \
    do {                                                                                         \
        if (!(condition))                                                                        \
            hosttest::fail(__FILE__, __LINE__, "CHECK(" #condition ")");                         \
    } while (0)

#define CHECK_EQ(actual, expected)                                                               \
    do {                                                                                         \
        const auto &actual_ = (actual);                                                          \
        const auto &expected_ = (expected);                                                      \
        if (!(actual_ == expected_))                                                             \
            hosttest::fail(__FILE__, __LINE__,                                                   \
                           #actual " is " + hosttest::show(actual_) + ", expected " + hosttest::show(expected_)); \
    } while (0)

// Ends the case when the condition fails: what follows depends on it.
#define REQUIRE(condition)                                                                       \
    do {                                                                                         \
        if (!(condition)) {                                                                      \
            hosttest::fail(__FILE__, __LINE__, "REQUIRE(" #condition ")");                       \
            return;                                                                              \
        }                                                                                        \
    } while (0)

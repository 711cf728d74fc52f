/*
 * Keeps the registered test cases, runs the chosen ones and reports failures. Static initialisers
 * made by HOST_TEST add the cases before main starts; main then lists them or runs them in turn. A
 * failed check only raises a shared counter and prints, along with the notes open at that moment,
 * so main judges a case by comparing the counter before and after it.
 */
#include "harness.h"

#include <cstdio>
#include <cstring>

namespace hosttest {

namespace {

struct Case {
    std::string group;
    std::string name;
    void (*run)();
};

// Built on first use, because cases register from static initialisers in other source files, whose
// order relative to this one is not fixed.
std::vector<Case> &cases()
{
    static std::vector<Case> all;
    return all;
}

std::vector<std::string> &notes()
{
    static std::vector<std::string> stack;
    return stack;
}

int g_failures = 0;

} // namespace

// Returns a number only so that HOST_TEST can call it as the initialiser of a static variable.
int addCase(const char *group, const char *name, void (*run)())
{
    cases().push_back({group, name, run});
    return int(cases().size());
}

void fail(const char *file, int line, const std::string &message)
{
    ++g_failures;
    const char *base = std::strrchr(file, '/');
    std::printf("%s:%d: %s\n", base ? base + 1 : file, line, message.c_str());
    for (const std::string &note : notes())
        std::printf("    while checking: %s\n", note.c_str());
}

Note::Note(std::string text)
{
    notes().push_back(std::move(text));
}

// Scopes end in reverse order, so the last entry is this note's own.
Note::~Note()
{
    notes().pop_back();
}

std::string show(const std::string &value)
{
    std::string out = "\"";
    // Unsigned, so that a byte such as 0xE9 prints as \xe9 and not as a sign-extended negative
    // number.
    for (unsigned char c : value) {
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
            out += char(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        }
    }
    return out + "\"";
}

std::string show(const std::wstring &value)
{
    std::string out = "L\"";
    for (wchar_t c : value) {
        if (c >= 0x20 && c < 0x7f && c != L'"' && c != L'\\') {
            out += char(c);
        } else {
            char escaped[12];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
            out += escaped;
        }
    }
    return out + "\"";
}

std::string show(const std::vector<std::string> &value)
{
    std::string out = "{";
    for (size_t i = 0; i < value.size(); ++i)
        out += (i ? ", " : "") + show(value[i]);
    return out + "}";
}

std::string show(const char *value)
{
    return value ? show(std::string(value)) : "(null)";
}

} // namespace hosttest

int main(int argc, char **argv)
{
    using namespace hosttest;
    // Unbuffered, so the lines already printed survive if a case crashes the program.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const Case &c : cases())
            std::printf("%s.%s\n", c.group.c_str(), c.name.c_str());
        return 0;
    }
    std::vector<std::string> groups(argv + 1, argv + argc);
    int ran = 0, failedCases = 0;
    for (const Case &c : cases()) {
        bool wanted = groups.empty();
        for (const std::string &group : groups)
            wanted = wanted || group == c.group;
        if (!wanted)
            continue;
        ++ran;
        std::printf("[ RUN    ] %s.%s\n", c.group.c_str(), c.name.c_str());
        const int before = g_failures;
        c.run();
        const bool failed = g_failures != before;
        failedCases += failed ? 1 : 0;
        std::printf("[ %s ] %s.%s\n", failed ? "FAILED" : "    OK", c.group.c_str(), c.name.c_str());
    }
    // A mistyped group must not pass as success, so running nothing has its own exit code, 2.
    if (ran == 0) {
        std::printf("no test case in the groups named\n");
        return 2;
    }
    std::printf("%d of %d cases passed\n", ran - failedCases, ran);
    return failedCases == 0 ? 0 : 1;
}

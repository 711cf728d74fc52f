// kelm_pro.exe as the user starts it, with the stub engine beside it.

#include "harness.h"
#include "support.h"

namespace {

std::string utf8(const std::wstring &wide)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n > 0 ? n - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, out.data(), n, nullptr, nullptr);
    return out;
}

} // namespace

HOST_TEST(program, anEngineThatCantStartEndsWithCodeOneAndNoWindow)
{
    for (const wchar_t *failure : {L"controller", L"engine", L"view"}) {
        hosttest::Note note(hosttest::show(std::wstring(failure)));
        hosttest::StubEngine stub({{L"KELM_STUB_FAIL", failure}});
        const hosttest::ProgramRun run = hosttest::runHostProgram(L"");
        REQUIRE(run.finished);
        CHECK_EQ(run.exitCode, DWORD(1));
        CHECK(!stub.logged("callback visible"));
        CHECK(!stub.logged("callback hidden"));
    }
}

HOST_TEST(program, closingTheMainWindowEndsWithCodeZero)
{
    hosttest::StubEngine stub({{L"KELM_STUB_CLOSE_AFTER_FRAME", L"1"}});
    const hosttest::ProgramRun run = hosttest::runHostProgram(L"");
    REQUIRE(run.finished);
    CHECK_EQ(run.exitCode, DWORD(0));
    // Plugins, then a frame drawn while hidden, the window shown, and the engine gone last.
    const int plugins = stub.position("plugin WindowManagerPlugin");
    const int frame = stub.position("frame hidden");
    const int shown = stub.position("callback visible");
    const int destroyed = stub.position("destroy");
    CHECK(plugins >= 0);
    CHECK(frame > plugins);
    CHECK(shown > frame);
    CHECK(destroyed > shown);
}

HOST_TEST(program, enginePathsLieBesideTheProgramWhateverTheWorkingFolder)
{
    hosttest::TempFolder elsewhere;
    hosttest::StubEngine stub({{L"KELM_STUB_FAIL", L"controller"}});
    const hosttest::ProgramRun run = hosttest::runHostProgram(L"", elsewhere.path());
    REQUIRE(run.finished);
    const std::string folder = utf8(hosttest::programFolder());
    CHECK(stub.logged("module " + folder + "\\data\\app.dll"));
    CHECK(stub.logged("assets " + folder + "\\data\\assets"));
    CHECK(stub.logged("icu " + folder + "\\data\\icudtl.dat"));
    CHECK(stub.logged("entry (default)"));
}

// Whether the program attaches to the console it was started from can't be seen under wine,
// which hands a GUI program its parent's console anyway; the console of its own can.
HOST_TEST(program, aConsoleOpensOnlyUnderADebuggerWithoutOne)
{
    const struct {
        const char *start;
        DWORD flags;
        bool debugger;
        bool consoleOpened;
    } rows[] = {
        {"from this test's console", 0, false, false},
        {"without a console", DETACHED_PROCESS, false, false},
        {"without a console, under a debugger", DETACHED_PROCESS, true, true},
    };
    for (const auto &row : rows) {
        hosttest::Note note(row.start);
        hosttest::StubEngine stub({{L"KELM_STUB_FAIL", L"controller"}});
        hosttest::ProgramStart start;
        start.creationFlags = row.flags;
        start.underDebugger = row.debugger;
        const hosttest::ProgramRun run = hosttest::runHostProgram(start);
        REQUIRE(run.finished);
        CHECK_EQ(run.exitCode, DWORD(1));
        // Opening a console ends with the engine following the reopened streams.
        CHECK_EQ(stub.logged("resync"), row.consoleOpened);
    }
}

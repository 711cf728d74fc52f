// The command line as the module receives it: UTF-8, in order, without the program path.

#include "commandline.h"
#include "harness.h"
#include "support.h"

using kelm::host::entryArgumentsFrom;
using kelm::host::wideToUtf8;

HOST_TEST(arguments, wideTextBecomesUtf8OrNothing)
{
    const struct {
        const wchar_t *wide;
        std::string utf8;
    } rows[] = {
        {nullptr, ""},
        {L"", ""},
        {L"--popout", "--popout"},
        {L"\u00e9t\u00e9", "\xc3\xa9t\xc3\xa9"},
        {L"\u0642\u0646\u0627\u0629", "\xd9\x82\xd9\x86\xd8\xa7\xd8\xa9"}, // Arabic
        {L"\u9891\u9053", "\xe9\xa2\x91\xe9\x81\x93"},                     // Chinese
        {L"tv \U0001F4FA", "tv \xf0\x9f\x93\xba"},                          // a surrogate pair
        // An unpaired surrogate anywhere makes the whole text invalid, not a U+FFFD.
        {L"a\xd800z", ""},
        {L"\xdc00", ""},
        {L"end\xdbff", ""},
        {L"\xdc00\xd800", ""}, // a pair in the wrong order
    };
    for (const auto &row : rows) {
        hosttest::Note note(row.wide ? hosttest::show(std::wstring(row.wide)) : "null");
        CHECK_EQ(wideToUtf8(row.wide), row.utf8);
    }
}

HOST_TEST(arguments, everyArgumentKeepsItsPosition)
{
    using List = std::vector<std::string>;
    const struct {
        const wchar_t *commandLine;
        List arguments;
    } rows[] = {
        {L"kelm_pro.exe", {}},
        {L"\"C:\\Program Files\\kelm\\kelm_pro.exe\"", {}},
        {L"kelm_pro.exe \"\" b", {"", "b"}},
        {L"kelm_pro.exe a \"\" \"\" d", {"a", "", "", "d"}},
        // What a pop-out start passes: the JSON list keeps its quotes.
        {L"kelm_pro.exe --popout \"[{\\\"name\\\":\\\"A\\\",\\\"url\\\":\\\"u\\\"}]\" 0 100 null",
         {"--popout", R"([{"name":"A","url":"u"}])", "0", "100", "null"}},
        // Options of any toolkit are arguments like the others.
        {L"kelm_pro.exe -reverse --popout [] 0", {"-reverse", "--popout", "[]", "0"}},
        // An argument that can't be converted is empty, and the next one stays in its place.
        {L"kelm_pro.exe a \xd800 c", {"a", "", "c"}},
        {L"kelm_pro.exe \u00e9 \u9891", {"\xc3\xa9", "\xe9\xa2\x91"}},
    };
    for (const auto &row : rows) {
        hosttest::Note note(hosttest::show(std::wstring(row.commandLine)));
        CHECK_EQ(entryArgumentsFrom(row.commandLine), row.arguments);
    }
}

HOST_TEST(arguments, theProgramHandsItsCommandLineToTheEngine)
{
    // The real program, started the way a pop-out start or a shortcut starts it; the stub
    // engine refuses to start, so the program ends at once after logging what it was given.
    hosttest::StubEngine stub({{L"KELM_STUB_FAIL", L"controller"}});
    const hosttest::ProgramRun run = hosttest::runHostProgram(
        L"--popout \"[{\\\"name\\\":\\\"\u00e9\\\"}]\" \"\" -reverse \xd800 \u0642 null");
    REQUIRE(run.started);
    REQUIRE(run.finished);
    const std::vector<std::string> expected = {
        "arguments 7",
        "argument [" + hosttest::hex("--popout") + "]",
        "argument [" + hosttest::hex("[{\"name\":\"\xc3\xa9\"}]") + "]",
        "argument []",
        "argument [" + hosttest::hex("-reverse") + "]",
        "argument []",
        "argument [" + hosttest::hex("\xd9\x82") + "]",
        "argument [" + hosttest::hex("null") + "]",
    };
    const std::vector<std::string> log = stub.log();
    const int first = stub.position("arguments 7");
    REQUIRE(first >= 0);
    CHECK_EQ(std::vector<std::string>(log.begin() + first, log.begin() + std::min(log.size(), first + expected.size())),
             expected);
}

HOST_TEST(arguments, noArgumentsGiveAnEmptyList)
{
    hosttest::StubEngine stub({{L"KELM_STUB_FAIL", L"controller"}});
    const hosttest::ProgramRun run = hosttest::runHostProgram(L"");
    REQUIRE(run.finished);
    CHECK(stub.logged("arguments 0"));
    CHECK(!stub.logged("argument []"));
}

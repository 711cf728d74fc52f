// What the hosts tell the engine: paths beside the program, arguments as given.

#include "common/engineproject.h"
#include "common/hostpaths.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace kelm::host;

// Checks how a host turns its own location into engine paths and hands them over the C interface.
// The Windows and POSIX resolvers take the folder as a parameter, so both sets of rows run on the
// same machine. The folder found for the running program feeds makeEngineProject, and
// EngineProjectView presents the resulting project as the raw struct the engine takes.
TEST(HostPaths, RelativePathsResolveAgainstTheProgramsFolder)
{
    const struct {
        std::wstring folder, path, expected;
    } windows[] = {
        {L"C:\\Program Files\\kelm", L"data\\app.dll", L"C:\\Program Files\\kelm\\data\\app.dll"},
        {L"C:\\Program Files\\kelm\\", L"data\\app.dll", L"C:\\Program Files\\kelm\\data\\app.dll"},
        {L"C:\\", L"data\\app.dll", L"C:\\data\\app.dll"},
        {L"\\\\server\\share\\kelm", L"data\\icudtl.dat", L"\\\\server\\share\\kelm\\data\\icudtl.dat"},
        // Absolute paths and paths from the current drive's root stay as they are.
        {L"C:\\kelm", L"D:\\other\\app.dll", L"D:\\other\\app.dll"},
        {L"C:\\kelm", L"D:/other/app.dll", L"D:/other/app.dll"},
        {L"C:\\kelm", L"\\\\server\\app.dll", L"\\\\server\\app.dll"},
        // An unknown folder leaves the path relative rather than inventing one.
        {L"", L"data\\app.dll", L"data\\app.dll"},
    };
    for (const auto &row : windows)
        EXPECT_EQ(resolveWindowsPath(row.folder, row.path), row.expected);

    // Trailing slashes shrink to a single one at the join, yet the root keeps its own: "/" gives
    // "/libapp.so", not "//libapp.so".
    const struct {
        std::string folder, path, expected;
    } posix[] = {
        {"/opt/kelm/bin", "libapp.so", "/opt/kelm/bin/libapp.so"},
        {"/opt/kelm/bin//", "libapp.so", "/opt/kelm/bin/libapp.so"},
        {"/", "libapp.so", "/libapp.so"},
        {"/opt/kelm", "/usr/lib/libapp.so", "/usr/lib/libapp.so"},
        {"", "libapp.so", "libapp.so"},
    };
    for (const auto &row : posix)
        EXPECT_EQ(resolvePosixPath(row.folder, row.path), row.expected);
}

TEST(HostPaths, TheProgramsFolderIsNotTheWorkingFolder)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir("/"), 0);
    const std::string folder = executableFolder();
    const std::string path = executablePath();
    // Restored before the checks below, because a failed ASSERT leaves the test at once and later
    // tests would run in "/".
    EXPECT_EQ(chdir(cwd), 0);

    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), '/');
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(path.rfind(folder + "/", 0), 0u) << path;
    EXPECT_EQ(path.substr(folder.size() + 1), "tests_host");

    const EngineProject project = makeEngineProject(folder);
    EXPECT_EQ(project.modulePath, folder + "/libapp.so");
}

TEST(HostPaths, TheProjectViewHandsEverythingOverInOrder)
{
    EngineProject project = makeEngineProject("/opt/kelm");
    // An empty argument, one shaped like a toolkit option and a two-byte UTF-8 letter must all
    // arrive unchanged.
    project.arguments = {"--popout", "", "-reverse", "\xc3\xa9"};
    const EngineProjectView view(project);
    const KelmEngineProject *raw = view.get();
    EXPECT_STREQ(raw->modulePath, "/opt/kelm/libapp.so");
    // The Qt engine takes neither an asset bundle nor ICU data of its own.
    EXPECT_EQ(raw->assetsPath, nullptr);
    EXPECT_EQ(raw->icuDataPath, nullptr);
    EXPECT_EQ(raw->entryPoint, nullptr);
    // An ASSERT, since the loop below reads four entries.
    ASSERT_EQ(raw->argumentCount, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(raw->arguments[i], project.arguments[size_t(i)]);
    EXPECT_EQ(raw->preferences[0], 0);
    EXPECT_EQ(raw->preferences[1], 0);
}

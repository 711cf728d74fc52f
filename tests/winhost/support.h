#pragma once

#include <windows.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace hosttest {

// The folder holding the test program, kelm_pro.exe and the stub engine.
std::wstring programFolder();

// A fresh folder under the system's temporary folder, removed with its files at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
    const std::wstring &path() const { return m_path; }
    std::wstring file(const std::wstring &name) const { return m_path + L"\\" + name; }

private:
    std::wstring m_path;
};

// Configures the stub engine through the environment for the object's lifetime (this process
// and the programs it starts) and reads what the stub logged.
class StubEngine {
public:
    explicit StubEngine(std::initializer_list<std::pair<std::wstring, std::wstring>> settings = {});
    ~StubEngine();
    StubEngine(const StubEngine &) = delete;
    StubEngine &operator=(const StubEngine &) = delete;

    std::vector<std::string> log() const;
    bool logged(const std::string &line) const;
    // Position of the first line equal to line, -1 when absent.
    int position(const std::string &line) const;
    void clearLog() const;

private:
    TempFolder m_folder;
    std::vector<std::wstring> m_names;
};

// Runs messages of this thread until condition holds or timeoutMs pass; returns condition().
bool pumpUntil(const std::function<bool()> &condition, int timeoutMs = 10000);

struct ProgramRun {
    bool started = false;
    bool finished = false;
    DWORD exitCode = 0;
};

struct ProgramStart {
    std::wstring arguments;     // the command line after the program path
    std::wstring workingFolder; // the current one when empty
    DWORD creationFlags = 0;
    bool underDebugger = false; // this process debugs the program while it runs
    int timeoutMs = 20000;
};

// Starts kelm_pro.exe of the test build and waits for it to end.
ProgramRun runHostProgram(const ProgramStart &start);
inline ProgramRun runHostProgram(const std::wstring &arguments, const std::wstring &workingFolder = {})
{
    return runHostProgram(ProgramStart{arguments, workingFolder});
}

// The hex form the stub logs arguments in.
std::string hex(const std::string &bytes);

} // namespace hosttest

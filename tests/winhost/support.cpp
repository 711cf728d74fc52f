/*
 * Gives the host tests their scratch folders, stub engine setup, message pump and runner for
 * kelm_pro.exe. A StubEngine puts its settings and the path of its log into this process's
 * environment, which a program started by runHostProgram inherits, so it has to exist before the
 * window opens or the program starts. What the engine did is then read back from the log file,
 * anew on each query. Both waiting functions work against a GetTickCount64 deadline, so a hanging
 * window or program fails a test instead of blocking it.
 */
#include "support.h"

#include <cstdio>
#include <fstream>

namespace hosttest {

// Asks for the path of the running executable (null module) and cuts it before the last separator,
// so callers add their own backslash before a file name.
std::wstring programFolder()
{
    wchar_t path[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameW(nullptr, path, DWORD(std::size(path)));
    std::wstring folder(path, n);
    return folder.substr(0, folder.find_last_of(L"\\/"));
}

TempFolder::TempFolder()
{
    static int counter = 0;
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    // GetTempPathW already ends in a backslash. The process id keeps test programs running side by
    // side apart, the counter the folders of one process: the third folder of process 4312 ends in
    // kelm-host-4312-3.
    m_path = std::wstring(base) + L"kelm-host-" + std::to_wstring(GetCurrentProcessId()) + L"-"
             + std::to_wstring(++counter);
    CreateDirectoryW(m_path.c_str(), nullptr);
}

TempFolder::~TempFolder()
{
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((m_path + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name != L"." && name != L"..")
                DeleteFileW(file(name).c_str());
        } while (FindNextFileW(find, &entry));
        // The search handle keeps the folder in use, so it's closed before RemoveDirectoryW, which
        // only removes an empty folder.
        FindClose(find);
    }
    RemoveDirectoryW(m_path.c_str());
}

StubEngine::StubEngine(std::initializer_list<std::pair<std::wstring, std::wstring>> settings)
{
    std::vector<std::pair<std::wstring, std::wstring>> all(settings);
    // Added last, so it wins over a setting of the same name.
    all.emplace_back(L"KELM_STUB_LOG", m_folder.file(L"stub.log"));
    for (const auto &[name, value] : all) {
        SetEnvironmentVariableW(name.c_str(), value.c_str());
        m_names.push_back(name);
    }
}

StubEngine::~StubEngine()
{
    // The variables are deleted, not set back to earlier values, so two objects with overlapping
    // lifetimes would disturb each other. m_folder is still there at this point; it goes after
    // this body.
    for (const std::wstring &name : m_names)
        SetEnvironmentVariableW(name.c_str(), nullptr);
    DeleteFileW(m_folder.file(L"stub.log").c_str());
}

std::vector<std::string> StubEngine::log() const
{
    std::vector<std::string> lines;
    FILE *file = _wfopen(m_folder.file(L"stub.log").c_str(), L"rb");
    // No file means that nothing was logged yet, which is an empty list and no error.
    if (!file)
        return lines;
    std::string line;
    // An int, so that a 0xFF byte and EOF stay different. Only text ended by a newline counts as a
    // line.
    for (int c; (c = std::fgetc(file)) != EOF;) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += char(c);
        }
    }
    std::fclose(file);
    return lines;
}

bool StubEngine::logged(const std::string &line) const
{
    return position(line) >= 0;
}

int StubEngine::position(const std::string &line) const
{
    const std::vector<std::string> lines = log();
    // Whole lines are compared: "argument []" doesn't match "argument [6e]".
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == line)
            return int(i);
    return -1;
}

void StubEngine::clearLog() const
{
    DeleteFileW(m_folder.file(L"stub.log").c_str());
}

bool pumpUntil(const std::function<bool()> &condition, int timeoutMs)
{
    const ULONGLONG deadline = GetTickCount64() + ULONGLONG(timeoutMs);
    while (!condition()) {
        const ULONGLONG now = GetTickCount64();
        // Leaving here also keeps the unsigned deadline - now below from wrapping. The last check
        // catches a condition that came true without any message to wake the wait.
        if (now >= deadline)
            return condition();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(deadline - now), QS_ALLINPUT);
        MSG message;
        // The queue is emptied before the next wait, because MsgWaitForMultipleObjects doesn't
        // wake for messages that were already seen there.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                // Not ours to swallow: the case looking for it peeks again.
                PostQuitMessage(int(message.wParam));
                return condition();
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

ProgramRun runHostProgram(const ProgramStart &start)
{
    ProgramRun run;
    // Quoted because the folder may contain spaces. CreateProcessW may write into the command
    // line, so it gets the string's own buffer.
    std::wstring commandLine = L"\"" + programFolder() + L"\\kelm_pro.exe\"";
    if (!start.arguments.empty())
        commandLine += L" " + start.arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    const DWORD flags = start.creationFlags | (start.underDebugger ? DEBUG_ONLY_THIS_PROCESS : 0);
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, flags, nullptr,
                        start.workingFolder.empty() ? nullptr : start.workingFolder.c_str(), &startup, &process))
        return run;
    run.started = true;
    const ULONGLONG deadline = GetTickCount64() + ULONGLONG(start.timeoutMs);
    if (start.underDebugger) {
        // A debugger's loop: let every event pass until the program is gone.
        DEBUG_EVENT event;
        while (GetTickCount64() < deadline) {
            // Short waits, so that the deadline is looked at again even when no event comes.
            if (!WaitForDebugEvent(&event, 200))
                continue;
            if (event.dwDebugEventCode == CREATE_PROCESS_DEBUG_EVENT && event.u.CreateProcessInfo.hFile)
                CloseHandle(event.u.CreateProcessInfo.hFile);
            if (event.dwDebugEventCode == LOAD_DLL_DEBUG_EVENT && event.u.LoadDll.hFile)
                CloseHandle(event.u.LoadDll.hFile);
            // The breakpoint the system raises at the start of a debugged program is swallowed;
            // other exceptions go back to the program's own handlers, as they would without a
            // debugger.
            const DWORD status = event.dwDebugEventCode == EXCEPTION_DEBUG_EVENT
                                         && event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT
                                     ? DBG_EXCEPTION_NOT_HANDLED
                                     : DBG_CONTINUE;
            // The program stands still until its event is continued, the exit event included;
            // that's why the loop ends only after this call.
            ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
            if (event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT)
                break;
        }
    }
    const ULONGLONG now = GetTickCount64();
    // Past the deadline this only polls. A program that is still running is ended, and its
    // exitCode then says nothing about its own result.
    run.finished = WaitForSingleObject(process.hProcess, now < deadline ? DWORD(deadline - now) : 0) == WAIT_OBJECT_0;
    if (!run.finished)
        TerminateProcess(process.hProcess, 99);
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return run;
}

std::string hex(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // Unsigned, since a negative char would index before the table. 0xc3 gives digits[12] and
    // digits[3], "c3".
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

} // namespace hosttest

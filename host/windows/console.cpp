/*
 * Attaches to the parent's console or, failing that and under a debugger, allocates one, reopens
 * stdout and stderr on it and then has the engine resync its streams.
 */
#include "console.h"

#include "engine/kelmengine.h"

#include <windows.h>

#include <cstdio>
#include <io.h>
#include <iostream>

namespace kelm::host {

void prepareConsole()
{
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent())
        openDebugConsole();
}

void openDebugConsole()
{
    if (!AllocConsole())
        return;
    FILE *stream = nullptr;
    if (freopen_s(&stream, "CONOUT$", "w", stdout) != 0)
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&stream, "CONOUT$", "w", stderr) != 0)
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio(true);
    kelmEngineResyncOutputStreams();
}

} // namespace kelm::host

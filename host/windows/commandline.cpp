/*
 * Turns the process's command line into UTF-8 arguments for the engine's project. Windows splits
 * the line, then each piece is converted by itself, measured first and written second. A piece
 * that fails becomes an empty string and is still added, so later arguments don't shift.
 */
#include "commandline.h"

#include <windows.h>
#include <shellapi.h>

#include <climits>
#include <cwchar>

namespace kelm::host {

std::string wideToUtf8(const wchar_t *text)
{
    if (!text)
        return {};
    // WC_ERR_INVALID_CHARS makes both calls fail on an unpaired surrogate instead of
    // substituting U+FFFD, so no buffer is ever sized for such an argument.
    const int withTerminator = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0,
                                                   nullptr, nullptr);
    // 0 is a failure and 1 the terminator alone, that is, an empty text.
    if (withTerminator <= 1)
        return {};
    const size_t units = std::wcslen(text);
    if (units > size_t(INT_MAX))
        return {};
    std::string utf8(size_t(withTerminator - 1), '\0');
    const int written = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, int(units), utf8.data(),
                                            int(utf8.size()), nullptr, nullptr);
    if (written <= 0)
        return {};
    utf8.resize(size_t(written));
    return utf8;
}

std::vector<std::string> entryArgumentsFrom(const wchar_t *commandLine)
{
    std::vector<std::string> arguments;
    if (!commandLine)
        return arguments;
    int count = 0;
    wchar_t **argv = CommandLineToArgvW(commandLine, &count);
    if (!argv)
        return arguments;
    // Index 0 is the program path.
    for (int i = 1; i < count; ++i)
        arguments.push_back(wideToUtf8(argv[i]));
    // One block holds the array and its strings, so it is freed only after all are copied.
    LocalFree(argv);
    return arguments;
}

std::vector<std::string> collectEntryArguments()
{
    return entryArgumentsFrom(GetCommandLineW());
}

} // namespace kelm::host

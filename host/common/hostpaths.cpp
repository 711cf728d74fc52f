/*
 * Joins paths to a folder by string work alone and asks the system where the executable lies; a
 * failed lookup travels as an empty string from executablePath through executableFolder, and the
 * resolvers then return the path unchanged.
 */
#include "hostpaths.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <climits>
#include <unistd.h>
#endif

#include <vector>

namespace kelm::host {

namespace {

bool isWindowsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool isWindowsAbsolute(const std::wstring &path)
{
    // "C:\x", "C:/x", "\\server\share" and "\x" (the current drive's root).
    if (path.size() >= 3 && path[1] == L':' && isWindowsSeparator(path[2]))
        return true;
    return !path.empty() && isWindowsSeparator(path[0]);
}

} // namespace

std::wstring resolveWindowsPath(const std::wstring &folder, const std::wstring &path)
{
    if (isWindowsAbsolute(path) || folder.empty())
        return path;
    std::wstring base = folder;
    // Trailing separators go, except one right after a drive colon: "C:\app\\" becomes "C:\app",
    // while "C:\" keeps its root.
    while (base.size() > 1 && isWindowsSeparator(base.back()) && base[base.size() - 2] != L':')
        base.pop_back();
    if (!isWindowsSeparator(base.back()))
        base += L'\\';
    return base + path;
}

std::string resolvePosixPath(const std::string &folder, const std::string &path)
{
    if ((!path.empty() && path[0] == '/') || folder.empty())
        return path;
    std::string base = folder;
    // The size check keeps a lone "/", so "/" and "lib" give "/lib".
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    if (base.back() != '/')
        base += '/';
    return base + path;
}

NativeString resolveAgainstFolder(const NativeString &folder, const NativeString &path)
{
#if defined(_WIN32)
    return resolveWindowsPath(folder, path);
#else
    return resolvePosixPath(folder, path);
#endif
}

NativeString executablePath()
{
#if defined(_WIN32)
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (n == 0)
            return {};
        // On truncation the call returns the whole buffer size, so only a smaller count means a
        // complete path.
        if (n < buffer.size())
            return std::wstring(buffer.data(), n);
        buffer.resize(buffer.size() * 2); // truncated: a long path
    }
#else
    std::vector<char> buffer(PATH_MAX);
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink cuts a long target without an error, so a full buffer counts as failure.
    if (n <= 0 || size_t(n) >= buffer.size())
        return {};
    return std::string(buffer.data(), size_t(n));
#endif
}

NativeString executableFolder()
{
    const NativeString path = executablePath();
#if defined(_WIN32)
    const auto slash = path.find_last_of(L"\\/");
#else
    const auto slash = path.find_last_of('/');
#endif
    if (slash == NativeString::npos)
        return {};
    // A slash at 0 is the root and stays: "/app" gives "/", not an empty folder. "C:\app.exe"
    // gives "C:", to which resolveWindowsPath adds the separator.
    return path.substr(0, slash == 0 ? 1 : slash);
}

} // namespace kelm::host

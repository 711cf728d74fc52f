#pragma once

#include <string>

namespace kelm::host {

// The native string of paths handed to the engine: UTF-16 on Windows, bytes elsewhere.
#if defined(_WIN32)
using NativeString = std::wstring;
#else
using NativeString = std::string;
#endif

// A path relative to the program resolved against the folder the program lies in, never
// against the working directory (a shortcut or a pop-out start may set any). Absolute paths
// stay as they are. Both forms are pure so either can be tested anywhere.
std::wstring resolveWindowsPath(const std::wstring &folder, const std::wstring &path);
std::string resolvePosixPath(const std::string &folder, const std::string &path);
NativeString resolveAgainstFolder(const NativeString &folder, const NativeString &path);

// The running executable and the folder holding it; empty when the system can't tell.
NativeString executablePath();
NativeString executableFolder();

} // namespace kelm::host

/*
 * Locks a file against other openers on Windows and undoes it. acquire opens the file, takes an
 * exclusive lock over its byte range and returns the open HANDLE as an integer; release takes that
 * integer, unlocks the same range and closes it. Each failure returns invalidHandle with the
 * system's message and leaves nothing open.
 */
#include "core/box/filelockplatform.h"

#if defined(_WIN32)

#include <windows.h>

namespace kelm::filelock {

namespace {

std::string systemMessage(DWORD error)
{
    wchar_t *text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in text, hence the
    // cast and the LocalFree below. IGNORE_INSERTS leaves placeholders such as %1 alone, since no
    // arguments are passed.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                            | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::string message;
    if (length > 0) {
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, int(length), nullptr, 0, nullptr, nullptr);
        message.resize(size_t(bytes > 0 ? bytes : 0));
        if (bytes > 0)
            WideCharToMultiByte(CP_UTF8, 0, text, int(length), message.data(), bytes, nullptr, nullptr);
        // System messages usually end in a line break, which would split the caller's text.
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
            message.pop_back();
    }
    LocalFree(text);
    if (message.empty())
        message = "error " + std::to_string(error);
    return message;
}

} // namespace

Attempt acquire(const std::filesystem::path &path)
{
    // Shared opening on purpose: the byte-range lock, not a sharing violation, tells a second
    // opener that the box is taken. The handle is not inheritable (no security attributes).
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return {Outcome::OpenFailed, invalidHandle, systemMessage(error)};
    }
    // A zeroed OVERLAPPED starts the range at byte 0. release must pass the same start and length,
    // because Windows unlocks only an exactly matching range.
    OVERLAPPED whole{};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
        // Read before CloseHandle, which may overwrite the last error.
        const DWORD error = GetLastError();
        CloseHandle(file);
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
            return {Outcome::Busy, invalidHandle, systemMessage(error)};
        return {Outcome::LockFailed, invalidHandle, systemMessage(error)};
    }
    // Empty, as the POSIX side leaves it; only the lock matters.
    SetEndOfFile(file);
    return {Outcome::Locked, reinterpret_cast<Handle>(file), {}};
}

void release(Handle handle)
{
    if (handle == invalidHandle)
        return;
    HANDLE file = reinterpret_cast<HANDLE>(handle);
    OVERLAPPED whole{};
    UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
    CloseHandle(file);
}

} // namespace kelm::filelock

#endif

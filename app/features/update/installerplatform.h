#pragma once

// The operating system's half of the installer's launch, free of Qt so that it builds and is
// tested on its own: on Windows the Authenticode check (WinVerifyTrust and the signer's name)
// and the detached start; elsewhere there is no installer to run.

#include <cstdint>
#include <filesystem>
#include <string>

namespace kelm::installer {

enum class Outcome {
    Ok,
    Unsupported, // this system runs no installer
    Refused,     // the file is not the one downloaded, or not signed by the expected publisher
    StartFailed, // the checks passed but the program did not start
};

struct Report {
    Outcome outcome = Outcome::Refused;
    std::string reason; // UTF-8, for the log and the error state
};

// What the file must be: what was downloaded, signed by whom.
struct Expected {
    std::uint64_t size = 0;
    std::string sha256; // lower-case hex
    std::string publisher; // the signer's name, UTF-8; empty trusts nobody
};

// Whether this system can start a downloaded installer at all.
bool supported();

// Size, SHA-256, then a valid Authenticode signature whose signer is the expected publisher.
Report verify(const std::filesystem::path &path, const Expected &expected);

// Checks the file as verify does and starts it as its own process (no arguments, no pipes, not
// waited for). The file is held open against writers from the check until the start, so what
// starts is what was checked.
Report launch(const std::filesystem::path &path, const Expected &expected);

} // namespace kelm::installer

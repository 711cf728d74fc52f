#pragma once

#include <string>
#include <vector>

namespace kelm::host {

// UTF-16 to UTF-8 that refuses invalid input: an unpaired surrogate gives the empty string,
// as does a null pointer or any other failure.
std::string wideToUtf8(const wchar_t *text);

// The arguments of a command line as UTF-8, without the program path. Every argument keeps its
// position, also an empty one and one that can't be converted (as the empty string).
std::vector<std::string> entryArgumentsFrom(const wchar_t *commandLine);

// The arguments of this process's command line.
std::vector<std::string> collectEntryArguments();

} // namespace kelm::host

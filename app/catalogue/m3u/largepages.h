#pragma once

#include <cstddef>

namespace kelm {

// Large pages suit the chunks of the item arenas: filled at once and dropped together.
constexpr std::size_t kLargePageBytes = std::size_t(2) << 20;

// Asks the system to back the whole large pages inside [p, p + bytes) with large pages.
// On Linux a 4 KiB page costs one fault each (~1 µs) when first written; a 2 MiB page
// costs one for all of it. Advice only: it is a no-op where unsupported.
void adviseLargePages(void *p, std::size_t bytes);

} // namespace kelm

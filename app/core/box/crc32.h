#pragma once

#include <QtGlobal>

namespace kelm {

// Standard CRC-32 (reflected polynomial 0xEDB88320, initial value and final xor 0xFFFFFFFF),
// the checksum that ends every box frame.
quint32 crc32(const char *data, qsizetype size);

} // namespace kelm

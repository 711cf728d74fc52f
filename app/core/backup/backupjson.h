#pragma once

// Stored values to JSON and back for the configuration backup, keeping each value's kind:
// whole numbers go out without a decimal point and floating-point numbers always with one (or
// an exponent), so that 10 comes back as an integer and 200.0 as a floating-point number.

#include "core/box/boxvalue.h"
#include "core/result.h"

#include <nlohmann/json.hpp>

namespace kelm {

using BackupJson = nlohmann::ordered_json;

// Texts, numbers, booleans, null, lists and maps with text keys. Other values (bytes,
// date-times, records, references, numbers that JSON cannot hold) are an error.
Result<BackupJson> toBackupJson(const BoxValue &value);

// The value a backup's JSON text stands for, read in one pass whatever its size (no document is
// built first): an integer for a number written without a decimal point or exponent, a
// floating-point number otherwise; an array of texts becomes a list of texts; objects become
// maps in the order of their members. Nesting deeper than `maxDepth` is refused rather than
// followed; text that is not JSON, or not UTF-8, or an object that names a member twice, is an
// error.
Result<BoxValue> readBackupJson(const QByteArray &text, int maxDepth = 32);

} // namespace kelm

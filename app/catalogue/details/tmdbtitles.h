#pragma once

#include <QString>

namespace kelm {

// The titles the details screens hand to the metadata lookup.

// A film's or series' name cleaned for the film details search, in this order: a final
// ".mp4", ".mkv", ".avi" or ".ts" (any case) removed; every "[...]", "(...)" and "{...}"
// removed (each from the opening mark to the nearest closing one); a prefix of capitals A-Z,
// digits and blanks followed by ":", "|" or "-" removed from the very start ("FR: ", "NF | ");
// blanks trimmed at both ends. "FR: Le Film (2019) [4K]" gives "Le Film".
QString cleanTitleForTmdb(const QString &name);

// The series page's title: a final ".mp4", ".mkv", ".avi" or ".ts" (lower case only) removed,
// then every "[...]" removed; not trimmed.
QString seriesTmdbTitle(const QString &name);

} // namespace kelm

#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QTimeZone>

#include <optional>

namespace kelm {

// True when the text is not empty, its length is a multiple of 4 and it is made of the
// standard Base64 alphabet with at most two "=" at the end: how panels send archive titles
// and descriptions. Plain words can look like this too ("Cool").
bool isBase64Text(QStringView text);

// An archive title or description as shown: decoded from Base64 when it looks like Base64 and
// decodes to valid UTF-8, otherwise the text as received.
QString decodeArchiveText(const QString &text);

// A date-time text of the archive table ("2024-03-05 20:30:00", ISO 8601 with a space or T,
// seconds and fractions optional, a Z or an offset optional), kept as written: a text
// without an offset is the panel's own wall time.
struct ArchiveTime {
    QDate date;
    QTime time;
    std::optional<int> offsetSeconds; // east of UTC; 0 for Z

    // None when the text is absent or malformed.
    static std::optional<ArchiveTime> parse(QStringView text);

    // The instant: exact with an offset; otherwise the wall time in the panel's zone when it
    // is known, else in local time.
    QDateTime instant(const std::optional<QTimeZone> &panelZone) const;
    // The time as the panel reads it in a timeshift URL: a wall time stays as written, a time
    // with an offset moves to the panel's zone when it is known (else keeps its offset).
    QDateTime panelTime(const std::optional<QTimeZone> &panelZone) const;
};

} // namespace kelm

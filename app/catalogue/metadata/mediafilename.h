#pragma once

#include <QString>

#include <optional>

namespace kelm {

// What a metadata search asks for, derived from a file name or a title.
struct MediaSearchTerms {
    QString title; // possibly empty
    std::optional<QString> year; // four digits
    friend bool operator==(const MediaSearchTerms &, const MediaSearchTerms &) = default;
};

// Strips the extension, the year, a season tag and release noise ("1080p", "FRENCH"...)
// from a file name or title, keeping what a search service can match.
MediaSearchTerms parseMediaFileName(const QString &text);

} // namespace kelm

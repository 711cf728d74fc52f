#pragma once

#include <QString>

#include <optional>

namespace kelm {

// The screens name icons by the toolkit code points of the standard icon set (0xE16A is
// "close"); the bundled Material Icons font numbers its glyphs differently. This is the one
// place that knows both.

// The ligature name of a toolkit code point, e.g. 0xE16A -> "close".
std::optional<QString> iconNameForCodePoint(char32_t toolkitCodePoint);

// The font's own code point for a ligature name, e.g. "close" -> 0xE5CD.
std::optional<char32_t> iconFontCodePoint(const QString &name);

// Every toolkit code point the screens use, in ascending order.
QList<char32_t> knownIconCodePoints();

} // namespace kelm

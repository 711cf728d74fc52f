#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace kelm {

// The UI text of `key` in the language `languageCode`.
// - A code with no map in the table reads the French map.
// - A key missing from that map gives the key itself (no second lookup in French).
// - Each "%s" of the text, left to right, takes the next argument. A "%s" left without an
//   argument stays as it is; arguments beyond the placeholders are ignored. Only the text's
//   own placeholders are filled: a "%s" inside an argument is never filled in turn.
QString translate(const QString &languageCode, const QString &key, const QStringList &args = {});

// Same, with arguments in their text form (numbers, booleans, texts), as QML passes them.
QString translate(const QString &languageCode, const QString &key, const QVariantList &args);

// Fills the "%s" placeholders of `text` as described above.
QString fillPlaceholders(const QString &text, const QStringList &args);

} // namespace kelm

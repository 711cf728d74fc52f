#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace kelm {

// Text key -> text of one UI language.
using UiTextMap = QHash<QString, QString>;

// The built-in UI text table. It is compiled in, built on first use and never changes.

// The language codes of the table, in table order: "fr", "en", "es", "ar", "zh".
const QStringList &uiTextLanguages();

// The map of one language, or nullptr when the table has no map for that code.
const UiTextMap *uiTextMap(const QString &languageCode);

// Every text key of the table, in table order.
const QStringList &uiTextKeys();

// The label of a language in the language chooser ("Français 🇫🇷"), or the code itself.
QString uiLanguageLabel(const QString &languageCode);

} // namespace kelm

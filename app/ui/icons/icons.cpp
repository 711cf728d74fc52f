/*
 * Turns an icon's toolkit code point, or its name, into the short text that draws it in the icon
 * font. A code point is first looked up as a name, and that name then gives the font's own code
 * point.
 */
#include "ui/icons/icons.h"

#include "ui/icons/icontable.h"
#include "ui/logging.h"

#include "core/theme/accentcolor.h"
#include "core/theme/darktheme.h"

#include <QFontDatabase>

namespace kelm {

Icons::Icons(QObject *parent) : QObject(parent) {}

Icons *Icons::create(QQmlEngine *, QJSEngine *)
{
    return new Icons;
}

QString Icons::fontFamily()
{
    // Builds the theme once, on the first call, and keeps just its font family name for later
    // calls.
    static const QString family = buildDarkTheme(QColor::fromRgba(defaultAccentArgb)).iconFontFamily;
    return family;
}

bool Icons::fontLoaded() const
{
    return QFontDatabase::families().contains(fontFamily());
}

QString Icons::glyphFor(char32_t toolkitCodePoint)
{
    const std::optional<QString> name = iconNameForCodePoint(toolkitCodePoint);
    if (!name) {
        qCWarning(lcUi).noquote() << "⚠️ Icône inconnue: 0x" + QString::number(uint(toolkitCodePoint), 16).toUpper();
        return {};
    }
    return glyphForName(*name);
}

QString Icons::glyphForName(const QString &name)
{
    const std::optional<char32_t> cp = iconFontCodePoint(name);
    if (!cp)
        return {};
    // Goes through UCS-4 so that a code point above 0xFFFF would become a proper surrogate pair.
    return QString::fromUcs4(&*cp, 1);
}

} // namespace kelm

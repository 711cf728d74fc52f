/*
 * Finds the icon font once per process and turns icon names or toolkit code points into strings
 * that hold the glyph's character. A toolkit code point is first mapped to a name and then,
 * through glyphForName, to the font's own code point. An icon that either table lacks gives an
 * empty string.
 */
#include "shell/components/icons.h"

#include "shell/components/icontable.h"
#include "shell/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMutex>

namespace kelm {

namespace {

const QString kFamily = QStringLiteral("Material Icons");
const QString kFileName = QStringLiteral("MaterialIcons-Regular.ttf");

QStringList fontCandidates()
{
    // Shipped next to the program (Windows), then where the Debian package puts it.
    const QString appDir = QCoreApplication::applicationDirPath();
    return {appDir + QStringLiteral("/fonts/") + kFileName, appDir + QLatin1Char('/') + kFileName,
            QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/") + kFileName};
}

} // namespace

Icons::Icons(QObject *parent) : QObject(parent), m_family(loadFont()) {}

Icons *Icons::create(QQmlEngine *, QJSEngine *)
{
    return new Icons;
}

QString Icons::loadFont()
{
    static QMutex mutex;
    static QString family;
    static bool tried = false;
    QMutexLocker lock(&mutex);
    // Kept apart from the family so that a failed search is not repeated: later calls return the
    // empty name and the warning is logged once.
    if (tried)
        return family;
    tried = true;
    for (const QString &path : fontCandidates()) {
        if (!QFileInfo::exists(path))
            continue;
        const int id = QFontDatabase::addApplicationFont(path);
        // A file that cannot be loaded has the id -1, which gives an empty list here, so the loop
        // goes on to the next candidate.
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty()) {
            family = families.first();
            return family;
        }
    }
    // Last resort, once no candidate file has loaded: a font of that family already known to the
    // system.
    if (QFontDatabase::families().contains(kFamily)) {
        family = kFamily;
        return family;
    }
    qCWarning(lcShell) << "⚠️ Police d'icônes introuvable:" << kFileName;
    return family;
}

QString Icons::glyphFor(char32_t toolkitCodePoint)
{
    const std::optional<QString> name = iconNameForCodePoint(toolkitCodePoint);
    if (!name) {
        qCWarning(lcShell).noquote() << "⚠️ Icône inconnue: 0x" + QString::number(uint(toolkitCodePoint), 16).toUpper();
        return {};
    }
    return glyphForName(*name);
}

QString Icons::glyphForName(const QString &name)
{
    const std::optional<char32_t> cp = iconFontCodePoint(name);
    if (!cp)
        return {};
    // The length of 1 is needed because cp is a single value without a terminating zero.
    return QString::fromUcs4(&*cp, 1);
}

} // namespace kelm

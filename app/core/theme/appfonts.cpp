/*
 * Loads the bundled font files in name order, remembers the family names found, and makes the text
 * family the application default. The result is kept for the life of the process under a mutex.
 */
#include "core/theme/appfonts.h"

#include "core/logging.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMutex>

#include <optional>

namespace kelm {

AppFonts registerAppFonts()
{
    static QMutex mutex;
    static std::optional<AppFonts> registered;
    QMutexLocker lock(&mutex);
    // An incomplete result is kept too, so a font that failed is not tried again.
    if (registered)
        return *registered;

    AppFonts fonts;
    const QDir folder(QString::fromLatin1(appFontsResourceFolder));
    const QStringList files = folder.entryList({QStringLiteral("*.otf"), QStringLiteral("*.ttf")}, QDir::Files,
                                               QDir::Name);
    for (const QString &name : files) {
        const QString path = folder.filePath(name);
        const int id = QFontDatabase::addApplicationFont(path);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        // A rejected file has id -1 and no families; skipping it here keeps constFirst() off an
        // empty list.
        if (id < 0 || families.isEmpty()) {
            qCWarning(lcCore).noquote() << "⚠️ Police illisible:" << path;
            continue;
        }
        fonts.files << path;
        if (name.startsWith(u"Inter"))
            fonts.textFamily = families.constFirst();
        else if (name.startsWith(u"MaterialIcons"))
            fonts.iconFamily = families.constFirst();
    }
    if (fonts.textFamily.isEmpty() || fonts.iconFamily.isEmpty())
        qCWarning(lcCore).noquote() << "⚠️ Polices de l'application incomplètes:" << fonts.files;
    // The text font is the application's default: every text inherits it, none names it.
    if (!fonts.textFamily.isEmpty()) {
        // Starting from the current font changes the family alone and keeps its size and weight.
        QFont font = QGuiApplication::font();
        font.setFamily(fonts.textFamily);
        QGuiApplication::setFont(font);
    }
    registered = fonts;
    return fonts;
}

} // namespace kelm

/*
 * Turns a key and its arguments into the finished UI text. Arguments from QML first become
 * strings, then take the same path as the others: pick the language map, look up the key, fill the
 * placeholders. No state is kept between calls.
 */
#include "core/text/translate.h"

#include "core/text/uitexts.h"

namespace kelm {

namespace {

const QString kFallbackLanguage = QStringLiteral("fr");

QString textForm(const QVariant &value)
{
    // An undefined or null argument still yields a text, so the arguments after it keep their
    // placeholders.
    if (!value.isValid() || value.isNull())
        return QStringLiteral("null");
    if (value.canConvert<QString>())
        return value.toString();
    return QString::fromLatin1(value.typeName());
}

} // namespace

QString fillPlaceholders(const QString &text, const QStringList &args)
{
    if (args.isEmpty())
        return text;
    static const QString placeholder = QStringLiteral("%s");
    QString out;
    out.reserve(text.size() + 16 * args.size());
    qsizetype from = 0;
    for (const QString &arg : args) {
        // Searching the original text, not the output, keeps an argument that itself holds
        // "%s" (a channel name, a path) from being overwritten by the next argument.
        const qsizetype at = text.indexOf(placeholder, from);
        if (at < 0)
            break;
        out += QStringView(text).mid(from, at - from);
        out += arg;
        // With "%s : %s" and the arguments a and b, the first hit is at 0, so from becomes 2; the
        // next is at 5, and the result is "a : b".
        from = at + placeholder.size();
    }
    out += QStringView(text).mid(from);
    return out;
}

QString translate(const QString &languageCode, const QString &key, const QStringList &args)
{
    const UiTextMap *map = uiTextMap(languageCode);
    if (!map)
        map = uiTextMap(kFallbackLanguage);
    auto it = map->constFind(key);
    const QString &text = it == map->constEnd() ? key : it.value();
    return fillPlaceholders(text, args);
}

QString translate(const QString &languageCode, const QString &key, const QVariantList &args)
{
    QStringList texts;
    texts.reserve(args.size());
    for (const QVariant &v : args)
        texts << textForm(v);
    return translate(languageCode, key, texts);
}

} // namespace kelm

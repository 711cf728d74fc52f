/*
 * Reads single values from an open box by key name and checks their kind before converting them. A
 * value of another kind yields the caller's fallback or an empty optional, not an error.
 */
#include "core/settings/settingskeys.h"

#include "core/box/box.h"

namespace kelm {

QString SettingsKeys::profileKey(const std::optional<QString> &activeProfileId)
{
    // Follows the same rule as SettingFamily::forProfile, so both name the same key. An active id
    // that is empty stays empty; only a missing one becomes "default".
    return activeProfileId ? *activeProfileId : QStringLiteral("default");
}

namespace Settings {

QString text(const Box &box, const QString &key, const QString &fallback)
{
    const BoxValue v = box.get(key);
    return v.isText() ? v.toText() : fallback;
}

std::optional<QString> optionalText(const Box &box, const QString &key)
{
    const BoxValue v = box.get(key);
    // A stored "" is returned as a text, distinct from none.
    if (v.isText())
        return v.toText();
    return std::nullopt;
}

qint64 integer(const Box &box, const QString &key, qint64 fallback)
{
    const BoxValue v = box.get(key);
    return v.isInt() ? v.toInt() : fallback;
}

double number(const Box &box, const QString &key, double fallback)
{
    const BoxValue v = box.get(key);
    return v.isNumber() ? v.toDouble() : fallback;
}

std::optional<double> optionalNumber(const Box &box, const QString &key)
{
    const BoxValue v = box.get(key);
    if (v.isNumber())
        return v.toDouble();
    return std::nullopt;
}

bool flag(const Box &box, const QString &key, bool fallback)
{
    const BoxValue v = box.get(key);
    return v.isBool() ? v.toBool() : fallback;
}

QStringList textList(const Box &box, const QString &key)
{
    // No kind check or fallback here: the result is whatever toTextList() makes of the value.
    return box.get(key).toTextList();
}

} // namespace Settings
} // namespace kelm

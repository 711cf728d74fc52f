/*
 * Finds an extra by its key and tries the value's possible types in turn, so text, even empty
 * text, comes back unchanged and whatever matches no branch ends as no value.
 */
#include "catalogue/details/extratext.h"

namespace kelm {

std::optional<QString> extraText(const ContentItem &item, QStringView key)
{
    const BoxValue *value = item.extra.find(key);
    if (!value)
        return std::nullopt;
    if (const QString *text = value->as<QString>())
        return *text;
    if (value->isInt())
        return QString::number(value->toInt());
    if (value->isDouble())
        return QString::number(value->toDouble());
    if (value->isBool())
        return value->toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return std::nullopt;
}

} // namespace kelm

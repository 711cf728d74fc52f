/*
 * Converts a result to a box map and back. Both directions use the same literal keys, so a key
 * renamed on one side only would make its stored values read as absent.
 */
#include "catalogue/metadata/tmdbresult.h"

namespace kelm {

namespace {
// None is written as a default BoxValue, so the key stays in the map and textOrNone reads it back
// as none.
BoxValue optionalText(const std::optional<QString> &text)
{
    return text ? BoxValue(*text) : BoxValue();
}

std::optional<QString> textOrNone(const BoxValue *value)
{
    if (value && value->isText())
        return value->toText();
    return std::nullopt;
}
} // namespace

BoxValue TmdbResult::toBoxValue() const
{
    return BoxValue::Map{
        {BoxValue("name"), BoxValue(name)},
        {BoxValue("overview"), BoxValue(overview)},
        {BoxValue("cover"), optionalText(cover)},
        {BoxValue("backdrop"), optionalText(backdrop)},
        {BoxValue("rating"), BoxValue(rating)},
        {BoxValue("year"), BoxValue(year)},
        {BoxValue("type"), BoxValue(type)},
    };
}

// Only the name is required. Other members that are missing or not text take a default: none for
// the images, "" for the other texts and "movie" for the type.
std::optional<TmdbResult> TmdbResult::fromBoxValue(const BoxValue &value)
{
    if (!value.isMap())
        return std::nullopt;
    const std::optional<QString> name = textOrNone(value.find(u"name"));
    if (!name)
        return std::nullopt;
    TmdbResult result;
    result.name = *name;
    result.overview = textOrNone(value.find(u"overview")).value_or(QString());
    result.cover = textOrNone(value.find(u"cover"));
    result.backdrop = textOrNone(value.find(u"backdrop"));
    result.rating = textOrNone(value.find(u"rating")).value_or(QString());
    result.year = textOrNone(value.find(u"year")).value_or(QString());
    result.type = textOrNone(value.find(u"type")).value_or(QStringLiteral("movie"));
    return result;
}

} // namespace kelm

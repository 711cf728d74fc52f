/*
 * Turns the body of a search reply into at most one result. The body is decoded to UTF-8 and
 * parsed, its shape is checked down to the "results" array, one entry is chosen, and that entry's
 * members are mapped to the result's fields. A wrong overall shape is an error, while a member of
 * the wrong type inside an entry is treated as absent, so one odd value does not cost the whole
 * reply.
 */
#include "catalogue/metadata/tmdbsearchreply.h"

#include "core/http/replytext.h"

#include <nlohmann/json.hpp>

namespace kelm {

namespace {

using Json = nlohmann::json;

// A string member, or none when it is absent, null or not a string.
std::optional<QString> textMember(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// The rating may arrive as text or as a number. Any other type, null included, gives "" just as a
// missing member does.
QString ratingText(const Json &object)
{
    const auto it = object.find("vote_average");
    if (it == object.end())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    if (it->is_number())
        return QString::fromStdString(it->dump()); // keeps 8.0 as "8.0", 8 as "8"
    return {};
}

bool isFilmOrSeries(const Json &result)
{
    const std::optional<QString> type = textMember(result, "media_type");
    return type == u"movie" || type == u"tv";
}

bool hasPoster(const Json &result)
{
    return textMember(result, "poster_path").has_value();
}

// The path is appended without a separator, so it has to bring its own slash: "/a.jpg" gives
// "<imageBase>/t/p/w500/a.jpg". Without a path the answer is none, not a bare prefix.
std::optional<QString> imageUrl(const QString &imageBase, const std::optional<QString> &path)
{
    if (!path)
        return std::nullopt;
    return imageBase + QStringLiteral("/t/p/w500") + *path;
}

} // namespace

Result<std::optional<TmdbResult>> parseTmdbSearchReply(const QByteArray &body,
                                                       const QByteArray &contentType,
                                                       const QString &callerText,
                                                       const QString &imageBase)
{
    const QByteArray utf8 = replyText(body, contentType, UndeclaredText::Utf8).toUtf8();
    // The last argument turns exceptions off: malformed JSON then gives a discarded value, tested
    // next, instead of a throw.
    const Json doc = Json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false);
    if (doc.is_discarded())
        return makeError(QStringLiteral("réponse JSON illisible"));
    if (!doc.is_object())
        return makeError(QStringLiteral("réponse JSON inattendue"));
    const auto results = doc.find("results");
    if (results == doc.end() || !results->is_array())
        return makeError(QStringLiteral("liste \"results\" absente"));

    // Two passes, so that a poster outweighs the service's order: of a person, a film without
    // poster and a series with one, the series is chosen. The second pass runs only when no film
    // or series has a poster. The pointer refers into doc, which must stay alive and unchanged
    // while it is used.
    const Json *chosen = nullptr;
    for (const Json &r : *results) {
        if (r.is_object() && isFilmOrSeries(r) && hasPoster(r)) {
            chosen = &r;
            break;
        }
    }
    if (!chosen) {
        for (const Json &r : *results) {
            if (r.is_object() && isFilmOrSeries(r)) {
                chosen = &r;
                break;
            }
        }
    }
    if (!chosen)
        return std::optional<TmdbResult>();

    const Json &r = *chosen;
    TmdbResult result;
    // "title" is tried before "name", and the caller's text is the last resort, so the name is
    // filled even when the entry has neither.
    result.name = textMember(r, "title").value_or(textMember(r, "name").value_or(callerText));
    // Only a missing overview gets the placeholder; an empty or blank one is kept as "" and
    // left to the screens, which show their own text for it.
    const std::optional<QString> overview = textMember(r, "overview");
    if (!overview)
        result.overview = QStringLiteral("Pas de description disponible.");
    else if (!overview->trimmed().isEmpty())
        result.overview = *overview;
    result.cover = imageUrl(imageBase, textMember(r, "poster_path"));
    result.backdrop = imageUrl(imageBase, textMember(r, "backdrop_path"));
    result.rating = ratingText(r);
    const std::optional<QString> date = textMember(r, "release_date") ? textMember(r, "release_date")
                                                                        : textMember(r, "first_air_date");
    // The year is the part before the first dash: "2019-05-12" gives "2019", and an empty date
    // gives "".
    result.year = date ? date->section(u'-', 0, 0) : QString();
    result.type = textMember(r, "media_type") == u"tv" ? QStringLiteral("series")
                                                       : QStringLiteral("movie");
    return std::optional<TmdbResult>(std::move(result));
}

} // namespace kelm

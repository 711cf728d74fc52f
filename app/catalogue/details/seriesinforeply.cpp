/*
 * Turns the body of a series reply into seasons of episodes, whatever mix of arrays and objects
 * the server nests them in. readSeriesInfoReply decodes and parses the text, then
 * collectEpisodeMaps walks the tree and hands each episode object to one EpisodeFiler, which
 * groups by season and drops repeats. Sorting and the choice of the selected season come last,
 * once both branches of the reply have been filed.
 */
#include "catalogue/details/seriesinforeply.h"

#include "core/http/replytext.h"

#include <QHash>
#include <QSet>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

namespace kelm {

namespace {

// Members in document order: the season chips follow the reply's order.
using Json = nlohmann::ordered_json;

// Puts named seasons such as "Bonus" after season 12, say, when the smallest key is sought.
constexpr int NotANumberSeason = 999;

std::optional<qint64> wholeNumber(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// A value's text form: a text as it is, a number as written (3 is "3", 3.5 is "3.5"), null
// as "null".
QString textForm(const Json &value)
{
    // dump() would put quotes around a text, so texts are taken out directly.
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string &>());
    return QString::fromStdString(value.dump());
}

// The member's value when it is present and not null.
const Json *member(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

QString memberText(const Json &object, const char *key, const QString &fallback)
{
    const Json *value = member(object, key);
    return value ? textForm(*value) : fallback;
}

// An "id" alone is not enough: an object with an id but neither "season" nor "container_extension"
// is searched for episodes inside it.
bool isEpisode(const Json &object)
{
    return object.contains("container_extension") || (object.contains("id") && object.contains("season"));
}

// Uses find rather than member, so a null season reaches the test below as "null". The key is
// otherwise kept exactly as written: "01" and "1" are two seasons.
QString seasonKeyOf(const Json &episode)
{
    const auto it = episode.find("season");
    if (it == episode.end())
        return QStringLiteral("1");
    const QString key = textForm(*it);
    if (key == u"0" || key == u"null" || key.trimmed().isEmpty())
        return QStringLiteral("1");
    return key;
}

SeriesEpisode episodeOf(const Json &object, const QString &season)
{
    SeriesEpisode episode;
    if (const Json *id = member(object, "id"))
        episode.id = textForm(*id);
    // The title falls back to "name", then to "Episode"; a null member counts as absent at each
    // step.
    episode.title = memberText(object, "title", memberText(object, "name", QStringLiteral("Episode")));
    episode.episodeNum = memberText(object, "episode_num", QStringLiteral("0"));
    episode.season = season;
    episode.containerExtension = memberText(object, "container_extension", QStringLiteral("mp4"));
    if (const Json *url = member(object, "url"))
        episode.url = textForm(*url);
    return episode;
}

// Files episodes by season key, keeping each key's first position and dropping a repeated id
// within a season; lookups by hash, so a reply of many thousand episodes stays linear.
class EpisodeFiler {
public:
    // Slots are indexes into the seasons, so nothing else may add, remove or reorder them while
    // episodes are being filed.
    explicit EpisodeFiler(SeriesSeasons &seasons) : m_seasons(seasons) {}

    void file(const Json &object)
    {
        const QString key = seasonKeyOf(object);
        auto slot = m_slots.constFind(key);
        if (slot == m_slots.constEnd()) {
            // The size before push_back is the index of the new season; m_seasons and m_ids grow
            // together so that one slot serves both.
            slot = m_slots.insert(key, int(m_seasons.size()));
            m_seasons.push_back({key, {}});
            m_ids.emplace_back();
        }
        SeriesEpisode episode = episodeOf(object, key);
        QSet<QString> &ids = m_ids[size_t(*slot)];
        // A new season has no ids yet, so its first episode is always kept and no season ends up
        // empty. Later repeats lose to the one filed first.
        if (ids.contains(episode.id))
            return;
        ids.insert(episode.id);
        m_seasons[size_t(*slot)].episodes.push_back(std::move(episode));
    }

private:
    SeriesSeasons &m_seasons;
    QHash<QString, int> m_slots;
    std::vector<QSet<QString>> m_ids;
};

// Files every episode found under `root`, in document order. An explicit stack rather than
// recursion: the reply comes from the network.
void collectEpisodeMaps(const Json &root, EpisodeFiler &filer)
{
    // Holds pointers into `root`, which must stay alive and unchanged during the walk. Values that
    // are neither array nor object add no children and simply drop out.
    std::vector<const Json *> pending{&root};
    std::vector<const Json *> children;
    while (!pending.empty()) {
        const Json *value = pending.back();
        pending.pop_back();
        children.clear();
        if (value->is_array()) {
            for (const Json &element : *value)
                children.push_back(&element);
        } else if (value->is_object()) {
            if (isEpisode(*value)) {
                filer.file(*value);
                // An episode's own members are not searched, so objects nested in it cannot be
                // filed as further episodes.
                continue;
            }
            for (const auto &[key, child] : value->items())
                if (key != "info" && key != "cast")
                    children.push_back(&child);
        }
        // Pushed backwards, so they come off the stack in document order.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
}

SeriesInfo infoOf(const Json &info, const SeriesInfo &fallback)
{
    SeriesInfo out;
    out.name = memberText(info, "name", fallback.name);
    out.cover = memberText(info, "cover", fallback.cover);
    out.plot = memberText(info, "plot", memberText(info, "description", QStringLiteral("...")));
    out.genre = memberText(info, "genre", QString());
    return out;
}

} // namespace

int compareSeasonKeys(const QString &a, const QString &b)
{
    const qint64 x = wholeNumber(a).value_or(NotANumberSeason);
    const qint64 y = wholeNumber(b).value_or(NotANumberSeason);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// A number that cannot be read counts as 0 and sorts first, whereas an unreadable season key sorts
// late.
int compareEpisodeNumbers(const SeriesEpisode &a, const SeriesEpisode &b)
{
    const qint64 x = wholeNumber(a.episodeNum).value_or(0);
    const qint64 y = wholeNumber(b.episodeNum).value_or(0);
    return x < y ? -1 : (x > y ? 1 : 0);
}

Result<SeriesInfoReply> readSeriesInfoReply(const QByteArray &body, const QByteArray &contentType,
                                            const SeriesInfo &fallback)
{
    // The JSON parser expects UTF-8, so a reply in another charset is converted first.
    const QByteArray utf8 = replyText(body, contentType, UndeclaredText::Latin1).toUtf8();
    // Without exceptions, a syntax error comes back as a discarded value, tested next.
    const Json doc = Json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded())
        return makeError(QStringLiteral("réponse illisible (pas du JSON)"));
    if (!doc.is_object() && !doc.is_null())
        return makeError(QStringLiteral("réponse JSON inattendue"));

    SeriesInfoReply reply;
    if (doc.is_null() || doc.empty())
        return reply;
    const Json *episodes = member(doc, "episodes");
    const Json *seasonList = member(doc, "seasons");
    if (!episodes && !seasonList)
        return reply;

    // An "info" that is an array or a text leaves reply.info unset, so the caller can tell it from
    // an info with empty fields.
    if (const auto info = doc.find("info"); info != doc.end() && info->is_object())
        reply.info = infoOf(*info, fallback);
    EpisodeFiler filer(reply.seasons);
    // "episodes" goes first: it sets the season order, and its copy of an episode wins over the
    // same id and season under "seasons".
    if (episodes)
        collectEpisodeMaps(*episodes, filer);
    if (seasonList)
        collectEpisodeMaps(*seasonList, filer);
    // min_element on an empty list would return end(), which must not be read; the info found so
    // far is still returned.
    if (reply.seasons.empty())
        return reply;

    // Stable, so equal numbers keep the reply's order: "10", "2", "x" become "x", "2", "10".
    for (SeriesSeason &season : reply.seasons)
        std::stable_sort(season.episodes.begin(), season.episodes.end(),
                         [](const SeriesEpisode &a, const SeriesEpisode &b) { return compareEpisodeNumbers(a, b) < 0; });
    // The first of the smallest keys; the seasons themselves keep the reply's order.
    const auto first = std::min_element(reply.seasons.begin(), reply.seasons.end(),
                                        [](const SeriesSeason &a, const SeriesSeason &b) {
                                            return compareSeasonKeys(a.key, b.key) < 0;
                                        });
    reply.selectedSeason = first->key;
    return reply;
}

} // namespace kelm

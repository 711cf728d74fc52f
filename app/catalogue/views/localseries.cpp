/*
 * Turns a flat list of local episodes into one series item per series name. groupLocalSeries
 * gathers the episodes by name, in order of first appearance; buildLocalSeriesItem then sorts each
 * group, borrows cover and details from its episodes, and stores the sorted episodes in the item's
 * extras. The id comes from the name alone, so a series keeps it when its episodes change. Episode
 * pointers must not be null, as they are dereferenced unchecked.
 */
#include "catalogue/views/localseries.h"

#include "catalogue/local/localgroups.h"

#include <QHash>

#include <algorithm>
#include <optional>

namespace kelm {

namespace {

// Takes an integer or decimal text, so "07" gives 7. A missing value, another type or text like
// "S01" gives 0, which sorts before episode 1.
qint64 episodeNumber(const ContentItem &item, QStringView key)
{
    const BoxValue *v = item.extra.find(key);
    if (!v)
        return 0;
    if (v->isInt())
        return v->toInt();
    if (const QString *text = v->as<QString>()) {
        bool ok = false;
        const qint64 n = text->toLongLong(&ok, 10);
        return ok ? n : 0;
    }
    return 0;
}

// Pairs compare the season first: (1, 10) comes before (2, 1).
std::pair<qint64, qint64> episodeKey(const ContentItem &item)
{
    return {episodeNumber(item, u"season"), episodeNumber(item, u"episode")};
}

bool isPresent(const BoxValue *v)
{
    return v && !v->isNull();
}

} // namespace

// Relies on unsigned 32-bit wrap-around. The result is cut to 30 bits and 0 becomes 1, so it lies
// between 1 and 1073741823; "a" gives 170824770. Changing a step would change the ids of existing
// series.
quint32 localSeriesHash(const QString &text)
{
    quint32 h = 0;
    for (const QChar c : text) {
        h += c.unicode();
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    h &= (1u << 30) - 1;
    return h == 0 ? 1 : h;
}

QString localSeriesId(const QString &seriesName)
{
    return QStringLiteral("loc_ser_") + QString::number(localSeriesHash(seriesName));
}

bool compareEpisodeOrder(const ContentItem &a, const ContentItem &b)
{
    return episodeKey(a) < episodeKey(b);
}

ContentItemPtr buildLocalSeriesItem(const QString &seriesName, ContentList episodes)
{
    // Read each episode's numbers once, not at every comparison.
    std::vector<std::pair<std::pair<qint64, qint64>, ContentItemPtr>> keyed;
    keyed.reserve(episodes.size());
    // std::move is only a cast here, so the key is still read from a valid pointer before the new
    // element takes it over.
    for (ContentItemPtr &episode : episodes)
        keyed.emplace_back(episodeKey(*episode), std::move(episode));
    // Stable, so episodes with equal numbers, such as those without any, keep the order they came
    // in.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });

    std::optional<QString> cover;
    BoxValue plot, year, rating;
    bool walking = true;
    BoxValue::List sorted;
    sorted.reserve(keyed.size());
    for (auto &[key, episode] : keyed) {
        if (walking) {
            // The first episode in order that offers a picture provides the cover, its logo being
            // preferred to its "cover" extra.
            if (!cover) {
                if (episode->logo && !episode->logo->isEmpty())
                    cover = *episode->logo;
                else if (const BoxValue *c = episode->extra.find(u"cover"); c && c->isText())
                    cover = c->toText();
            }
            // The first value present wins; a stored null counts as absent and leaves the chance
            // to the next episode.
            if (const BoxValue *v = episode->extra.find(u"plot"); plot.isNull() && isPresent(v))
                plot = *v;
            if (const BoxValue *v = episode->extra.find(u"year"); year.isNull() && isPresent(v))
                year = *v;
            if (const BoxValue *v = episode->extra.find(u"rating"); rating.isNull() && isPresent(v))
                rating = *v;
            // Cover and plot alone end the search, so year and rating come from the episodes read
            // up to that point.
            walking = !(cover && !plot.isNull());
        }
        // Moved only now, after the details above were read through the pointer.
        sorted.emplace_back(BoxValue(std::move(episode)));
    }

    ExtraMap extra;
    extra.reserve(7);
    extra.insert(QStringLiteral("type"), QStringLiteral("series"));
    extra.insert(QStringLiteral("is_local"), true);
    extra.insert(QStringLiteral("plot"), std::move(plot));
    extra.insert(QStringLiteral("year"), std::move(year));
    extra.insert(QStringLiteral("rating"), std::move(rating));
    extra.insert(QStringLiteral("local_episodes"), BoxValue(std::move(sorted)));
    extra.insert(QStringLiteral("series_name"), seriesName);
    return makeContentItem(localSeriesId(seriesName), seriesName, LocalSeriesGroup,
                           QStringLiteral("LOCAL_SERIES"), cover, std::nullopt, std::move(extra));
}

ContentList groupLocalSeries(const ContentList &episodes)
{
    // Maps a name to its position in `series`; a position stays valid when the vector grows, which
    // a pointer would not.
    QHash<QString, int> seriesIndex;
    std::vector<std::pair<QString, ContentList>> series;
    for (const ContentItemPtr &episode : episodes) {
        const BoxValue *name = episode->extra.find(u"series_name");
        // Episodes without a text name all share one series.
        const QString seriesName = name && name->isText() ? name->toText() : UnknownSeriesName;
        auto it = seriesIndex.constFind(seriesName);
        int index;
        if (it == seriesIndex.constEnd()) {
            index = int(series.size());
            seriesIndex.insert(seriesName, index);
            series.emplace_back(seriesName, ContentList());
        } else {
            index = it.value();
        }
        series[index].second.push_back(episode);
    }
    ContentList out;
    out.reserve(series.size());
    for (auto &[name, list] : series)
        out.push_back(buildLocalSeriesItem(name, std::move(list)));
    return out;
}

} // namespace kelm

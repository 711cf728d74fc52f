/*
 * Builds the home rows from the index of unlocked items. The recent rows walk the index backwards
 * until they are full. Continue watching goes the other way round: it filters and sorts the saved
 * positions, finds their items in one pass over the index, then drops live items and other
 * languages. Both ask LanguageMatch, which remembers its answer per group for the length of one
 * computation.
 */
#include "catalogue/views/homerows.h"

#include "catalogue/views/contentlanguage.h"
#include "catalogue/views/unlockedcatalogue.h"
#include "core/resume/resumenotifier.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace kelm {

namespace {

// Whether an item's group matches the language, worked out once per group.
class LanguageMatch {
public:
    // Index and code are kept by reference, so both must outlive this object; it is meant as a
    // local of one computation.
    LanguageMatch(const CatalogueIndex &index, const QString &code)
        : m_index(index), m_code(code), m_known(size_t(index.groups().size()), Unknown)
    {
    }

    bool operator()(int item)
    {
        const int slot = m_index.groupSlot(item);
        if (slot < 0) {
            // Items without a group have slot -1, which has no place in the vector, so their
            // answer is kept apart.
            if (m_ungrouped == Unknown)
                m_ungrouped = matchesContentLanguage(QString(), m_code) ? Yes : No;
            return m_ungrouped == Yes;
        }
        // A reference, so the answer is stored for the group's next item and the costly text
        // searches run once per group.
        qint8 &known = m_known[size_t(slot)];
        if (known == Unknown)
            known = matchesContentLanguage(m_index.groups().at(slot), m_code) ? Yes : No;
        return known == Yes;
    }

private:
    enum : qint8 { Unknown = -1, No = 0, Yes = 1 };
    const CatalogueIndex &m_index;
    const QString &m_code;
    std::vector<qint8> m_known;
    qint8 m_ungrouped = Unknown;
};

QString languageOf(StateContainer &c)
{
    Result<ContentLanguageNotifier *> language = c.read(contentLanguageProvider);
    // The fallback is the same code the setting has by default.
    return language ? (*language)->value() : QStringLiteral("FR");
}

Provider<ComputedHolder<ContentList>> recentProvider(const char *name, ItemKind kind)
{
    return computedProvider<ContentList>(
        name,
        [kind](StateContainer &c) -> ContentList {
            Result<ComputedHolder<CatalogueIndex> *> index = c.read(unlockedCatalogueProvider);
            return index ? recentItems((*index)->value(), kind, languageOf(c)) : ContentList();
        },
        unlockedCatalogueProvider, contentLanguageProvider);
}

} // namespace

bool isResumeFinished(const ResumeEntry &entry)
{
    // The finished mark is tested first because it is not a real position to work out progress
    // from.
    return entry.seconds == ResumeFinishedSeconds || resumeProgress(entry) > 0.95;
}

ContentList recentItems(const CatalogueIndex &index, ItemKind kind, const QString &languageCode, int limit)
{
    ContentList out;
    LanguageMatch matches(index, languageCode);
    const ContentList &items = index.items();
    // Starting at the end gives the last items first and lets the walk stop once the row is full.
    // The language test comes last as the dearest of the three.
    for (int i = index.size() - 1; i >= 0 && int(out.size()) < limit; --i)
        if (index.isItem(i) && index.kind(i) == kind && matches(i))
            out.push_back(items[size_t(i)]);
    return out;
}

ContinueWatchingList computeContinueWatching(const CatalogueIndex &index, const ResumeMap &positions,
                                             const QString &languageCode, int limit)
{
    if (index.isEmpty())
        return {};
    std::vector<std::pair<QString, ResumeEntry>> unfinished;
    for (auto it = positions.cbegin(); it != positions.cend(); ++it)
        if (!isResumeFinished(it.value()))
            unfinished.emplace_back(it.key(), it.value());
    if (unfinished.empty())
        return {};
    // Ids are the map's keys and so differ, which makes this order complete: equal times cannot
    // swap places between two computations, although std::sort is not stable.
    std::sort(unfinished.begin(), unfinished.end(), [](const auto &a, const auto &b) {
        if (a.second.ts != b.second.ts)
            return a.second.ts > b.second.ts;
        return a.first < b.first;
    });

    // One pass over the list for the first item of each wanted id.
    QHash<QString, int> firstItem;
    firstItem.reserve(qsizetype(unfinished.size()));
    QSet<QString> wanted;
    wanted.reserve(qsizetype(unfinished.size()));
    for (const auto &[id, entry] : unfinished)
        wanted.insert(id);
    // Most items are ruled out by their precomputed hash, without reading the item or comparing
    // texts.
    const IdHashSet wantedHashes(wanted);
    const ContentList &items = index.items();
    // Stops once each wanted id has its item; a single id missing from the catalogue makes the
    // walk go to the end.
    for (int i = 0; i < index.size() && firstItem.size() < wanted.size(); ++i) {
        if (!index.isItem(i) || !wantedHashes.mayContain(index.idHash(i)))
            continue;
        const QString &id = items[size_t(i)]->id;
        // A hash can match by collision, so the id itself decides. The second test keeps the first
        // item of a repeated id: at positions 4 and 9, 4 stays.
        if (wanted.contains(id) && !firstItem.contains(id))
            firstItem.insert(id, i);
    }

    ContinueWatchingList out;
    LanguageMatch matches(index, languageCode);
    // Following the sorted positions keeps the newest first. Skipped ones do not use up the limit:
    // of 25 positions with 3 on live items, 20 of the other 22 can still be listed.
    for (const auto &[id, entry] : unfinished) {
        const int i = firstItem.value(id, -1);
        if (i < 0 || index.kind(i) == ItemKind::Live || !matches(i))
            continue;
        out.push_back({items[size_t(i)], entry});
        if (int(out.size()) >= limit)
            break;
    }
    return out;
}

const Provider<ComputedHolder<ContentList>> recentMoviesProvider = recentProvider("recentMoviesProvider", ItemKind::Film);
const Provider<ComputedHolder<ContentList>> recentSeriesProvider =
    recentProvider("recentSeriesProvider", ItemKind::Series);

const Provider<ComputedHolder<ContinueWatchingList>> continueWatchingProvider = computedProvider<ContinueWatchingList>(
    "continueWatchingProvider",
    [](StateContainer &c) -> ContinueWatchingList {
        Result<ComputedHolder<CatalogueIndex> *> index = c.read(unlockedCatalogueProvider);
        Result<ResumeNotifier *> positions = c.read(resumeProvider);
        // The row needs both the items and the positions, whereas the language has a fallback.
        if (!index || !positions)
            return {};
        return computeContinueWatching((*index)->value(), (*positions)->value(), languageOf(c));
    },
    unlockedCatalogueProvider, resumeProvider, contentLanguageProvider);

} // namespace kelm

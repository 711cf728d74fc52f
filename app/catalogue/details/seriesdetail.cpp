/*
 * Drives a series page from loading to playback. A load replaces the seasons, account and error
 * text, lists one season in the episode model, then starts a metadata step that refines the info.
 * Taps and selections are resolved against the listed season and become player items, which are
 * pushed to the navigator as a playlist. Loads, metadata steps and refreshes each have their own
 * generation counter, compared after every wait, so one kind does not cancel another.
 */
#include "catalogue/details/seriesdetail.h"

#include "catalogue/details/seriestmdbmemo.h"
#include "catalogue/details/tmdbtitles.h"
#include "catalogue/logging.h"
#include "catalogue/metadata/tmdbclient.h"
#include "core/navigation/navigator.h"
#include "core/resume/resumenotifier.h"
#include "core/settings/settings.h"
#include "core/text/languagenotifier.h"

namespace kelm {

SeriesDetail::SeriesDetail(StateContainer &container, ContentItemPtr series, QPointer<TmdbClient> tmdb,
                           SeriesLoadOptions options, QObject *parent)
    : QObject(parent), m_container(container),
      m_series(series ? std::move(series) : makeContentItem()), m_tmdb(std::move(tmdb)),
      m_options(std::move(options)), m_episodes(new SeriesEpisodeModel(this)), m_info(initialSeriesInfo(*m_series))
{
    // The watch reports later changes, and the direct call below gives the model its positions
    // from the start. A failed read counts as no positions at all.
    auto followPositions = [this] {
        Result<ResumeNotifier *> positions = m_container.read(resumeProvider);
        m_episodes->setPositions(positions ? (*positions)->value() : ResumeMap());
    };
    m_container.watch(resumeProvider, this, followPositions);
    followPositions();
}

SeriesDetail::~SeriesDetail() = default;

SeriesDetail::Body SeriesDetail::body() const
{
    // Loading is tested first, so the spinner hides an earlier error or the listed episodes while
    // a load or refresh runs.
    if (loading())
        return Loading;
    if (!m_errorText.isEmpty())
        return Failed;
    const SeriesSeason *season = listedSeason();
    return season && !season->episodes.empty() ? Episodes : NoEpisodes;
}

QStringList SeriesDetail::seasonKeys() const
{
    QStringList keys;
    keys.reserve(qsizetype(m_seasons.size()));
    for (const SeriesSeason &season : m_seasons)
        keys << season.key;
    return keys;
}

void SeriesDetail::load()
{
    runLoad();
}

void SeriesDetail::retry()
{
    // No bodyChanged is needed here for the cleared error, because runLoad emits it before its
    // first wait.
    m_errorText.clear();
    m_seasons.clear();
    m_selectedSeason.clear();
    m_episodes->showSeason(nullptr);
    Q_EMIT seasonsChanged();
    runLoad();
}

void SeriesDetail::refreshTmdbInfo()
{
    runRefresh();
}

QCoro::Task<> SeriesDetail::runLoad()
{
    const quint64 generation = ++m_loadGeneration;
    QPointer<SeriesDetail> self(this);
    m_loadRunning = true;
    Q_EMIT bodyChanged();

    QCoro::Task<SeriesEpisodeLoad> loading = loadSeriesEpisodes(m_series, Settings::of(m_container), m_options);
    SeriesEpisodeLoad load = co_await std::move(loading);
    // The self test must come first, since reading the member counter of a destroyed page would be
    // invalid. An outdated load leaves m_loadRunning alone, as the newer load still needs the
    // spinner and clears it itself.
    if (!self || generation != m_loadGeneration)
        co_return; // the page went, or a retry took over
    applyLoad(std::move(load));
    // The task starts running at once and goes on after its handle is dropped. It has to follow
    // applyLoad, because it searches with the loaded name and merges into the loaded info.
    runTmdbStep(); // after a failure as well; not awaited
    m_loadRunning = false;
    Q_EMIT bodyChanged();
}

void SeriesDetail::applyLoad(SeriesEpisodeLoad load)
{
    m_seasons = std::move(load.seasons);
    m_account = std::move(load.account);
    m_errorText = std::move(load.errorText);
    // A reply without a description keeps the info the page already shows.
    if (load.info) {
        m_info = std::move(*load.info);
        Q_EMIT infoChanged();
    }
    listSeason(load.selectedSeason);
    Q_EMIT seasonsChanged();
}

QCoro::Task<> SeriesDetail::runTmdbStep()
{
    // The number is taken before the memo is consulted, so an answer found there also outdates a
    // lookup still waiting.
    const quint64 generation = ++m_tmdbGeneration;
    QPointer<SeriesDetail> self(this);
    const QString seriesId = m_series->id;
    SeriesTmdbMemo &memo = m_container.get(seriesTmdbMemoProvider);
    if (std::optional<TmdbResult> known = memo.find(seriesId)) {
        mergeSeriesTmdbInfo(m_info, *known);
        Q_EMIT infoChanged();
        co_return;
    }
    QPointer<TmdbClient> tmdb = m_tmdb;
    if (!tmdb)
        co_return;
    // The name from the loaded info is preferred, and the item's own name serves only when that
    // one is empty.
    const QString title = seriesTmdbTitle(m_info.name.isEmpty() ? m_series->name : m_info.name);
    QCoro::Task<std::optional<TmdbResult>> lookup = tmdb->lookupTmdb(title);
    const std::optional<TmdbResult> found = co_await std::move(lookup);
    // An answer that is outdated or empty is neither merged nor remembered, so a later step for
    // this series can ask the service again.
    if (!self || generation != m_tmdbGeneration || !found)
        co_return;
    m_container.get(seriesTmdbMemoProvider).remember(seriesId, *found);
    mergeSeriesTmdbInfo(m_info, *found);
    Q_EMIT infoChanged();
}

QCoro::Task<> SeriesDetail::runRefresh()
{
    const quint64 generation = ++m_refreshGeneration;
    QPointer<SeriesDetail> self(this);
    m_refreshRunning = true;
    Q_EMIT bodyChanged();
    QCoro::Task<> step = runTmdbStep();
    // Awaiting the step keeps the spinner up until it ends. The step reports no outcome, so the
    // closing message appears whether or not anything was found, and also when there is no client.
    co_await std::move(step);
    if (!self || generation != m_refreshGeneration)
        co_return;
    m_refreshRunning = false;
    Q_EMIT bodyChanged();
    const QString done = m_container.get(languageProvider).translate(QStringLiteral("test_finished"));
    navigator().showMessage(done, MessageKind::Info);
}

const SeriesSeason *SeriesDetail::listedSeason() const
{
    // The pointer leads into m_seasons and is valid only until the seasons are replaced or
    // cleared. It is null when no season is listed.
    return findSeason(m_seasons, m_selectedSeason);
}

void SeriesDetail::listSeason(const QString &key)
{
    // A season that is missing or empty is never listed while another one exists.
    const SeriesSeason *season = findSeason(m_seasons, key);
    // With seasons "1" and "2", asking for "3" lists "1". The first season is taken even if it is
    // empty itself, and body() then gives NoEpisodes. With no season at all the key becomes empty
    // and the model gets null.
    if ((!season || season->episodes.empty()) && !m_seasons.empty())
        season = &m_seasons.front();
    m_selectedSeason = season ? season->key : QString();
    m_episodes->showSeason(season);
}

void SeriesDetail::selectSeason(const QString &key)
{
    if (key == m_selectedSeason)
        return;
    listSeason(key);
    Q_EMIT seasonsChanged();
    Q_EMIT bodyChanged();
}

void SeriesDetail::toggleMultiSelect()
{
    m_multiSelect = !m_multiSelect;
    m_selectedIds.clear();
    m_episodes->setSelectedIds(m_selectedIds);
    Q_EMIT selectionChanged();
}

void SeriesDetail::toggleSelected(const QString &id)
{
    // QSet::remove returns true when the id was present, so one call both tests and unselects, and
    // the insert runs only for an id that was not selected.
    if (!m_selectedIds.remove(id))
        m_selectedIds.insert(id);
    m_episodes->setSelectedIds(m_selectedIds);
    Q_EMIT selectionChanged();
}

void SeriesDetail::tapEpisode(int row)
{
    const SeriesEpisode *episode = m_episodes->episodeAt(row);
    const SeriesSeason *season = listedSeason();
    if (!episode || !season)
        return;
    if (m_multiSelect) {
        toggleSelected(episode->id);
        return;
    }
    // The whole season is handed over with the tapped episode as the starting point, so playback
    // can go on to its neighbours.
    std::optional<EpisodePlaylist> playlist = seasonPlaylist(*season, playback(), episode->id);
    if (!playlist) {
        qCInfo(lcCatalogue).noquote() << "ℹ️ Épisode sans adresse, rien à lire : " + episode->title;
        return;
    }
    navigator().push(Routes::player(std::move(playlist->items), playlist->startIndex));
}

void SeriesDetail::longPressEpisode(int row)
{
    const SeriesEpisode *episode = m_episodes->episodeAt(row);
    if (!episode)
        return;
    const QString id = episode->id;
    // The old selection is dropped only on entering multi-select. A long press while it is already
    // on just toggles the row and keeps the other choices.
    if (!m_multiSelect) {
        m_multiSelect = true;
        m_selectedIds.clear();
    }
    toggleSelected(id);
}

void SeriesDetail::playSelected()
{
    const SeriesSeason *season = listedSeason();
    if (!season || m_selectedIds.isEmpty())
        return;
    std::optional<EpisodePlaylist> playlist = selectionPlaylist(*season, playback(), m_selectedIds);
    if (!playlist)
        return;
    navigator().push(Routes::player(std::move(playlist->items), playlist->startIndex));
}

ContentItemPtr SeriesDetail::episodeItem(int row) const
{
    const SeriesEpisode *episode = m_episodes->episodeAt(row);
    const SeriesSeason *season = listedSeason();
    if (!episode || !season)
        return nullptr;
    return seriesEpisodeItem(*episode, playback(), season->key);
}

ContentList SeriesDetail::selectedEpisodeItems() const
{
    ContentList items;
    if (m_selectedIds.isEmpty())
        return items;
    // The selection holds ids without their season, so every season is searched. Selected episodes
    // that have no address are left out.
    for (const SeriesSeason &season : m_seasons) {
        std::optional<EpisodePlaylist> chosen = selectionPlaylist(season, playback(), m_selectedIds);
        if (chosen)
            items.insert(items.end(), chosen->items.begin(), chosen->items.end());
    }
    return items;
}

SeriesPlayback SeriesDetail::playback() const
{
    // The result holds a raw pointer to the series, so it must not outlive m_series. The cover is
    // the one known at the time of the call.
    return SeriesPlayback{m_series.get(), m_account, m_info.cover};
}

} // namespace kelm

/*
 * Holds the state object of one series page and passes its episodes to the download queue. open()
 * must come first: until it has built m_detail, both download requests return without effect.
 * close() and the back action share one path, a pop of the current route.
 */
#include "features/details/seriesdetailcontroller.h"

#include "catalogue/metadata/apptmdbclient.h"
#include "catalogue/metadata/tmdbclient.h"
#include "core/input/appaction.h"
#include "core/navigation/navigator.h"
#include "core/state/statecontainer.h"
#include "features/details/logging.h"
#include "recording/downloads/downloadaction.h"

#include <QTimer>

namespace kelm {

SeriesDetailController::SeriesDetailController(QObject *parent)
    : SeriesDetailController(StateContainer::current(), parent)
{
}

SeriesDetailController::SeriesDetailController(StateContainer *container, QObject *parent)
    : QObject(parent), m_container(container)
{
}

void SeriesDetailController::open(const QVariant &series)
{
    // A second open is ignored, so m_detail never changes once set and detailChanged fires once.
    if (m_detail || !m_container)
        return;
    const ContentItemPtr item = series.value<ContentItemPtr>();
    if (!item) {
        qCWarning(lcDetails) << "⚠️ Page de série sans série";
        return;
    }
    // A client set before open() is used as it is.
    if (!m_tmdb)
        m_tmdb = createAppTmdbClient(m_container->boxStore(), this);
    m_detail = new SeriesDetail(*m_container, item, m_tmdb, m_options, this);
    Q_EMIT detailChanged();
    // The zero timer runs load from the event loop, after detailChanged's direct handlers; with
    // m_detail as context, it is dropped if that object goes first.
    QTimer::singleShot(0, m_detail, &SeriesDetail::load);
}

void SeriesDetailController::requestDownload(int row)
{
    ContentItemPtr episode = m_detail ? m_detail->episodeItem(row) : nullptr;
    if (!episode || !m_container)
        return;
    Q_EMIT downloadRequested(episode);
    DownloadAction::enqueueAndTell(*m_container, *episode);
}

void SeriesDetailController::requestSelectionDownload()
{
    if (!m_detail || !m_container)
        return;
    // Unlike the single request, this one emits no downloadRequested.
    const ContentList episodes = m_detail->selectedEpisodeItems();
    if (episodes.empty())
        return;
    DownloadAction::enqueueAllAndTell(*m_container, episodes);
}

void SeriesDetailController::close()
{
    navigator().pop();
}

bool SeriesDetailController::handleAction(int action)
{
    if (action != int(AppAction::back))
        return false;
    close();
    return true;
}

} // namespace kelm

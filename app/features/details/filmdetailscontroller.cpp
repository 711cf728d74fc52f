/*
 * Opens one item of a list as a FilmDetails object and turns its requests into navigation. open()
 * has to succeed first: until then activate() and requestDownload() do nothing. The list and index
 * are kept because the play request comes later and hands both to the player.
 */
#include "features/details/filmdetailscontroller.h"

#include "catalogue/metadata/apptmdbclient.h"
#include "catalogue/metadata/tmdbclient.h"
#include "core/input/appaction.h"
#include "core/navigation/navigator.h"
#include "core/state/statecontainer.h"
#include "features/details/logging.h"
#include "recording/downloads/downloadaction.h"

#include <QTimer>

namespace kelm {

FilmDetailsController::FilmDetailsController(QObject *parent)
    : FilmDetailsController(StateContainer::current(), parent)
{
}

FilmDetailsController::FilmDetailsController(StateContainer *container, QObject *parent)
    : QObject(parent), m_container(container)
{
}

void FilmDetailsController::open(const QVariant &playlist, int startIndex)
{
    if (m_details)
        return; // one item per dialog
    m_playlist = playlist.value<ContentList>();
    // The bounds are tested before the entry is read. A refused call leaves m_details null, so
    // open() can be called again.
    if (startIndex < 0 || startIndex >= int(m_playlist.size()) || !m_playlist[size_t(startIndex)]) {
        qCWarning(lcDetails) << "⚠️ Fiche sans élément";
        return;
    }
    m_startIndex = startIndex;
    // A client given through setTmdbClient is kept; the app's own is made only when there is none
    // and a container exists.
    if (!m_tmdb && m_container)
        m_tmdb = createAppTmdbClient(m_container->boxStore(), this);
    m_details = new FilmDetails(m_playlist[size_t(startIndex)], m_tmdb, this);
    connect(m_details, &FilmDetails::playRequested, this, [this] {
        // The player takes the dialog's place: back from it returns to the opener.
        navigator().replace(Routes::player(m_playlist, m_startIndex));
    });
    connect(m_details, &FilmDetails::seriesPageRequested, this,
            [](const ContentItemPtr &series) { navigator().replace(Routes::seriesDetail(series)); });
    Q_EMIT detailsChanged();
    // The zero timer lets the current event finish first. With m_details as its context, the call
    // is dropped if that object is destroyed before then.
    if (m_details->searchesAutomatically())
        QTimer::singleShot(0, m_details, &FilmDetails::startAutomaticSearch);
}

void FilmDetailsController::activate()
{
    if (m_details)
        m_details->activate();
}

void FilmDetailsController::requestDownload()
{
    // Series are not queued from here, and the queue is reached through the container, so both are
    // checked before the signal goes out.
    if (!m_details || m_details->isSeries() || !m_container)
        return;
    Q_EMIT downloadRequested(m_details->item());
    // The queue says itself, in the message bar, that the film joined it or why it could not.
    DownloadAction::enqueueAndTell(*m_container, *m_details->item());
}

void FilmDetailsController::close()
{
    navigator().pop();
}

bool FilmDetailsController::handleAction(int action)
{
    if (action != int(AppAction::back))
        return false;
    close();
    return true;
}

} // namespace kelm

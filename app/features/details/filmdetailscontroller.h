#pragma once

#include "catalogue/details/filmdetails.h"
#include "catalogue/metadata/tmdbclient.h"
#include "core/records/contentitem.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace kelm {

class StateContainer;

// Behind the film details dialog of one item of a list: its state (picture, name, year, rating,
// description completed from the metadata service), and where its main button leads. A film
// plays the list from the item, in place of the dialog; a series' page takes the dialog's
// place, so that coming back from either returns to the opener.
class FilmDetailsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kelm::FilmDetails *details READ details NOTIFY detailsChanged)

public:
    explicit FilmDetailsController(QObject *parent = nullptr);
    FilmDetailsController(StateContainer *container, QObject *parent);

    FilmDetails *details() const { return m_details; }

    // Shows `playlist[startIndex]` (a ContentList in a QVariant, as the route gives it); the
    // automatic search, when the item needs one, starts once the dialog has been drawn.
    Q_INVOKABLE void open(const QVariant &playlist, int startIndex);
    // The main button: play (a film) or the series page.
    Q_INVOKABLE void activate();
    Q_INVOKABLE bool wideLayout(qreal windowWidth) const { return FilmDetails::usesWideLayout(windowWidth); }
    // The seam of a "download" action (provided by the recording side, not here).
    Q_INVOKABLE void requestDownload();
    Q_INVOKABLE void close();
    // A remote action: back closes the dialog; true when handled.
    Q_INVOKABLE bool handleAction(int action);

    // Tests give the metadata client (the app's own is made from the settings otherwise).
    void setTmdbClient(TmdbClient *tmdb) { m_tmdb = tmdb; }

Q_SIGNALS:
    void detailsChanged();
    void downloadRequested(kelm::ContentItemPtr item);

private:
    StateContainer *m_container;
    QPointer<TmdbClient> m_tmdb;
    FilmDetails *m_details = nullptr;
    ContentList m_playlist;
    int m_startIndex = 0;
};

} // namespace kelm

#pragma once

#include "catalogue/details/seriesdetail.h"
#include "catalogue/metadata/tmdbclient.h"
#include "core/records/contentitem.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace kelm {

class StateContainer;

// Behind the series page: the page's state for one series (loads, seasons, episode rows and
// their marks, multi-select), the back control and the download actions.
class SeriesDetailController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kelm::SeriesDetail *detail READ detail NOTIFY detailChanged)

public:
    explicit SeriesDetailController(QObject *parent = nullptr);
    SeriesDetailController(StateContainer *container, QObject *parent);

    SeriesDetail *detail() const { return m_detail; }

    // The page of the series (a ContentItemPtr in a QVariant, as the route gives it); the load
    // starts once the page has been drawn.
    Q_INVOKABLE void open(const QVariant &series);
    // A row's download button: its episode joins the download queue (once), and the message
    // bar says so.
    Q_INVOKABLE void requestDownload(int row);
    // The multi-select's download button: every selected episode, of every season, joins the
    // queue once, with one message for them all.
    Q_INVOKABLE void requestSelectionDownload();
    Q_INVOKABLE void close();
    // A remote action: back closes the page; true when handled.
    Q_INVOKABLE bool handleAction(int action);

    // Tests shorten the request and give the metadata client.
    void setLoadOptions(SeriesLoadOptions options) { m_options = std::move(options); }
    void setTmdbClient(TmdbClient *tmdb) { m_tmdb = tmdb; }

Q_SIGNALS:
    void detailChanged();
    void downloadRequested(kelm::ContentItemPtr item);

private:
    StateContainer *m_container;
    QPointer<TmdbClient> m_tmdb;
    SeriesLoadOptions m_options;
    SeriesDetail *m_detail = nullptr;
};

} // namespace kelm

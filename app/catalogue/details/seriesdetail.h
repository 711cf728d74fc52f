#pragma once

#include "catalogue/details/seriesdata.h"
#include "catalogue/details/seriesepisodeloader.h"
#include "catalogue/details/seriesepisodemodel.h"
#include "core/records/contentitem.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace kelm {

class StateContainer;
class TmdbClient;

// The state of one series page: the series' info, its seasons and the episodes of the chosen
// season with their marks, multi-select, and the loads behind them. Local and Xtream series
// alike. Everything applies only while the page lives: a load or metadata step that ends after
// the page went, or after a newer one started (a retry), is dropped without a trace.
class SeriesDetail : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the series page's controller")
    Q_PROPERTY(Body body READ body NOTIFY bodyChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY bodyChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY bodyChanged)
    Q_PROPERTY(QString title READ title NOTIFY infoChanged)
    Q_PROPERTY(QString cover READ cover NOTIFY infoChanged) // "" : a placeholder
    Q_PROPERTY(QString plot READ plot NOTIFY infoChanged)   // "" : the "no description" text
    Q_PROPERTY(QString genre READ genre NOTIFY infoChanged) // "" : "?"
    Q_PROPERTY(QStringList seasonKeys READ seasonKeys NOTIFY seasonsChanged)
    Q_PROPERTY(QString selectedSeason READ selectedSeason NOTIFY seasonsChanged)
    Q_PROPERTY(bool multiSelect READ multiSelect NOTIFY selectionChanged)
    // Selected episodes of every season: the count on the "play the selection" button.
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(SeriesEpisodeModel *episodes READ episodes CONSTANT)

public:
    // What fills the page under its top bar.
    enum Body {
        Loading,    // a spinner
        Failed,     // the error text and a retry button
        NoEpisodes, // no season, or the listed season has no episode
        Episodes,   // the season bar and the episode rows
    };
    Q_ENUM(Body)

    // `tmdb` may be null: the page then keeps the info it has. The page starts loading (it
    // shows the spinner) but requests nothing before load().
    SeriesDetail(StateContainer &container, ContentItemPtr series, QPointer<TmdbClient> tmdb,
                 SeriesLoadOptions options = {}, QObject *parent = nullptr);
    ~SeriesDetail() override;

    Body body() const;
    bool loading() const { return m_loadRunning || m_refreshRunning; }
    QString errorText() const { return m_errorText; }
    QString title() const { return m_info.name.isEmpty() ? m_series->name : m_info.name; }
    QString cover() const { return m_info.cover; }
    QString plot() const { return m_info.plot; }
    QString genre() const { return m_info.genre; }
    QStringList seasonKeys() const;
    QString selectedSeason() const { return m_selectedSeason; }
    bool multiSelect() const { return m_multiSelect; }
    int selectedCount() const { return int(m_selectedIds.size()); }
    SeriesEpisodeModel *episodes() const { return m_episodes; }

    const ContentItemPtr &series() const { return m_series; }
    const SeriesInfo &info() const { return m_info; }
    const SeriesSeasons &seasons() const { return m_seasons; }
    const std::optional<XtreamAccount> &account() const { return m_account; }

    // Loads the episodes, then completes the info from the metadata service (not awaited).
    // The page calls it once its first frame is drawn.
    Q_INVOKABLE void load();
    // After a failure: the error cleared, the seasons emptied, then load() again.
    Q_INVOKABLE void retry();
    // The metadata step again, under the spinner, then the "Test Terminé" message bar.
    Q_INVOKABLE void refreshTmdbInfo();

    Q_INVOKABLE void selectSeason(const QString &key);
    // Multi-select on or off; the selection is emptied either way.
    Q_INVOKABLE void toggleMultiSelect();
    // A tap: in multi-select the row's episode is selected or unselected; otherwise the season
    // plays from that episode.
    Q_INVOKABLE void tapEpisode(int row);
    // A long press: multi-select on (when off), then the row's episode toggled.
    Q_INVOKABLE void longPressEpisode(int row);
    // The selected episodes of the listed season, in season order; nothing when none of the
    // selection belongs to it.
    Q_INVOKABLE void playSelected();
    // The player item of a row's episode (what a download of it would fetch); null when the
    // episode cannot be played.
    ContentItemPtr episodeItem(int row) const;
    // The player items of the selected episodes of every season, seasons in their order and
    // each season in its own: what a download of the selection fetches.
    ContentList selectedEpisodeItems() const;

Q_SIGNALS:
    void bodyChanged();
    void infoChanged();
    void seasonsChanged();
    void selectionChanged();

private:
    QCoro::Task<> runLoad();
    QCoro::Task<> runTmdbStep();
    QCoro::Task<> runRefresh();
    void applyLoad(SeriesEpisodeLoad load);
    void listSeason(const QString &key);
    void toggleSelected(const QString &id);
    SeriesPlayback playback() const;
    const SeriesSeason *listedSeason() const;

    StateContainer &m_container;
    ContentItemPtr m_series;
    QPointer<TmdbClient> m_tmdb;
    SeriesLoadOptions m_options;
    SeriesEpisodeModel *m_episodes;

    SeriesInfo m_info;
    SeriesSeasons m_seasons;
    QString m_selectedSeason;
    std::optional<XtreamAccount> m_account;
    QString m_errorText;
    bool m_loadRunning = true;
    bool m_refreshRunning = false;
    bool m_multiSelect = false;
    QSet<QString> m_selectedIds;
    // A step applies its result only while it is the newest of its kind.
    quint64 m_loadGeneration = 0;
    quint64 m_tmdbGeneration = 0;
    quint64 m_refreshGeneration = 0;
};

} // namespace kelm

#pragma once

#include "core/records/contentitem.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace kelm {

class TmdbClient;

// The state of the film details dialog for one film or series: picture, name, year, rating
// and description, completed from the metadata service when the item carries no plot. It
// changes nothing in the item and stores nothing. A search's answer applies only while the
// dialog lives and while no newer search started.
class FilmDetails : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the details dialog's controller")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(bool isSeries READ isSeries CONSTANT)
    Q_PROPERTY(QString description READ description NOTIFY changed)
    Q_PROPERTY(QString image READ image NOTIFY changed) // "" : a black box
    Q_PROPERTY(QString year READ year NOTIFY changed)   // "" : no chip
    Q_PROPERTY(QString rating READ rating NOTIFY changed) // "" : no chip
    Q_PROPERTY(bool searching READ searching NOTIFY changed)

public:
    // Texts the description shows while it has none of its own, and after a search.
    static inline const QString Loading = QStringLiteral("Chargement...");
    static inline const QString AutomaticSearch = QStringLiteral("Recherche Auto TMDB...");
    static inline const QString Searching = QStringLiteral("Recherche TMDB en cours...");
    static inline const QString NothingFound = QStringLiteral("Aucun résultat TMDB.");

    // The state is read from the item; when its plot is missing, empty or a placeholder
    // ("chargement", "pas de description"), the description already says the automatic search
    // is coming. `tmdb` may be null: every search then finds nothing.
    FilmDetails(ContentItemPtr item, QPointer<TmdbClient> tmdb, QObject *parent = nullptr);
    ~FilmDetails() override;

    QString name() const { return m_item->name; }
    bool isSeries() const { return m_isSeries; }
    QString description() const { return m_description; }
    QString image() const { return m_image; }
    QString year() const { return m_year; }
    QString rating() const { return m_rating; }
    bool searching() const { return m_searchesRunning > 0; }
    const ContentItemPtr &item() const { return m_item; }

    // Whether opening the dialog searches by itself.
    bool searchesAutomatically() const { return m_automatic; }
    // The automatic search, when there is one; the dialog calls it once its first frame is drawn.
    Q_INVOKABLE void startAutomaticSearch();
    // "Chercher TMDB": a search with the cleaned title of the item's name.
    Q_INVOKABLE void searchTmdb();

    // The main button: the play action for a film; for a series, the way to its page.
    Q_INVOKABLE void activate();
    // Its text: "LECTURE" for a film; for a series "ÉPISODES" in the wide layout, "VOIR" in
    // the narrow one.
    Q_INVOKABLE QString mainButtonText(bool wideLayout) const;
    // The wide layout is for windows wider than 600 logical pixels.
    static bool usesWideLayout(qreal windowWidth) { return windowWidth > 600; }

Q_SIGNALS:
    void changed();
    // A film's main button: the opener plays the item.
    void playRequested();
    // A series' main button: the dialog closes and the series page opens with the item.
    void seriesPageRequested(kelm::ContentItemPtr series);

private:
    QCoro::Task<> runSearch();

    ContentItemPtr m_item;
    QPointer<TmdbClient> m_tmdb;
    bool m_isSeries = false;
    bool m_automatic = false;
    QString m_description = Loading;
    QString m_image;
    QString m_year;
    QString m_rating;
    int m_searchesRunning = 0;
    quint64 m_searchGeneration = 0;
};

} // namespace kelm

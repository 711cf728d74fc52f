/*
 * Builds the dialog's texts from the item once, then lets metadata searches overwrite them. The
 * automatic search and the button's search share one coroutine, which shows a progress text,
 * awaits the client and merges the answer into the fields. Each search takes a number from a
 * shared counter, and that number decides whether its answer may still be used.
 */
#include "catalogue/details/filmdetails.h"

#include "catalogue/details/extratext.h"
#include "catalogue/details/tmdbtitles.h"
#include "catalogue/metadata/tmdbclient.h"

namespace kelm {

FilmDetails::FilmDetails(ContentItemPtr item, QPointer<TmdbClient> tmdb, QObject *parent)
    : QObject(parent), m_item(item ? std::move(item) : makeContentItem()), m_tmdb(std::move(tmdb))
{
    if (const BoxValue *plot = m_item->extra.find(u"plot"); plot && plot->isText())
        m_description = plot->toText();
    m_rating = extraText(*m_item, u"rating").value_or(QString());
    m_year = extraText(*m_item, u"year").value_or(QString());
    m_isSeries = m_item->extra.text(u"type") == u"series";
    m_image = m_item->logo.value_or(QString());

    // The test ignores case and looks anywhere in the text, so a plot of "Chargement..." counts as
    // missing just as an empty one does.
    const QString lowered = m_description.toLower();
    m_automatic = m_description.isEmpty() || lowered.contains(u"chargement") || lowered.contains(u"pas de description");
    if (m_automatic)
        m_description = AutomaticSearch;
}

FilmDetails::~FilmDetails() = default;

void FilmDetails::startAutomaticSearch()
{
    if (m_automatic)
        runSearch();
}

void FilmDetails::searchTmdb()
{
    runSearch();
}

QCoro::Task<> FilmDetails::runSearch()
{
    const quint64 generation = ++m_searchGeneration;
    QPointer<FilmDetails> self(this);
    ++m_searchesRunning;
    m_description = Searching;
    Q_EMIT changed();

    std::optional<TmdbResult> found;
    // With no client there is nothing to await, so the search ends with the NothingFound text
    // before the caller gets control back.
    if (QPointer<TmdbClient> tmdb = m_tmdb) {
        QCoro::Task<std::optional<TmdbResult>> lookup = tmdb->lookupTmdb(cleanTitleForTmdb(m_item->name));
        found = co_await std::move(lookup);
    }
    if (!self)
        co_return; // the dialog closed meanwhile
    // The count drops even for an outdated search. With two overlapping searches it goes 2, 1, 0,
    // so searching() stays true until both have ended, while only the second may write its answer.
    --m_searchesRunning;
    if (generation == m_searchGeneration) {
        if (found) {
            // The service's blank overview reads as the usual placeholder; a rating or year it
            // does not know leaves the item's own.
            m_description = found->overview.isEmpty() ? QStringLiteral("Pas de description disponible.")
                                                      : found->overview;
            if (found->cover)
                m_image = *found->cover;
            if (!found->rating.isEmpty())
                m_rating = found->rating;
            if (!found->year.isEmpty())
                m_year = found->year;
        } else {
            m_description = NothingFound;
        }
    }
    Q_EMIT changed();
}

void FilmDetails::activate()
{
    if (m_isSeries)
        Q_EMIT seriesPageRequested(m_item);
    else
        Q_EMIT playRequested();
}

QString FilmDetails::mainButtonText(bool wideLayout) const
{
    if (!m_isSeries)
        return QStringLiteral("LECTURE");
    return wideLayout ? QStringLiteral("ÉPISODES") : QStringLiteral("VOIR");
}

} // namespace kelm

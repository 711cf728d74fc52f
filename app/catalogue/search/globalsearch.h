#pragma once

#include "catalogue/models/contentitemmodel.h"
#include "core/records/contentitem.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kelm {

class StateContainer;

// What the search screen shows and does: the field's text, the three tabs of visible hits
// (each a list model over the published results, for lazy grids) with their counts, opening a
// hit and the hit's sheet (favourite, hide). The results follow every keystroke and every
// change of the catalogue, the hidden groups and the hidden ids.
class GlobalSearch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the search screen's controller")
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(ContentItemModel *live READ live CONSTANT)
    Q_PROPERTY(ContentItemModel *movies READ movies CONSTANT)
    Q_PROPERTY(ContentItemModel *series READ series CONSTANT)
    Q_PROPERTY(int liveCount READ liveCount NOTIFY countsChanged)
    Q_PROPERTY(int movieCount READ movieCount NOTIFY countsChanged)
    Q_PROPERTY(int seriesCount READ seriesCount NOTIFY countsChanged)

public:
    enum Tab { LiveTab, MoviesTab, SeriesTab };
    Q_ENUM(Tab)

    // A new search starts with an empty field: the query kept from an earlier search is cleared.
    GlobalSearch(StateContainer &container, QObject *parent = nullptr);

    QString query() const;
    void setQuery(const QString &text);
    ContentItemModel *live() const { return m_live; }
    ContentItemModel *movies() const { return m_movies; }
    ContentItemModel *series() const { return m_series; }
    int liveCount() const { return m_live->count(); }
    int movieCount() const { return m_movies->count(); }
    int seriesCount() const { return m_series->count(); }

    // The clear button.
    Q_INVOKABLE void clear() { setQuery(QString()); }

    // The hit of a tab's row; null out of range.
    ContentItemPtr itemAt(Tab tab, int row) const;
    // A tap: a film or series opens its details (detailsRequested); anything else plays alone.
    Q_INVOKABLE void openResult(kelm::GlobalSearch::Tab tab, int row);

    // The sheet of a long press.
    Q_INVOKABLE bool isFavorite(const QString &id) const;
    Q_INVOKABLE void toggleFavorite(const QString &id);
    // The hit leaves the results and its tab's count at once.
    Q_INVOKABLE void hideItem(const QString &id);

Q_SIGNALS:
    void queryChanged();
    void countsChanged();
    // A film-like hit was tapped: the details dialog opens over the screen; its play action
    // plays the item alone.
    void detailsRequested(kelm::ContentItemPtr item);

private:
    ContentItemModel *model(Tab tab) const;
    void showResults();

    StateContainer &m_container;
    ContentItemModel *m_live;
    ContentItemModel *m_movies;
    ContentItemModel *m_series;
};

} // namespace kelm

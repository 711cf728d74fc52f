#pragma once

#include "catalogue/details/seriesdata.h"
#include "catalogue/details/seriesepisodeitems.h"
#include "core/resume/resumeentry.h"

#include <QAbstractListModel>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace kelm {

// The episode rows of the season the series page lists, with what each row shows: its title
// and its marks from the resume positions and the selection. New positions or a new selection
// change only the rows whose marks changed.
class SeriesEpisodeModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the series page")

public:
    // The first mark that holds decides the row's colours: selected, watched, in progress.
    enum RowState { Plain, InProgress, Watched, Selected };
    Q_ENUM(RowState)

    enum Role {
        EpisodeIdRole = Qt::UserRole + 1,
        TitleRole,      // formatEpisodeTitle
        WatchedRole,
        InProgressRole,
        SelectedRole,
        RowStateRole,
    };
    Q_ENUM(Role)

    explicit SeriesEpisodeModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Lists a season (or nothing, for null); its marks from the positions and selection held.
    void showSeason(const SeriesSeason *season);
    void setPositions(const ResumeMap &positions);
    void setSelectedIds(const QSet<QString> &ids);

    // The episode of a row; null out of range.
    const SeriesEpisode *episodeAt(int row) const;

private:
    struct Row {
        SeriesEpisode episode;
        QString title;
        EpisodeMarks marks;
        bool selected = false;
    };
    static RowState stateOf(const Row &row);
    void refreshMarks();

    std::vector<Row> m_rows;
    QString m_seasonKey;
    ResumeMap m_positions;
    QSet<QString> m_selected;
};

} // namespace kelm

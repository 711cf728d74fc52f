#pragma once

#include "catalogue/views/homerows.h"
#include "core/clock.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace kelm {

// "2h 5min restantes", "12 min restantes", or "" when the total is unknown, nothing is left,
// or less than a minute is.
QString remainingTimeLabel(const ResumeEntry &entry);

// How long ago the position was saved, in whole 24-hour periods (not calendar days):
// "Aujourd'hui", "Hier", "Il y a 3 jours", "Il y a 1 semaine(s)".
QString relativeDayLabel(qint64 savedAtMs, qint64 nowMs);

// The cards of the "Reprendre la lecture" row: one row per entry of continueWatchingProvider.
class ContinueWatchingModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the home screen")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        ItemIdRole = Qt::UserRole + 1,
        NameRole,
        LogoRole,      // "" without a logo
        ProgressRole,  // 0..1
        RemainingRole, // remainingTimeLabel
        WatchedRole,   // relativeDayLabel, as of the last reset
    };
    Q_ENUM(Role)

    using Snapshot = std::shared_ptr<const ContinueWatchingList>;

    explicit ContinueWatchingModel(const Clock &clock = systemClock(), QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return rowCount(); }
    void setEntries(Snapshot entries);
    const ContinueWatchingEntry *entryAt(int row) const;

Q_SIGNALS:
    void countChanged();

private:
    const Clock &m_clock;
    Snapshot m_entries;
    qint64 m_nowMs = 0;
};

} // namespace kelm

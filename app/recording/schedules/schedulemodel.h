#pragma once

#include "core/clock.h"
#include "recording/schedules/schedulesnotifier.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace kelm {

class StateContainer;

// The scheduled recordings for the schedules screen, latest start first, with each card's
// status, and the screen's actions. Follows schedulesProvider (reading it creates the
// holder and its check); statuses follow the clock while the model lives.
class ScheduleModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countsChanged)
    // Completed records: what the clean button would remove.
    Q_PROPERTY(int completedCount READ completedCount NOTIFY countsChanged)

public:
    enum Role {
        ScheduleIdRole = Qt::UserRole + 1,
        ChannelNameRole,
        StartRole,      // QDateTime
        EndRole,        // QDateTime
        StatusRole,     // "recording", "missed", "pending", "completed"
        StatusTextRole, // "EN COURS", "Manqué / Expiré", "En attente", "Terminé"
        DateLineRole,   // "jeu. 15 janv.  •  20:00 - 21:30"
    };
    Q_ENUM(Role)

    explicit ScheduleModel(QObject *parent = nullptr);
    ScheduleModel(StateContainer &container, const Clock &clock, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    int completedCount() const;

    // The card's delete button: stops the record's recording when it runs, then removes it
    // (not awaited). Gives the message to show: "Programmation supprimée".
    Q_INVOKABLE QString deleteSchedule(const QString &id);
    // The clean button: the dialog's question for the completed records, or "" when there is
    // none (the message bar then says noFinishedMessage()).
    Q_INVOKABLE QString purgeQuestion() const;
    Q_INVOKABLE static QString noFinishedMessage();
    // The dialog's "Supprimer": removes every completed record (not awaited) and gives the
    // message to show, counted before the purge: "3 enregistrements supprimés.".
    Q_INVOKABLE QString purgeFinished();

Q_SIGNALS:
    void countsChanged();

private:
    void follow(StateContainer &container);
    void setRecords(const ScheduleList &records);
    void refreshStatuses();

    const Clock &m_clock;
    QPointer<SchedulesNotifier> m_notifier;
    ScheduleList m_rows;
    QTimer m_statusTimer;
};

} // namespace kelm

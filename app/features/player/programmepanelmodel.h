#pragma once

#include "core/clock.h"
#include "features/player/programmepanel.h"
#include "playback/session/playbacksession.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace kelm {

class StateContainer;

// The programme panel of the player's side panel: the programmes of the channel its session
// plays, rebuilt on every change of the guide while the panel is shown, and the record button
// of a coming programme, which schedules its recording.
class ProgrammePanelModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kelm::PlaybackSession *session READ session WRITE setSession NOTIFY sessionChanged)
    // The panel is shown: only then is the guide read.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    // "loading", "error", "noGuide", "noProgramme" or "list".
    Q_PROPERTY(QString state READ state NOTIFY viewChanged)
    // The row of the current programme; -1 without one.
    Q_PROPERTY(int currentRow READ currentRow NOTIFY viewChanged)

public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        StartTextRole,  // "20:30"
        EndTextRole,
        LengthTextRole, // "45 min"
        TimingRole,     // "past", "current" or "coming"
        ProgressRole,   // of the current programme
    };
    Q_ENUM(Role)

    explicit ProgrammePanelModel(QObject *parent = nullptr);
    ProgrammePanelModel(StateContainer &container, const Clock &clock, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    PlaybackSession *session() const { return m_session; }
    void setSession(PlaybackSession *session);
    bool active() const { return m_active; }
    void setActive(bool active);
    QString state() const;
    int currentRow() const;
    const ProgrammePanelView &view() const { return m_view; }

    // A coming programme's record button: schedules its recording on the playing channel (its
    // name and catalogue address). The toast comes through toast() once the record is stored,
    // or with the error when it could not be.
    Q_INVOKABLE void scheduleRecording(int row);

Q_SIGNALS:
    void sessionChanged();
    void activeChanged();
    void viewChanged();
    void toast(const QString &text);

private:
    void rebuild();

    QPointer<StateContainer> m_container;
    const Clock &m_clock;
    QPointer<PlaybackSession> m_session;
    bool m_active = false;
    bool m_watching = false;
    ProgrammePanelView m_view;
};

} // namespace kelm

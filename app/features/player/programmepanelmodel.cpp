/*
 * Offers the programme panel to QML as a flat list model, and passes a request to record a coming
 * programme on to the schedules. A change of session, item, guide or visibility leads to one
 * rebuild, which recomputes the whole view and resets the model; rows and state are then read from
 * that stored view. While the panel is inactive, rebuilds are skipped, and activating it catches
 * up.
 */
#include "features/player/programmepanelmodel.h"

#include "catalogue/guide/epgprovider.h"
#include "core/state/statecontainer.h"
#include "playback/session/playbacksession.h"
#include "recording/schedules/schedulesnotifier.h"

#include <QDateTime>

namespace kelm {

namespace {

// In local time, which is what QDateTime gives by default.
QString hhmm(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm"));
}

QString timingName(ProgrammePanelView::Timing timing)
{
    switch (timing) {
    case ProgrammePanelView::Timing::Past:
        return QStringLiteral("past");
    case ProgrammePanelView::Timing::Current:
        return QStringLiteral("current");
    case ProgrammePanelView::Timing::Coming:
        return QStringLiteral("coming");
    }
    return QString();
}

} // namespace

// For QML, which passes no container: the current one is taken and may be null, so every use of it
// is checked.
ProgrammePanelModel::ProgrammePanelModel(QObject *parent)
    : QAbstractListModel(parent), m_container(StateContainer::current()), m_clock(systemClock())
{
}

// The container is kept by address, so it must outlive the model.
ProgrammePanelModel::ProgrammePanelModel(StateContainer &container, const Clock &clock, QObject *parent)
    : QAbstractListModel(parent), m_container(&container), m_clock(clock)
{
}

void ProgrammePanelModel::setSession(PlaybackSession *session)
{
    if (m_session == session)
        return;
    // Otherwise an item change in the old session would still rebuild this panel.
    if (m_session)
        m_session->disconnect(this);
    m_session = session;
    if (m_session)
        connect(m_session, &PlaybackSession::itemChanged, this, &ProgrammePanelModel::rebuild);
    Q_EMIT sessionChanged();
    rebuild();
}

void ProgrammePanelModel::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    // The watch is registered once and stays: hiding and showing the panel again does not add
    // another. Changes that come while it is hidden stop at the check in rebuild.
    if (m_active && !m_watching && m_container) {
        // Watched from the first showing on; a hidden panel ignores the changes.
        m_watching = true;
        m_container->watch(epgProvider, this, [this] { rebuild(); });
    }
    Q_EMIT activeChanged();
    rebuild();
}

void ProgrammePanelModel::rebuild()
{
    if (!m_active)
        return;
    GuideState guide;
    if (m_container) {
        if (Result<EpgNotifier *> holder = m_container->read(epgProvider))
            guide = (*holder)->state();
        else
            guide = GuideState{GuideState::Kind::Error, nullptr, holder.errorMessage()};
    }
    // Without a session or an item there is no epg id, which a loaded guide turns into the noGuide
    // state.
    const ContentItem *item = m_session ? m_session->item() : nullptr;
    beginResetModel();
    // The time is read once, so all cards are judged by the same instant; timings and progress
    // then stay as they are until the next rebuild. The assignment sits inside the reset because
    // it replaces every row.
    m_view = programmePanelView(guide, item ? item->epgId : std::nullopt, m_clock.nowMs());
    endResetModel();
    Q_EMIT viewChanged();
}

QString ProgrammePanelModel::state() const
{
    switch (m_view.state) {
    case ProgrammePanelView::State::Loading:
        return QStringLiteral("loading");
    case ProgrammePanelView::State::Error:
        return QStringLiteral("error");
    case ProgrammePanelView::State::NoGuide:
        return QStringLiteral("noGuide");
    case ProgrammePanelView::State::NoProgramme:
        return QStringLiteral("noProgramme");
    case ProgrammePanelView::State::List:
        return QStringLiteral("list");
    }
    return QString();
}

// Cards are sorted by start, so if programmes overlap, the one that started first is returned. -1
// means that none is running.
int ProgrammePanelModel::currentRow() const
{
    for (size_t i = 0; i < m_view.cards.size(); ++i)
        if (m_view.cards[i].timing == ProgrammePanelView::Timing::Current)
            return int(i);
    return -1;
}

int ProgrammePanelModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : int(m_view.cards.size());
}

QVariant ProgrammePanelModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ProgrammePanelView::Card &card = m_view.cards[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return card.programme.title;
    case StartTextRole:
        return hhmm(card.programme.start);
    case EndTextRole:
        return hhmm(card.programme.end);
    case LengthTextRole:
        return QString::number(card.lengthMinutes) + QStringLiteral(" min");
    case TimingRole:
        return timingName(card.timing);
    case ProgressRole:
        return card.progress;
    default:
        return {};
    }
}

QHash<int, QByteArray> ProgrammePanelModel::roleNames() const
{
    // These are the names that QML delegates use, so renaming one here breaks the delegates that
    // read it.
    return {{TitleRole, "title"},       {StartTextRole, "startText"}, {EndTextRole, "endText"},
            {LengthTextRole, "lengthText"}, {TimingRole, "timing"},   {ProgressRole, "progress"}};
}

// The row comes from the view and may be out of range, so it is checked before the card is
// touched. Past and current programmes are ignored without a toast.
void ProgrammePanelModel::scheduleRecording(int row)
{
    if (row < 0 || row >= rowCount() || !m_container || !m_session || !m_session->item())
        return;
    const ProgrammePanelView::Card &card = m_view.cards[size_t(row)];
    if (card.timing != ProgrammePanelView::Timing::Coming)
        return;
    // The catalogue's address: the player's cache-busting parameter is not the channel's.
    const ContentItem &item = *m_session->item();
    // The answer comes later, when the panel may already be gone; the weak pointer then drops the
    // toast instead of signalling from a destroyed object.
    QPointer<ProgrammePanelModel> self(this);
    scheduleRecordingFromPanel(*m_container, item.name, item.url, QDateTime::fromMSecsSinceEpoch(card.programme.start),
                               QDateTime::fromMSecsSinceEpoch(card.programme.end))
        .then([self](const QString &text) {
            if (self)
                Q_EMIT self->toast(text);
        });
}

} // namespace kelm

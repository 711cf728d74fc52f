#include "catalogue/guide/currentprogramme.h"

#include "catalogue/guide/epgprovider.h"
#include "catalogue/guide/programmelookup.h"
#include "core/clock.h"

#include <algorithm>

namespace kelm {

double programmeProgress(const EpgProgramme &programme, qint64 nowMs)
{
    const qint64 lengthMinutes = (programme.end - programme.start) / 60000;
    if (lengthMinutes <= 0)
        return 0;
    const qint64 elapsedMinutes = (nowMs - programme.start) / 60000;
    return std::clamp(double(elapsedMinutes) / double(lengthMinutes), 0.0, 1.0);
}


namespace {
// A timer longer than this is re-armed on the way (timers take an int of milliseconds, and a
// wall clock set by hand is caught up with at least once a day).
constexpr qint64 kLongestWaitMs = 24LL * 3600 * 1000;
} // namespace

CurrentProgramme::CurrentProgramme(StateContainer &container, ContentItem item, const Clock &clock, QObject *parent)
    : QObject(parent), m_container(container), m_item(std::move(item)), m_clock(clock)
{
    m_boundary.setSingleShot(true);
    m_boundary.setTimerType(Qt::PreciseTimer);
    connect(&m_boundary, &QTimer::timeout, this, [this] {
        // The timer runs on the monotonic clock: when the wall clock is not there yet (set
        // back meanwhile), wait for the rest instead of showing the same programme again.
        if (m_nextRecomputeAtMs && m_clock.nowMs() < *m_nextRecomputeAtMs)
            scheduleNextChange(*m_nextRecomputeAtMs - 1);
        else
            recompute();
    });
    // Watching through the container keeps working when the notifier is replaced.
    m_container.watch(epgProvider, this, [this] { recompute(); });
    recompute();
}

void CurrentProgramme::recompute()
{
    const qint64 now = m_clock.nowMs();
    Result<EpgNotifier *> notifier = m_container.read(epgProvider);
    const GuideState *state = notifier ? &(*notifier)->state() : nullptr;
    const ProgrammeList *list = state && state->kind == GuideState::Kind::Data && state->guide
        ? nowPlayingListOf(*state->guide, m_item)
        : nullptr;

    m_value.reset();
    m_next.reset();
    if (list) {
        for (const EpgProgramme &p : *list) {
            if (!m_value && p.start < now && p.end > now)
                m_value = p;
            if (p.start >= now && (!m_next || p.start < m_next->start))
                m_next = p;
        }
    }
    scheduleNextChange(list ? nextProgrammeChange(*list, now) : std::nullopt);
    Q_EMIT changed();
}

void CurrentProgramme::scheduleNextChange(std::optional<qint64> changeAtMs)
{
    m_boundary.stop();
    // A programme is on air strictly after its start and strictly before its end: one
    // millisecond past the change, the new one is.
    m_nextRecomputeAtMs = changeAtMs ? std::optional(*changeAtMs + 1) : std::nullopt;
    if (!m_nextRecomputeAtMs)
        return;
    const qint64 wait = std::clamp<qint64>(*m_nextRecomputeAtMs - m_clock.nowMs(), 0, kLongestWaitMs);
    m_boundary.start(int(wait));
}

} // namespace kelm

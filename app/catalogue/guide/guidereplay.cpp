/*
 * Turns a chosen programme into a replay playlist that runs up to the present. prepareGuideReplay
 * gathers the account, format and panel zone, waiting for the zone if need be, then hands over to
 * buildGuideReplay. That checks the archive, takes the programme indexes from replaySelection and
 * makes one item with its own URL for each. A refusal at any stage comes back in the variant in
 * place of a plan.
 */
#include "catalogue/guide/guidereplay.h"

#include "catalogue/catchup/archivewindow.h"
#include "catalogue/catchup/timeshiftstart.h"
#include "catalogue/logging.h"
#include "catalogue/xtream/xtreamserverzones.h"
#include "catalogue/xtream/xtreamurls.h"
#include "core/clock.h"
#include "core/settings/settingskeys.h"

#include <QDateTime>

#include <algorithm>

namespace kelm {

ReplaySelection replaySelection(const ProgrammeList &programmes, int chosen, qint64 nowMs)
{
    ReplaySelection out;
    if (chosen < 0 || chosen >= programmes.size())
        return out;
    const qint64 from = programmes.at(chosen).start;
    // The whole list is walked, since a later start may stand anywhere in it.
    for (int i = 0; i < int(programmes.size()); ++i) {
        const EpgProgramme &p = programmes.at(i);
        if (p.start >= from && p.start < nowMs)
            out.programmes.push_back(i);
    }
    // The indexes are sorted, not the programmes, so they still point into the caller's list.
    std::stable_sort(out.programmes.begin(), out.programmes.end(),
                     [&](int a, int b) { return programmes.at(a).start < programmes.at(b).start; });
    // The chosen one is not always first: if 3 and 5 start together and 5 is chosen, the order is
    // 3, 5 and startIndex is 1.
    const auto at = std::find(out.programmes.begin(), out.programmes.end(), chosen);
    out.startIndex = at == out.programmes.end() ? 0 : int(at - out.programmes.begin());
    return out;
}

std::variant<GuideReplayPlan, ReplayRefusal> buildGuideReplay(const ContentItem &channel,
                                                              const ProgrammeList &programmes, int chosen,
                                                              const GuideReplayContext &context)
{
    if (chosen < 0 || chosen >= programmes.size())
        return ReplayRefusal::NothingToPlay;
    // Only the chosen programme can be too old: every other one starts later.
    if (const auto refusal = archiveRefusal(channel, programmes.at(chosen).start, context.nowMs))
        return *refusal;
    const ReplaySelection selection = replaySelection(programmes, chosen, context.nowMs);
    // Empty here means the chosen programme has not started: its own start is the lower bound, so
    // it is selected as soon as that is before now.
    if (selection.programmes.empty())
        return ReplayRefusal::NothingToPlay;

    const QString streamId = xtreamServerStreamId(channel);
    GuideReplayPlan plan;
    plan.startIndex = selection.startIndex;
    plan.items.reserve(selection.programmes.size());
    for (const int index : selection.programmes) {
        const EpgProgramme &p = programmes.at(index);
        // This start is for the URL, in the panel's time; the item's id below uses the device's
        // local time.
        const QDateTime start = timeshiftStart(p.start, p.startOffsetMinutes, context.panelZone);
        // A programme on air counts with its whole length.
        const QDateTime end = start.addMSecs(p.end - p.start);
        // The end is derived from the shifted start, so the programme's length stays as the guide
        // gives it.
        const QString url = xtreamTimeshiftUrl(context.account, start, end, streamId, context.format);
        const QString localStart =
            QDateTime::fromMSecsSinceEpoch(p.start).toString(QStringLiteral("yyyy-MM-dd:HH-mm"));
        plan.items.push_back(makeContentItem(channel.id + QStringLiteral("_replay_") + localStart,
                                             QStringLiteral("REPLAY: ") + p.title, QStringLiteral("Replay"), url,
                                             channel.logo, std::nullopt,
                                             ExtraMap{{QStringLiteral("type"), QStringLiteral("replay")},
                                                      {QStringLiteral("is_replay"), true},
                                                      {QStringLiteral("original_id"), channel.id}}));
    }
    return plan;
}

// The channel, list and settings are taken by value because the coroutine can be suspended while
// it waits for the zone, after the caller's own objects are gone. The clock is a reference read
// again after the wait, so it must outlive the task just as `zones` must.
QCoro::Task<std::variant<GuideReplayPlan, ReplayRefusal>>
prepareGuideReplay(ContentItem channel, ProgrammeList programmes, int chosen, Settings settings,
                   XtreamServerZones &zones, const Clock &clock)
{
    // What can be refused without the server is refused before asking it anything.
    if (chosen < 0 || chosen >= programmes.size())
        co_return ReplayRefusal::NothingToPlay;
    if (const auto refusal = archiveRefusal(channel, programmes.at(chosen).start, clock.nowMs()))
        co_return *refusal;

    // Two failures are told apart here: an account that cannot be read is logged, while one that
    // is simply absent is not. Both end in NoAccount.
    const Result<std::optional<XtreamAccount>> account = xtreamAccountForItem(channel, settings);
    if (!account)
        qCWarning(lcCatalogue).noquote() << "⚠️ Replay: compte illisible:" << account.errorMessage();
    if (!account || !*account)
        co_return ReplayRefusal::NoAccount;

    GuideReplayContext context;
    context.account = **account;
    context.format = settings.value(SettingsKeys::replayFormat);
    QCoro::Task<std::optional<QTimeZone>> zone = zones.zoneOf(**account);
    context.panelZone = co_await std::move(zone);
    // The time after the zone came: the playlist runs up to the programme on air then.
    context.nowMs = clock.nowMs();
    // The index and archive checks run again inside, now against the later time, as a programme
    // near the archive's limit may have passed it during the wait.
    co_return buildGuideReplay(channel, programmes, chosen, context);
}

} // namespace kelm

/*
 * Works out what the programme panel shows from a guide, a channel's id and an instant, with no
 * state of its own. The checks run from the guide to the channel to its programmes, and the first
 * that fails names the state; only then are cards built and sorted.
 */
#include "features/player/programmepanel.h"

#include "catalogue/guide/programmelookup.h"

#include <algorithm>

namespace kelm {

namespace {

constexpr qint64 MinuteMs = 60'000;
constexpr qint64 KeptAfterEndMs = 2 * 3600'000;

} // namespace

ProgrammePanelView programmePanelView(const GuideState &guide, const std::optional<QString> &epgId, qint64 nowMs)
{
    ProgrammePanelView view;
    if (guide.kind == GuideState::Kind::Loading) {
        view.state = ProgrammePanelView::State::Loading;
        return view;
    }
    // A guide that claims to be ready but holds no data counts as an error too, which makes the
    // dereference below valid.
    if (guide.kind == GuideState::Kind::Error || !guide.guide) {
        view.state = ProgrammePanelView::State::Error;
        return view;
    }
    if (!epgId || epgId->isEmpty()) {
        view.state = ProgrammePanelView::State::NoGuide;
        return view;
    }
    const ProgrammeList programmes = programmesForEpgId(*guide.guide, epgId);
    if (programmes.isEmpty()) {
        view.state = ProgrammePanelView::State::NoProgramme;
        return view;
    }
    view.state = ProgrammePanelView::State::List;
    for (const EpgProgramme &p : programmes) {
        // At 20:00, a programme that ended at 18:00 sharp is dropped and one that ended at 18:01
        // stays. If all are dropped, the state is still List, with no cards.
        if (p.end <= nowMs - KeptAfterEndMs)
            continue;
        ProgrammePanelView::Card card;
        card.programme = p;
        // Whole minutes, rounded down: 90 seconds gives 1.
        card.lengthMinutes = (p.end - p.start) / MinuteMs;
        if (p.start < nowMs && p.end > nowMs) {
            card.timing = ProgrammePanelView::Timing::Current;
            card.progress = programmeProgress(p, nowMs);
        } else if (p.end < nowMs) {
            card.timing = ProgrammePanelView::Timing::Past;
        }
        view.cards.push_back(std::move(card));
    }
    // Stable, so programmes with the same start keep the guide's order.
    std::stable_sort(view.cards.begin(), view.cards.end(), [](const auto &a, const auto &b) {
        return a.programme.start < b.programme.start;
    });
    return view;
}

} // namespace kelm

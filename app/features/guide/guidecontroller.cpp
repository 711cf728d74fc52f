/*
 * Ties the guide grid to the app's state, the user's input and the navigator. Container changes
 * pass through applyChannels and applyGuide into m_grid, then refreshBody decides what is shown.
 * Key moves yield a new viewport, which the screen is asked to scroll to. The grid's signals come
 * back out as the controller's own, and a preview change also opens the preview session. The
 * opening position waits for both a filled grid and a known size. Once m_closed is set the guide
 * cannot leave twice, and a replay still being prepared is dropped.
 */
#include "features/guide/guidecontroller.h"

#include "catalogue/guide/epgprovider.h"
#include "catalogue/guide/grid/guidegeometry.h"
#include "catalogue/guide/guidereplay.h"
#include "catalogue/views/visibleitems.h"
#include "catalogue/xtream/xtreamserverzones.h"
#include "core/input/appaction.h"
#include "core/input/keymapping.h"
#include "core/input/logicalkeys.h"
#include "core/navigation/navigator.h"
#include "core/settings/settingskeys.h"
#include "core/settings/settingsnotifier.h"
#include "core/state/statecontainer.h"
#include "features/guide/logging.h"
#include "playback/appstate.h"
#include "playback/session/playbacksession.h"

#include <QCoreApplication>
#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace kelm {

namespace {

// The zone is passed in so that the times shown follow the guide window's zone, which need not be
// the system's.
QString hhmm(qint64 ms, const QTimeZone &zone)
{
    return QDateTime::fromMSecsSinceEpoch(ms, zone).toString(QStringLiteral("HH:mm"));
}

} // namespace

GuideController::GuideController(QObject *parent)
    : QObject(parent), m_channels(new ContentItemModel(this)), m_previewSession(new PlaybackSession(this))
{
    // The preview shows a channel; it neither switches to a namesake nor keeps a position.
    m_previewSession->setSwitchesToBackup(false);
    m_previewSession->setKeepsResume(false);
    m_previewSession->setVolume(100);
    m_barTimer.setSingleShot(true);
    m_barTimer.setInterval(barMs);
    connect(&m_barTimer, &QTimer::timeout, this, &GuideController::barChanged);
    m_container = StateContainer::current();
    // The grid must exist before followState, whose apply methods use m_grid without a null check.
    buildGrid();
    followState();
}

GuideController::~GuideController()
{
    m_closed = true;
    m_previewSession->close();
}

void GuideController::setClock(const Clock &clock)
{
    // Only the address is kept, so the clock must outlive the controller or be replaced first.
    m_clock = &clock;
    m_previewSession->setClock(clock);
    buildGrid();
    Q_EMIT windowChanged();
    // The rebuilt grid has neither channels nor guide, so both are read again from the container
    // and put into it.
    applyChannels();
    applyGuide();
}

// ---- the grid and what it shows ------------------------------------------------------------

void GuideController::buildGrid()
{
    // Read before the old grid is destroyed, so a rebuild keeps the channel being previewed.
    const ContentItemPtr preview = m_grid ? m_grid->previewItem() : m_initialPreview;
    // The assignment deletes the previous grid and its connections with it; a reference taken from
    // grid() does not survive a rebuild.
    m_grid = std::make_unique<GuideGrid>(GuideWindow::around(m_clock->nowMs()));
    m_grid->setPreviewItem(preview);
    // Connected after the preview item is put back, so restoring it does not reach
    // previewItemChanged and open the session again.
    connect(m_grid.get(), &GuideGrid::rowChanged, this, &GuideController::rowChanged);
    connect(m_grid.get(), &GuideGrid::layoutReset, this, &GuideController::rowsReset);
    connect(m_grid.get(), &GuideGrid::focusChanged, this, &GuideController::focusChanged);
    connect(m_grid.get(), &GuideGrid::selectionChanged, this, &GuideController::selectionChanged);
    connect(m_grid.get(), &GuideGrid::previewChanged, this, &GuideController::previewItemChanged);
}

void GuideController::followState()
{
    if (!m_container)
        return;
    // With this as the watch's context the callbacks belong to the controller. The three direct
    // calls below take in the state that already exists, without waiting for a change.
    m_container->watch(visibleItemsProvider, this, [this] { applyChannels(); });
    m_container->watch(epgProvider, this, [this] { applyGuide(); });
    m_container->watch(settingsProvider, this, [this] { applySettings(); });
    applyChannels();
    applyGuide();
    applySettings();
}

void GuideController::applyChannels()
{
    // Stays null when there is no container or the read fails; the grid then gets an empty list.
    // Otherwise the grid and the channel model are filled from the same snapshot, so that they
    // agree.
    std::shared_ptr<const ContentList> list;
    if (m_container)
        if (Result<ComputedHolder<ContentList> *> holder = m_container->read(visibleItemsProvider))
            list = (*holder)->snapshot();
    m_grid->setChannels(list ? *list : ContentList());
    m_channels->setItems(list);
    refreshBody();
}

void GuideController::applyGuide()
{
    GuideState state;
    if (m_container)
        if (Result<EpgNotifier *> notifier = m_container->read(epgProvider))
            state = (*notifier)->state();
    // The guide decides first: an error that comes with a usable guide still leaves the grid on
    // screen, because refreshBody looks at the error text only when the guide is null.
    m_grid->setGuide(state.hasGuide() ? state.guide : nullptr);
    m_errorText = state.kind == GuideState::Kind::Error ? state.error : QString();
    refreshBody();
}

void GuideController::applySettings()
{
    double opacity = SettingsKeys::epgOpacity.fallback;
    if (m_container)
        opacity = Settings::of(*m_container).value(SettingsKeys::epgOpacity);
    // A stored value outside the range is brought back to its nearest end: 1.4 becomes 1.0 and
    // -0.2 becomes 0.0. The signal then fires only if the clamped value differs from the current
    // one.
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity != m_opacity) {
        m_opacity = opacity;
        Q_EMIT backgroundOpacityChanged();
    }
}

void GuideController::refreshBody()
{
    // The guide is tested before the rows. No guide and no error text gives Loading, no guide with
    // a text gives Error, and a guide over zero rows gives NoChannel; only a guide with at least
    // one row leaves Grid.
    Body body = Grid;
    if (!m_grid->guide())
        body = m_errorText.isEmpty() ? Loading : Error;
    else if (m_grid->rowCount() == 0)
        body = NoChannel;
    if (body == m_body)
        return;
    m_body = body;
    Q_EMIT bodyChanged();
    // The data may arrive after the screen has told its size. openAtNow is therefore tried both
    // here and in setViewport, and whichever comes last finds both conditions met. m_body must be
    // set first, since openAtNow reads it.
    if (!m_opened)
        openAtNow();
}

QVariantList GuideController::timeSlots() const
{
    QVariantList columns;
    const GuideWindow &window = m_grid->window();
    for (int i = 0; i < window.slotCount(); ++i) {
        const GuideSlot s = window.slot(i);
        columns.append(QVariantMap{{QStringLiteral("label"), s.label},
                                 {QStringLiteral("startsDay"), s.startsDay},
                                 {QStringLiteral("fullHour"), s.fullHour}});
    }
    return columns;
}

// ---- the header panel and the preview -----------------------------------------------------

QString GuideController::selectedTitle() const
{
    const EpgProgramme *p = m_grid->selectedProgramme();
    return p ? p->title : QString();
}

QString GuideController::selectedTimes() const
{
    const EpgProgramme *p = m_grid->selectedProgramme();
    if (!p)
        return {};
    const QTimeZone &zone = m_grid->window().zone();
    return hhmm(p->start, zone) + QStringLiteral(" - ") + hhmm(p->end, zone);
}

QString GuideController::selectedDescription() const
{
    const EpgProgramme *p = m_grid->selectedProgramme();
    if (!p)
        return {};
    // A missing description and an empty one are treated alike: both show the translated
    // placeholder.
    return p->description && !p->description->isEmpty() ? *p->description
                                                         : currentUiText(QStringLiteral("guide_no_description"));
}

QVariant GuideController::preview() const
{
    ContentList list;
    if (m_grid->previewItem())
        list.push_back(m_grid->previewItem());
    return QVariant::fromValue(list);
}

void GuideController::setPreview(const QVariant &preview)
{
    const ContentList list = preview.value<ContentList>();
    m_initialPreview = list.empty() ? nullptr : list.front();
    m_grid->setPreviewItem(m_initialPreview);
}

void GuideController::previewItemChanged()
{
    // The session is opened before previewChanged goes out, so a listener that reacts to the
    // signal finds it already turned to the new channel.
    if (const ContentItemPtr &item = m_grid->previewItem())
        m_previewSession->open({item}, 0);
    Q_EMIT previewChanged();
}

QString GuideController::previewName() const
{
    return m_grid->previewItem() ? m_grid->previewItem()->name : QString();
}

void GuideController::setPicksForPlayer(bool picks)
{
    if (picks == m_picksForPlayer)
        return;
    m_picksForPlayer = picks;
    Q_EMIT picksForPlayerChanged();
}

void GuideController::setScreen(QObject *screen)
{
    if (screen == m_screen)
        return;
    // Held in a QPointer: if the screen item is destroyed first, this reads as null and finishWith
    // falls back to a plain pop.
    m_screen = screen;
    Q_EMIT screenChanged();
}

// ---- scrolling and keys ---------------------------------------------------------------------

void GuideController::setViewport(double x, double y, double width, double height)
{
    m_viewport = {x, y, width, height};
    if (!m_opened)
        openAtNow();
}

void GuideController::applyViewport(const GuideViewport &viewport)
{
    // Only the position is compared, because the size comes from the screen through setViewport.
    // The new position is stored before the signal, so a second key press builds on it even if the
    // screen has not scrolled yet.
    if (viewport.x != m_viewport.x || viewport.y != m_viewport.y) {
        m_viewport = viewport;
        Q_EMIT scrollRequested(viewport.x, viewport.y);
    }
}

void GuideController::openAtNow()
{
    // Before the first layout the size is zero and no scroll position can be worked out; m_opened
    // stays false, so a later call tries again.
    if (m_body != Grid || m_viewport.width <= 0 || m_viewport.height <= 0)
        return;
    const qint64 now = m_clock->nowMs();
    GuideViewport v = m_viewport;
    // Time is centred on now for the first opening only; a later call keeps the horizontal
    // position and moves the focus from there.
    if (!m_opened)
        v.x = m_grid->window().initialScrollPx(now, v.width);
    // Set before applyViewport, whose scrollRequested can make the screen call setViewport at
    // once; that call would otherwise come back in here.
    m_opened = true;
    const ContentItemPtr &preview = m_grid->previewItem();
    // A previewed channel missing from the rows gives a negative row, which max turns into 0, the
    // first row.
    const int row = preview ? std::max(0, m_grid->rowOfChannel(preview->id)) : 0;
    // The keys start on the channel watched, at the programme on air.
    applyViewport(focusGuideAt(*m_grid, row, now, v));
}

void GuideController::moveBy(GuideMove move)
{
    // Without a grid on screen the move is dropped, yet moveKey and handleAction still report the
    // key as used.
    if (m_body != Grid)
        return;
    applyViewport(moveGuideFocus(*m_grid, move, m_viewport));
}

bool GuideController::moveKey(int qtKey, int modifiers)
{
    // The keyboard's own paging keys page the grid whatever is bound, as in the home grid.
    if (qtKey == Qt::Key_PageDown || qtKey == Qt::Key_PageUp) {
        moveBy(qtKey == Qt::Key_PageDown ? GuideMove::PageDown : GuideMove::PageUp);
        return true;
    }
    const std::optional<AppAction> action =
        currentKeyMapping().actionForKey(logicalKeyId(qtKey, Qt::KeyboardModifiers(modifiers)));
    // A key with no binding is returned as unused, so that the caller can let it go further.
    if (!action)
        return false;
    switch (*action) {
    case AppAction::left: moveBy(GuideMove::Left); return true;
    case AppAction::right: moveBy(GuideMove::Right); return true;
    case AppAction::up: moveBy(GuideMove::Up); return true;
    case AppAction::down: moveBy(GuideMove::Down); return true;
    case AppAction::pageUp: moveBy(GuideMove::PageUp); return true;
    case AppAction::pageDown: moveBy(GuideMove::PageDown); return true;
    default: return false;
    }
}

bool GuideController::handleAction(int action)
{
    switch (AppAction(action)) {
    case AppAction::pageUp: moveBy(GuideMove::PageUp); return true;
    case AppAction::pageDown: moveBy(GuideMove::PageDown); return true;
    case AppAction::back:
        // Back undoes one layer at a time: with the replay dialog open it closes just the dialog,
        // and the next back closes the guide.
        if (m_replay)
            cancelReplay();
        else
            close();
        return true;
    default: return false;
    }
}

GuideCellRef GuideController::cellAt(int row, double x)
{
    if (row < 0 || row >= m_grid->rowCount())
        return {};
    // Pixels become minutes from the window's start. floor rounds down on both sides of zero: half
    // a minute left of the start gives -1, where a plain cast would give 0 and hit the first cell.
    const qint32 minute = qint32(std::floor(x / GuideGeometry::PixelsPerMinute));
    const int cell = m_grid->row(row).cellAt(minute);
    return cell < 0 ? GuideCellRef{} : GuideCellRef{row, cell};
}

void GuideController::activateFocused()
{
    const GuideCellRef focus = m_grid->focus();
    const qint64 now = m_clock->nowMs();
    // Enter on the programme on air that is already previewed and selected chooses its
    // channel: the remote's way to the preview.
    const GuideCellStates states = m_grid->cellStates(focus, now);
    // All three conditions must hold; otherwise Enter goes to the grid's own activate below.
    if (states.testFlag(GuideCellState::Live) && states.testFlag(GuideCellState::Selected)
        && m_grid->previewItem() == m_grid->channelAt(focus.row)) {
        choosePreview();
        return;
    }
    m_grid->activate(focus, now);
}

void GuideController::longPressFocused()
{
    longPress(m_grid->focus());
}

void GuideController::tapAt(int row, double x)
{
    const GuideCellRef cell = cellAt(row, x);
    if (!cell.isValid())
        return;
    // The focus also receives the minute that was touched, not just the cell. Unlike
    // activateFocused, a tap goes straight to activate and does not choose the preview.
    m_grid->setFocus(cell, qint32(std::floor(x / GuideGeometry::PixelsPerMinute)));
    m_grid->activate(cell, m_clock->nowMs());
}

void GuideController::longPressAt(int row, double x)
{
    const GuideCellRef cell = cellAt(row, x);
    if (!cell.isValid())
        return;
    m_grid->setFocus(cell, qint32(std::floor(x / GuideGeometry::PixelsPerMinute)));
    longPress(cell);
}

void GuideController::longPress(GuideCellRef cell)
{
    const EpgProgramme *programme = m_grid->programmeAt(cell);
    if (!programme)
        return; // a gap or a channel without programmes: nothing to replay
    // Refused programmes are answered with the bar here, so the dialog opens only for one the grid
    // allows. Time passes while it is open, and launchReplay handles a refusal again.
    if (const std::optional<ReplayRefusal> refusal = m_grid->replayRefusal(cell, m_clock->nowMs())) {
        showBar(replayRefusalTextKey(*refusal));
        return;
    }
    const GuideRowLayout &layout = m_grid->row(cell.row);
    // Cells include the gaps, so a cell number is not a programme number: in a row of programme,
    // gap, programme, cell 2 holds programme 1. The request therefore stores the cell's programme
    // index, along with a copy of the channel.
    m_replay = ReplayRequest{*m_grid->channelAt(cell.row), layout.programmes(),
                             layout.cells()[size_t(cell.cell)].programme};
    Q_EMIT replayDialogChanged();
}

void GuideController::showBar(const QString &textKey)
{
    if (textKey.isEmpty())
        return;
    m_barText = currentUiText(textKey);
    // Starting a running timer restarts it, so a new message gets its full four seconds even if
    // another is still showing.
    m_barTimer.start();
    Q_EMIT barChanged();
}

// ---- leaving -------------------------------------------------------------------------------

void GuideController::finishWith(std::optional<ContentItemPtr> result)
{
    if (m_closed)
        return;
    // Set before the navigator is called, so a close that arrives during the navigation returns at
    // once and no second route is removed.
    m_closed = true;
    m_previewSession->close();
    // A result is handed over only when a player asked for one and its screen still exists; in the
    // other cases the route is popped and nothing is returned.
    if (result && m_picksForPlayer && m_screen)
        navigator().finish(m_screen, QVariant::fromValue(ContentList{*result}));
    else
        navigator().pop();
}

void GuideController::choosePreview()
{
    const ContentItemPtr item = m_grid->previewItem();
    if (!item || m_closed)
        return;
    // For a waiting player the guide closes and hands over the item. Otherwise it stays open
    // beneath the new player and m_closed stays false, so it can be used again afterwards.
    if (m_picksForPlayer) {
        finishWith(item);
        return;
    }
    // From the sidebar nobody waits for a channel: it plays on top of the guide.
    navigator().push(Routes::player({item}, 0));
}

void GuideController::close()
{
    finishWith(std::nullopt);
}

// ---- replay ----------------------------------------------------------------------------------

QString GuideController::replayTitle() const
{
    return m_replay ? m_replay->programmes.at(m_replay->chosen).title : QString();
}

void GuideController::cancelReplay()
{
    // No dialog was open, so there is no change to signal.
    if (!m_replay)
        return;
    m_replay.reset();
    Q_EMIT replayDialogChanged();
}

// The task is not kept. The coroutine runs at once up to its first suspension, so the dialog is
// already closed when this returns.
void GuideController::confirmReplay()
{
    (void)launchReplay();
}

QCoro::Task<void> GuideController::launchReplay()
{
    if (!m_replay)
        co_return;
    // Copied before the reset destroys the original. The copy lives in the coroutine across the
    // wait, during which another long press may fill m_replay again.
    const ReplayRequest request = *m_replay;
    // The dialog closes first, whatever comes of the replay.
    m_replay.reset();
    Q_EMIT replayDialogChanged();
    StateContainer *container = m_container.data();
    if (!container)
        co_return;
    QPointer<GuideController> self(this);
    XtreamServerZones &zones = container->get(xtreamServerZonesProvider);
    QCoro::Task<std::variant<GuideReplayPlan, ReplayRefusal>> preparing = prepareGuideReplay(
        request.channel, request.programmes, request.chosen, Settings::of(*container), zones, *m_clock);
    const std::variant<GuideReplayPlan, ReplayRefusal> outcome = co_await std::move(preparing);
    // Two separate cases: the controller was destroyed during the wait, or it still exists but the
    // user has left the guide. Either way no player may open.
    if (!self || m_closed)
        co_return;
    if (const auto *refusal = std::get_if<ReplayRefusal>(&outcome)) {
        qCInfo(lcGuide).noquote() << QStringLiteral("⏪ Replay non lancé (%1)").arg(int(*refusal));
        showBar(replayRefusalTextKey(*refusal));
        co_return;
    }
    const GuideReplayPlan &plan = std::get<GuideReplayPlan>(outcome);
    const Route player = Routes::player(plan.items, plan.startIndex);
    // Read into a local, like the route, because the delayed call may run after the controller is
    // gone. The lambda captures both by value and uses the application as its context, so the
    // guide's destruction does not cancel it.
    const bool replacesPlayer = m_picksForPlayer;
    qCInfo(lcGuide).noquote() << QStringLiteral("⏪ Replay: %1 programme(s)").arg(plan.items.size());
    // Closes without a result, so a waiting player is given no channel to switch to just before
    // the replay opens.
    finishWith(std::nullopt);
    // The guide goes first; the replay takes the place of the player that opened it, or, from
    // the sidebar, opens on top of the screen below the guide (the home screen stays).
    QTimer::singleShot(replayOpenDelayMs, QCoreApplication::instance(), [player, replacesPlayer] {
        if (replacesPlayer)
            navigator().replace(player);
        else
            navigator().push(player);
    });
}

} // namespace kelm

/*
 * Loads one channel's archive, shows it as display rows and opens a player for the row chosen.
 * Setting the channel starts the load coroutine, which replaces m_listing when the answer comes;
 * rows() and play() both read that listing in its order, so a row number means the same entry in
 * both. Once m_closed is set, late answers and taps are ignored.
 */
#include "features/guide/catchupcontroller.h"

#include "catalogue/catchup/catchupreplay.h"
#include "catalogue/xtream/xtreamserverzones.h"
#include "core/input/appaction.h"
#include "core/navigation/navigator.h"
#include "core/state/statecontainer.h"
#include "core/text/languagenotifier.h"
#include "features/guide/logging.h"
#include "playback/appstate.h"
#include "playback/session/playbacksession.h"

#include <QLocale>

namespace kelm {

CatchupController::CatchupController(QObject *parent) : QObject(parent), m_container(StateContainer::current())
{
    // The running timer is itself the bar's visible state: barVisible reads isActive(), which is
    // already false when a single-shot timeout fires, so barChanged then hides the bar.
    m_barTimer.setSingleShot(true);
    m_barTimer.setInterval(4000);
    connect(&m_barTimer, &QTimer::timeout, this, &CatchupController::barChanged);
}

CatchupController::~CatchupController()
{
    m_closed = true;
}

QVariant CatchupController::channel() const
{
    return QVariant::fromValue(m_channel ? ContentList{m_channel} : ContentList{});
}

void CatchupController::setChannel(const QVariant &channel)
{
    const ContentList list = channel.value<ContentList>();
    // Null or empty values keep the present channel, and setting the same item again does not
    // start another load.
    if (list.empty() || !list.front() || list.front() == m_channel)
        return;
    m_channel = list.front();
    Q_EMIT channelChanged();
    (void)load();
}

QString CatchupController::title() const
{
    return currentUiText(QStringLiteral("replay")) + QStringLiteral(" - ") + (m_channel ? m_channel->name : QString());
}

QCoro::Task<void> CatchupController::load()
{
    StateContainer *container = m_container.data();
    if (!m_channel)
        co_return;
    m_loading = true;
    Q_EMIT listingChanged();
    // Without a container there is no panel to ask: loading ends with the listing as it was.
    if (!container) {
        m_loading = false;
        Q_EMIT listingChanged();
        co_return;
    }
    // The controller can be destroyed while the load is suspended, so members are touched after
    // the co_await only once this pointer has been checked.
    QPointer<CatchupController> self(this);
    QCoro::Task<CatchupListing> loading = loadCatchupListing(*m_channel, Settings::of(*container),
                                                              container->get(xtreamServerZonesProvider), *m_clock,
                                                              m_options);
    CatchupListing listing = co_await std::move(loading);
    // A listing that comes after the screen closed is dropped.
    if (!self || m_closed)
        co_return;
    qCInfo(lcGuide).noquote() << QStringLiteral("⏪ Replay: %1 programme(s) dans l'archive").arg(listing.entries.size());
    m_listing = std::move(listing);
    m_loading = false;
    Q_EMIT listingChanged();
}

QVariantList CatchupController::rows() const
{
    // French is the fallback when the container or its language notifier cannot be read.
    QString language = QStringLiteral("fr");
    if (m_container)
        if (Result<LanguageNotifier *> notifier = m_container->read(languageProvider))
            language = (*notifier)->value();
    const QLocale locale(language);
    QVariantList rows;
    for (const CatchupEntry &entry : m_listing.entries) {
        const QDateTime start = entry.startInstant.toLocalTime();
        rows.append(QVariantMap{
            {QStringLiteral("title"), entry.title},
            {QStringLiteral("when"), start.isValid() ? locale.toString(start, QStringLiteral("ddd d MMM • HH:mm")) : QString()},
            {QStringLiteral("description"), entry.description},
        });
    }
    return rows;
}

void CatchupController::play(int row)
{
    // The rows come from the screen, so a number from an older listing may be out of range; it is
    // ignored.
    if (m_closed || !m_channel || row < 0 || row >= int(m_listing.entries.size()))
        return;
    const std::variant<ContentItemPtr, ReplayRefusal> outcome =
        catchupReplayItem(*m_channel, m_listing, m_listing.entries[size_t(row)], m_clock->nowMs());
    if (const auto *refusal = std::get_if<ReplayRefusal>(&outcome)) {
        // A refusal without a text key stays silent: no bar, and still no player.
        if (const QString key = replayRefusalTextKey(*refusal); !key.isEmpty()) {
            m_barText = currentUiText(key);
            m_barTimer.start();
            Q_EMIT barChanged();
        }
        return;
    }
    navigator().push(Routes::player({std::get<ContentItemPtr>(outcome)}, 0));
}

void CatchupController::close()
{
    if (m_closed)
        return;
    // Set before the pop, so a repeated close cannot pop the screen below as well.
    m_closed = true;
    navigator().pop();
}

bool CatchupController::handleAction(int action)
{
    if (AppAction(action) != AppAction::back)
        return false;
    close();
    return true;
}

} // namespace kelm

/*
 * Holds the open or closed state of the player's two panels and its picture format, and signals
 * the changes. The item list follows the pointer: the edge opens it, leaving it starts a
 * single-shot timer, and coming back stops that timer. After close the list neither opens nor
 * hides, as its methods and the timer check the same flag.
 */
#include "features/player/playerpanels.h"

#include "core/input/appaction.h"
#include "playback/appstate.h"

#include <algorithm>

namespace kelm {

PlayerPanels::PlayerPanels(QObject *parent) : QObject(parent)
{
    m_itemListHideTimer.setSingleShot(true);
    m_itemListHideTimer.setInterval(itemListHideMs);
    connect(&m_itemListHideTimer, &QTimer::timeout, this, [this] {
        if (m_closed || !m_itemListOpen)
            return;
        m_itemListOpen = false;
        Q_EMIT itemListChanged();
    });
}

void PlayerPanels::setItems(const ContentList &items)
{
    m_items.setItems(std::make_shared<const ContentList>(items));
}

void PlayerPanels::setSidePanelOpen(bool open)
{
    if (open == m_sidePanelOpen)
        return;
    m_sidePanelOpen = open;
    Q_EMIT sidePanelOpenChanged();
}

void PlayerPanels::toggleSidePanel()
{
    setSidePanelOpen(!m_sidePanelOpen);
    // Sent on closing as well as opening, whereas closeSidePanel changes the state without it.
    Q_EMIT sidePanelToggled();
}

void PlayerPanels::closeSidePanel()
{
    setSidePanelOpen(false);
}

void PlayerPanels::openItemList()
{
    if (m_closed || m_itemListOpen)
        return;
    m_itemListOpen = true;
    Q_EMIT itemListChanged();
}

void PlayerPanels::pointerEnteredItemList()
{
    // Stopped before the early return, so a pending hide is cancelled even when the pointer
    // already counts as over the list.
    m_itemListHideTimer.stop();
    if (m_pointerOverItemList)
        return;
    m_pointerOverItemList = true;
    Q_EMIT itemListChanged();
}

void PlayerPanels::pointerLeftItemList()
{
    if (m_pointerOverItemList) {
        m_pointerOverItemList = false;
        Q_EMIT itemListChanged();
    }
    // Leaving again while the timer runs restarts the full delay.
    if (!m_closed)
        m_itemListHideTimer.start();
}

void PlayerPanels::close()
{
    m_closed = true;
    m_itemListHideTimer.stop();
}

double PlayerPanels::itemListScrollFor(int index, double windowHeight, double contentHeight, double viewHeight)
{
    // Content shorter than the view would give a negative limit, and std::clamp needs its upper
    // bound not below the lower. For index 20, a window of 800, content of 3000 and a view of 700,
    // the offset is 1200 - 400 = 800, within 2300; index 2 gives -280, held at 0.
    const double largest = std::max(0.0, contentHeight - viewHeight);
    return std::clamp(double(index) * itemListRowHeight - windowHeight / 2, 0.0, largest);
}

bool PlayerPanels::closesPanel(int action)
{
    return action == int(AppAction::back) || action == int(AppAction::info);
}

QString PlayerPanels::cycleAspectFormat()
{
    QString key;
    switch (m_fit) {
    case VideoFit::Contain:
        m_fit = VideoFit::Cover;
        key = QStringLiteral("format_zoom");
        break;
    case VideoFit::Cover:
        m_fit = VideoFit::Fill;
        key = QStringLiteral("format_stretch");
        break;
    default:
        m_fit = VideoFit::Contain;
        key = QStringLiteral("format_original");
        break;
    }
    // The new format is stored before the signal, so slots reading fit() already get it.
    Q_EMIT fitChanged();
    return currentUiText(key);
}

} // namespace kelm

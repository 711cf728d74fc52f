#include "core/input/remotekeys.h"

#include "core/input/keyshortcuts.h"
#include "core/input/logicalkeys.h"
#include "core/input/remoteactionevent.h"
#include "core/input/spatialfocus.h"
#include "core/logging.h"
#include "core/state/statecontainer.h"

#include <QKeyEvent>
#include <QMetaMethod>
#include <QQuickWindow>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformtheme.h>
#include <QtQml/qqml.h>

#include <algorithm>

namespace kelm {

namespace {

constexpr int kReleaseSettleMs = 60; // a release followed this soon by a press is one held key
constexpr int kDefaultHoldMs = 600;
constexpr qreal kScrollMargin = 12;
constexpr int kPositionContain = 4; // ItemView.Contain

// The app-wide key table of the current bindings (the defaults' without a container).
const KeyShortcutTable &currentShortcuts()
{
    static const KeyShortcutTable defaults = buildKeyShortcutTable(defaultKeyBindings());
    if (StateContainer *container = StateContainer::current())
        return container->get(keyShortcutTableProvider).value();
    return defaults;
}

bool isTextInput(const QQuickItem *item)
{
    return item && item->inherits("QQuickTextInput");
}

bool isTextEdit(const QQuickItem *item)
{
    return item && item->inherits("QQuickTextEdit");
}

// The keys with which a focused button presses itself (the space bar on most systems).
bool isButtonPressKey(const QKeyEvent *key)
{
    QList<Qt::Key> keys{Qt::Key_Space, Qt::Key_Select};
    if (const QPlatformTheme *theme = QGuiApplicationPrivate::platformTheme()) {
        const QVariant hint = theme->themeHint(QPlatformTheme::ButtonPressKeys);
        if (hint.canConvert<QList<Qt::Key>>())
            keys = hint.value<QList<Qt::Key>>();
    }
    return keys.contains(Qt::Key(key->key()));
}

// What the button does on a click of its own: a check box or a switch changes its state first.
void pressButton(QQuickItem *button)
{
    if (button->property("checkable").toBool()) {
        QMetaObject::invokeMethod(button, "toggle");
        QMetaObject::invokeMethod(button, "toggled");
    }
    QMetaObject::invokeMethod(button, "clicked");
}

// A key without Control, Alt or Meta whose text is a printable character (the space bar too).
bool typesText(const QKeyEvent *key)
{
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = key->text();
    return !text.isEmpty() && text.at(0).isPrint();
}

bool isItemView(const QQuickItem *item)
{
    return item && item->inherits("QQuickItemView");
}

bool isFlickable(const QQuickItem *item)
{
    return item && item->inherits("QQuickFlickable");
}

bool isButton(const QQuickItem *item)
{
    return item && item->inherits("QQuickAbstractButton");
}

bool isFocusable(const QQuickItem *item)
{
    return item && item->activeFocusOnTab() && item->isVisible() && item->isEnabled() && item->width() > 0
           && item->height() > 0;
}

// An explicit target: a focus scope (a labelled field) counts, it hands the focus on inside.
bool canTakeFocus(const QQuickItem *item)
{
    return item && item->isVisible() && item->isEnabled() && item->width() > 0 && item->height() > 0;
}

QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Whether a directional key leaves the text field instead of moving its cursor.
bool leavesText(const QQuickItem *field, AppAction direction)
{
    const int cursor = field->property("cursorPosition").toInt();
    const int length = field->property("length").toInt();
    const bool selection = !field->property("selectedText").toString().isEmpty();
    const bool multiLine = isTextEdit(field);
    switch (direction) {
    case AppAction::left: return cursor == 0 && !selection;
    case AppAction::right: return cursor == length && !selection;
    case AppAction::up: return !multiLine || (cursor == 0 && !selection);
    case AppAction::down: return !multiLine || (cursor == length && !selection);
    default: return false;
    }
}

bool isInside(const QQuickItem *item, const QQuickItem *ancestor)
{
    for (const QQuickItem *p = item; p; p = p->parentItem())
        if (p == ancestor)
            return true;
    return false;
}

struct Candidate {
    QQuickItem *item;
    QRectF rect; // in the scene, cut to what its scrolling areas show
};

// The focusable items below `root`, not descending into one (a view is one target) nor into
// hidden parts nor into the screens under the one a StackView shows, leaving out `origin` and
// what lies inside it. Only what a clipping item shows counts, and inside a scrolling area that
// does not hold `origin` only what the area shows: the remote goes to what is seen, and moves
// inside the area then bring the rest into view.
void collectFocusable(QQuickItem *root, const QQuickItem *origin, const QRectF &clip, std::vector<Candidate> &out)
{
    // Of a stack of screens only the one shown counts, also while another slides away.
    QQuickItem *shownScreen =
        root->inherits("QQuickStackView") ? root->property("currentItem").value<QQuickItem *>() : nullptr;
    for (QQuickItem *child : root->childItems()) {
        if (shownScreen && child != shownScreen)
            continue;
        // Open popups live in the window's overlay: they are never reached from the page below.
        if (child == origin || !child->isVisible() || child->inherits("QQuickOverlay"))
            continue;
        if (isFocusable(child)) {
            const QRectF rect = sceneRect(child).intersected(clip);
            if (!rect.isEmpty())
                out.push_back({child, rect});
            continue;
        }
        // A clipping item shows only its own rectangle (a banner folded to no height shows
        // nothing); a scrolling area that holds the origin brings the rest into view.
        QRectF inner = clip;
        if (isFlickable(child) ? !isInside(origin, child) : child->clip())
            inner = clip.intersected(sceneRect(child));
        collectFocusable(child, origin, inner, out);
    }
}

std::vector<QRectF> rectsOf(const std::vector<Candidate> &candidates)
{
    std::vector<QRectF> rects;
    rects.reserve(candidates.size());
    for (const Candidate &c : candidates)
        rects.push_back(c.rect);
    return rects;
}

// The item the keys act from: the focused item, or the view whose delegate holds the focus
// (an item view gives its current cell the focus; the cells themselves are not focus targets).
QQuickItem *focusOrigin(QQuickWindow *window)
{
    QQuickItem *focusItem = window->activeFocusItem();
    if (!focusItem || focusItem->activeFocusOnTab())
        return focusItem;
    for (QQuickItem *p = focusItem->parentItem(); p; p = p->parentItem())
        if (isItemView(p))
            return p;
    return focusItem;
}

// Lays out what is waiting for the next frame (a layout after a change of mode, say), so the
// positions compared are the ones the user is about to see. Outer items first: a layout places
// the inner layouts before they place their own children.
void polishTree(QQuickItem *item)
{
    item->ensurePolished();
    for (QQuickItem *child : item->childItems())
        if (child->isVisible())
            polishTree(child);
}

void focus(QQuickItem *item)
{
    item->forceActiveFocus(Qt::OtherFocusReason);
    RemoteKeys::scrollIntoView(item);
}

qreal scrolledTo(qreal position, qreal viewport, qreal from, qreal to)
{
    if (to - from > viewport || from < position)
        return from;
    if (to > position + viewport)
        return to - viewport;
    return position;
}

void scrollFlickableTo(QQuickItem *flickable, QQuickItem *item)
{
    auto *content = flickable->property("contentItem").value<QQuickItem *>();
    if (!content || !isInside(item, content))
        return;
    // A field's focus scope holds its label too: show the whole of it when it fits.
    for (QQuickItem *p = item->parentItem(); p && p != content; p = p->parentItem())
        if (p->inherits("QQuickFocusScope") && !isItemView(p) && p->height() <= flickable->height())
            item = p;
    const QRectF r = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
    const auto axis = [&](const char *pos, const char *origin, const char *size, const char *before,
                          const char *after, qreal viewport, qreal from, qreal to) {
        const qreal current = flickable->property(pos).toReal();
        const qreal lowest = flickable->property(origin).toReal() - flickable->property(before).toReal();
        const qreal highest = std::max(lowest, flickable->property(origin).toReal()
                                                   + flickable->property(size).toReal()
                                                   + flickable->property(after).toReal() - viewport);
        const qreal wanted = std::clamp(scrolledTo(current, viewport, from - kScrollMargin, to + kScrollMargin),
                                        lowest, highest);
        if (!qFuzzyCompare(wanted + 1, current + 1))
            flickable->setProperty(pos, wanted);
    };
    axis("contentY", "originY", "contentHeight", "topMargin", "bottomMargin", flickable->height(), r.top(),
         r.bottom());
    axis("contentX", "originX", "contentWidth", "leftMargin", "rightMargin", flickable->width(), r.left(),
         r.right());
}

// The cell of an item view that holds `item`, and that view; null when `item` lies in no cell.
QQuickItem *enclosingCell(QQuickItem *item, QQuickItem **view)
{
    for (QQuickItem *cell = item; cell && cell->parentItem(); cell = cell->parentItem()) {
        QQuickItem *content = cell->parentItem();
        QQuickItem *owner = content->parentItem();
        if (isItemView(owner) && owner->property("contentItem").value<QQuickItem *>() == content) {
            *view = owner;
            return cell;
        }
    }
    return nullptr;
}

// A cell that took the focus by any means (a click, a screen coming back) becomes its view's
// current cell, so the next move starts from the cell the user sees focused.
void followFocusInView(QQuickItem *item)
{
    QQuickItem *view = nullptr;
    QQuickItem *cell = enclosingCell(item, &view);
    if (!cell)
        return;
    int index = -1;
    QMetaObject::invokeMethod(view, "indexAt", Q_RETURN_ARG(int, index),
                              Q_ARG(qreal, cell->x() + cell->width() / 2), Q_ARG(qreal, cell->y() + cell->height() / 2));
    if (index >= 0 && index != view->property("currentIndex").toInt())
        view->setProperty("currentIndex", index);
}

} // namespace

// Per window: keeps the focused item in view, and its cell current in its view, whatever moved
// the focus, and offers the keys of a text field to the nearest handler before the field sees
// them (so up and down leave a one-line field instead of moving its cursor).
class RemoteWindowWatch final : public QObject {
public:
    explicit RemoteWindowWatch(QQuickWindow *window) : QObject(window), m_window(window)
    {
        setObjectName(QStringLiteral("kelmRemoteWindowWatch"));
        connect(window, &QQuickWindow::activeFocusItemChanged, this, [this] {
            if (QQuickItem *item = m_window->activeFocusItem()) {
                followFocusInView(item);
                RemoteKeys::scrollIntoView(item);
            }
        });
        window->installEventFilter(this);
    }

    static void ensure(QQuickWindow *window)
    {
        if (window && !window->findChild<QObject *>(QStringLiteral("kelmRemoteWindowWatch"),
                                                      Qt::FindDirectChildrenOnly))
            new RemoteWindowWatch(window);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
            return false;
        QQuickItem *focusItem = m_window->activeFocusItem();
        auto *key = static_cast<QKeyEvent *>(event);
        // A button's own key (Space) presses it only when that key is bound to select: otherwise
        // the key means what its binding says, or nothing, as everywhere else.
        if (isButton(focusItem) && !RemoteKeys::of(focusItem) && isButtonPressKey(key)) {
            for (QQuickItem *item = focusItem; item; item = item->parentItem())
                if (RemoteKeys *handler = RemoteKeys::of(item); handler && handler->isEnabled() && handler->handleKey(key))
                    break;
            return true;
        }
        // A key that types a character goes to the field first (see handleKey).
        if ((isTextInput(focusItem) || isTextEdit(focusItem)) && !RemoteKeys::of(focusItem)
            && !typesText(key)) {
            if (RemoteKeys *handler = RemoteKeys::nearest(focusItem))
                return handler->handleKey(key);
        }
        return false;
    }

private:
    QQuickWindow *m_window;
};

RemoteKeys::RemoteKeys(QObject *attachee) : QObject(attachee), m_item(qobject_cast<QQuickItem *>(attachee))
{
    m_holdTimer.setSingleShot(true);
    m_holdTimer.setInterval(kDefaultHoldMs);
    m_releaseTimer.setSingleShot(true);
    m_releaseTimer.setInterval(kReleaseSettleMs);
    connect(&m_holdTimer, &QTimer::timeout, this, [this] {
        m_held = true;
        Q_EMIT longPressed();
    });
    connect(&m_releaseTimer, &QTimer::timeout, this, &RemoteKeys::confirmRelease);
    if (!m_item) {
        qCWarning(lcCore) << "⚠️ RemoteKeys ne s'attache qu'à un Item:" << attachee;
        return;
    }
    m_item->installEventFilter(this);
    connect(m_item, &QQuickItem::windowChanged, this, &RemoteKeys::watchWindow);
    watchWindow();
    if (isItemView(m_item))
        connect(m_item, SIGNAL(countChanged()), this, SLOT(keepCurrentInRange()));
}

void RemoteKeys::keepCurrentInRange()
{
    const int count = m_item->property("count").toInt();
    const int index = m_item->property("currentIndex").toInt();
    if (count > 0 && (index < 0 || index >= count))
        m_item->setProperty("currentIndex", std::clamp(index, 0, count - 1));
}

RemoteKeys::~RemoteKeys() = default;

RemoteKeys *RemoteKeys::qmlAttachedProperties(QObject *object)
{
    return new RemoteKeys(object);
}

RemoteKeys *RemoteKeys::of(QQuickItem *item)
{
    return item ? qobject_cast<RemoteKeys *>(qmlAttachedPropertiesObject<RemoteKeys>(item, false)) : nullptr;
}

void RemoteKeys::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    if (!enabled) {
        m_holdTimer.stop();
        m_releaseTimer.stop();
        m_selectDown = false;
    }
    Q_EMIT enabledChanged();
}

void RemoteKeys::setMovesFocus(bool moves)
{
    if (m_movesFocus == moves)
        return;
    m_movesFocus = moves;
    Q_EMIT movesFocusChanged();
}

void RemoteKeys::setKeepsMoves(bool keeps)
{
    if (m_keepsMoves == keeps)
        return;
    m_keepsMoves = keeps;
    Q_EMIT keepsMovesChanged();
}

void RemoteKeys::setNeighbour(QPointer<QQuickItem> &slot, QQuickItem *item)
{
    if (slot == item)
        return;
    slot = item;
    Q_EMIT neighboursChanged();
}

void RemoteKeys::setHoldInterval(int ms)
{
    if (ms == m_holdTimer.interval())
        return;
    m_holdTimer.setInterval(ms);
    Q_EMIT holdIntervalChanged();
}

QQuickItem *RemoteKeys::neighbour(AppAction direction) const
{
    switch (direction) {
    case AppAction::up: return m_up;
    case AppAction::down: return m_down;
    case AppAction::left: return m_left;
    case AppAction::right: return m_right;
    default: return nullptr;
    }
}

void RemoteKeys::watchWindow()
{
    if (m_item)
        RemoteWindowWatch::ensure(m_item->window());
}

bool RemoteKeys::listens(const char *signal) const
{
    const int index = metaObject()->indexOfSignal(signal);
    return index >= 0 && isSignalConnected(metaObject()->method(index));
}

RemoteKeys *RemoteKeys::nearest(QQuickItem *item)
{
    for (; item; item = item->parentItem())
        if (RemoteKeys *handler = of(item); handler && handler->m_enabled)
            return handler;
    return nullptr;
}

bool RemoteKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_item || !m_enabled || !m_item->window())
        return false;
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    // The keys of a text field without a handler of its own were offered to this one already,
    // before the field saw them.
    QQuickItem *focusItem = m_item->window()->activeFocusItem();
    if (focusItem != m_item && (isTextInput(focusItem) || isTextEdit(focusItem)) && !of(focusItem)
        && nearest(focusItem) == this)
        return false;
    return handleKey(static_cast<QKeyEvent *>(event));
}

bool RemoteKeys::handleKey(QKeyEvent *key)
{
    if (!m_enabled || !m_item || !m_item->window())
        return false;
    // The key alone: a bound key with Control, Shift, Alt or Meta is another shortcut.
    if (key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    // A key that types a character is the text's, even when an action is bound to it (W bound
    // to select still types a w in the name field).
    if (QQuickItem *focusItem = m_item->window()->activeFocusItem();
        (isTextInput(focusItem) || isTextEdit(focusItem)) && typesText(key))
        return false;
    const std::optional<AppAction> action =
        currentShortcuts().actionForKey(logicalKeyId(key->key(), key->modifiers()));
    if (!action)
        return false;
    const bool handled = key->type() == QEvent::KeyPress ? onPress(*action, key->isAutoRepeat())
                                                         : onRelease(*action, key->isAutoRepeat());
    if (handled)
        key->accept();
    return handled;
}

bool RemoteKeys::onPress(AppAction action, bool autoRepeat)
{
    QQuickItem *focusItem = focusOrigin(m_item->window());
    if (!focusItem)
        focusItem = m_item;

    if (isDirectional(action)) {
        if (!m_movesFocus)
            return false; // the enclosing items' keys
        if ((isTextInput(focusItem) || isTextEdit(focusItem)) && !leavesText(focusItem, action))
            return false; // the cursor moves inside the text
        return move(action);
    }

    if (action == AppAction::select) {
        if (m_selectDown) {
            // A held key: either an auto-repeat, or a press right after its own release.
            m_releaseTimer.stop();
            return true;
        }
        if (autoRepeat || isTextEdit(focusItem))
            return false;
        if (isTextInput(focusItem))
            return focusNextField(focusItem);
        const SelectTarget target = selectTargetFor(focusItem);
        if (target == SelectTarget::None)
            return false;
        m_selectDown = true;
        m_held = false;
        m_selectTarget = target;
        m_clickTarget = focusItem;
        if (target == SelectTarget::Self && listens("longPressed()"))
            m_holdTimer.start();
        return true;
    }

    if (action == AppAction::menu && !autoRepeat && selectTargetFor(focusItem) == SelectTarget::Self
        && listens("longPressed()")) {
        Q_EMIT longPressed();
        return true;
    }
    return emitAction(action, autoRepeat);
}

bool RemoteKeys::onRelease(AppAction action, bool autoRepeat)
{
    if (action != AppAction::select || !m_selectDown)
        return false;
    if (!autoRepeat)
        m_releaseTimer.start();
    return true;
}

void RemoteKeys::confirmRelease()
{
    m_selectDown = false;
    if (m_held) {
        m_held = false;
        return;
    }
    m_holdTimer.stop();
    if (m_selectTarget == SelectTarget::Self)
        Q_EMIT activated();
    else if (m_selectTarget == SelectTarget::Click && m_clickTarget && m_clickTarget->isEnabled()
             && m_clickTarget->isVisible())
        pressButton(m_clickTarget);
}

RemoteKeys::SelectTarget RemoteKeys::selectTargetFor(QQuickItem *focusItem) const
{
    if (focusItem == m_item)
        return listens("activated()") || listens("longPressed()") ? SelectTarget::Self : SelectTarget::None;
    // A focused button inside this item that has no handler of its own.
    if (isButton(focusItem) && isInside(focusItem, m_item))
        return SelectTarget::Click;
    return SelectTarget::None;
}

bool RemoteKeys::emitAction(AppAction action, bool autoRepeat)
{
    if (!listens("action(kelm::RemoteActionEvent*)"))
        return false;
    RemoteActionEvent request(action, autoRepeat);
    Q_EMIT this->action(&request);
    return request.isAccepted();
}

bool RemoteKeys::raiseAction(QQuickItem *from, AppAction action, bool autoRepeat)
{
    for (QQuickItem *item = from; item; item = item->parentItem()) {
        RemoteKeys *handler = of(item);
        if (handler && handler->m_enabled && handler->emitAction(action, autoRepeat))
            return true;
    }
    return false;
}

bool RemoteKeys::focusNextField(QQuickItem *field)
{
    QQuickItem *target = nullptr;
    for (QQuickItem *item = field; item && item != m_item->parentItem(); item = item->parentItem()) {
        if (RemoteKeys *handler = of(item); handler && handler->m_next) {
            target = handler->m_next;
            break;
        }
    }
    if (!canTakeFocus(target))
        target = field->nextItemInFocusChain(true);
    if (target && target != field)
        focus(target);
    return true;
}

bool RemoteKeys::move(AppAction direction)
{
    polishTree(m_item->window()->contentItem());
    QQuickItem *focusItem = focusOrigin(m_item->window());
    if (!focusItem)
        focusItem = m_item;
    if (isItemView(m_item) && focusItem == m_item && moveInView(direction))
        return true;

    QRectF originRect = sceneRect(focusItem);
    if (isItemView(focusItem)) {
        if (auto *current = focusItem->property("currentItem").value<QQuickItem *>())
            originRect = sceneRect(current);
    }
    moveFrom(focusItem, originRect, direction);
    // Nothing in that direction: the focus stays, and no view or field moves on its own.
    return true;
}

bool RemoteKeys::moveInView(AppAction direction)
{
    const int count = m_item->property("count").toInt();
    const int index = m_item->property("currentIndex").toInt();
    if (count <= 0)
        return false;
    if (index < 0) {
        m_item->setProperty("currentIndex", 0);
        scrollIntoView(m_item);
        return true;
    }

    bool alongRows = true;
    int lineLength = 1;
    bool mirrored = false;
    if (m_item->inherits("QQuickGridView")) {
        const bool leftToRight = m_item->property("flow").toInt() == 0; // GridView.FlowLeftToRight
        const qreal cellWidth = m_item->property("cellWidth").toReal();
        const qreal cellHeight = m_item->property("cellHeight").toReal();
        alongRows = leftToRight;
        lineLength = leftToRight ? (cellWidth > 0 ? int(m_item->width() / cellWidth) : 1)
                                 : (cellHeight > 0 ? int(m_item->height() / cellHeight) : 1);
        mirrored = m_item->property("effectiveLayoutDirection").toInt() == Qt::RightToLeft;
    } else {
        const bool horizontal = m_item->property("orientation").toInt() == Qt::Horizontal;
        alongRows = true;
        lineLength = horizontal ? count : 1;
        mirrored = horizontal && m_item->property("effectiveLayoutDirection").toInt() == Qt::RightToLeft;
    }
    if (mirrored && (direction == AppAction::left || direction == AppAction::right))
        direction = direction == AppAction::left ? AppAction::right : AppAction::left;

    const std::optional<int> next = stepInView(index, count, lineLength, alongRows, direction);
    if (!next)
        return false;
    m_item->setProperty("currentIndex", *next);
    scrollIntoView(m_item);
    return true;
}

void RemoteKeys::focusInside(QQuickItem *target, QQuickItem *origin, const QRectF &originRect, AppAction direction)
{
    focus(target);
    // A scope that kept the place of its focus hands it on; one that never held a focused
    // control (a header on the first visit) gets the control of it that lies that way, or the
    // nearest one.
    QQuickItem *landed = focusOrigin(target->window());
    if (landed && isFocusable(landed) && landed->isVisible())
        return;
    const QRectF everywhere(-1e7, -1e7, 2e7, 2e7);
    std::vector<Candidate> candidates;
    collectFocusable(target, origin, everywhere, candidates);
    const std::vector<QRectF> rects = rectsOf(candidates);
    std::optional<std::size_t> picked = pickInDirection(originRect, rects, direction);
    if (!picked)
        picked = pickNearest(originRect, rects);
    if (picked)
        focus(candidates[*picked].item);
}

bool RemoteKeys::moveFrom(QQuickItem *origin, const QRectF &originRect, AppAction direction)
{
    const QRectF everywhere(-1e7, -1e7, 2e7, 2e7);
    const auto pick = [&](QQuickItem *scope) -> QQuickItem * {
        std::vector<Candidate> candidates;
        collectFocusable(scope, origin, everywhere, candidates);
        std::erase_if(candidates, [&](const Candidate &c) { return isInside(origin, c.item); });
        const std::optional<std::size_t> picked = pickInDirection(originRect, rectsOf(candidates), direction);
        return picked ? candidates[*picked].item : nullptr;
    };
    for (QQuickItem *scope = m_item; scope; scope = scope->parentItem()) {
        if (RemoteKeys *handler = of(scope); handler && handler->m_enabled) {
            if (QQuickItem *target = pick(scope)) {
                focus(target);
                return true;
            }
            if (QQuickItem *n = handler->neighbour(direction); canTakeFocus(n) && n != origin) {
                focusInside(n, origin, originRect, direction);
                return true;
            }
            if (handler->m_keepsMoves)
                return false;
        } else if (isFlickable(scope) && !isItemView(scope)) {
            // Inside a scrolling area the move stays in it until its end: the next field below
            // the fold comes before the buttons under the area, however near those look.
            if (QQuickItem *target = pick(scope)) {
                focus(target);
                return true;
            }
        }
        if (scope->inherits("QQuickPopupItem"))
            break; // a dialog keeps the focus inside it
    }
    return false;
}

bool RemoteKeys::focusNearest(QQuickItem *scope, const QRectF &where)
{
    if (!scope || !scope->window())
        return false;
    polishTree(scope);
    const QRectF everywhere(-1e7, -1e7, 2e7, 2e7);
    std::vector<Candidate> candidates;
    collectFocusable(scope, nullptr, everywhere, candidates);
    const std::vector<QRectF> rects = rectsOf(candidates);
    // The scope may be on its way in (a screen sliding back): compare where it is now.
    const std::optional<std::size_t> picked = pickNearest(scope->mapRectToScene(where), rects);
    if (!picked)
        return false;
    focus(candidates[*picked].item);
    return true;
}

void RemoteKeys::scrollIntoView(QQuickItem *item)
{
    if (!item)
        return;
    if (isItemView(item)) {
        const int current = item->property("currentIndex").toInt();
        if (current >= 0)
            QMetaObject::invokeMethod(item, "positionViewAtIndex", Q_ARG(int, current), Q_ARG(int, kPositionContain));
    }
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem())
        if (isFlickable(p))
            scrollFlickableTo(p, item);
}

} // namespace kelm

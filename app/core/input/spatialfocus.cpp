/*
 * Works out where a focus move lands from rectangles and cell numbers alone, touching no item and
 * keeping no state between calls. pickInDirection filters the rectangles by direction before
 * ranking them, while pickNearest ranks them with no direction. Both return a position in the
 * caller's vector, so its order must hold until the result is used. stepInView does plain index
 * arithmetic, and an empty result from any of the three means there is nowhere to go.
 */
#include "core/input/spatialfocus.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelm {

namespace {

// Distance from the origin's edge to the candidate's facing edge (negative when they overlap).
qreal edgeGap(const QRectF &o, const QRectF &c, AppAction d)
{
    switch (d) {
    case AppAction::up: return o.top() - c.bottom();
    case AppAction::down: return c.top() - o.bottom();
    case AppAction::left: return o.left() - c.right();
    default: return c.left() - o.right();
    }
}

// The centre decides, so a candidate that partly overlaps the origin can still count. The slack
// lets a centre sit just inside the edge: with the origin's bottom at 100, a centre at 99.6 counts
// as below, one at 99.5 does not.
bool beyond(const QRectF &o, const QRectF &c, AppAction d)
{
    constexpr qreal slack = 0.5;
    switch (d) {
    case AppAction::up: return c.center().y() < o.top() + slack;
    case AppAction::down: return c.center().y() > o.bottom() - slack;
    case AppAction::left: return c.center().x() < o.left() + slack;
    default: return c.center().x() > o.right() - slack;
    }
}

bool vertical(AppAction d)
{
    return d == AppAction::up || d == AppAction::down;
}

// Overlap across the direction: horizontal for up/down, vertical for left/right.
qreal crossOverlap(const QRectF &o, const QRectF &c, AppAction d)
{
    if (vertical(d))
        return std::min(o.right(), c.right()) - std::max(o.left(), c.left());
    return std::min(o.bottom(), c.bottom()) - std::max(o.top(), c.top());
}

qreal crossCentreDistance(const QRectF &o, const QRectF &c, AppAction d)
{
    return vertical(d) ? std::abs(c.center().x() - o.center().x()) : std::abs(c.center().y() - o.center().y());
}

} // namespace

std::optional<std::size_t> pickInDirection(const QRectF &origin, const std::vector<QRectF> &candidates,
                                           AppAction direction)
{
    if (!isDirectional(direction))
        return std::nullopt;
    std::optional<std::size_t> inLine;
    std::pair<qreal, qreal> inLineScore{std::numeric_limits<qreal>::max(), 0};
    std::optional<std::size_t> nearest;
    qreal nearestScore = std::numeric_limits<qreal>::max();

    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const QRectF &c = candidates[i];
        if (c.isEmpty() || !beyond(origin, c, direction))
            continue;
        // Overlapping candidates would have a negative gap; at 0 they tie, and the centre across
        // decides between them.
        const qreal gap = std::max<qreal>(0, edgeGap(origin, c, direction));
        const qreal across = crossCentreDistance(origin, c, direction);
        if (crossOverlap(origin, c, direction) > 0) {
            // Pairs compare the gap first: gap 10 with centres 80 apart beats gap 12 with centres
            // aligned. On a full tie the earlier candidate stays.
            const std::pair<qreal, qreal> score{gap, across};
            if (!inLine || score < inLineScore) {
                inLine = i;
                inLineScore = score;
            }
        } else if (vertical(direction)) {
            const qreal distance = std::hypot(gap, across);
            if (!nearest || distance < nearestScore) {
                nearest = i;
                nearestScore = distance;
            }
        }
    }
    // A candidate in line wins even when a diagonal one is closer. For left and right `nearest` is
    // never filled.
    return inLine ? inLine : nearest;
}

std::optional<std::size_t> pickNearest(const QRectF &origin, const std::vector<QRectF> &candidates)
{
    std::optional<std::size_t> nearest;
    std::pair<qreal, qreal> nearestScore{std::numeric_limits<qreal>::max(), 0};
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const QRectF &c = candidates[i];
        if (c.isEmpty())
            continue;
        // The gap between the two rectangles (0 when they overlap), then between their centres.
        const qreal dx = std::max<qreal>({0, c.left() - origin.right(), origin.left() - c.right()});
        const qreal dy = std::max<qreal>({0, c.top() - origin.bottom(), origin.top() - c.bottom()});
        const QPointF centres = c.center() - origin.center();
        const std::pair<qreal, qreal> score{std::hypot(dx, dy), std::hypot(centres.x(), centres.y())};
        if (!nearest || score < nearestScore) {
            nearest = i;
            nearestScore = score;
        }
    }
    return nearest;
}

std::optional<int> stepInView(int index, int count, int lineLength, bool alongRows, AppAction direction)
{
    if (count <= 0 || index < 0 || index >= count || !isDirectional(direction))
        return std::nullopt;
    // The divisions below need a line length of at least 1.
    lineLength = std::max(1, lineLength);
    // Along the line the index moves by one; across lines by a whole line.
    const bool alongLine = alongRows ? (direction == AppAction::left || direction == AppAction::right)
                                     : (direction == AppAction::up || direction == AppAction::down);
    const bool forward = direction == AppAction::right || direction == AppAction::down;
    const int line = index / lineLength;
    const int lastLine = (count - 1) / lineLength;

    if (alongLine) {
        const int next = index + (forward ? 1 : -1);
        if (next < 0 || next >= count || next / lineLength != line)
            return std::nullopt;
        return next;
    }
    if (!forward)
        return line > 0 ? std::optional<int>(index - lineLength) : std::nullopt;
    if (line >= lastLine)
        return std::nullopt;
    // With 10 cells in lines of 4, down from 7 gives 11, cut to 9. Without the last-line check
    // before it, down from 8 would slide sideways to 9.
    return std::min(index + lineLength, count - 1);
}

} // namespace kelm

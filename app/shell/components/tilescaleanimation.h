#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

namespace kelm {

// The enlarge-on-focus motion of a content tile: a 200 ms controller that runs forward while
// the tile is active and back when it is not, from wherever it is, with the scale following
// it through an ease-out curve from 1.0 to 1.1.
class TileScaleAnimation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(qreal progress READ progress NOTIFY scaleChanged)
    Q_PROPERTY(qreal scale READ scale NOTIFY scaleChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)

public:
    static constexpr int durationMs = 200;
    static constexpr qreal maxScale = 1.1;

    explicit TileScaleAnimation(QObject *parent = nullptr);

    bool active() const { return m_active; }
    void setActive(bool active);
    qreal progress() const { return m_progress; }
    qreal scale() const;
    bool running() const { return m_animation.state() == QAbstractAnimation::Running; }

    static QEasingCurve easeOut();

Q_SIGNALS:
    void activeChanged();
    void scaleChanged();
    void runningChanged();

private:
    void runTo(qreal target);

    bool m_active = false;
    qreal m_progress = 0;
    QVariantAnimation m_animation;
};

} // namespace kelm

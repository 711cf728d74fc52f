#pragma once

#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace kelm {

class IntroScene;

// Three tilted rings of light turning round the logo, each a glow under a thin line. The
// rings are centred on the item; nothing is drawn while ringOpacity is 0.
class LightRingPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kelm::IntroScene *scene READ scene WRITE setScene NOTIFY sceneChanged)
    // Draws only the blurred glows, for an item under the sharp one with a quarter of its
    // resolution as textureSize.
    Q_PROPERTY(bool glow READ glow WRITE setGlow NOTIFY glowChanged)
    Q_PROPERTY(qreal angle READ angle WRITE setAngle NOTIFY angleChanged)
    Q_PROPERTY(qreal ringOpacity READ ringOpacity WRITE setRingOpacity NOTIFY ringOpacityChanged)

public:
    explicit LightRingPainter(QQuickItem *parent = nullptr);

    IntroScene *scene() const { return m_scene; }
    void setScene(IntroScene *scene);
    bool glow() const { return m_glow; }
    void setGlow(bool glow);
    qreal angle() const { return m_angle; }
    void setAngle(qreal angle);
    qreal ringOpacity() const { return m_ringOpacity; }
    void setRingOpacity(qreal opacity);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void sceneChanged();
    void glowChanged();
    void angleChanged();
    void ringOpacityChanged();

private:
    QPointer<IntroScene> m_scene;
    bool m_glow = false;
    qreal m_angle = 0;
    qreal m_ringOpacity = 0;
};

} // namespace kelm

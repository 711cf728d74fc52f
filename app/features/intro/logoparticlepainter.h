#pragma once

#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace kelm {

class IntroScene;

// The 600 particles flying in to settle on the strokes of the logo's letters, each with a
// soft glow once it comes near.
class LogoParticlePainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kelm::IntroScene *scene READ scene WRITE setScene NOTIFY sceneChanged)
    // Draws only the blurred glows, for an item under the sharp one with a quarter of its
    // resolution as textureSize.
    Q_PROPERTY(bool glow READ glow WRITE setGlow NOTIFY glowChanged)
    Q_PROPERTY(qreal progress READ progress WRITE setProgress NOTIFY progressChanged)

public:
    explicit LogoParticlePainter(QQuickItem *parent = nullptr);

    IntroScene *scene() const { return m_scene; }
    void setScene(IntroScene *scene);
    bool glow() const { return m_glow; }
    void setGlow(bool glow);
    qreal progress() const { return m_progress; }
    void setProgress(qreal progress);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void sceneChanged();
    void glowChanged();
    void progressChanged();

private:
    QPointer<IntroScene> m_scene;
    bool m_glow = false;
    qreal m_progress = 0;
};

} // namespace kelm

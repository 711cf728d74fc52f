#pragma once

#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace kelm {

class IntroScene;

// The star field rushing towards the viewer: dots far away, streaks once close and fast.
class StarfieldPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kelm::IntroScene *scene READ scene WRITE setScene NOTIFY sceneChanged)
    Q_PROPERTY(qreal progress READ progress WRITE setProgress NOTIFY progressChanged)

public:
    explicit StarfieldPainter(QQuickItem *parent = nullptr);

    IntroScene *scene() const { return m_scene; }
    void setScene(IntroScene *scene);
    qreal progress() const { return m_progress; }
    void setProgress(qreal progress);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void sceneChanged();
    void progressChanged();

private:
    QPointer<IntroScene> m_scene;
    qreal m_progress = 0;
};

} // namespace kelm

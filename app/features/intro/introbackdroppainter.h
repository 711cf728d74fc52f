#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace kelm {

// The intro's night-blue backdrop (paintIntroBackdrop) as an item of the scene.
class IntroBackdropPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit IntroBackdropPainter(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;
};

} // namespace kelm

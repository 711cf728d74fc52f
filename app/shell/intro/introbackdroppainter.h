#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace kelm {

// The intro's night-blue backdrop: a radial gradient from the centre that reaches black at
// 1.6 times the shorter side.
class IntroBackdropPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit IntroBackdropPainter(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;
};

} // namespace kelm

#pragma once

#include "features/intro/introscenedata.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace kelm {

// The intro's scene for its painters: stars, particles and rings, built once when the
// screen starts and the same at every start.
class IntroScene : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit IntroScene(QObject *parent = nullptr);

    const intro::IntroSceneData &data() const { return m_data; }

private:
    intro::IntroSceneData m_data;
};

} // namespace kelm

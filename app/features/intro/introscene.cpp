/*
 * Builds the scene once during construction; afterwards it can be read through a const reference.
 */
#include "features/intro/introscene.h"

namespace kelm {

IntroScene::IntroScene(QObject *parent) : QObject(parent), m_data(intro::buildIntroScene())
{
}

} // namespace kelm

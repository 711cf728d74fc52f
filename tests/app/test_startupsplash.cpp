// The page painted in software at start-up stands in for the intro until the main window has
// drawn its first frame: the two must look alike, or the hand-over shows.

#include "core/startup/startupsplash.h"
#include "core/state/statecontainer.h"

#include "support/waitfor.h"

#include <QDir>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace kelm;

namespace {

int channelGap(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

class StartupSplashLooks : public ::testing::TestWithParam<QSize> {};

// The intro's first frame is its backdrop with the stars as small dots on it: outside the dots
// the two pictures are the same, pixel for pixel within a step of rounding.
TEST_P(StartupSplashLooks, LikeTheIntrosFirstFrame)
{
    const QSize size = GetParam();
    QImage painted(size, QImage::Format_RGB32);
    {
        QPainter painter(&painted);
        StartupSplash::paintPage(painter, QRect(QPoint(0, 0), size));
    }

    StateContainer container; // the default theme
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    // Still, at its very first moment: nothing has started yet.
    component.setData(QStringLiteral("import QtQuick\nimport Kelm.Intro\nWindow { width: %1; height: %2; "
                                     "visible: true; color: \"black\"; IntroScreen { anchors.fill: parent; "
                                     "live: false } }")
                          .arg(size.width())
                          .arg(size.height())
                          .toUtf8(),
                      QUrl(QStringLiteral("qrc:/splash_test.qml")));
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
    ASSERT_TRUE(window) << component.errorString().toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QImage frame = window->grabWindow().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(frame.size(), size);
    QDir().mkpath(KELM_BUILD_DIR "/screenshots");
    painted.save(QStringLiteral(KELM_BUILD_DIR "/screenshots/splash-%1x%2.png").arg(size.width()).arg(size.height()));

    // Not plain black: the night blue is there, brightest in the middle.
    const QPoint centre(size.width() / 2, size.height() / 2);
    EXPECT_GT(qBlue(painted.pixel(centre)), qRed(painted.pixel(centre)));
    EXPECT_GT(qBlue(painted.pixel(centre)), qBlue(painted.pixel(0, 0)));

    qint64 differing = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            if (channelGap(painted.pixel(x, y), frame.pixel(x, y)) > 2)
                ++differing;
    const double share = double(differing) / (double(size.width()) * size.height());
    EXPECT_LT(share, 0.01) << differing << " pixels differ";
    EXPECT_GT(differing, 0) << "the stars are the intro's own";
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, StartupSplashLooks,
                         ::testing::Values(QSize(1920, 1080), QSize(1280, 720), QSize(960, 540)),
                         [](const auto &info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

TEST(StartupSplash, IsOnScreenWhenShowingReturns)
{
    StartupSplash splash;
    splash.showAndWait();
    EXPECT_TRUE(splash.isPainted()) << "the rest of the start-up would keep it blank";
    EXPECT_TRUE(splash.isExposed());
}

} // namespace

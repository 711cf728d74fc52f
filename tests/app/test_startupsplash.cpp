// The page painted in software at start-up stands in for the first page until the main window
// has drawn: the two must look alike, or the hand-over shows.

#include "core/startup/startupsplash.h"
#include "core/state/statecontainer.h"

#include "support/waitfor.h"

#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace kelm;

namespace {

// The box around the pixels `pick` selects.
QRect boxOf(const QImage &image, const std::function<bool(QRgb)> &pick)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (pick(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

bool white(QRgb p)
{
    return qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200;
}

bool accent(QRgb p)
{
    return qBlue(p) > 180 && qRed(p) < 100;
}

void expectClose(const QRect &a, const QRect &b, int tolerance, const char *what)
{
    ASSERT_FALSE(a.isEmpty()) << what;
    ASSERT_FALSE(b.isEmpty()) << what;
    EXPECT_NEAR(a.left(), b.left(), tolerance) << what;
    EXPECT_NEAR(a.right(), b.right(), tolerance) << what;
    EXPECT_NEAR(a.top(), b.top(), tolerance) << what;
    EXPECT_NEAR(a.bottom(), b.bottom(), tolerance) << what;
}

TEST(StartupSplash, LooksLikeTheFirstPage)
{
    const QSize size(1280, 720);
    const QColor blue = QColor::fromRgba(0xFF1E90FF);
    QImage painted(size, QImage::Format_RGB32);
    {
        QPainter painter(&painted);
        StartupSplash::paintPage(painter, QRect(QPoint(0, 0), size), blue);
    }

    StateContainer container; // the default accent
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Kelm.App\nWindow { width: 1280; height: 720; visible: true; "
                      "color: \"black\"; PlaceholderPage { anchors.fill: parent } }",
                      QUrl(QStringLiteral("qrc:/splash_test.qml")));
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
    ASSERT_TRUE(window) << component.errorString().toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QImage page = window->grabWindow().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(page.size(), size);

    expectClose(boxOf(painted, white), boxOf(page, white), 4, "the name");
    expectClose(boxOf(painted, accent), boxOf(page, accent), 2, "the accent bar");
}

TEST(StartupSplash, IsOnScreenWhenShowingReturns)
{
    StartupSplash splash(QColor::fromRgba(0xFF1E90FF));
    splash.showAndWait();
    EXPECT_TRUE(splash.isPainted()) << "the rest of the start-up would keep it blank";
    EXPECT_TRUE(splash.isExposed());
}

} // namespace

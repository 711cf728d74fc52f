/*
 * Runs this test program again on a private X server and holds the helpers for tests that draw
 * there. The display lives only as long as the runWindowChild call.
 */
#include "support/windowchild.h"

#include "support/xvfbdisplay.h"

#include <QColor>
#include <QProcess>

#include <algorithm>

namespace kelm::test {

QString screenshotFolder()
{
    return QStringLiteral(KELM_BUILD_DIR) + QStringLiteral("/screenshots");
}

::testing::AssertionResult runWindowChild(const char *variable, const QString &filter, QSize screen, int timeoutMs,
                                          QString *output)
{
    XvfbDisplay display(screen);
    if (!display.isRunning())
        return ::testing::AssertionFailure() << display.error().toStdString();
    return display.runChildTests(filter, variable, screenshotFolder(), timeoutMs, output);
}

void typeKey(const char *name)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(name)});
    // The wait is also false when xdotool could not be started, so a missing program fails the
    // test here.
    EXPECT_TRUE(xdotool.waitForFinished(10000)) << name;
}

int colouredPixels(const QImage &image, QRect area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); y += 4)
        for (int x = area.left(); x <= area.right(); x += 4) {
            const QColor c = image.pixelColor(x, y);
            // The channel spread is 0 for pure grey: (200, 120, 90) gives 110 and counts, (130,
            // 128, 125) gives 5 and does not.
            n += std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 60;
        }
    return n;
}

} // namespace kelm::test

#include "support/windowchild.h"

#include "support/xvfbdisplay.h"

#include <QCoreApplication>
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
    QProcessEnvironment env = display.environment();
    env.insert(QString::fromLatin1(variable), screenshotFolder());

    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    if (!child.waitForStarted(10000))
        return ::testing::AssertionFailure() << "the child did not start";
    const bool finished = child.waitForFinished(timeoutMs);
    const QString text = QString::fromUtf8(child.readAll());
    if (output)
        *output = text;
    if (!finished) {
        child.kill();
        child.waitForFinished(5000);
        return ::testing::AssertionFailure() << "the child did not finish\n" << text.toStdString();
    }
    if (child.exitCode() != 0 || !text.contains(QStringLiteral("[  PASSED  ]")) || text.contains(QStringLiteral("[  FAILED  ]")))
        return ::testing::AssertionFailure() << text.toStdString();
    return ::testing::AssertionSuccess();
}

void typeKey(const char *name)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(name)});
    EXPECT_TRUE(xdotool.waitForFinished(10000)) << name;
}

int colouredPixels(const QImage &image, QRect area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); y += 4)
        for (int x = area.left(); x <= area.right(); x += 4) {
            const QColor c = image.pixelColor(x, y);
            n += std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 60;
        }
    return n;
}

} // namespace kelm::test

/*
 * Starts Xvfb in the constructor, reads the display number it picked and points child programs at
 * it through their environment. The name is set only once a number has arrived, so after a failed
 * start it stays empty, the error text is filled and isRunning() is false. Screen grabs, xdotool
 * calls and child test runs all go through environment(), so they need a running display. The
 * destructor ends the server.
 */
#include "support/xvfbdisplay.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace kelm::test {

XvfbDisplay::XvfbDisplay(QSize screen) : m_server(std::make_unique<QProcess>())
{
    // -displayfd 1: Xvfb picks a free display number itself and writes it on standard output
    // once it accepts clients, so parallel tests never race for a number.
    m_server->setProcessChannelMode(QProcess::SeparateChannels);
    m_server->start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                     QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()), QStringLiteral("-nolisten"),
                     QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (!m_server->waitForStarted(10000)) {
        m_error = QStringLiteral("Xvfb did not start: ") + m_server->errorString();
        return;
    }
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    // The number counts as complete at its newline, so partial reads are gathered in `out`. The
    // loop also ends after 20 seconds or when the server dies, which the 200 ms waits let it
    // notice soon.
    while (!out.contains('\n') && clock.elapsed() < 20000 && m_server->state() == QProcess::Running) {
        m_server->waitForReadyRead(200);
        out += m_server->readAllStandardOutput();
    }
    const QString number = QString::fromLatin1(out).trimmed();
    if (number.isEmpty()) {
        m_error = QStringLiteral("Xvfb gave no display number: ") + QString::fromLocal8Bit(m_server->readAllStandardError());
        return;
    }
    m_name = QLatin1Char(':') + number;
}

XvfbDisplay::~XvfbDisplay()
{
    if (m_server->state() != QProcess::NotRunning) {
        // A polite request first, so that the server can clean up after itself; it is killed only
        // if it is still there after five seconds.
        m_server->terminate();
        if (!m_server->waitForFinished(5000)) {
            m_server->kill();
            m_server->waitForFinished(5000);
        }
    }
}

bool XvfbDisplay::isRunning() const
{
    // The state is asked again because the server can die after it gave its number.
    return !m_name.isEmpty() && m_server->state() == QProcess::Running;
}

QProcessEnvironment XvfbDisplay::environment(QProcessEnvironment base) const
{
    base.insert(QStringLiteral("DISPLAY"), m_name);
    base.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // A program that prefers Wayland would otherwise open its window on the user's session instead
    // of this server.
    base.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return base;
}

QImage XvfbDisplay::grab() const
{
    QProcess import;
    import.setProcessEnvironment(environment());
    import.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")});
    if (!import.waitForFinished(15000))
        return {};
    // Data that is not a PNG, such as nothing at all from a failed import, decodes to a null image
    // too.
    return QImage::fromData(import.readAllStandardOutput(), "PNG");
}

QString XvfbDisplay::xdotool(const QStringList &arguments) const
{
    QProcess tool;
    tool.setProcessEnvironment(environment());
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(15000) || tool.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}

::testing::AssertionResult XvfbDisplay::runChildTests(const QString &filter, const char *variable,
                                                    const QString &value, int timeoutMs, QString *kept) const
{
    QProcessEnvironment env = environment();
    env.insert(QString::fromLatin1(variable), value);
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    if (!child.waitForStarted(10000))
        return ::testing::AssertionFailure() << "the child did not start: " << child.errorString().toStdString();
    const bool finished = child.waitForFinished(timeoutMs);
    // Read before the time-out is handled, so that a hanging child's output up to then is still
    // kept and reported.
    const QString output = QString::fromUtf8(child.readAll());
    if (kept)
        *kept = output;
    if (!finished) {
        child.kill();
        child.waitForFinished(5000);
        return ::testing::AssertionFailure() << "the child did not finish:\n" << output.toStdString();
    }
    // A filter that selects nothing passes "0 tests": that is no success.
    if (child.exitCode() != 0 || !output.contains(QStringLiteral("[  PASSED  ] "))
        || output.contains(QStringLiteral("[  PASSED  ] 0 tests")) || output.contains(QStringLiteral("[  FAILED  ]")))
        return ::testing::AssertionFailure() << "exit code " << child.exitCode() << ":\n" << output.toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace kelm::test

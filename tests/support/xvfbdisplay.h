#pragma once

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace kelm::test {

// An X server of the test's own, so window tests never see (or photograph) the windows of
// tests running beside them: Xvfb on a free display number, gone with the object.
//   XvfbDisplay display({1280, 720});
//   ASSERT_TRUE(display.isRunning()) << display.error().toStdString();
//   app.setProcessEnvironment(display.environment(env));
class XvfbDisplay {
public:
    explicit XvfbDisplay(QSize screen = {1280, 720});
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay &) = delete;
    XvfbDisplay &operator=(const XvfbDisplay &) = delete;

    bool isRunning() const;
    QString error() const { return m_error; }
    // ":42"
    QString name() const { return m_name; }
    // `base` with DISPLAY set to this server and the xcb platform.
    QProcessEnvironment environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;

    // The whole screen, or a null image when it cannot be read.
    QImage grab() const;
    // Runs xdotool on this display; its standard output, trimmed (empty on failure).
    QString xdotool(const QStringList &arguments) const;
    // Runs the tests of this program that `filter` selects ("Child.*") in a child process on
    // this display, with `variable` set to `value` (how the child knows it is one); success
    // when exactly those passed, else their output. The child's output is kept in `output`
    // either way.
    ::testing::AssertionResult runChildTests(const QString &filter, const char *variable, const QString &value,
                                             int timeoutMs = 180000, QString *output = nullptr) const;

private:
    std::unique_ptr<QProcess> m_server;
    QString m_name;
    QString m_error;
};

} // namespace kelm::test

#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace kelm::test {

// A window test that draws for real: this test program runs again as a child on an X server of
// its own (XvfbDisplay), with `variable` set to the screenshots folder so that the child
// registers and runs the tests of `filter`. Succeeds when the child passed them; its output is
// kept in `output` either way.
::testing::AssertionResult runWindowChild(const char *variable, const QString &filter, QSize screen,
                                          int timeoutMs, QString *output = nullptr);

// Registers the test `T` as `suite.name` when this process is the child that runWindowChild
// starts for `variable` (that variable is set); false otherwise. Call it at namespace scope.
template <typename T>
bool registerWindowChild(const char *variable, const char *suite, const char *name, const char *file, int line)
{
    if (qEnvironmentVariableIsEmpty(variable))
        return false;
    ::testing::RegisterTest(suite, name, nullptr, nullptr, file, line, []() -> ::testing::Test * { return new T; });
    return true;
}

// Where window tests leave their pictures: <build>/screenshots.
QString screenshotFolder();

// Types one key (an xdotool key name: "Up", "Return", "2") into the window that has the focus.
void typeKey(const char *name);

// Pixels of `area` (every fourth in each direction) that are neither black nor grey: a picture
// shows there.
int colouredPixels(const QImage &image, QRect area);

} // namespace kelm::test

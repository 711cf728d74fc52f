#pragma once

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <memory>

namespace kelm::test {

// One screen of the app, loaded from its QML file, in a real frameless window of its own that it
// fills (also when the window is resized), as the window tests draw it on their X server.
struct ScreenWindow {
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQmlComponent> component;
    std::unique_ptr<QQuickItem> screen;

    // Creates the screen with `properties`, shows the window and waits until it is exposed; a
    // failure says why (the component's errors).
    ::testing::AssertionResult open(const QString &qmlUrl, const QVariantMap &properties = {},
                                    QSize size = {1280, 720});
    // A new screen of the same file, with `properties`, in place of the one shown (which goes
    // first), at the window's size.
    ::testing::AssertionResult replace(const QVariantMap &properties);
};

} // namespace kelm::test

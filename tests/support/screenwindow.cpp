/*
 * Loads a QML screen into a window and keeps it at the window's size. open() prepares the engine
 * and compiles the component once; replace() then creates each screen from it, so open() must have
 * run first.
 */
#include "support/screenwindow.h"

#include <QTest>
#include <QUrl>

namespace kelm::test {

::testing::AssertionResult ScreenWindow::open(const QString &qmlUrl, const QVariantMap &properties, QSize size)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    window.setFlags(Qt::Window | Qt::FramelessWindowHint);
    window.resize(size);
    window.setColor(Qt::black);
    component = std::make_unique<QQmlComponent>(&engine, QUrl(qmlUrl));
    if (!component->isReady())
        return ::testing::AssertionFailure() << component->errorString().toStdString();
    // The screen is created before the window is shown, so a creation error is reported without
    // waiting for exposure.
    if (::testing::AssertionResult created = replace(properties); !created)
        return created;
    window.show();
    window.requestActivate();
    if (!QTest::qWaitForWindowExposed(&window))
        return ::testing::AssertionFailure() << "the window was never exposed";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ScreenWindow::replace(const QVariantMap &properties)
{
    // The old screen is destroyed before its successor is created, so the two never exist side by
    // side.
    screen.reset();
    screen.reset(qobject_cast<QQuickItem *>(component->createWithInitialProperties(properties)));
    if (!screen)
        return ::testing::AssertionFailure() << component->errorString().toStdString();
    QQuickItem *shown = screen.get();
    shown->setParentItem(window.contentItem());
    shown->setSize(QSizeF(window.width(), window.height()));
    // With the screen as context object, Qt drops the connection when the screen is deleted, so a
    // resize never reaches a replaced one.
    QObject::connect(&window, &QQuickWindow::widthChanged, shown, [this, shown] { shown->setWidth(window.width()); });
    QObject::connect(&window, &QQuickWindow::heightChanged, shown,
                     [this, shown] { shown->setHeight(window.height()); });
    return ::testing::AssertionSuccess();
}

} // namespace kelm::test

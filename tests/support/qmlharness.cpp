/*
 * Shows a QML scene in a window and drives it with simulated mouse and key input. load() must
 * succeed before the input methods are used, as they need an exposed window and items from the
 * scene. Each input method ends with settle(), so its effects have had a chance to run before the
 * test looks.
 */
#include "qmlharness.h"

#include "core/theme/appfonts.h"
#include "support/waitfor.h"

#include <QQmlComponent>
#include <QTest>

namespace kelm::test {

QmlHarness::QmlHarness() : m_engine(std::make_unique<QQmlEngine>()), m_window(std::make_unique<QQuickWindow>())
{
    // As the start-up does before any screen.
    registerAppFonts();
    // Qt 6.4 does not look in the resources of static QML modules by itself.
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    m_window->resize(800, 600);
    m_window->setColor(Qt::black);
}

QmlHarness::~QmlHarness()
{
    // The scene goes before the window that shows it, and the engine goes last because the QML
    // objects depend on it. Without a loaded scene m_root is null and the delete does nothing.
    delete m_root;
    m_window.reset();
    m_engine.reset();
}

bool QmlHarness::load(const QByteArray &qml)
{
    QQmlComponent component(m_engine.get());
    // The text has no file behind it; this URL is the base for relative references and the name
    // shown in error messages.
    component.setData(qml, QUrl(QStringLiteral("qrc:/test_scene.qml")));
    std::unique_ptr<QObject> object(component.create());
    auto *item = qobject_cast<QQuickItem *>(object.get());
    // Reached when creation failed and also when the root object is not an item; the unique_ptr
    // then deletes whatever was made.
    if (!item) {
        m_error = component.errorString();
        return false;
    }
    // setParentItem() sets only the visual parent, so m_root owns the scene from here and the
    // destructor deletes it.
    object.release();
    m_root = item;
    m_root->setParentItem(m_window->contentItem());
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get())) {
        m_error = QStringLiteral("window not exposed");
        return false;
    }
    settle();
    return true;
}

QObject *QmlHarness::findObject(QObject *from, const QString &objectName)
{
    if (!from)
        return nullptr;
    if (from->objectName() == objectName)
        return from;
    // findChild() already covers the whole QObject subtree, so the recursion below is there for
    // items reachable only through childItems().
    if (QObject *hit = from->findChild<QObject *>(objectName))
        return hit;
    if (auto *item = qobject_cast<QQuickItem *>(from)) {
        for (QQuickItem *child : item->childItems())
            if (QObject *hit = findObject(child, objectName))
                return hit;
    }
    return nullptr;
}

void QmlHarness::moveTo(QPointF windowPoint)
{
    QTest::mouseMove(m_window.get(), windowPoint.toPoint());
    settle();
}

void QmlHarness::hover(QQuickItem *item)
{
    // Scene coordinates are also window coordinates here: an untransformed 100 by 40 item at (10,
    // 20) gets the pointer at (60, 40).
    moveTo(item->mapToScene(QPointF(item->width() / 2, item->height() / 2)));
}

void QmlHarness::click(QQuickItem *item)
{
    const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(m_window.get(), Qt::LeftButton, Qt::NoModifier, at);
    settle();
}

void QmlHarness::pressAndHold(QQuickItem *item)
{
    const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mousePress(m_window.get(), Qt::LeftButton, Qt::NoModifier, at);
    // The button must stay down longer than Qt's press-and-hold interval, 800 ms by default, or
    // the release makes it an ordinary click.
    spinFor(std::chrono::milliseconds(1000));
    QTest::mouseRelease(m_window.get(), Qt::LeftButton, Qt::NoModifier, at);
    settle();
}

void QmlHarness::key(int key)
{
    QTest::keyClick(m_window.get(), Qt::Key(key));
    settle();
}

void QmlHarness::settle(int ms)
{
    // Handles what is already queued; the last call picks up events posted in the meantime. With 0
    // ms there is no waiting, so running animations are not finished.
    QCoreApplication::processEvents();
    if (ms > 0)
        spinFor(std::chrono::milliseconds(ms));
    QCoreApplication::processEvents();
}

} // namespace kelm::test

// The controls tab and its capture dialog in a real (offscreen) window at 1280x720: rows as the
// user sees them, the dialog driven by keys, buttons and the wheel as the user would.

#include "core/input/keymapping.h"
#include "core/input/logicalkeys.h"
#include "core/state/statecontainer.h"

#include "support/namedobjects.h"
#include "support/waitfor.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// Shows the controls tab in a real window and changes bindings the way a user does, then compares
// the rows on the screen with the mapping in the state container. The QML text is the smallest
// application that turns on the app's input handling around the tab. The fixture creates the
// container, then the engine, then the window, and waits until the row list has the focus, since
// the tests start by sending keys. A capture goes through openCaptureOf(), one input, and
// dialogClosed(), which also waits for the focus to return to the rows so that the next capture
// can start.
const char *kHarness = R"qml(
import QtQuick
import QtQuick.Controls
import Kelm.Core
import Kelm.Settings
ApplicationWindow {
    width: 1280; height: 720; visible: true
    color: "black"
    AppInput.enabled: true
    ControlsSettingsTab {
        anchors.fill: parent
        anchors.margins: 32
        focus: true
    }
}
)qml";

struct ControlsTabTest : ::testing::Test {
    void SetUp() override
    {
        // Created before the QML, because the tab reads its bindings from the container while it
        // loads.
        container = std::make_unique<StateContainer>();
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(engine.get());
        // The address is only the name and base for the text above; nothing is read from it.
        component.setData(kHarness, QUrl(QStringLiteral("qrc:/controls_tab_test.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        ASSERT_TRUE(window);
        window->requestActivate();
        // An unexposed window gets no frames and may not take the focus, and the wait for the row
        // list below would then run out.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        rows = item("bindingRows");
        ASSERT_TRUE(rows);
        ASSERT_TRUE(waitFor([&] { return rows->hasActiveFocus(); }));
    }
    void TearDown() override
    {
        // The reverse of the set-up: the items go before the engine that runs them, and both go
        // before the container they read.
        window.reset();
        engine.reset();
        container.reset();
    }

    static QQuickItem *find(QObject *from, const QString &name) { return findNamedItem(from, name); }
    QQuickItem *item(const char *name) { return find(window->contentItem(), QString::fromLatin1(name)); }
    // A reference to the live state, not a copy. A test that needs the earlier value must copy it
    // before it changes anything.
    const KeyMapping &mapping() { return container->get(keyMappingProvider).value(); }
    // The label chip of each row, top to bottom, as shown.
    QStringList chips()
    {
        QStringList out;
        for (int i = 0; i < rows->property("count").toInt(); ++i) {
            QQuickItem *row = nullptr;
            // The list hands out an item only for a row it has created. A row without a label is
            // reported as "<not shown>", so it fails with a readable difference and the later rows
            // keep their positions.
            QMetaObject::invokeMethod(rows, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, i));
            QQuickItem *label = find(row, QStringLiteral("bindingLabel"));
            out << (label ? label->property("text").toString() : QStringLiteral("<not shown>"));
        }
        return out;
    }
    QStringList titles()
    {
        QStringList out;
        for (int i = 0; i < rows->property("count").toInt(); ++i) {
            QQuickItem *row = nullptr;
            QMetaObject::invokeMethod(rows, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, i));
            QQuickItem *title = find(row, QStringLiteral("actionTitle"));
            out << (title ? title->property("text").toString() : QString());
        }
        return out;
    }
    QQuickItem *openDialog() { return find(window->contentItem(), QStringLiteral("captureBox")); }
    // Being found is not enough. Until the box has the focus, a key would still go to the rows
    // behind it and move the selection.
    bool dialogOpen()
    {
        QQuickItem *box = openDialog();
        return box && box->isVisible() && box->hasActiveFocus();
    }
    // Opens the capture dialog of a row with the keys, as a remote would.
    ::testing::AssertionResult openCaptureOf(int row)
    {
        for (int i = rows->property("currentIndex").toInt(); i < row; ++i)
            QTest::keyClick(window.get(), Qt::Key_Down);
        if (rows->property("currentIndex").toInt() != row)
            return ::testing::AssertionFailure() << "row " << row << " not reached";
        QTest::keyClick(window.get(), Qt::Key_Return);
        if (!waitFor([&] { return dialogOpen(); }))
            return ::testing::AssertionFailure() << "no capture dialog";
        return ::testing::AssertionSuccess();
    }
    bool dialogClosed()
    {
        // The box must be gone, not merely hidden, and the rows must have the focus again.
        return waitFor([&] { return !openDialog() && rows->hasActiveFocus(); });
    }
    // Call it only while the dialog is open; the box is used without a check.
    QPoint boxCentre()
    {
        QQuickItem *box = openDialog();
        return box->mapToScene(QPointF(box->width() / 2, box->height() / 2)).toPoint();
    }
    // The angle is in eighths of a degree, so 120 is one notch (15 degrees) of a common wheel, and
    // up is positive. The event is handled before the call returns.
    void wheel(QPoint at, int angleY)
    {
        QWheelEvent event(at, at, QPoint(), QPoint(0, angleY), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QCoreApplication::sendEvent(window.get(), &event);
    }
    QString grab(const QString &name)
    {
        QDir().mkpath(KELM_BUILD_DIR "/screenshots");
        const QString path = QStringLiteral(KELM_BUILD_DIR "/screenshots/") + name + QStringLiteral(".png");
        window->grabWindow().save(path);
        return path;
    }

    std::unique_ptr<StateContainer> container;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem *rows = nullptr;
};

TEST_F(ControlsTabTest, RowsShowEveryActionWithItsBindingAndFollowTheMapping)
{
    // The actions' names in the interface's language, never the stored form ("AppAction.up").
    EXPECT_EQ(titles(), (QStringList{"Haut", "Bas", "Gauche", "Droite", "Valider", "Retour", "Lecture / Pause",
                                     "Informations", "Menu", "Page précédente", "Page suivante"}));
    EXPECT_EQ(chips(), (QStringList{"Haut", "Bas", "Gauche", "Droite", "Entrée", "Echap", "Espace", "F1", "Menu",
                                    "Roulette Haut", "Roulette Bas"}));
    grab("controls-tab");

    // A change made anywhere shows at once; a key without a name of its own shows "...".
    container->get(keyMappingProvider).setKeyBinding(AppAction::info, 119);
    // Changes a copy and publishes it whole, which takes another path than setKeyBinding. The rows
    // have to follow both.
    KeyMapping unnamed = mapping();
    unnamed[AppAction::menu] = {LogicalKey::contextMenu, QString()};
    container->get(keyMappingProvider).publish(unnamed);
    EXPECT_EQ(chips()[7], "W");
    EXPECT_EQ(chips()[8], "...");

    // Reset brings the defaults back.
    QQuickItem *reset = item("resetButton");
    ASSERT_TRUE(reset);
    QTest::mouseClick(window.get(), Qt::LeftButton, {},
                      reset->mapToScene(QPointF(reset->width() / 2, reset->height() / 2)).toPoint());
    // The entire mapping is compared, so the reset must also bring back the menu entry that was
    // published without a label.
    ASSERT_TRUE(waitFor([&] { return mapping() == defaultKeyBindings(); }));
    EXPECT_EQ(chips()[7], "F1");
}

TEST_F(ControlsTabTest, AnyKeyIsCapturedEscapeAndEnterIncluded)
{
    ASSERT_TRUE(openCaptureOf(8)); // menu
    grab("controls-capture-dialog");
    QTest::keyClick(window.get(), Qt::Key_Shift); // a modifier alone is no key to bind
    // Time for a dialog that wrongly took Shift as the new key to close.
    spinFor(100ms);
    ASSERT_TRUE(dialogOpen());
    QTest::keyClick(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(dialogClosed());
    // The label is the captured key's own name, "Escape", while the default binding of back is
    // shown as "Echap". The code is the same for both.
    EXPECT_EQ(mapping()[AppAction::menu], (KeyBinding{LogicalKey::escape, "Escape"}));
    EXPECT_EQ(mapping()[AppAction::back].code, LogicalKey::escape) << "back keeps Escape too";
    EXPECT_EQ(chips()[8], "Escape");

    // Enter is captured too, not taken as select.
    ASSERT_TRUE(openCaptureOf(8));
    // The same key opened the dialog a moment ago. Inside it the key is a value to store and must
    // not press a button.
    QTest::keyClick(window.get(), Qt::Key_Return);
    ASSERT_TRUE(dialogClosed());
    EXPECT_EQ(mapping()[AppAction::menu].code, LogicalKey::enter);
}

TEST_F(ControlsTabTest, MouseButtonsAndWheelStepsAreCapturedButNotThePrimaryButton)
{
    // Mouse inputs have negative codes, which keeps them apart from key codes such as 119. Each
    // input is a function of the fixture because the centre of the box is known only while the
    // dialog is open. The left button is missing from the table, as it has to stay free for
    // pressing the dialog's own buttons.
    const struct {
        const char *what;
        std::function<void(ControlsTabTest &)> input;
        qint64 code;
        const char *label;
    } cases[] = {
        {"right", [](ControlsTabTest &t) { QTest::mouseClick(t.window.get(), Qt::RightButton, {}, t.boxCentre()); },
         -2, "Clic Droit"},
        {"middle", [](ControlsTabTest &t) { QTest::mouseClick(t.window.get(), Qt::MiddleButton, {}, t.boxCentre()); },
         -3, "Clic Molette"},
        {"back", [](ControlsTabTest &t) { QTest::mouseClick(t.window.get(), Qt::BackButton, {}, t.boxCentre()); },
         -6, "Souris (Retour)"},
        {"wheel down", [](ControlsTabTest &t) { t.wheel(t.boxCentre(), -120); }, -5, "Roulette Bas"},
        {"wheel up", [](ControlsTabTest &t) { t.wheel(t.boxCentre(), 120); }, -4, "Roulette Haut"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(openCaptureOf(0)); // up
        // A copy on purpose: a reference would change along with the mapping, and the comparison
        // below could never fail. From the second round on it holds the input captured in the
        // round before.
        const KeyBinding before = mapping()[AppAction::up];
        // A left click and a wheel step without a vertical part change nothing.
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, boxCentre());
        wheel(boxCentre(), 0);
        // Gives a wrong capture time to take effect before the dialog is checked.
        spinFor(50ms);
        ASSERT_TRUE(dialogOpen());
        EXPECT_EQ(mapping()[AppAction::up], before);
        c.input(*this);
        ASSERT_TRUE(dialogClosed());
        EXPECT_EQ(mapping()[AppAction::up], (KeyBinding{c.code, QString::fromUtf8(c.label)}));
        // up is bound to the mouse now: the next round starts on row 0 again.
        ASSERT_EQ(rows->property("currentIndex").toInt(), 0);
    }
}

TEST_F(ControlsTabTest, CancelAndATapOutsideLeaveTheBindingAsItWas)
{
    ASSERT_TRUE(openCaptureOf(6)); // playPause
    QQuickItem *cancel = item("cancelButton");
    ASSERT_TRUE(cancel);
    QTest::mouseClick(window.get(), Qt::LeftButton, {},
                      cancel->mapToScene(QPointF(cancel->width() / 2, cancel->height() / 2)).toPoint());
    ASSERT_TRUE(dialogClosed());

    ASSERT_TRUE(openCaptureOf(6));
    // Near the bottom left corner of the 1280 x 720 window, well away from the box.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(20, 700));
    ASSERT_TRUE(dialogClosed());
    // Compares all actions after both ways out, so a change to a binding other than play and pause
    // would show as well.
    EXPECT_EQ(mapping(), defaultKeyBindings());
}

} // namespace

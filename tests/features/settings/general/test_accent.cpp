/*
 * Checks the accent colour from its packed 32-bit form up to the picker chips. The first tests
 * call pure functions: the preset table, the packing of channels into ARGB and back, and the
 * lookup of a key by colour. The fixture tests write to a real settings box in a temporary folder,
 * then build a state container over it, because the provider reads the box when it is first read.
 * The last two load the picker in QML and compare what the chips show with the container, the
 * stored number or the chip positions.
 */
#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/settings/settingskeys.h"
#include "core/state/statecontainer.h"
#include "core/theme/accentcolor.h"
#include "features/settings/general/accent/accentargb.h"
#include "features/settings/general/accent/accentpickercontroller.h"
#include "features/settings/general/accent/accentpresets.h"

#include "support/qmlharness.h"
#include "support/waitfor.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace kelm;
using namespace kelm::test;

TEST(AccentPresets, EightOpaquePresetsInPickerOrder)
{
    struct Expected {
        const char *key;
        const char *label;
        QRgb color;
        const char *emoji;
    };
    const Expected expected[] = {
        {"blue", "Océan", 0xFF1E90FF, "🌊"},  {"gold", "Or", 0xFFD4AF37, "✨"},
        {"red", "Cinéma", 0xFFE50914, "🎬"},  {"green", "Matrix", 0xFF00C853, "💚"},
        {"purple", "Violet", 0xFF9C27B0, "💜"}, {"orange", "Feu", 0xFFFF6D00, "🔥"},
        {"cyan", "Cyber", 0xFF00BCD4, "🤖"},  {"rose", "Rose", 0xFFE91E63, "🌸"},
    };
    const QList<AccentPreset> &presets = accentPresets();
    // Fatal on purpose: the loop below indexes the list up to 7 and would read past the end of a
    // shorter one.
    ASSERT_EQ(presets.size(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(presets[i].key, QString::fromUtf8(expected[i].key));
        EXPECT_EQ(presets[i].label, QString::fromUtf8(expected[i].label));
        EXPECT_EQ(presets[i].color, expected[i].color) << expected[i].key;
        EXPECT_EQ(presets[i].emoji, QString::fromUtf8(expected[i].emoji));
        EXPECT_EQ(qAlpha(presets[i].color), 255);
    }
}

TEST(AccentArgb, PacksChannelsRoundingFractionsToTheNearestStep)
{
    struct Case {
        double a, r, g, b;
        quint32 stored;
    };
    // Channels go in as alpha, red, green, blue fractions and come out as one byte each, alpha on
    // top. In the last row 1.2 gives 255, -0.1 gives 0 and 1.0001 gives 255, hence 0xFF00FF00;
    // unclamped, 1.2 * 255 = 306 would not fit its byte.
    const Case cases[] = {
        {1, 30 / 255.0, 144 / 255.0, 1, 4280193279u},        // the default blue
        {1, 229 / 255.0, 9 / 255.0, 20 / 255.0, 4293200148u}, // red preset
        {1, 212 / 255.0, 175 / 255.0, 55 / 255.0, 4292128567u},
        {0.5, 0.5, 0.5, 0.5, 0x80808080u},                    // 127.5 rounds up
        {1, 0.499 / 255, 0.501 / 255, 0, 0xFF000100u},        // just below / above half a step
        {0, 0, 0, 0, 0u},
        {1.2, -0.1, 1.0001, 0.0, 0xFF00FF00u}, // out of range is clamped, never wrapped
    };
    for (const Case &c : cases)
        EXPECT_EQ(accentArgb(c.a, c.r, c.g, c.b), c.stored) << c.a << " " << c.r << " " << c.g << " " << c.b;
}

TEST(AccentArgb, RoundTripsThroughTheStoredFormIncludingAlpha)
{
    // The values cover opaque, half transparent, all bits clear, all bits set and four different
    // bytes, so swapped channels or a dropped alpha would show. The top byte is the alpha:
    // 0x801E90FF >> 24 is 128.
    for (quint32 v : {4280193279u, 0x801E90FFu, 0x00000000u, 0xFFFFFFFFu, 0x12345678u}) {
        const QColor c = accentFromArgb(v);
        EXPECT_EQ(accentArgb(c), v);
        EXPECT_EQ(c.alpha(), int(v >> 24));
    }
}

TEST(AccentPresets, KeyOfAColourIsThatOfTheExactPreset)
{
    EXPECT_EQ(accentKeyFor(QColor::fromRgba(0xFF1E90FF)), QStringLiteral("blue"));
    EXPECT_EQ(accentKeyFor(QColor::fromRgba(0xFFE91E63)), QStringLiteral("rose"));
    // One step less blue than the preset is already no preset; there is no nearest match.
    EXPECT_EQ(accentKeyFor(QColor::fromRgba(0xFF1E90FE)), std::nullopt);
    EXPECT_EQ(accentKeyFor(QColor::fromRgba(0x801E90FF)), std::nullopt) << "alpha counts";
}

// A state container with a real settingsBox in a temporary folder.
class AccentStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        store = std::make_unique<BoxStore>();
        store->initialise(dir.path());
        Result<Box *> opened = store->open(BoxNames::settings);
        ASSERT_TRUE(opened) << opened.errorMessage().toStdString();
        settings = *opened;
    }
    void TearDown() override
    {
        // The container holds a raw pointer to the store, so it goes first.
        container.reset();
        store.reset();
    }
    // What a fresh start sees: the provider reads the box when first read.
    StateContainer &start()
    {
        // Replaces any earlier container, so a provider value cached there cannot hide what a test
        // has just put in the box. References from a previous call dangle after this.
        container = std::make_unique<StateContainer>();
        container->setBoxStore(store.get());
        return *container;
    }
    // Waits for pending writes before it reads. The fallback -1 cannot equal a packed colour,
    // which is never negative as a qint64.
    qint64 storedArgb()
    {
        store->waitForWrites();
        return settings->get(SettingsKeys::accentColor.name).value().toInt(-1);
    }

    // Declared first and so destroyed last: the folder outlives the store that works in it.
    QTemporaryDir dir;
    std::unique_ptr<BoxStore> store;
    // Borrowed from the store and not deleted here; not to be used once the store is reset.
    Box *settings = nullptr;
    std::unique_ptr<StateContainer> container;
};

TEST_F(AccentStore, CurrentPresetFollowsWhatIsStored)
{
    struct Case {
        const char *what;
        std::optional<BoxValue> stored;
        QRgb shown;
        QString currentKey;
    };
    // Only an integer counts as a stored colour. The float row holds the very number of gold, yet
    // blue is shown, so the type decides and not the value. An integer that matches no preset is
    // still shown as it is, with an empty key.
    const Case cases[] = {
        {"nothing stored", std::nullopt, 0xFF1E90FF, QStringLiteral("blue")},
        {"a text", BoxValue(QStringLiteral("blue")), 0xFF1E90FF, QStringLiteral("blue")},
        {"a float", BoxValue(4292128567.0), 0xFF1E90FF, QStringLiteral("blue")},
        {"gold", BoxValue(qint64(4292128567)), 0xFFD4AF37, QStringLiteral("gold")},
        {"no preset", BoxValue(qint64(0xFF123456)), 0xFF123456, QString()},
        {"half transparent", BoxValue(qint64(0x80E50914)), 0x80E50914, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.stored)
            (void)settings->put(SettingsKeys::accentColor.name, *c.stored);
        else
            (void)settings->remove(SettingsKeys::accentColor.name);
        // A new container for each row; with the old one the provider would keep the colour of the
        // row before.
        StateContainer &state = start();
        EXPECT_EQ(state.get(accentColorProvider).value().rgba(), c.shown);
        AccentPickerController picker(&state, nullptr);
        EXPECT_EQ(picker.currentKey(), c.currentKey);
        // The free function reports no preset as nullopt and the controller as an empty string;
        // value_or brings both to one form.
        EXPECT_EQ(currentAccentKey(state).value_or(QString()), c.currentKey);
    }
}

TEST_F(AccentStore, WithoutASettingsBoxTheDefaultBlueIsUsedSilently)
{
    container = std::make_unique<StateContainer>(); // no box store at all
    AccentPickerController picker(container.get(), nullptr);
    EXPECT_EQ(picker.accent().rgba(), 0xFF1E90FFu);
    EXPECT_EQ(picker.currentKey(), QStringLiteral("blue"));
    picker.choose(QStringLiteral("red")); // the write fails quietly; the colour still shows
    EXPECT_EQ(picker.accent().rgba(), 0xFFE50914u);
}

TEST_F(AccentStore, TappingTheRedChipStoresItAndMarksItAtOnce)
{
    StateContainer &state = start();
    QmlHarness h;
    ASSERT_TRUE(h.load(R"qml(
        import QtQuick
        import Kelm.Settings
        Item { width: 700; height: 500; AccentColorPicker { objectName: "picker"; width: 600 } }
    )qml")) << h.error().toStdString();

    QQuickItem *blue = h.find("chip_blue");
    QQuickItem *red = h.find("chip_red");
    ASSERT_TRUE(blue && red);
    EXPECT_EQ(blue->width(), 52);
    EXPECT_TRUE(blue->property("current").toBool());
    EXPECT_FALSE(red->property("current").toBool());
    EXPECT_EQ(red->property("tooltip").toString(), QStringLiteral("🎬 Cinéma"));

    // The checks after the click do not wait, so the choice has to reach the chips, the provider
    // and the preview before click returns. Only the stored number is waited for, in storedArgb.
    h.click(red);
    EXPECT_TRUE(red->property("current").toBool());
    EXPECT_FALSE(blue->property("current").toBool());
    EXPECT_EQ(state.get(accentColorProvider).value().rgba(), 0xFFE50914u);
    EXPECT_EQ(h.find("picker")->property("accent").value<QColor>().rgba(), 0xFFE50914u)
        << "the preview recolours without restart";
    EXPECT_EQ(storedArgb(), 4293200148);

    // By keyboard: the chips are in the focus chain and Enter chooses.
    QQuickItem *gold = h.find("chip_gold");
    gold->forceActiveFocus();
    h.key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return gold->property("current").toBool(); }));
    EXPECT_EQ(storedArgb(), 4292128567);
}

TEST_F(AccentStore, ChipsWrapOntoFurtherLinesTwelvePixelsApart)
{
    start();
    QmlHarness h;
    ASSERT_TRUE(h.load(R"qml(
        import QtQuick
        import Kelm.Settings
        Item { width: 700; height: 500; AccentColorPicker { objectName: "picker"; width: 300 } }
    )qml")) << h.error().toStdString();
    QQuickItem *blue = h.find("chip_blue");
    QQuickItem *gold = h.find("chip_gold");
    QQuickItem *cyan = h.find("chip_cyan");
    // 300 px hold four 52 px chips with 12 px between them.
    EXPECT_EQ(gold->x() - blue->x(), 64);
    // Purple is the fifth preset. Five chips would need 5 * 52 + 4 * 12 = 308 px, more than 300,
    // so it starts the second line, 52 + 12 = 64 px below blue.
    EXPECT_EQ(h.find("chip_purple")->x(), blue->x());
    EXPECT_EQ(h.find("chip_purple")->y() - blue->y(), 64);
    EXPECT_GT(cyan->y(), blue->y());
}

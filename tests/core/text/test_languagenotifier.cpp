/*
 * Checks LanguageNotifier, a state holder for the interface language backed by the settings box.
 * loadLanguage takes the stored code or falls back to fr, setLanguage writes the new code and then
 * publishes it, and translate answers in the current language. The first three tests use a box
 * store in a temporary folder; the others have no store and keep the language in memory. The last
 * one goes through languageProvider and a StateContainer.
 */
#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/settings/settingskeys.h"
#include "core/text/languagenotifier.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include "support/qtprinters.h"

#include <gtest/gtest.h>

using namespace kelm;

namespace {

// settingsBox of a box store in a temporary folder; `writes` counts the calls that changed it.
struct SettingsFixture {
    // Declared before the store so that it is destroyed after it: the folder is removed only once
    // the store is gone.
    QTemporaryDir dir;
    BoxStore store;
    Box *box = nullptr;
    QObject context;
    int writes = 0;

    SettingsFixture()
    {
        store.initialise(dir.path());
        box = store.open(BoxNames::settings).value();
        box->watch(&context, [this](const std::vector<BoxKey> &) { ++writes; });
    }
    void storeLanguage(const BoxValue &value)
    {
        (void)box->put(SettingsKeys::appLanguage.name, value);
        // The preparing write is taken out of the count, so a test sees only the writes that
        // follow.
        writes = 0;
    }
    // Each call builds a new notifier that reads the box afresh, which lets a second call stand
    // for the next start.
    std::unique_ptr<LanguageNotifier> loaded()
    {
        auto notifier = std::make_unique<LanguageNotifier>(Settings(&store));
        notifier->loadLanguage();
        return notifier;
    }
};

} // namespace

TEST(LanguageNotifier, LoadsTheStoredLanguage)
{
    struct Case {
        // Without a value nothing is put in the box, which is a different case from a stored value
        // of the wrong type.
        std::optional<BoxValue> stored;
        QString language;
        QString settingsText;
    };
    const Case cases[] = {
        {std::nullopt, "fr", "Paramètres"},
        {BoxValue("ar"), "ar", "الإعدادات"},
        {BoxValue("zh"), "zh", "设置"},
        // A code without a map: the holder keeps it, the texts are French.
        {BoxValue("de"), "de", "Paramètres"},
        // Not a text at all (a hand-edited backup): French rather than a broken interface.
        {BoxValue(3), "fr", "Paramètres"},
    };
    for (const Case &c : cases) {
        // A new fixture for each case, so no stored language carries over.
        SettingsFixture settings;
        if (c.stored)
            settings.storeLanguage(*c.stored);
        auto notifier = settings.loaded();
        EXPECT_EQ(notifier->value(), c.language);
        EXPECT_EQ(notifier->translate("settings"), c.settingsText) << c.language.toStdString();
        EXPECT_EQ(settings.writes, 0) << "loading never writes";
    }
}

TEST(LanguageNotifier, SetLanguageStoresThenPublishes)
{
    SettingsFixture settings;
    auto notifier = settings.loaded();
    QSignalSpy changed(notifier.get(), &StateHolderBase::changed);

    QString storedWhenNotified;
    // Reads the box while the signal is being delivered. Had the notifier published before
    // writing, the box would not hold ar yet.
    QObject::connect(notifier.get(), &StateHolderBase::changed, [&] {
        storedWhenNotified = settings.box->get(SettingsKeys::appLanguage.name).value().toText();
    });
    notifier->setLanguage("ar");

    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(storedWhenNotified, "ar") << "watchers run after the write has started";
    EXPECT_EQ(notifier->value(), "ar");
    EXPECT_EQ(notifier->translate("tv_channels"), "قنوات التلفاز");
    EXPECT_EQ(settings.writes, 1);

    // The next start opens in the chosen language.
    EXPECT_EQ(settings.loaded()->value(), "ar");
}

TEST(LanguageNotifier, PublishedValuesAreNeverChangedInPlace)
{
    SettingsFixture settings;
    auto notifier = settings.loaded();
    // The snapshot still reads fr after the switch, because setLanguage publishes a new value
    // beside it.
    auto before = notifier->snapshot();
    notifier->setLanguage("es");
    EXPECT_EQ(*before, "fr");
    EXPECT_EQ(notifier->translate("cancel"), "Cancelar");
}

TEST(LanguageNotifier, WithoutSettingsTheLanguageStillSwitches)
{
    LanguageNotifier notifier{Settings(nullptr)};
    notifier.loadLanguage();
    EXPECT_EQ(notifier.value(), "fr");
    notifier.setLanguage("en");
    EXPECT_EQ(notifier.translate("cancel"), "Cancel");
}

TEST(LanguageProvider, CreatedOnceAndWatchersFollowSetLanguage)
{
    StateContainer container; // no box store: the language lives in memory
    QObject context;
    QStringList seen;
    // Watching starts before the test first reads the provider, yet seen ends up with zh and en
    // only: the initial fr is not announced. Both changes arrive without the event loop running.
    container.watch(languageProvider, &context, [&] { seen << container.get(languageProvider).value(); });

    LanguageNotifier &holder = container.get(languageProvider);
    EXPECT_EQ(holder.value(), "fr");
    EXPECT_EQ(&holder, &container.get(languageProvider));
    holder.setLanguage("zh");
    holder.setLanguage("en");
    EXPECT_EQ(seen, (QStringList{"zh", "en"}));
}

#include "core/text/languagenotifier.h"

#include "fakesettings.h"

#include <QSignalSpy>

#include "support/qtprinters.h"

#include <gtest/gtest.h>

using namespace kelm;
using kelm::test::FakeSettings;

namespace {

std::unique_ptr<LanguageNotifier> loadedFrom(const std::shared_ptr<FakeSettings> &settings)
{
    auto notifier = std::make_unique<LanguageNotifier>(settings);
    notifier->loadLanguage();
    return notifier;
}

} // namespace

TEST(LanguageNotifier, LoadsTheStoredLanguage)
{
    struct Case {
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
        auto settings = std::make_shared<FakeSettings>();
        if (c.stored)
            settings->values.insert("app_language", *c.stored);
        auto notifier = loadedFrom(settings);
        EXPECT_EQ(notifier->value(), c.language);
        EXPECT_EQ(notifier->translate("settings"), c.settingsText) << c.language.toStdString();
        EXPECT_TRUE(settings->puts.isEmpty()) << "loading never writes";
    }
}

TEST(LanguageNotifier, SetLanguageStoresThenPublishes)
{
    auto settings = std::make_shared<FakeSettings>();
    auto notifier = loadedFrom(settings);
    QSignalSpy changed(notifier.get(), &StateHolderBase::changed);

    QString storedWhenNotified;
    QObject::connect(notifier.get(), &StateHolderBase::changed,
                     [&] { storedWhenNotified = settings->values.value("app_language").toText(); });
    notifier->setLanguage("ar");

    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(storedWhenNotified, "ar") << "watchers run after the write has started";
    EXPECT_EQ(notifier->value(), "ar");
    EXPECT_EQ(notifier->translate("tv_channels"), "قنوات التلفاز");
    EXPECT_EQ(settings->puts, QStringList{"app_language"});

    // The next start opens in the chosen language.
    EXPECT_EQ(loadedFrom(settings)->value(), "ar");
}

TEST(LanguageNotifier, PublishedValuesAreNeverChangedInPlace)
{
    auto notifier = loadedFrom(std::make_shared<FakeSettings>());
    auto before = notifier->snapshot();
    notifier->setLanguage("es");
    EXPECT_EQ(*before, "fr");
    EXPECT_EQ(notifier->translate("cancel"), "Cancelar");
}

TEST(LanguageNotifier, WithoutSettingsTheLanguageStillSwitches)
{
    LanguageNotifier notifier(nullptr);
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
    container.watch(languageProvider, &context, [&] { seen << container.get(languageProvider).value(); });

    LanguageNotifier &holder = container.get(languageProvider);
    EXPECT_EQ(holder.value(), "fr");
    EXPECT_EQ(&holder, &container.get(languageProvider));
    holder.setLanguage("zh");
    holder.setLanguage("en");
    EXPECT_EQ(seen, (QStringList{"zh", "en"}));
}

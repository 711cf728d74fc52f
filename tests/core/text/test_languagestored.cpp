/*
 * Checks that a language chosen through languageProvider is kept on disk. A test opens the
 * settings box, gives the store to a StateContainer and only then asks for the provider, so the
 * first value read is already the stored one. Opening the same folder with a second store stands
 * for a restart.
 */
#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/state/statecontainer.h"
#include "core/text/languagenotifier.h"

#include "support/qtprinters.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kelm;

namespace {

// A box store on a temporary folder with settingsBox open, as the start-up leaves it.
struct OpenStore {
    explicit OpenStore(const QString &folder)
    {
        store.initialise(folder);
        Result<Box *> opened = store.open(BoxNames::settings);
        EXPECT_TRUE(opened.ok()) << (opened.ok() ? "" : opened.errorMessage().toStdString());
        // A failed open leaves a null pointer, which the tests assert on before using the box.
        settings = opened.ok() ? opened.value() : nullptr;
    }
    BoxStore store;
    Box *settings = nullptr;
};

} // namespace

TEST(LanguageInSettingsBox, ProviderReadsTheStoredCodeAndSetLanguageSurvivesARestart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        // The container below is declared later and so destroyed first, while the store it points
        // to still exists. Both are gone before the folder is opened again.
        OpenStore open(dir.path());
        ASSERT_TRUE(open.settings);
        open.settings->put("app_language", "ar").waitForFinished();

        StateContainer container;
        container.setBoxStore(&open.store);
        LanguageNotifier &language = container.get(languageProvider);
        EXPECT_EQ(language.value(), "ar") << "the first reader never sees the initial fr";
        EXPECT_EQ(language.translate("settings"), "الإعدادات");

        // Nothing waits for this write; the reopened store shows that it reached the disk all the
        // same.
        language.setLanguage("zh");
        EXPECT_EQ(open.settings->get("app_language").value().toText(), "zh") << "visible to the next read at once";
    }
    // Next start: a new store on the same folder.
    OpenStore reopened(dir.path());
    ASSERT_TRUE(reopened.settings);
    StateContainer container;
    container.setBoxStore(&reopened.store);
    EXPECT_EQ(container.get(languageProvider).value(), "zh");
}

TEST(LanguageInSettingsBox, NothingStoredMeansFrenchAndNothingIsWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    OpenStore open(dir.path());
    ASSERT_TRUE(open.settings);
    StateContainer container;
    container.setBoxStore(&open.store);
    EXPECT_EQ(container.get(languageProvider).value(), "fr");
    // Looks for the key itself, since a stored fr would give the same value as the fallback.
    EXPECT_FALSE(open.settings->containsKey("app_language").value());
}

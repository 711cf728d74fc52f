/*
 * Checks font registration by its effects on the process-wide font database and default font, so a
 * QGuiApplication must exist before it runs, then reads the licence texts from the same resource
 * folder.
 */
#include "core/theme/appfonts.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace kelm;

TEST(AppFonts, RegistersTheBundledFontsOnceFromTheResources)
{
    const AppFonts fonts = registerAppFonts();
    EXPECT_EQ(fonts.textFamily, "Inter");
    EXPECT_EQ(fonts.iconFamily, "Material Icons");
    for (const QString &file : fonts.files)
        EXPECT_TRUE(file.startsWith(QLatin1String(appFontsResourceFolder))) << file.toStdString();
    // An exact count: bundling or dropping a font file means changing this number, and a failure
    // prints the list.
    EXPECT_EQ(fonts.files.size(), 5) << fonts.files.join(u',').toStdString();
    // Texts inherit the text font: it is the application's default.
    EXPECT_EQ(QGuiApplication::font().family(), fonts.textFamily);

    // A second call registers nothing more.
    const int familiesBefore = int(QFontDatabase::families().size());
    const AppFonts again = registerAppFonts();
    // The repeated call must still return the full list, not an empty one.
    EXPECT_EQ(again.files, fonts.files);
    EXPECT_EQ(int(QFontDatabase::families().size()), familiesBefore);
}

TEST(AppFonts, EachFontShipsWithItsLicence)
{
    const QDir folder(QString::fromLatin1(appFontsResourceFolder));
    struct Case {
        const char *license;
        const char *mentions;
    };
    for (const Case &c : {Case{"Inter-LICENSE.txt", "SIL OPEN FONT LICENSE Version 1.1"},
                          Case{"MaterialIcons-LICENSE.txt", "Apache License"}}) {
        QFile file(folder.filePath(QString::fromLatin1(c.license)));
        // A licence that cannot be opened ends the whole test, so later cases go unchecked.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.license;
        // A raw byte search: case, spacing and line breaks must match exactly.
        EXPECT_TRUE(file.readAll().contains(c.mentions)) << c.license;
    }
}

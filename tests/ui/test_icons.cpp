/*
 * Checks that the icon code points used by the screens turn into text the icon font can draw. The
 * first test registers the application fonts and asks the loaded font itself; the others compare
 * the lookups with fixed values, an empty text standing for an unknown icon.
 */
#include "core/theme/appfonts.h"
#include "ui/icons/icons.h"
#include "ui/icons/icontable.h"

#include <QFont>
#include <QRawFont>

#include <gtest/gtest.h>

using namespace kelm;

TEST(Icons, EveryCodePointTheScreensUseHasAGlyphInTheLoadedFont)
{
    const QString family = registerAppFonts().iconFamily;
    ASSERT_FALSE(family.isEmpty()) << "the icon font is not in the resources";
    EXPECT_EQ(Icons::fontFamily(), family);
    QFont font(family);
    font.setPixelSize(24);
    const QRawFont raw = QRawFont::fromFont(font);
    ASSERT_TRUE(raw.isValid());
    // Font matching can answer with a valid font of another family, so validity alone would let
    // the glyph checks below run against the wrong font.
    ASSERT_EQ(raw.familyName(), family) << "fell back to another font";

    const QList<char32_t> used = knownIconCodePoints();
    EXPECT_EQ(used, (QList<char32_t>{0xE110, 0xE159, 0xE16A, 0xE40D, 0xE4CD, 0xE5F9, 0xE687, 0xF00A0}));
    for (char32_t cp : used) {
        const QString glyph = Icons::glyphFor(cp);
        ASSERT_FALSE(glyph.isEmpty()) << std::hex << uint(cp);
        // A code point above 0xFFFF takes two QChars, so the text is converted to UCS-4 before its
        // first character is tested.
        EXPECT_TRUE(raw.supportsCharacter(glyph.toUcs4().first())) << std::hex << uint(cp);
    }
}

TEST(Icons, MapsToolkitCodePointsToTheFontsOwnGlyphs)
{
    struct Case {
        char32_t toolkit;
        const char *name;
        char32_t font;
    };
    const Case cases[] = {
        {0xE16A, "close", 0xE5CD},        {0xE40D, "movie", 0xE02C},
        {0xE687, "tv", 0xE333},           {0xE5F9, "star", 0xE838},
        {0xE159, "check_circle", 0xE86C}, {0xE110, "broken_image", 0xE3AD},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(iconNameForCodePoint(c.toolkit), QString::fromLatin1(c.name));
        EXPECT_EQ(Icons::glyphFor(c.toolkit), QString::fromUcs4(&c.font, 1)) << c.name;
    }
}

TEST(Icons, UnknownIconsGiveAnEmptyText)
{
    EXPECT_EQ(Icons::glyphFor(0x1234), QString());
    EXPECT_EQ(Icons::glyphForName(QStringLiteral("no_such_icon")), QString());
    EXPECT_FALSE(Icons::glyphForName(QStringLiteral("palette")).isEmpty());
}

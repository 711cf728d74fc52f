#include "core/text/uitexts.h"

#include <QRegularExpression>
#include <QSet>

#include "support/qtprinters.h"

#include <gtest/gtest.h>

using namespace kelm;

namespace {

const QString kFr = QStringLiteral("fr");

const UiTextMap &mapOf(const QString &code)
{
    const UiTextMap *map = uiTextMap(code);
    if (!map) {
        ADD_FAILURE() << "no map for " << code.toStdString();
        static const UiTextMap empty;
        return empty;
    }
    return *map;
}

std::string s(const QString &text)
{
    return text.toStdString();
}

} // namespace

TEST(UiTextTable, FiveLanguagesInTableOrder)
{
    EXPECT_EQ(uiTextLanguages(), (QStringList{"fr", "en", "es", "ar", "zh"}));
    // The 165 texts of the screens, then 9 of start-up problems and the file chooser, then 3 of the
    // update and speed-test tools, 2 of the backup's save chooser, 1 of the PIN dialog's wait and
    // 8 of what a restore did not take and its question on folders, 1 for update checks that are
    // not set up, 2 of the player's unavailable stream, 11 names of the actions keys are bound to,
    // 5 of the download action, 4 of zapping, 11 of the guide and catch-up screens, 1 of the
    // settings' save.
    EXPECT_EQ(uiTextKeys().size(), 223);
    EXPECT_EQ(QSet<QString>(uiTextKeys().begin(), uiTextKeys().end()).size(), 223) << "duplicate key";
    EXPECT_EQ(uiTextMap(QStringLiteral("de")), nullptr);
    EXPECT_EQ(uiTextMap(QString()), nullptr);
}

TEST(UiTextTable, EveryLanguageHasEveryKeyWithAUsableText)
{
    static const QRegularExpression keyShape(QStringLiteral("^[a-z][a-z0-9_]*$"));
    const QSet<QString> frenchKeys(uiTextKeys().begin(), uiTextKeys().end());
    for (const QString &key : uiTextKeys())
        EXPECT_TRUE(keyShape.match(key).hasMatch()) << s(key);

    for (const QString &code : uiTextLanguages()) {
        const UiTextMap &map = mapOf(code);
        QSet<QString> keys;
        for (auto it = map.begin(); it != map.end(); ++it)
            keys.insert(it.key());
        EXPECT_EQ(keys, frenchKeys) << s(code);
        for (const QString &key : uiTextKeys()) {
            const QString text = map.value(key);
            const QString french = mapOf(kFr).value(key);
            SCOPED_TRACE(s(code + QLatin1Char('/') + key));
            EXPECT_FALSE(text.trimmed().isEmpty());
            EXPECT_EQ(text, text.trimmed()) << "stray white space around the text";
            EXPECT_EQ(text.count(QStringLiteral("%s")), french.count(QStringLiteral("%s")));
            EXPECT_EQ(text.count(QLatin1Char('\n')), french.count(QLatin1Char('\n')));
            EXPECT_FALSE(text.contains(QChar::ReplacementCharacter)) << "broken UTF-8 in the source";
        }
    }
}

// Texts given for every language: the lookup must give exactly these.
TEST(UiTextTable, KnownTexts)
{
    struct Case {
        const char *code, *key, *text;
    };
    const Case cases[] = {
        {"fr", "update_available", "Mise à jour disponible"},
        {"en", "update_available", "Update available"},
        {"es", "update_available", "Actualización disponible"},
        {"ar", "update_available", "تحديث متاح"},
        {"zh", "update_available", "有可用更新"},
        {"fr", "settings", "Paramètres"},
        {"es", "settings", "Configuración"},
        {"ar", "settings", "الإعدادات"},
        {"zh", "tv_channels", "电视频道"},
        {"fr", "tv_channels", "CHAÎNES TV"},
        {"en", "replay", "Catch-up"},
        {"es", "replay", "Replay"},
        {"zh", "sos", "SOS (切换源)"},
        {"fr", "record_scheduled", "Enregistrement programmé !"},
        {"fr", "sidebar_autohide", "Masquer Sidebar automatiquement :"},
        {"fr", "save_and_activate", "SAUVEGARDER & ACTIVER"},
        {"fr", "search_hint", "Rechercher..."},
        {"en", "favs_in_memory", "favorites saved"},
        {"zh", "favs_in_memory", "个收藏已保存"},
        {"ar", "clear_cache_confirm_title", "مسح كل الذاكرة المؤقتة؟"},
        {"es", "clear_cache_confirm_title", "¿Vaciar TODA la caché?"},
        {"es", "cache_cleared_msg", "¡Caché vaciada! Recarga tus perfiles."},
        {"ar", "cache_cleared_msg", "تم مسح الذاكرة المؤقتة! أعد تحميل ملفاتك."},
        {"en", "update_install_note", "The app will close to launch the installer."},
        {"zh", "settings_tab_update", "更新"},
        {"en", "mv_add_url", "Add a URL"},
        {"en", "resume_watching", "Continue Watching"},
        {"en", "program_tv", "TV GUIDE"},
        {"en", "error_stream", "Stream Error"},
        {"en", "no_backup", "No backup available"},
        {"fr", "clear_cache_confirm_body",
         "Cette action va supprimer toutes les données de chaînes et guides TV stockées.\n"
         "Vos profils et favoris seront conservés."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(s(mapOf(QString::fromLatin1(c.code)).value(QString::fromLatin1(c.key))), c.text)
            << c.code << "/" << c.key;
}

TEST(UiTextTable, LanguageLabelNamesLanguageInEnglishEverywhere)
{
    for (const QString &code : uiTextLanguages())
        EXPECT_TRUE(mapOf(code).value(QStringLiteral("language_label")).contains(QStringLiteral("Language")))
            << s(code);
}

TEST(UiTextTable, CacheWarningKeepsItsSecondSentenceOnItsOwnLine)
{
    for (const QString &code : uiTextLanguages()) {
        const QStringList lines = mapOf(code).value(QStringLiteral("clear_cache_confirm_body")).split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 2) << s(code);
        EXPECT_FALSE(lines[0].trimmed().isEmpty()) << s(code);
        EXPECT_FALSE(lines[1].trimmed().isEmpty()) << s(code);
    }
}

// The sidebar draws the favourites icon amber when its label holds "Fav".
TEST(UiTextTable, FavouritesLabelHoldsFavOnlyInLatinLanguages)
{
    const QString fav = QStringLiteral("Fav");
    EXPECT_TRUE(mapOf("fr").value("favorites").contains(fav));
    EXPECT_TRUE(mapOf("en").value("favorites").contains(fav));
    EXPECT_TRUE(mapOf("es").value("favorites").contains(fav));
    EXPECT_FALSE(mapOf("ar").value("favorites").contains(fav));
    EXPECT_FALSE(mapOf("zh").value("favorites").contains(fav));
}

// A text copied over from French instead of translated shows up here.
TEST(UiTextTable, OnlyLoanWordsEqualTheFrenchText)
{
    const QSet<QString> sameInEnglish{"multi_view", "genre",       "volume",     "local_mode",
                                      "interface_section", "mv_source", "mv_m3u_btn", "mv_url_btn",
                                      "action_menu"};
    const QSet<QString> sameInSpanish{"replay", "local_mode", "mv_m3u_btn", "mv_url_btn"};
    const QSet<QString> sameInArabicOrChinese{"mv_m3u_btn", "mv_url_btn"};
    for (const QString &code : uiTextLanguages()) {
        if (code == kFr)
            continue;
        const QSet<QString> &allowed = code == "en" ? sameInEnglish : code == "es" ? sameInSpanish : sameInArabicOrChinese;
        for (const QString &key : uiTextKeys()) {
            if (mapOf(code).value(key) == mapOf(kFr).value(key))
                EXPECT_TRUE(allowed.contains(key)) << s(code) << "/" << s(key) << " is still French";
        }
    }
}

// Arabic must be plain Arabic letters (U+0600..U+06FF): the font shapes them at render time.
// Pre-shaped presentation forms or direction marks would break search, copy and shaping.
TEST(UiTextTable, ArabicAndChineseAreWrittenInTheirOwnScript)
{
    // Latin words that stay Latin in every language (names, acronyms, the word "Language"), and
    // the "%s" placeholders.
    static const QRegularExpression loanWords(
        QStringLiteral("SOS|M3U|EPG|TMDB|API|GPU|IPTV|PIN|URL|Xtream|Android|Windows|Language|KELM PRO|%s"));
    for (const QString &key : uiTextKeys()) {
        const QString ar = mapOf("ar").value(key);
        const QString zh = mapOf("zh").value(key);
        SCOPED_TRACE(s(key));
        bool arabicLetter = false;
        for (QChar c : ar) {
            const ushort u = c.unicode();
            EXPECT_FALSE((u >= 0xFB50 && u <= 0xFDFF) || (u >= 0xFE70 && u <= 0xFEFF)) << "presentation form";
            EXPECT_FALSE((u >= 0x200E && u <= 0x200F) || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069))
                << "direction mark";
            arabicLetter |= (u >= 0x0621 && u <= 0x064A);
        }
        QString arLatin = ar;
        arLatin.remove(loanWords);
        QString zhLatin = zh;
        zhLatin.remove(loanWords);
        static const QRegularExpression latinLetter(QStringLiteral("[A-Za-z]"));
        EXPECT_FALSE(arLatin.contains(latinLetter)) << s(ar);
        EXPECT_FALSE(zhLatin.contains(latinLetter)) << s(zh);

        bool cjk = false;
        for (QChar c : zh)
            cjk |= (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF);
        const bool onlyLoanWord = loanWords.match(zh).hasMatch() && zhLatin.trimmed().isEmpty();
        EXPECT_TRUE(arabicLetter || ar == mapOf("fr").value(key)) << s(ar);
        EXPECT_TRUE(cjk || onlyLoanWord) << s(zh);
        // Chinese punctuation is full width, as in the given texts.
        EXPECT_FALSE(zh.contains(QRegularExpression(QStringLiteral("[\\x{4E00}-\\x{9FFF}][:!?,]"))))
            << s(zh);
        EXPECT_FALSE(ar.contains(QLatin1Char('?'))) << "Arabic asks with \u061F";
    }
}

TEST(UiTextTable, ChooserLabels)
{
    EXPECT_EQ(s(uiLanguageLabel("fr")), "Français 🇫🇷");
    EXPECT_EQ(s(uiLanguageLabel("en")), "English 🇺🇸");
    EXPECT_EQ(s(uiLanguageLabel("es")), "Español 🇪🇸");
    EXPECT_EQ(s(uiLanguageLabel("ar")), "العربية 🇸🇦");
    EXPECT_EQ(s(uiLanguageLabel("zh")), "中文 🇨🇳");
    EXPECT_EQ(s(uiLanguageLabel("de")), "de");
}

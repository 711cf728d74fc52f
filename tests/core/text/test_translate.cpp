#include "core/text/translate.h"
#include "core/text/uitexts.h"

#include "support/qtprinters.h"

#include <gtest/gtest.h>

using namespace kelm;

TEST(Translate, LanguageFallbackAndUnknownKeys)
{
    struct Case {
        const char *code, *key, *expected;
    };
    const Case cases[] = {
        {"fr", "cancel", "Annuler"},
        {"en", "cancel", "Cancel"},
        {"zh", "cancel", "取消"},
        // A code without a map reads French, whatever the code looks like.
        {"de", "cancel", "Annuler"},
        {"", "cancel", "Annuler"},
        {"EN", "cancel", "Annuler"},
        {"en-US", "settings", "Paramètres"},
        // A key of no map comes back as it is, in every language.
        {"fr", "foo_bar", "foo_bar"},
        {"ar", "foo_bar", "foo_bar"},
        {"de", "foo_bar", "foo_bar"},
        {"en", "", ""},
        {"en", "Cancel", "Cancel"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(translate(QString::fromUtf8(c.code), QString::fromUtf8(c.key)).toStdString(), c.expected)
            << "code '" << c.code << "' key '" << c.key << "'";
}

TEST(Translate, EveryKeyOfTheTableResolvesInEveryLanguage)
{
    for (const QString &code : uiTextLanguages())
        for (const QString &key : uiTextKeys())
            EXPECT_NE(translate(code, key), key) << code.toStdString() << "/" << key.toStdString();
}

TEST(Translate, PlaceholdersTakeTheArgumentsInOrder)
{
    struct Case {
        const char *text;
        QStringList args;
        const char *expected;
    };
    const Case cases[] = {
        {"%s-%s", {"a", "b"}, "a-b"},
        {"%s-%s", {"a"}, "a-%s"},            // a placeholder without argument stays
        {"%s", {"a", "b"}, "a"},             // arguments beyond the placeholders are ignored
        {"%s-%s", {}, "%s-%s"},              // no arguments: the text unchanged
        {"plain", {"a"}, "plain"},
        {"%s%s", {"x", "y"}, "xy"},
        {"%s!", {""}, "!"},
        {"%%s", {"x"}, "%x"},
        {"%", {"x"}, "%"},
        {"% s %S", {"x"}, "% s %S"},
        {"Saison %s · %s", {"2", "Épisode"}, "Saison 2 · Épisode"},
        // An argument holding "%s" is shown as it is: the next argument fills the text's own
        // next placeholder, never the one the first argument brought in.
        {"%s and %s", {"%s", "x"}, "%s and x"},
        {"%s/%s/%s", {"%s%s", "b", "c"}, "%s%s/b/c"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fillPlaceholders(QString::fromUtf8(c.text), c.args).toStdString(), c.expected)
            << "text '" << c.text << "' with " << c.args.join(QLatin1Char('|')).toStdString();
}

TEST(Translate, ArgumentsApplyToTheKeyItselfWhenUnknown)
{
    EXPECT_EQ(translate(QStringLiteral("en"), QStringLiteral("%s_missing"), QStringList{"x"}),
              QStringLiteral("x_missing"));
    EXPECT_EQ(translate(QStringLiteral("en"), QStringLiteral("cancel"), QStringList{"x"}), QStringLiteral("Cancel"));
}

TEST(Translate, ValueArgumentsUseTheirTextForm)
{
    const QVariantList args{42, 2.5, true, QStringLiteral("t"), QVariant()};
    EXPECT_EQ(translate(QStringLiteral("fr"), QStringLiteral("%s|%s|%s|%s|%s"), args),
              QStringLiteral("42|2.5|true|t|null"));
}

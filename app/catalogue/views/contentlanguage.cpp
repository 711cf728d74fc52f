/*
 * Decides whether a group name belongs to a content language by searching it for marker texts, and
 * holds the selected code. Name and code are upper-cased before the search, which is why the
 * markers are written in capitals. Codes with a branch of their own use their own markers, and
 * another code is looked for as a separate word. The holder starts from the stored setting.
 */
#include "catalogue/views/contentlanguage.h"

#include "catalogue/views/viewsettings.h"

#include <initializer_list>

namespace kelm {

namespace {

bool containsAny(const QString &text, std::initializer_list<const char16_t *> markers)
{
    for (const char16_t *m : markers)
        if (text.contains(QStringView(m)))
            return true;
    return false;
}

bool startsWithAny(const QString &text, std::initializer_list<const char16_t *> markers)
{
    for (const char16_t *m : markers)
        if (text.startsWith(QStringView(m)))
            return true;
    return false;
}

bool matchesFrench(const QString &n)
{
    // Exclusions come first because they must win over the markers below: "FRENCH AFRICA" contains
    // "FRENCH" but is refused here.
    if (containsAny(n, {u"AFRICA", u"AFRIQUE", u"PORTUG"}))
        return false;
    // The short "FR" marks need a delimiter, so "FR| SPORT" passes while "FRUITS" does not.
    return containsAny(n, {u" FR ", u"|FR|", u":FR:"}) || startsWithAny(n, {u"FR ", u"FR|", u"FR:"})
           || containsAny(n, {u"FRENCH", u"FRANCE", u"FRANÇAIS", u"FRANCAIS", u" VF", u"VF "})
           || n.startsWith(u"VF") || containsAny(n, {u"VOSTFR", u"🇫🇷"});
}

} // namespace

bool matchesContentLanguage(const QString &name, const QString &code)
{
    const QString c = code.toUpper();
    // This is the one code that accepts the empty text, so it alone keeps items without a group.
    if (c == u"ALL")
        return true;
    const QString n = name.toUpper();
    if (c == u"FR")
        return matchesFrench(n);
    if (c == u"PT")
        return containsAny(n, {u" PT ", u"PORTUG", u"🇵🇹", u"🇧🇷"});
    if (c == u"EN")
        return containsAny(n, {u" EN ", u"ENGLISH", u"UK ", u"USA", u"🇬🇧", u"🇺🇸"});
    if (c == u"ES")
        return containsAny(n, {u" ES ", u"SPANISH", u"🇪🇸"});
    if (c == u"AR")
        return containsAny(n, {u" AR ", u"ARAB", u"🇲🇦", u"🇩🇿"});
    if (c == u"DE")
        return containsAny(n, {u" DE ", u"GERMAN", u"🇩🇪"});
    if (c == u"IT")
        return containsAny(n, {u" IT ", u"ITALIAN", u"🇮🇹"});
    if (c == u"TR")
        return containsAny(n, {u" TR ", u"TURK", u"🇹🇷"});
    // With the code "NL", both "NL SPORT" and "TV |NL| HD" pass.
    return n.contains(u' ' + c + u' ') || n.contains(u'|' + c + u'|') || n.startsWith(c + u' ');
}

// The base class is built before m_container, so the stored code is read through the parameter.
ContentLanguageNotifier::ContentLanguageNotifier(StateContainer &container)
    : StateHolder<QString>(ViewSettings::contentLanguage(container)), m_container(container)
{
}

void ContentLanguageNotifier::setCode(const QString &code)
{
    publish(code);
    ViewSettings::putContentLanguage(m_container, code);
}

const Provider<ContentLanguageNotifier> contentLanguageProvider{
    "contentLanguageProvider", [](StateContainer &c) -> Result<std::unique_ptr<ContentLanguageNotifier>> {
        return std::make_unique<ContentLanguageNotifier>(c);
    }};

} // namespace kelm

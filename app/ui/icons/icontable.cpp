/*
 * Holds two tables that meet at the icon name: toolkit code point to name, and name to the font's
 * code point. A caller chains the two lookups, so 0xE40D gives "movie" and "movie" gives 0xE02C.
 * The first table is short and searched in order, while the second is turned into a hash on first
 * use. Both lookups answer an unknown key with nullopt and leave any reporting to the caller.
 */
#include "ui/icons/icontable.h"

#include <QHash>

#include <algorithm>
#include <iterator>

namespace kelm {

namespace {

// One row of kToolkitIcons. Its name must also have a row in kFontGlyphs, otherwise the code point
// resolves to a name that has no glyph.
struct ToolkitIcon {
    char32_t codePoint;
    const char *name;
};

// Toolkit code points as the screens give them.
constexpr ToolkitIcon kToolkitIcons[] = {
    {0xE110, "broken_image"},   // image fallback
    {0xE159, "check_circle"},   // selection badge
    {0xE16A, "close"},          // close badge
    {0xE40D, "movie"},          // film placeholder
    {0xE4CD, "play_circle_filled"}, // tile play overlay
    {0xE5F9, "star"},           // favourite badge
    {0xE687, "tv"},             // channel placeholder
    {0xF00A0, "play_arrow"},    // round play button (the rounded variant draws the same arrow)
};

// One row of kFontGlyphs, whose code points follow the font's numbering and must not be mixed with
// the toolkit's: "star" is 0xE5F9 there and 0xE838 here. Names have to be unique, since a second
// row with the same name would replace the first in the hash.
struct FontGlyph {
    const char *name;
    char32_t codePoint;
};

// Glyphs of MaterialIcons-Regular.ttf. Besides the ones above, the icons the screens name
// in words (palette, heart, lock, replay...), so every screen finds them here.
constexpr FontGlyph kFontGlyphs[] = {
    {"account_circle", 0xE853}, {"add", 0xE145}, {"add_circle", 0xE147},
    {"arrow_back", 0xE5C4}, {"arrow_forward", 0xE5C8}, {"aspect_ratio", 0xE85B},
    {"audiotrack", 0xE3A1}, {"backup", 0xE864}, {"broken_image", 0xE3AD},
    {"check", 0xE5CA}, {"check_circle", 0xE86C}, {"chevron_left", 0xE5CB},
    {"chevron_right", 0xE5CC}, {"cleaning_services", 0xF0FF}, {"close", 0xE5CD},
    {"closed_caption", 0xE01C}, {"cloud_download", 0xE2C0}, {"dashboard", 0xE871},
    {"delete", 0xE872}, {"delete_sweep", 0xE16C}, {"dns", 0xE875}, {"download", 0xF090},
    {"drag_handle", 0xE25D}, {"edit", 0xE3C9}, {"error", 0xE000}, {"error_outline", 0xE001},
    {"expand_less", 0xE5CE}, {"expand_more", 0xE5CF}, {"fast_forward", 0xE01F},
    {"fast_rewind", 0xE020}, {"favorite", 0xE87D}, {"favorite_border", 0xE87E},
    {"fiber_manual_record", 0xE061}, {"folder", 0xE2C7}, {"folder_open", 0xE2C8},
    {"fullscreen", 0xE5D0}, {"fullscreen_exit", 0xE5D1}, {"grid_on", 0xE3EC},
    {"grid_view", 0xE9B0}, {"hd", 0xE052}, {"headphones", 0xF01F}, {"headset", 0xE310},
    {"history", 0xE889}, {"home", 0xE88A}, {"hourglass_empty", 0xE88B}, {"image", 0xE3F4},
    {"info", 0xE88E}, {"keyboard", 0xE312}, {"language", 0xE894}, {"list", 0xE896},
    {"live_tv", 0xE639}, {"lock", 0xE897}, {"lock_open", 0xE898}, {"logout", 0xE9BA},
    {"menu_open", 0xE9BD}, {"more_vert", 0xE5D4}, {"movie", 0xE02C},
    {"network_check", 0xE640}, {"open_in_new", 0xE89E}, {"palette", 0xE40A},
    {"pause", 0xE034}, {"people", 0xE7FB}, {"person", 0xE7FD},
    {"picture_in_picture", 0xE8AA}, {"picture_in_picture_alt", 0xE911},
    {"play_arrow", 0xE037}, {"play_circle_filled", 0xE038}, {"playlist_play", 0xE05F},
    {"refresh", 0xE5D5}, {"reorder", 0xE8FE}, {"replay", 0xE042}, {"restore", 0xE8B3},
    {"save", 0xE161}, {"schedule", 0xE8B5}, {"search", 0xE8B6}, {"search_off", 0xEA76},
    {"settings", 0xE8B8}, {"skip_next", 0xE044}, {"skip_previous", 0xE045},
    {"sort", 0xE164}, {"speed", 0xE9E4}, {"star", 0xE838}, {"star_border", 0xE83A},
    {"stop", 0xE047}, {"subtitles", 0xE048}, {"subtitles_off", 0xEF72},
    {"system_update", 0xE62A}, {"timer", 0xE425}, {"tune", 0xE429}, {"tv", 0xE333},
    {"update", 0xE923}, {"upload", 0xF09B}, {"view_list", 0xE8EF}, {"visibility", 0xE8F4},
    {"visibility_off", 0xE8F5}, {"volume_down", 0xE04D}, {"volume_mute", 0xE04E},
    {"volume_off", 0xE04F}, {"volume_up", 0xE050}, {"warning", 0xE002}, {"wifi", 0xE63E},
};

// The hash is filled inside the initialiser of a function-local static, so it is built once even
// if several threads ask at the same time, and the returned reference stays valid between calls.
const QHash<QString, char32_t> &glyphsByName()
{
    static const QHash<QString, char32_t> table = [] {
        QHash<QString, char32_t> t;
        for (const FontGlyph &g : kFontGlyphs)
            t.insert(QString::fromLatin1(g.name), g.codePoint);
        return t;
    }();
    return table;
}

} // namespace

std::optional<QString> iconNameForCodePoint(char32_t toolkitCodePoint)
{
    // A linear search is enough for a table this small; the first row with the code point wins.
    const auto it = std::find_if(std::begin(kToolkitIcons), std::end(kToolkitIcons),
                                 [&](const ToolkitIcon &i) { return i.codePoint == toolkitCodePoint; });
    if (it == std::end(kToolkitIcons))
        return std::nullopt;
    return QString::fromLatin1(it->name);
}

std::optional<char32_t> iconFontCodePoint(const QString &name)
{
    // Takes the name exactly as the table spells it: the match is case-sensitive, so "Close" is
    // not found.
    const auto &table = glyphsByName();
    const auto it = table.constFind(name);
    if (it == table.constEnd())
        return std::nullopt;
    return it.value();
}

// Copies the code points in table order without sorting, so the ascending order promised to
// callers depends on kToolkitIcons staying sorted when a row is added.
QList<char32_t> knownIconCodePoints()
{
    QList<char32_t> out;
    for (const ToolkitIcon &i : kToolkitIcons)
        out << i.codePoint;
    return out;
}

} // namespace kelm

/*
 * Turns one SidebarInputs value into the flat list of entries the sidebar shows. The two top
 * entries come first, then the sections in the order of kSections, each open title directly
 * followed by its rows. The controller also calls sectionNames to decide which sections start
 * open, so both sides agree on what a section holds.
 */
#include "features/home/sidebar/sidebarentries.h"

#include "catalogue/views/categorytexts.h"
#include "core/text/translate.h"

namespace kelm {

namespace {

// The id must be one that sectionNames knows, otherwise the section gets an empty list and is
// skipped. The title is a translation key, not text.
struct SectionLook {
    const char *id;
    const char *titleKey;
    const char *icon;
};

// The order is the display order, and "local" must stay ahead of "live": the case without typed
// groups ends the loop at "live", so a section placed after it would be lost.
constexpr SectionLook kSections[] = {
    {"local", "local_media_tab", "folder"},
    {"live", "tv_channels", "live_tv"},
    {"movies", "movies", "movie"},
    {"series", "series", "tv"},
};

} // namespace

const QStringList &sectionNames(const SidebarInputs &inputs, const QString &sectionId)
{
    // Static, because a reference to it is returned. The other results point into the inputs and
    // last only as long as they do.
    static const QStringList none;
    if (sectionId == u"local")
        return inputs.local;
    if (sectionId == u"live")
        return inputs.live;
    if (sectionId == u"movies")
        return inputs.movies;
    if (sectionId == u"series")
        return inputs.series;
    return none;
}

QString localCategoryLabel(const QString &name)
{
    if (name == LocalFilmsGroup)
        return QStringLiteral("Films (Local)");
    if (name == LocalSeriesGroup)
        return QStringLiteral("Series (Local)");
    return name;
}

QString collapsedRowLabel(const QString &name)
{
    // Counts characters, not UTF-16 units, so a surrogate pair is never cut: "France" gives "FR",
    // while an emoji followed by "TV" takes three units and gives the emoji and "T".
    qsizetype end = 0;
    for (int chars = 0; chars < 2 && end < name.size(); ++chars)
        end += (name.at(end).isHighSurrogate() && end + 1 < name.size()) ? 2 : 1;
    return name.left(end).toUpper();
}

QList<SidebarEntry> buildSidebarEntries(const SidebarInputs &in)
{
    QList<SidebarEntry> entries;
    // One lookup per row, however many groups are locked.
    const QStringList lockedNow = in.lock.groupsLockedNow();
    const QSet<QString> locked(lockedNow.cbegin(), lockedNow.cend());
    // The key, the short label and both tests use the raw name; only the label may be reworded, so
    // a renamed local group still selects and locks by its real name.
    const auto row = [&](const QString &name, const QString &label, const QString &section) {
        SidebarEntry e;
        e.kind = SidebarEntry::Kind::Row;
        e.key = name;
        e.label = label;
        e.shortLabel = collapsedRowLabel(name);
        e.section = section;
        e.selected = name == in.selected;
        e.locked = locked.contains(name);
        entries.append(std::move(e));
    };

    SidebarEntry all;
    all.kind = SidebarEntry::Kind::Top;
    all.key = AllCategory;
    all.label = translate(in.language, QStringLiteral("all"));
    all.icon = QStringLiteral("grid_view");
    all.selected = in.selected == AllCategory;
    entries.append(all);

    SidebarEntry favorites;
    favorites.kind = SidebarEntry::Kind::Top;
    favorites.key = FavoritesCategory;
    favorites.label = translate(in.language, QStringLiteral("favorites"));
    favorites.icon = QStringLiteral("star");
    favorites.count = in.favoritesCount;
    favorites.selected = in.selected == FavoritesCategory;
    entries.append(favorites);

    // Local groups do not count here: with only local groups and all = [A, B], the local section
    // is followed by A and B as plain rows.
    const bool sectionsEmpty = in.live.isEmpty() && in.movies.isEmpty() && in.series.isEmpty();
    for (const SectionLook &look : kSections) {
        const QString id = QString::fromLatin1(look.id);
        const QStringList &names = sectionNames(in, id);
        if (id == u"live" && sectionsEmpty) {
            // No typed groups at all: every group as a plain row, without a section.
            for (const QString &name : in.all)
                row(name, name, QString());
            break;
        }
        if (names.isEmpty())
            continue;
        SidebarEntry title;
        title.kind = in.collapsed ? SidebarEntry::Kind::SectionIcon : SidebarEntry::Kind::Section;
        title.key = id;
        title.section = id;
        title.label = translate(in.language, QString::fromLatin1(look.titleKey));
        title.icon = QString::fromLatin1(look.icon);
        // Narrow, a section is just its icon, even if its id is in the open set.
        title.open = !in.collapsed && in.openSections.contains(id);
        // Marked even when closed, so the title still shows where the selection lies.
        title.selected = names.contains(in.selected);
        entries.append(title);
        if (!title.open)
            continue;
        for (const QString &name : names)
            row(name, id == u"local" ? localCategoryLabel(name) : name, id);
    }
    return entries;
}

} // namespace kelm

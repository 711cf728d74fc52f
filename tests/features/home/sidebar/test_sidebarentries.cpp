// The sidebar's entry list as a pure function of the catalogue's lists and the lock.
#include "catalogue/views/categorytexts.h"
#include "features/home/sidebar/sidebarentries.h"

#include <gtest/gtest.h>

using namespace kelm;
using namespace Qt::StringLiterals;
using Kind = SidebarEntry::Kind;

namespace {

// "kind:key" for each entry, plus "*" when selected and "#" when locked.
QStringList shape(const QList<SidebarEntry> &entries)
{
    // A selected row gives "row:Sport*" and a locked one "row:Adultes#"; with both marks the star
    // comes first. Labels, counts and short labels are not in the string, so the tests check those
    // on the entries.
    QStringList out;
    for (const SidebarEntry &e : entries) {
        const char *kind = e.kind == Kind::Top ? "top" : e.kind == Kind::Section ? "section"
                                                     : e.kind == Kind::SectionIcon ? "icon" : "row";
        out << QString::fromLatin1(kind) + u':' + e.key + (e.selected ? u"*"_s : QString())
                   + (e.locked ? u"#"_s : QString());
    }
    return out;
}

// The starting point that tests alter. Live and movies begin with their "all" category, which the
// combined list leaves out; series stays empty and no section is open.
SidebarInputs catalogue()
{
    SidebarInputs in;
    in.language = u"fr"_s;
    in.selected = AllCategory;
    in.local = {LocalFilmsGroup};
    in.live = {AllLiveCategory, u"Sport"_s, u"Adultes"_s};
    in.movies = {AllFilmsCategory, u"Action"_s};
    in.all = {u"Action"_s, u"Adultes"_s, u"Sport"_s};
    return in;
}

} // namespace

TEST(SidebarEntries, SectionsInOrderOpenOnesListTheirRowsAndTheLockMarksOnlyWhileOn)
{
    SidebarInputs in = catalogue();
    in.selected = u"Sport"_s;
    in.favoritesCount = 0;
    in.openSections = {u"live"_s};
    // Two groups are locked, but Action sits in the closed movies section, so just one mark is
    // expected. The live title carries a star as well, because the selection lies inside it.
    in.lock = ParentalState{u"x"_s, {u"Adultes"_s, u"Action"_s}, true};
    const QList<SidebarEntry> entries = buildSidebarEntries(in);
    EXPECT_EQ(shape(entries), (QStringList{u"top:All"_s, u"top:⭐ Favoris"_s, u"section:local"_s, u"section:live*"_s,
                                           u"row:⚡ TOUTES LES CHAÎNES"_s, u"row:Sport*"_s, u"row:Adultes#"_s,
                                           u"section:movies"_s}))
        << "no series section for an empty list; closed sections show no rows";
    EXPECT_EQ(entries[0].label, u"Tout afficher"_s);
    EXPECT_EQ(entries[0].count, -1) << "All has no count";
    EXPECT_EQ(entries[1].count, 0) << "the favourites show 0";
    EXPECT_EQ(entries[2].label, u"Média Local"_s);

    in.lock.active = false;
    // Index 6 is the Adultes row: two top entries, two section titles, then the live rows at 4, 5
    // and 6.
    EXPECT_FALSE(buildSidebarEntries(in)[6].locked);

    in.openSections = {u"local"_s};
    in.selected = FavoritesCategory;
    const QList<SidebarEntry> local = buildSidebarEntries(in);
    EXPECT_TRUE(local[1].selected);
    // Index 3 is the first row under the local title at 2. The label is shortened for display
    // while the key keeps the group's real name.
    EXPECT_EQ(local[3].label, u"Films (Local)"_s);
    EXPECT_EQ(local[3].key, LocalFilmsGroup);
}

TEST(SidebarEntries, WithoutTypedGroupsEveryGroupIsAPlainRowAndTheNarrowFormShowsIcons)
{
    SidebarInputs in = catalogue();
    // With live and movies cleared and series already empty, no typed list is left, so the
    // combined list supplies the rows. The local section does not count as typed and keeps its
    // title.
    in.live.clear();
    in.movies.clear();
    in.openSections = {u"local"_s};
    EXPECT_EQ(shape(buildSidebarEntries(in)),
              (QStringList{u"top:All*"_s, u"top:⭐ Favoris"_s, u"section:local"_s, u"row:📁 FILMS LOCAUX"_s,
                           u"row:Action"_s, u"row:Adultes"_s, u"row:Sport"_s}));

    // The open local section shrinks to its icon and loses its row, while the plain groups stay as
    // rows with a two-letter label.
    in.collapsed = true;
    const QList<SidebarEntry> narrow = buildSidebarEntries(in);
    EXPECT_EQ(shape(narrow), (QStringList{u"top:All*"_s, u"top:⭐ Favoris"_s, u"icon:local"_s, u"row:Action"_s,
                                          u"row:Adultes"_s, u"row:Sport"_s}));
    EXPECT_EQ(narrow[3].shortLabel, u"AC"_s);

    SidebarInputs sections = catalogue();
    sections.collapsed = true;
    sections.openSections = {u"live"_s, u"movies"_s};
    EXPECT_EQ(shape(buildSidebarEntries(sections)),
              (QStringList{u"top:All*"_s, u"top:⭐ Favoris"_s, u"icon:local"_s, u"icon:live"_s, u"icon:movies"_s}))
        << "a narrow sidebar shows no section rows, however open";

    // Even with no catalogue the two top entries are there. Neither has a star, as nothing was set
    // as selected.
    SidebarInputs empty;
    EXPECT_EQ(shape(buildSidebarEntries(empty)), (QStringList{u"top:All"_s, u"top:⭐ Favoris"_s}));
}

TEST(SidebarEntries, NarrowLabelsAndLocalLabels)
{
    // The first two characters in capitals, accents kept. The film emoji takes two UTF-16 units,
    // so a cut by units would give the emoji alone; counted as one character, the space after it
    // is included.
    const std::pair<QString, QString> narrow[] = {
        {u"Sport"_s, u"SP"_s}, {u"a"_s, u"A"_s}, {QString(), QString()},
        {u"été"_s, u"ÉT"_s},   {u"🎬 TOUS LES FILMS"_s, u"🎬 "_s}, // an emoji counts as one character
        {u"⚡ TOUTES"_s, u"⚡ "_s},
    };
    for (const auto &[name, label] : narrow)
        EXPECT_EQ(collapsedRowLabel(name), label) << name.toStdString();
    EXPECT_EQ(localCategoryLabel(LocalFilmsGroup), u"Films (Local)"_s);
    EXPECT_EQ(localCategoryLabel(LocalSeriesGroup), u"Series (Local)"_s);
    // A name that is neither of the two local groups comes back unchanged.
    EXPECT_EQ(localCategoryLabel(u"Autre"_s), u"Autre"_s);
}

#pragma once

#include "core/parental/parentalstate.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace kelm {

// One line of the sidebar's entry list, top to bottom.
struct SidebarEntry {
    enum class Kind {
        Top,         // "All" or the favourites
        Section,     // the expandable title of a section (expanded sidebar)
        SectionIcon, // what stands for a section in the narrow sidebar
        Row,         // a category
    };
    Kind kind = Kind::Row;
    // The category key a tap selects (Top, Row), or the section's id (Section, SectionIcon).
    QString key;
    QString label;
    // A row in the narrow sidebar: its first two characters, upper-cased.
    QString shortLabel;
    // The favourites count; -1 for entries without one.
    int count = -1;
    // The section a row or title belongs to ("local", "live", "movies", "series"), empty for
    // rows listed without a section.
    QString section;
    QString icon;
    bool selected = false;
    bool locked = false;
    bool open = false; // Section only

    bool operator==(const SidebarEntry &) const = default;
};

// What the list is built from.
struct SidebarInputs {
    QString language;
    QString selected;
    int favoritesCount = 0;
    QStringList local, live, movies, series, all;
    ParentalState lock;
    bool collapsed = false;
    // Sections shown open (expanded sidebar).
    QSet<QString> openSections;
};

// The section ids in list order, and their names lists in `inputs`.
inline const QStringList SidebarSectionIds{QStringLiteral("local"), QStringLiteral("live"), QStringLiteral("movies"),
                                           QStringLiteral("series")};
const QStringList &sectionNames(const SidebarInputs &inputs, const QString &sectionId);

// The entry list: All, favourites, the local section, then either the live, film and series
// sections (each when not empty) or, when those three are all empty, every group as a plain row.
QList<SidebarEntry> buildSidebarEntries(const SidebarInputs &inputs);

// "Films (Local)" and "Series (Local)" for the two local categories; any other name as it is.
QString localCategoryLabel(const QString &name);
// The first two characters of a name (whole characters, never half an emoji), upper-cased.
QString collapsedRowLabel(const QString &name);

} // namespace kelm

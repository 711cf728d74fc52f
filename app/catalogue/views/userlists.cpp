// The four stored lists of the catalogue views and their operations.

#include "catalogue/views/favorites.h"
#include "catalogue/views/grouporder.h"
#include "catalogue/views/hiddenchannels.h"
#include "catalogue/views/hiddengroups.h"
#include "catalogue/views/viewsettings.h"

#include <QSet>

#include <algorithm>

namespace kelm {

namespace {

// The lambdas drop the profile key, which a shared list has no use for. They must capture nothing,
// as TextListStorage holds plain function pointers.
const TextListStorage favoriteStorage{
    [](StateContainer &c, const QString &) { return ViewSettings::favoriteIds(c); },
    [](StateContainer &c, const QString &, const QStringList &l) { ViewSettings::putFavoriteIds(c, l); },
    false};

const TextListStorage hiddenChannelStorage{
    [](StateContainer &c, const QString &) { return ViewSettings::hiddenChannelIds(c); },
    [](StateContainer &c, const QString &, const QStringList &l) { ViewSettings::putHiddenChannelIds(c, l); },
    false};

// These functions take the profile key themselves, so they are used directly; the final true makes
// the holder follow the active profile.
const TextListStorage hiddenGroupStorage{ViewSettings::hiddenGroups, ViewSettings::putHiddenGroups, true};

const TextListStorage groupOrderStorage{ViewSettings::groupOrder, ViewSettings::putGroupOrder, true};

// `list` with every text of `more` that it lacks appended, in order; repeats in `more` count once.
QStringList appendingMissing(const QStringList &list, const QStringList &more, bool *changed)
{
    // The set grows with the additions, which is what drops repeats: list [a, b] with more [b, c,
    // c] gives [a, b, c] and sets changed.
    QSet<QString> present(list.cbegin(), list.cend());
    QStringList next = list;
    *changed = false;
    for (const QString &text : more) {
        if (present.contains(text))
            continue;
        present.insert(text);
        next.append(text);
        *changed = true;
    }
    return next;
}

// `list` without `text` when it holds it, else with `text` appended.
QStringList toggled(const QStringList &list, const QString &text)
{
    QStringList next = list;
    // removeAll returns the number removed, and 0 means the text was absent. Toggling a in [a, b]
    // gives [b]; toggling it again gives [b, a], so the earlier place is not restored.
    if (next.removeAll(text) == 0)
        next.append(text);
    return next;
}

// H needs a public constructor taking the container; the stored list is read inside it, when the
// factory runs.
template <typename H>
Provider<H> listProvider(const char *name)
{
    return Provider<H>{name, [](StateContainer &c) -> Result<std::unique_ptr<H>> {
                           return std::make_unique<H>(c);
                       }};
}

} // namespace

FavoritesNotifier::FavoritesNotifier(StateContainer &container) : TextListHolder(container, favoriteStorage) {}

void FavoritesNotifier::toggleFavorite(const QString &id)
{
    replace(toggled(value(), id));
}

void FavoritesNotifier::addFavorites(const QStringList &ids)
{
    bool changed = false;
    QStringList next = appendingMissing(value(), ids, &changed);
    // When every id is present already, nothing is published or written.
    if (changed)
        replace(std::move(next));
}

void FavoritesNotifier::clearFavourites()
{
    replace(QStringList());
}

HiddenChannelsNotifier::HiddenChannelsNotifier(StateContainer &container)
    : TextListHolder(container, hiddenChannelStorage)
{
}

void HiddenChannelsNotifier::hideItem(const QString &id)
{
    // Goes through hideItems so that an id hidden already is neither added twice nor written
    // again.
    hideItems({id});
}

void HiddenChannelsNotifier::hideItems(const QStringList &ids)
{
    bool changed = false;
    QStringList next = appendingMissing(value(), ids, &changed);
    if (changed)
        replace(std::move(next));
}

HiddenGroupsNotifier::HiddenGroupsNotifier(StateContainer &container) : TextListHolder(container, hiddenGroupStorage) {}

void HiddenGroupsNotifier::toggleHiddenGroup(const QString &name)
{
    replace(toggled(value(), name));
}

void HiddenGroupsNotifier::showAllGroups()
{
    replace({});
}

void HiddenGroupsNotifier::hideAllGroups(const QStringList &names)
{
    bool changed = false;
    // Starting from an empty list makes the names replace the earlier hidden ones instead of
    // joining them, with repeats dropped. The flag is not needed, as the list is replaced in any
    // case.
    replace(appendingMissing({}, names, &changed));
}

GroupOrderNotifier::GroupOrderNotifier(StateContainer &container) : TextListHolder(container, groupOrderStorage) {}

void GroupOrderNotifier::saveGroupOrder(const QStringList &names)
{
    // Stored as given, repeats included; sortGroupsByOrder counts only the first place of a
    // repeated name.
    replace(names);
}

bool plainTextLess(const QString &a, const QString &b)
{
    // QString's own ordering is not promised to stay by code unit for surrogate pairs.
    const ushort *pa = a.utf16();
    const ushort *pb = b.utf16();
    // Compares unsigned 16-bit units, and a prefix comes before the longer text: "Z" (0x5A) sorts
    // before "a" (0x61), and "É" (0xC9) after both.
    return std::lexicographical_compare(pa, pa + a.size(), pb, pb + b.size());
}

// Sorts the names in place and returns the same list. With the order [c, a], the names [a, b, c,
// d] become [c, a, b, d]: saved names by position, then the others as plain text.
QStringList &sortGroupsByOrder(QStringList &names, const QStringList &order)
{
    if (order.isEmpty()) {
        std::sort(names.begin(), names.end(), plainTextLess);
        return names;
    }
    // A name's position is its first index in the saved order; 99999 when it is absent.
    constexpr int absent = 99999;
    QHash<QString, int> firstIndex;
    firstIndex.reserve(order.size());
    for (int i = 0; i < order.size(); ++i)
        if (!firstIndex.contains(order.at(i)))
            firstIndex.insert(order.at(i), i);
    std::vector<std::pair<int, QString>> keyed;
    keyed.reserve(names.size());
    // std::move is only a cast here, so the lookup still sees the whole name; the text leaves the
    // list when the pair is built. Until the last loop moves them back, the entries of names must
    // not be read.
    for (QString &name : names)
        keyed.emplace_back(firstIndex.value(name, absent), std::move(name));
    std::sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        // Absent names share one position, so their text decides; without this their order would
        // be left to std::sort, which does not keep equal elements in place.
        if (a.first == absent && b.first == absent)
            return plainTextLess(a.second, b.second);
        return a.first < b.first;
    });
    for (qsizetype i = 0; i < names.size(); ++i)
        names[i] = std::move(keyed[i].second);
    return names;
}

const Provider<FavoritesNotifier> favoritesProvider = listProvider<FavoritesNotifier>("favoritesProvider");
const Provider<HiddenChannelsNotifier> hiddenChannelsProvider =
    listProvider<HiddenChannelsNotifier>("hiddenChannelsProvider");
const Provider<HiddenGroupsNotifier> hiddenGroupsProvider = listProvider<HiddenGroupsNotifier>("hiddenGroupsProvider");
const Provider<GroupOrderNotifier> groupOrderProvider = listProvider<GroupOrderNotifier>("groupOrderProvider");

} // namespace kelm

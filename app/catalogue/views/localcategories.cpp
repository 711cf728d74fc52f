/*
 * Looks for the two local group texts by exact comparison, stops once both are found, and lists
 * them in a fixed order whatever the order of the items.
 */
#include "catalogue/views/localcategories.h"

namespace kelm {

QStringList localCategories(const ContentList &items)
{
    bool films = false;
    bool series = false;
    for (const ContentItemPtr &item : items) {
        if (!item || !item->group)
            continue;
        films = films || *item->group == LocalFilmsGroup;
        series = series || *item->group == LocalSeriesGroup;
        if (films && series)
            break;
    }
    QStringList out;
    if (films)
        out << LocalFilmsGroup;
    if (series)
        out << LocalSeriesGroup;
    return out;
}

} // namespace kelm

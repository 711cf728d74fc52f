/*
 * Derives the local group names from the content list's current value; a failed read gives an
 * empty list, and the content list is the only dependency.
 */
#include "catalogue/views/localcategoriesprovider.h"

#include "catalogue/contentlist/contentlistnotifier.h"
#include "catalogue/views/localcategories.h"

namespace kelm {

const Provider<DerivedHolder<QStringList>> localCategoriesProvider = derivedProvider<QStringList>(
    "localCategoriesProvider",
    [](StateContainer &container) -> QStringList {
        Result<ContentListNotifier *> content = container.read(contentListProvider);
        return content ? localCategories(content.value()->value().list()) : QStringList();
    },
    contentListProvider);

} // namespace kelm

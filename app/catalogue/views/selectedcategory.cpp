/*
 * Keeps the selected category, which begins as AllCategory, and publishes a text only when it
 * differs, so picking the current category again makes the lists recompute nothing.
 */
#include "catalogue/views/selectedcategory.h"

#include "catalogue/views/categorytexts.h"

namespace kelm {

SelectedCategoryHolder::SelectedCategoryHolder() : StateHolder<QString>(AllCategory) {}

void SelectedCategoryHolder::select(const QString &category)
{
    if (category != value())
        publish(category);
}

const Provider<SelectedCategoryHolder> selectedCategoryProvider{
    "selectedCategoryProvider", [](StateContainer &) -> Result<std::unique_ptr<SelectedCategoryHolder>> {
        return std::make_unique<SelectedCategoryHolder>();
    }};

} // namespace kelm

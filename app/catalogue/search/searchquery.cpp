/*
 * Compares the new text with the held one before publishing, so setting the same text again
 * publishes nothing.
 */
#include "catalogue/search/searchquery.h"

namespace kelm {

void SearchQueryHolder::setQuery(const QString &text)
{
    if (text != value())
        publish(text);
}

const Provider<SearchQueryHolder> searchQueryProvider{
    "searchQueryProvider", [](StateContainer &) -> Result<std::unique_ptr<SearchQueryHolder>> {
        return std::make_unique<SearchQueryHolder>();
    }};

} // namespace kelm

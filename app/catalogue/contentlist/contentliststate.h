#pragma once

#include "core/records/contentitem.h"

#include <QString>

#include <memory>

namespace kelm {

// The merged catalogue as an asynchronous value: loading, data or error.
struct ContentListState {
    enum class Phase { Loading, Data, Error };

    Phase phase = Phase::Loading;
    std::shared_ptr<const ContentList> items = std::make_shared<const ContentList>();
    QString error;

    static ContentListState loading() { return {}; }
    static ContentListState data(ContentList list)
    {
        return {Phase::Data, std::make_shared<const ContentList>(std::move(list)), {}};
    }
    static ContentListState failure(QString message) { return {Phase::Error, {}, std::move(message)}; }

    bool isLoading() const { return phase == Phase::Loading; }
    bool hasData() const { return phase == Phase::Data; }
    // The list when there is data; an empty list while loading or after an error.
    const ContentList &list() const
    {
        static const ContentList empty;
        return hasData() && items ? *items : empty;
    }
};

} // namespace kelm

#pragma once

#include "core/records/contentitem.h"
#include "core/result.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace kelm {

// The merged catalogue as an asynchronous value: loading, data or error.
struct ContentListState {
    enum class Phase { Loading, Data, Error };

    Phase phase = Phase::Loading;
    std::shared_ptr<const ContentList> items = std::make_shared<const ContentList>();
    QString error;
    // The accounts of the last load that could not be fetched, each as "name: reason"; their
    // stored items (when they had some) are in the list instead.
    QStringList accountErrors;

    static ContentListState loading() { return {}; }
    static ContentListState data(ContentList list)
    {
        return {Phase::Data, std::make_shared<const ContentList>(std::move(list)), {}, {}};
    }
    static ContentListState data(std::shared_ptr<const ContentList> list, QStringList accountErrors = {})
    {
        return {Phase::Data, list ? std::move(list) : std::make_shared<const ContentList>(), {},
                std::move(accountErrors)};
    }
    static ContentListState failure(QString message) { return {Phase::Error, {}, std::move(message), {}}; }

    bool isLoading() const { return phase == Phase::Loading; }
    bool hasData() const { return phase == Phase::Data; }
    // The list when there is data; an empty list while loading or after an error.
    const ContentList &list() const
    {
        static const ContentList empty;
        return hasData() && items ? *items : empty;
    }
};

// The error a publishing load ends with when a newer load took its place: it neither
// published nor wrote channelsBox, and it did not fail either.
inline Error supersededLoadError()
{
    return makeError(QStringLiteral("Chargement remplacé par un chargement plus récent"));
}

inline bool isSupersededLoad(const Error &error)
{
    return error.message == supersededLoadError().message;
}

} // namespace kelm

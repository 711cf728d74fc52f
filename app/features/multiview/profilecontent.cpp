/*
 * Loads an account's whole content list, keeps it in m_lists under the profile's id and returns a
 * filtered copy at each call. The kept list is unfiltered, and the filter is built anew once the
 * list is at hand, so a change of what is hidden or locked shows at the next load without another
 * read of the source. A failed read is returned as its error and not kept, so the next call tries
 * again.
 */
#include "features/multiview/profilecontent.h"

#include "catalogue/contentlist/contentlistnotifier.h"
#include "catalogue/views/hiddenchannels.h"
#include "catalogue/views/hiddengroups.h"
#include "catalogue/views/visibleitems.h"
#include "core/parental/parentalnotifier.h"
#include "core/profiles/profileid.h"
#include "core/state/statecontainer.h"
#include "features/multiview/logging.h"
#include "playback/appstate.h"

#include <QPointer>

namespace kelm {

namespace {

// The name the parental lock gives items without a group.
const QString UngroupedName = QStringLiteral("Inconnu");

QSet<QString> setOf(const QStringList &list)
{
    return QSet<QString>(list.cbegin(), list.cend());
}

} // namespace

ShownFilter ShownFilter::current(StateContainer &container)
{
    ShownFilter filter;
    if (Result<HiddenGroupsNotifier *> groups = container.read(hiddenGroupsProvider))
        filter.hiddenGroups = setOf((*groups)->list());
    if (Result<HiddenChannelsNotifier *> ids = container.read(hiddenChannelsProvider))
        filter.hiddenIds = setOf((*ids)->list());
    if (Result<ParentalNotifier *> parental = container.read(parentalProvider))
        filter.lockedGroups = setOf((*parental)->value().groupsLockedNow());
    return filter;
}

ContentList ShownFilter::apply(const ContentList &items) const
{
    ContentList shown;
    shown.reserve(items.size());
    for (const ContentItemPtr &item : items) {
        // Null entries are dropped here too, so callers get a list without them.
        if (!item || isHiddenItem(*item, hiddenGroups, hiddenIds))
            continue;
        if (lockedGroups.contains(item->group.value_or(UngroupedName)))
            continue;
        shown.push_back(item);
    }
    return shown;
}

ProfileContent &ProfileContent::instance()
{
    static ProfileContent content;
    return content;
}

QCoro::Task<Result<ContentList>> ProfileContent::load(ProfilePtr profile)
{
    if (!profile)
        co_return makeError(QStringLiteral("no account"));
    StateContainer *container = openAppState();
    if (!container)
        co_return makeError(QStringLiteral("no data folder"));
    // The shared pointer keeps the list alive for this call even if its entry is removed from
    // m_lists.
    std::shared_ptr<const ContentList> list = m_lists.value(profile->id);
    if (!list) {
        Result<ContentListNotifier *> notifier = container->read(contentListProvider);
        if (!notifier)
            co_return notifier.error();
        QPointer<ContentListNotifier> source(*notifier);
        // An account of the store has its content box; a temporary one is read and not kept.
        const bool stored = isValidProfileId(profile->id);
        QCoro::Task<Result<ContentList>> loading =
            stored ? source->loadOneProfile(profile, false) : source->fetchProfileItems(profile);
        Result<ContentList> loaded = co_await std::move(loading);
        // The failure is logged here once; the caller gets the same error to show or ignore.
        if (!loaded) {
            qCWarning(lcMultiView).noquote() << "⚠️ Multi-vue: contenu du compte illisible:" << loaded.errorMessage();
            co_return loaded.error();
        }
        list = std::make_shared<const ContentList>(std::move(loaded).value());
        m_lists.insert(profile->id, list);
        // The app state may have changed while the coroutine was suspended, so the container is
        // asked for again instead of using the pointer from before the wait.
        container = openAppState();
        if (!container)
            co_return makeError(QStringLiteral("no data folder"));
    }
    co_return ShownFilter::current(*container).apply(*list);
}

// This drops a list already kept; a load still waiting inserts its own when it finishes.
void ProfileContent::forget(const QString &profileId)
{
    m_lists.remove(profileId);
}

void ProfileContent::clear()
{
    m_lists.clear();
}

} // namespace kelm

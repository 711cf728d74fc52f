#pragma once

#include "core/records/contentitem.h"
#include "core/records/profile.h"
#include "core/result.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <memory>

namespace kelm {

class StateContainer;

// What may be shown of a list now: without the hidden groups and ids, and without the groups
// the parental lock keeps out (an item without a group counts as "Inconnu" there), in order.
struct ShownFilter {
    QSet<QString> hiddenGroups;
    QSet<QString> hiddenIds;
    QSet<QString> lockedGroups;

    static ShownFilter current(StateContainer &container);
    ContentList apply(const ContentList &items) const;
};

// The content of one account for the multi-view's picker and its zapping: the account's whole
// list, read once per run (from its content box, else from its source, which then fills the
// box with the whole list), and filtered at every read, so that what is hidden or locked later
// stays out. A temporary account (a playlist file opened in the picker) is read from its file
// and never stored.
class ProfileContent {
public:
    static ProfileContent &instance();

    QCoro::Task<Result<ContentList>> load(ProfilePtr profile);
    // Forgets the lists of the run (tests; a temporary account when its picker closes).
    void forget(const QString &profileId);
    void clear();

private:
    QHash<QString, std::shared_ptr<const ContentList>> m_lists;
};

} // namespace kelm

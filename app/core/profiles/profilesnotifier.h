#pragma once

#include "core/records/profile.h"
#include "core/result.h"
#include "core/state/statecontainer.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

namespace kelm {

class Box;
class BoxStore;

// The accounts in profilesBox key order; each element is the record object the box holds.
using ProfileList = std::vector<ProfilePtr>;

// The state holder of the accounts. Every change publishes a new list; the records stay
// attached to profilesBox so that a later put through their key saves them.
class ProfilesNotifier : public StateHolder<ProfileList> {
    Q_OBJECT
public:
    // `store` may be null (no data folder): the list then stays empty and every change fails.
    explicit ProfilesNotifier(BoxStore *store);

    // state := the values of profilesBox in key order; nothing happens when the box is not open.
    void reloadProfiles();

    // Stores a new account with a fresh UUID v4 id; values are kept exactly as given.
    // The list gains the record once its write has succeeded.
    QCoro::Task<Result<ProfilePtr>> addProfile(QString name, QString host, QString username,
                                               QString password, std::optional<QString> m3uUrl,
                                               std::optional<QString> epgUrl);

    // Removes the account's record (through its own key, or else the last stored record with
    // the same id), then publishes the list without that id. Nothing else of the account goes.
    QCoro::Task<Result<void>> deleteProfile(ProfilePtr profile);

    // Replaces the stored record whose id matches (the last one when several do), then reloads,
    // so the account keeps its place. An unknown id is logged and changes nothing.
    QCoro::Task<Result<void>> updateProfile(ProfilePtr profile);

    // The listed account with this id, or null.
    ProfilePtr findById(const QString &id) const;

private:
    Result<Box *> profilesBox() const;

    BoxStore *m_store;
};

// Creates the holder (empty list) and reads profilesBox at once.
Result<std::unique_ptr<ProfilesNotifier>> createProfilesNotifier(StateContainer &container);

inline const Provider<ProfilesNotifier> profilesProvider{"profilesProvider", createProfilesNotifier};

} // namespace kelm

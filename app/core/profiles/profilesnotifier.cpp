/*
 * Keeps the published account list in step with the box that stores the records. A change is
 * written to the box first and awaited, and the list is published only if that write succeeded, so
 * a failed write leaves the old list showing. The holder may be destroyed while a coroutine waits,
 * so each one takes a QPointer to it beforehand and touches the state afterwards only if the
 * pointer is still set. Adding and deleting edit the current list, while updating rereads the box.
 */
#include "core/profiles/profilesnotifier.h"

#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/logging.h"

#include <QCoroFuture>
#include <QPointer>

#include <algorithm>

namespace kelm {

namespace {

ProfilePtr asProfile(const BoxValue &value)
{
    const BoxValue::RecordPtr *record = value.as<BoxValue::RecordPtr>();
    return record ? std::dynamic_pointer_cast<Profile>(*record) : nullptr;
}

// The key of the last stored record whose id is `id` (several records may share an id).
std::optional<BoxKey> lastKeyWithId(const Box &box, const QString &id)
{
    std::optional<BoxKey> found;
    const auto entries = box.toMap();
    if (!entries)
        return found;
    // The loop does not stop at the first match: if the entries under keys 2 and 5 share the id, 5
    // overwrites 2 and is returned.
    for (const auto &[key, value] : *entries) {
        if (ProfilePtr stored = asProfile(value); stored && stored->id == id)
            found = key;
    }
    return found;
}

} // namespace

ProfilesNotifier::ProfilesNotifier(BoxStore *store) : StateHolder<ProfileList>(ProfileList{}), m_store(store) {}

Result<Box *> ProfilesNotifier::profilesBox() const
{
    if (!m_store)
        return makeError(QStringLiteral("Box not found: \"%1\" is not open.").arg(BoxNames::profiles.toLower()));
    return m_store->box(BoxNames::profiles);
}

void ProfilesNotifier::reloadProfiles()
{
    // When the box is closed or its values cannot be read, the function returns before publishing,
    // so the previous list stays in place.
    Result<Box *> box = profilesBox();
    if (!box)
        return;
    const Result<std::vector<BoxValue>> values = (*box)->values();
    if (!values)
        return;
    ProfileList profiles;
    profiles.reserve(values->size());
    for (const BoxValue &value : *values) {
        if (ProfilePtr profile = asProfile(value))
            profiles.push_back(std::move(profile));
        else
            qCWarning(lcCore) << "⚠️ profilesBox: valeur ignorée (ce n'est pas un profil)";
    }
    publish(std::move(profiles));
}

QCoro::Task<Result<ProfilePtr>> ProfilesNotifier::addProfile(QString name, QString host, QString username,
                                                            QString password, std::optional<QString> m3uUrl,
                                                            std::optional<QString> epgUrl)
{
    Result<Box *> box = profilesBox();
    if (!box)
        co_return box.error();

    // The absent id makes the constructor create one. This same object goes into the box and later
    // into the list, which the pointer search below relies on.
    auto profile = std::make_shared<Profile>(std::nullopt, std::move(name), std::move(host), std::move(username),
                                             std::move(password), std::move(m3uUrl), std::move(epgUrl));
    QPointer<ProfilesNotifier> self(this);
    BoxWrite write = (*box)->add(BoxValue(profile)).second;
    Result<void> written = co_await write;
    if (!written)
        co_return written.error();
    qCDebug(lcCore) << "👤 Profil ajouté:" << profile->name;
    if (!self)
        co_return profile; // the holder was discarded meanwhile; the next one reads the box

    // A reload that ran while the write was pending may already list the record.
    ProfileList next = value();
    // Pointers are compared, not ids. The list is read after the wait, so changes published
    // meanwhile are kept.
    if (std::find(next.begin(), next.end(), profile) == next.end())
        next.push_back(profile);
    publish(std::move(next));
    co_return profile;
}

// The profile is taken by value so that the coroutine shares ownership of the record until it
// ends, even if the caller lets go during the write.
QCoro::Task<Result<void>> ProfilesNotifier::deleteProfile(ProfilePtr profile)
{
    if (!profile)
        co_return makeError(QStringLiteral("deleteProfile: aucun profil"));
    Result<Box *> box = profilesBox();
    if (!box)
        co_return box.error();

    std::optional<BoxKey> key;
    // A record attached to this box knows its exact key, which matters when several records share
    // an id. Any other object, such as a detached copy, is looked up by id.
    if (profile->box() == *box)
        key = profile->key();
    else
        key = lastKeyWithId(**box, profile->id);

    const QString id = profile->id;
    QPointer<ProfilesNotifier> self(this);
    // Without a key there is nothing to remove from the box; the account still leaves the
    // published list below.
    if (key) {
        BoxWrite write = (*box)->remove(*key);
        Result<void> removed = co_await write;
        if (!removed)
            co_return removed;
    }
    qCDebug(lcCore) << "🗑️ Profil supprimé:" << profile->name;
    if (!self)
        co_return Result<void>();

    ProfileList next;
    for (const ProfilePtr &p : value())
        if (p->id != id)
            next.push_back(p);
    publish(std::move(next));
    co_return Result<void>();
}

QCoro::Task<Result<void>> ProfilesNotifier::updateProfile(ProfilePtr profile)
{
    if (!profile)
        co_return makeError(QStringLiteral("updateProfile: aucun profil"));

    std::optional<BoxKey> key;
    Result<Box *> box = profilesBox();
    // The key is looked up by id rather than taken from the argument, so an edited copy that is in
    // no box can replace the stored record.
    if (box)
        key = lastKeyWithId(**box, profile->id);
    else
        qCWarning(lcCore).noquote() << "Erreur recherche profil: " + box.errorMessage();

    if (!key) {
        qCWarning(lcCore).noquote() << "⚠️ Erreur: Profil introuvable dans la BDD pour mise à jour. ID: " + profile->id;
        co_return box ? makeError(QStringLiteral("Profil introuvable: ") + profile->id) : box.error();
    }

    QPointer<ProfilesNotifier> self(this);
    BoxWrite write = (*box)->put(*key, BoxValue(profile));
    Result<void> written = co_await write;
    if (!written) {
        qCWarning(lcCore).noquote() << "❌ Erreur mise à jour profil: " + written.errorMessage();
        co_return written;
    }
    // The put may have replaced the stored object with another one, so the list is rebuilt from
    // the box instead of being patched.
    if (self)
        reloadProfiles();
    co_return Result<void>();
}

ProfilePtr ProfilesNotifier::findById(const QString &id) const
{
    for (const ProfilePtr &p : value())
        if (p->id == id)
            return p;
    return nullptr;
}

Result<std::unique_ptr<ProfilesNotifier>> createProfilesNotifier(StateContainer &container)
{
    auto notifier = std::make_unique<ProfilesNotifier>(container.boxStore());
    // A reload that cannot read the box is silent, so creation still succeeds and the holder
    // starts with an empty list.
    notifier->reloadProfiles();
    return notifier;
}

} // namespace kelm

#include "catalogue/contentlist/contentlistnotifier.h"

#include "catalogue/logging.h"
#include "catalogue/metadata/apptmdbclient.h"
#include "catalogue/metadata/tmdbclient.h"
#include "catalogue/xtream/xtreamaccount.h"
#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/concurrency/parallelchunks.h"
#include "core/profiles/profileid.h"
#include "core/settings/settings.h"
#include "core/settings/settingskeys.h"

#include <QCoroFuture>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>

namespace kelm {

namespace {

Result<Box *> openBox(StateContainer &container, const QString &name)
{
    BoxStore *store = container.boxStore();
    if (!store)
        return makeError(QStringLiteral("Box not found: %1").arg(name));
    return store->open(name);
}

Result<Box *> channelsBox(StateContainer &container)
{
    if (!container.boxStore())
        return makeError(QStringLiteral("Box not found: %1").arg(BoxNames::channels));
    return container.boxStore()->box(BoxNames::channels);
}

std::vector<BoxValue> asBoxValues(const ContentList &items)
{
    std::vector<BoxValue> values;
    values.reserve(items.size());
    for (const ContentItemPtr &item : items)
        values.emplace_back(item);
    return values;
}

const ContentItem *itemAt(const BoxSnapshot &values, qsizetype i)
{
    const BoxValue::RecordPtr *record = values.valueAt(i).as<BoxValue::RecordPtr>();
    return record ? dynamic_cast<const ContentItem *>(record->get()) : nullptr;
}

// An entry of another kind (a record of another type, a bare value) is skipped: the good entries
// stay readable, and the log says how many were left out.
void logSkippedEntries(qsizetype skipped, const QString &boxName)
{
    if (skipped > 0)
        qCWarning(lcCatalogue).noquote()
            << QStringLiteral("⚠️ %1 entrée(s) qui ne sont pas des chaînes ignorée(s) dans %2").arg(skipped).arg(boxName);
}

// The content items of a box in key order.
ContentList itemsOf(const BoxSnapshot &values, const QString &boxName)
{
    ContentList items;
    items.reserve(size_t(values.size()));
    for (qsizetype i = 0; i < values.size(); ++i)
        if (const BoxValue::RecordPtr *record = values.valueAt(i).as<BoxValue::RecordPtr>())
            if (auto item = std::dynamic_pointer_cast<ContentItem>(*record))
                items.push_back(std::move(item));
    logSkippedEntries(values.size() - qsizetype(items.size()), boxName);
    return items;
}

// Whether the box holds exactly these items, in this order (the very records, not equal ones).
bool holdsExactly(const BoxSnapshot &values, const ContentList &items)
{
    if (values.size() != qsizetype(items.size()))
        return false;
    for (qsizetype i = 0; i < values.size(); ++i)
        if (itemAt(values, i) != items[size_t(i)].get())
            return false;
    return true;
}

// New copies of `count` items with the account keys. The items themselves may be records of an
// account's cache box, which must keep the form the source gave them, so the keys never go
// into them: items from the cache and from a fresh fetch then carry the same account keys.
template <typename ItemAt>
ContentList withAccountKeys(qsizetype count, ItemAt item, const Profile &profile)
{
    const QString host = profile.host.isEmpty() ? QString() : normaliseXtreamHost(profile.host);
    ContentList out(static_cast<size_t>(count));
    // A whole catalogue is copied on every core; each range fills its own slots.
    runChunks(chunkRanges(count, 4096), [&](ChunkRange range, size_t) {
        for (qsizetype i = range.begin; i < range.end; ++i) {
            const ContentItem *source = item(i);
            if (!source)
                continue;
            ContentItemPtr copy = source->detachedCopy();
            copy->extra.insert(QStringLiteral("account_host"), host);
            copy->extra.insert(QStringLiteral("account_user"), profile.username);
            copy->extra.insert(QStringLiteral("account_pass"), profile.password);
            out[size_t(i)] = std::move(copy);
        }
    });
    std::erase(out, nullptr);
    return out;
}

ContentList fetchedWithAccountKeys(const ContentList &items, Profile profile)
{
    return withAccountKeys(qsizetype(items.size()), [&](qsizetype i) { return items[size_t(i)].get(); }, profile);
}

ContentList cachedWithAccountKeys(const BoxSnapshot &values, Profile profile)
{
    return withAccountKeys(values.size(), [&](qsizetype i) { return itemAt(values, i); }, profile);
}

ContentList detachedCopies(const ContentList &items)
{
    ContentList out(items.size());
    runChunks(chunkRanges(qsizetype(items.size()), 4096), [&](ChunkRange range, size_t) {
        for (qsizetype i = range.begin; i < range.end; ++i)
            out[i] = items[i]->detachedCopy();
    });
    return out;
}

Error abandoned()
{
    return makeError(QStringLiteral("Chargement abandonné"));
}

} // namespace

ContentListNotifier::ContentListNotifier(StateContainer &container, SourceContext sources)
    : StateHolder<ContentListState>(ContentListState::loading()), m_container(container),
      m_sources(std::move(sources))
{
    if (!m_sources.tmdb)
        m_sources.tmdb = createAppTmdbClient(container.boxStore(), this);
}

ContentListNotifier::~ContentListNotifier() = default;

void ContentListNotifier::publishList(std::shared_ptr<const ContentList> items, QStringList accountErrors)
{
    m_lastPublished = items;
    m_lastAccountErrors = accountErrors;
    publish(ContentListState::data(std::move(items), std::move(accountErrors)));
}

Error ContentListNotifier::settleFailedLoad(quint64 generation, const Error &error)
{
    if (isSuperseded(generation))
        return supersededLoadError();
    if (m_lastPublished)
        publish(ContentListState::data(m_lastPublished, m_lastAccountErrors));
    else
        publish(ContentListState::failure(error.message));
    return error;
}

bool ContentListNotifier::publishCachedChannels()
{
    Result<Box *> channels = channelsBox(m_container);
    const Result<BoxSnapshot> values = channels ? (*channels)->snapshot() : Result<BoxSnapshot>(BoxSnapshot());
    const BoxSnapshot held = values ? *values : BoxSnapshot();
    // Right after an activation the box holds the very list that is shown: publishing it again
    // would only make every view recompute a whole catalogue on the UI thread.
    if (value().hasData() && value().items && value().items == m_lastPublished && holdsExactly(held, *value().items))
        return !held.isEmpty();
    ContentList items = itemsOf(held, BoxNames::channels);
    const bool any = !items.empty();
    // The accounts that failed in this run are still the ones that failed.
    publishList(std::make_shared<const ContentList>(std::move(items)), m_lastAccountErrors);
    return any;
}

void ContentListNotifier::cancelLoad()
{
    if (!isLoading())
        return;
    ++m_generation;
    qCInfo(lcCatalogue).noquote() << "⏹️ Chargement annulé: la liste enregistrée reste";
    if (m_lastPublished)
        publish(ContentListState::data(m_lastPublished));
    else
        publishCachedChannels();
}

QCoro::Task<Result<void>> ContentListNotifier::loadM3uFromUrl(QString address)
{
    QPointer<ContentListNotifier> self(this);
    const quint64 generation = ++m_generation;
    publish(ContentListState::loading());

    const std::unique_ptr<CatalogueSource> source = makeRescuePlaylistSource(address, m_sources);
    if (!source) {
        // Not an address: there is nothing to download, and the stored list stays.
        co_return settleFailedLoad(generation, makeError(QStringLiteral("Pas une adresse de playlist: %1").arg(address)));
    }
    QCoro::Task<Result<ContentList>> fetch = source->loadItems();
    Result<ContentList> fetched = co_await std::move(fetch);
    if (!self)
        co_return abandoned();
    if (!fetched) {
        qCWarning(lcCatalogue).noquote() << "❌ Echec M3U:" << fetched.errorMessage();
        co_return settleFailedLoad(generation, fetched.error());
    }
    QCoro::Task<Result<void>> replace = replaceChannels(std::move(fetched.value()), generation);
    co_return co_await std::move(replace);
}

namespace {

// What the accounts of one loadSelectedProfiles gave so far, shared with the tasks that wait
// for each account: a slow one never holds up those behind it.
template <typename AccountResult>
struct Arrivals {
    explicit Arrivals(size_t count) : results(count) {}
    std::vector<std::optional<AccountResult>> results;
    size_t arrived = 0;
    // Set while the load waits for the next arrival.
    std::shared_ptr<QPromise<void>> wake;
};

template <typename AccountResult>
QCoro::Task<> awaitArrival(QCoro::Task<AccountResult> load, std::shared_ptr<Arrivals<AccountResult>> arrivals,
                           size_t index)
{
    AccountResult result = co_await std::move(load);
    arrivals->results[index] = std::move(result);
    ++arrivals->arrived;
    if (std::shared_ptr<QPromise<void>> wake = std::exchange(arrivals->wake, nullptr))
        wake->finish();
}

} // namespace

QCoro::Task<ContentListNotifier::AccountResult> ContentListNotifier::loadAccount(ProfilePtr profile, bool force)
{
    QPointer<ContentListNotifier> self(this);
    AccountResult out;
    QCoro::Task<Result<ContentList>> loading = loadOneProfile(profile, force);
    Result<ContentList> loaded = co_await std::move(loading);
    if (loaded) {
        out.items = std::move(*loaded);
        out.fetched = true;
        co_return out;
    }
    // The account keeps what it had stored; the user learns which one failed and why.
    out.failure = QStringLiteral("%1: %2").arg(profile->name, loaded.errorMessage());
    if (!self)
        co_return out;
    QCoro::Task<Result<ContentList>> reading = readProfileCache(profile);
    Result<ContentList> cached = co_await std::move(reading);
    if (cached)
        out.items = std::move(*cached);
    co_return out;
}

QCoro::Task<Result<void>> ContentListNotifier::loadSelectedProfiles(std::vector<ProfilePtr> profiles,
                                                                    bool force)
{
    QPointer<ContentListNotifier> self(this);
    const quint64 generation = ++m_generation;
    publish(ContentListState::loading());
    qCInfo(lcCatalogue).noquote()
        << QStringLiteral("🚀 Chargement Multi-Profils (%1 profils)...").arg(profiles.size());

    // Every account at once, and the local folder beside them.
    auto arrivals = std::make_shared<Arrivals<AccountResult>>(profiles.size());
    std::vector<QCoro::Task<>> waits;
    waits.reserve(profiles.size());
    for (size_t i = 0; i < profiles.size(); ++i) {
        QCoro::Task<AccountResult> load = loadAccount(profiles[i], force);
        waits.push_back(awaitArrival(std::move(load), arrivals, i));
    }

    ContentList localItems;
    const QString localPath = Settings::of(m_container).value(SettingsKeys::localMediaPath);
    if (const std::unique_ptr<CatalogueSource> local = makeLocalMediaSource(localPath, m_sources)) {
        qCInfo(lcCatalogue).noquote() << "📂 Scan Local Global : " + localPath;
        QCoro::Task<Result<ContentList>> scan = local->loadItems();
        Result<ContentList> scanned = co_await std::move(scan);
        if (!self)
            co_return abandoned();
        if (!scanned)
            qCWarning(lcCatalogue).noquote() << "❌ Erreur Local: " + scanned.errorMessage();
        else
            localItems = std::move(*scanned);
    }

    // Each time accounts have arrived, the list of those arrived so far is stored and
    // published, in the accounts' order; accounts arriving during a write come in the next.
    size_t handled = 0;
    for (;;) {
        while (arrivals->arrived == handled && handled < profiles.size()) {
            arrivals->wake = std::make_shared<QPromise<void>>();
            arrivals->wake->start();
            QFuture<void> arrival = arrivals->wake->future();
            co_await arrival;
            if (!self)
                co_return abandoned();
        }
        if (isSuperseded(generation))
            co_return supersededLoadError();
        handled = arrivals->arrived;
        const bool complete = handled == profiles.size();

        ContentList merged;
        QStringList accountErrors;
        bool anyGave = false;
        for (std::optional<AccountResult> &result : arrivals->results) {
            if (!result)
                continue;
            if (!result->failure.isEmpty())
                accountErrors << result->failure;
            anyGave = anyGave || result->fetched || !result->items.empty();
            if (complete)
                std::move(result->items.begin(), result->items.end(), std::back_inserter(merged));
            else
                merged.insert(merged.end(), result->items.begin(), result->items.end());
        }
        if (!anyGave) {
            if (!complete)
                continue; // nothing worth showing yet
            // Every account failed and none had anything stored: channelsBox keeps its list.
            if (!accountErrors.isEmpty())
                co_return settleFailedLoad(generation, makeError(accountErrors.join(QStringLiteral(" ; "))));
        }
        merged.insert(merged.end(), localItems.begin(), localItems.end());
        if (!complete) {
            // channelsBox takes the records it is given: a list published before the last
            // account arrived gets copies, so the final list's items are still of no box.
            QFuture<ContentList> copying = QtConcurrent::run(detachedCopies, std::move(merged));
            merged = co_await copying;
            if (!self)
                co_return abandoned();
        }
        m_loadedAccounts = profiles;

        const qsizetype count = merged.size();
        QCoro::Task<Result<void>> replace = replaceChannels(std::move(merged), generation, accountErrors);
        Result<void> stored = co_await std::move(replace);
        if (!self)
            co_return abandoned();
        if (!stored)
            co_return stored;
        if (complete) {
            qCInfo(lcCatalogue).noquote() << QStringLiteral("✅ TERMINÉ : %1 chaînes.").arg(count);
            co_return stored;
        }
    }
}

QCoro::Task<Result<void>> ContentListNotifier::replaceChannels(ContentList items, quint64 generation,
                                                               QStringList accountErrors)
{
    // A newer load has started meanwhile: it alone writes and publishes.
    if (isSuperseded(generation))
        co_return supersededLoadError();

    Result<Box *> channels = channelsBox(m_container);
    if (!channels)
        co_return settleFailedLoad(generation, channels.error());
    // A whole catalogue's frames are encoded off this thread. The items are this load's own and
    // not shared before they are published, so nothing changes them meanwhile.
    QPointer<ContentListNotifier> self(this);
    QFuture<BoxEncodedValues> encoding = (*channels)->encodeInBackground(asBoxValues(items), 0);
    BoxEncodedValues encoded = co_await encoding;
    encoding = {};
    if (!self)
        co_return abandoned();
    if (isSuperseded(generation))
        co_return supersededLoadError();
    channels = channelsBox(m_container);
    if (!channels)
        co_return settleFailedLoad(generation, channels.error());
    // Both writes are queued at once, in order, and the box serves the new list from now on:
    // it is published in the same step, so no other load can come between what channelsBox
    // holds and what readers see. A failed file write does not undo the published list.
    // Both writes are queued at once, in order; the list is published once channelsBox holds
    // it, so a restart shows what the user saw.
    QFuture<Result<int>> cleared = (*channels)->clear();
    auto [keys, added] = (*channels)->addAll(std::move(encoded));
    const Result<int> clearResult = co_await cleared;
    const Result<void> addResult = co_await added;
    if (!self)
        co_return abandoned();
    if (!clearResult || !addResult) {
        const QString reason = !clearResult ? clearResult.errorMessage() : addResult.errorMessage();
        qCWarning(lcCatalogue).noquote() << "❌ Liste non enregistrée: " + reason;
        co_return settleFailedLoad(generation,
                                   makeError(QStringLiteral("La liste n'a pas pu être enregistrée: %1").arg(reason)));
    }
    // A newer load queued its writes after these: it publishes, and a failure of it comes
    // back to this list, which is what channelsBox holds until then.
    if (isSuperseded(generation)) {
        m_lastPublished = std::make_shared<const ContentList>(std::move(items));
        m_lastAccountErrors = accountErrors;
        co_return supersededLoadError();
    }
    m_publishedGeneration = generation;
    publishList(std::make_shared<const ContentList>(std::move(items)), std::move(accountErrors));
    co_return Result<void>();
}

QCoro::Task<Result<ContentList>> ContentListNotifier::readProfileCache(ProfilePtr profile)
{
    QPointer<ContentListNotifier> self(this);
    Result<QString> boxName = profileCacheBoxName(profile->id);
    if (!boxName)
        co_return boxName.error();
    BoxStore *store = m_container.boxStore();
    if (!store || !store->exists(*boxName))
        co_return ContentList{};
    // A cached catalogue is tens of megabytes: it is read and decoded off this thread.
    QFuture<Result<Box *>> opening = store->openInBackground(*boxName);
    Result<Box *> cache = co_await opening;
    if (!self)
        co_return abandoned();
    if (!cache)
        co_return cache.error();
    const Result<BoxSnapshot> values = (*cache)->snapshot();
    if (!values)
        co_return values.error();
    // The copies are made off this thread too; they read only what the records hold, which
    // nothing changes once a record is stored.
    QFuture<ContentList> copying = QtConcurrent::run(cachedWithAccountKeys, *values, *profile);
    ContentList copies = co_await copying;
    logSkippedEntries(values->size() - qsizetype(copies.size()), *boxName);
    co_return copies;
}

QCoro::Task<Result<ContentList>> ContentListNotifier::loadOneProfile(ProfilePtr profile, bool force)
{
    QPointer<ContentListNotifier> self(this);
    Result<QString> boxName = profileCacheBoxName(profile->id);
    if (!boxName)
        co_return boxName.error();

    BoxStore *store = m_container.boxStore();
    if (!force) {
        QCoro::Task<Result<ContentList>> reading = readProfileCache(profile);
        Result<ContentList> cached = co_await std::move(reading);
        if (!self)
            co_return abandoned();
        if (!cached)
            co_return cached.error();
        if (!cached->empty())
            co_return cached;
    }

    QCoro::Task<Result<ContentList>> fetch = fetchProfileItems(profile);
    Result<ContentList> fetched = co_await std::move(fetch);
    if (!self)
        co_return abandoned();
    if (!fetched) {
        // A failed fetch is no empty catalogue: the cache stays as it was, and the caller learns why.
        qCWarning(lcCatalogue).noquote()
            << QStringLiteral("Erreur chargement %1: %2").arg(profile->name, fetched.errorMessage());
        co_return fetched.error();
    }
    ContentList result = std::move(fetched.value());
    // The account's cache is stored the way the channels list is: an old one is read, and the
    // new frames are encoded, off this thread; only the append happens here.
    Result<Box *> cache = makeError(QStringLiteral("Boîte indisponible"));
    if (store) {
        QFuture<Result<Box *>> opening = store->openInBackground(*boxName);
        cache = co_await opening;
        if (!self)
            co_return abandoned();
    } else {
        cache = openBox(m_container, *boxName);
    }
    if (cache) {
        (*cache)->clear();
        QFuture<BoxEncodedValues> encoding = (*cache)->encodeInBackground(asBoxValues(result), 0);
        BoxEncodedValues encoded = co_await encoding;
        encoding = {};
        if (!self)
            co_return abandoned();
        // Another writer may have come between: addAll then encodes again itself.
        cache = openBox(m_container, *boxName);
        Result<void> stored = cache.ok() ? Result<void>() : Result<void>(cache.error());
        if (cache) {
            auto [keys, written] = (*cache)->addAll(std::move(encoded));
            stored = co_await written;
            if (!self)
                co_return abandoned();
        }
        if (!stored)
            qCWarning(lcCatalogue).noquote()
                << QStringLiteral("Erreur chargement %1: %2").arg(profile->name, stored.errorMessage());
    } else {
        qCWarning(lcCatalogue).noquote()
            << QStringLiteral("Erreur chargement %1: %2").arg(profile->name, cache.errorMessage());
    }
    QFuture<ContentList> copying = QtConcurrent::run(fetchedWithAccountKeys, std::move(result), *profile);
    ContentList copies = co_await copying;
    co_return copies;
}

QCoro::Task<Result<void>> ContentListNotifier::reloadCurrent(QString address)
{
    if (m_loadedAccounts.empty())
        return loadM3uFromUrl(std::move(address));
    return loadSelectedProfiles(m_loadedAccounts, true);
}

QCoro::Task<Result<ContentList>> ContentListNotifier::fetchProfileItems(ProfilePtr profile)
{
    return kelm::fetchProfileItems(*profile, m_sources);
}

const Provider<ContentListNotifier> contentListProvider{
    "contentListProvider", [](StateContainer &c) -> Result<std::unique_ptr<ContentListNotifier>> {
        return std::make_unique<ContentListNotifier>(c);
    }};

} // namespace kelm

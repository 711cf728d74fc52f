#include "catalogue/contentlist/contentlistnotifier.h"

#include "catalogue/local/localmediascan.h"
#include "catalogue/logging.h"
#include "catalogue/m3u/m3uloader.h"
#include "catalogue/metadata/tmdbclient.h"
#include "catalogue/metadata/apptmdbclient.h"
#include "catalogue/xtream/xtreamaccount.h"
#include "catalogue/xtream/xtreamcatalogueloader.h"
#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/http/httpclient.h"
#include "core/profiles/profileid.h"
#include "core/settings/settings.h"
#include "core/settings/settingskeys.h"

#include <QFileInfo>

#include <QCoroFuture>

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

ContentList itemsOf(const Box &box)
{
    ContentList items;
    const Result<std::vector<BoxValue>> values = box.values();
    if (!values)
        return items;
    for (const BoxValue &v : *values) {
        if (const BoxValue::RecordPtr *record = v.as<BoxValue::RecordPtr>())
            if (auto item = std::dynamic_pointer_cast<ContentItem>(*record))
                items.push_back(std::move(item));
    }
    return items;
}

void writeAccountKeys(const ContentList &items, const Profile &profile)
{
    const QString host = profile.host.isEmpty() ? QString() : normaliseXtreamHost(profile.host);
    for (const ContentItemPtr &item : items) {
        item->extra.insert(QStringLiteral("account_host"), host);
        item->extra.insert(QStringLiteral("account_user"), profile.username);
        item->extra.insert(QStringLiteral("account_pass"), profile.password);
    }
}

} // namespace

ContentListNotifier::ContentListNotifier(StateContainer &container, ContentSourceOptions options)
    : StateHolder<ContentListState>(ContentListState::loading()), m_container(container),
      m_options(options), m_xtreamClient(createAppHttpClient(this))
{
    m_tmdb = createAppTmdbClient(container.boxStore(), this);
}

ContentListNotifier::~ContentListNotifier() = default;

bool ContentListNotifier::publishCachedChannels()
{
    Result<Box *> channels = channelsBox(m_container);
    ContentList items = channels ? itemsOf(**channels) : ContentList{};
    const bool any = !items.empty();
    publish(ContentListState::data(std::move(items)));
    return any;
}

QCoro::Task<Result<void>> ContentListNotifier::loadM3uFromUrl(QString address)
{
    QPointer<ContentListNotifier> self(this);
    const quint64 generation = ++m_generation;
    publish(ContentListState::loading());

    ContentList items;
    if (address.startsWith(QLatin1String("http"))) {
        QCoro::Task<Result<ContentList>> fetch = fetchM3u(address, address);
        Result<ContentList> fetched = co_await std::move(fetch);
        if (!self)
            co_return makeError(QStringLiteral("Chargement abandonné"));
        if (!fetched) {
            qCWarning(lcCatalogue).noquote() << "❌ Echec M3U:" << fetched.errorMessage();
            co_return fetched.error();
        }
        items = std::move(fetched.value());
    }
    QCoro::Task<Result<void>> replace = replaceChannels(std::move(items), generation);
    co_return co_await std::move(replace);
}

QCoro::Task<Result<void>> ContentListNotifier::loadSelectedProfiles(std::vector<ProfilePtr> profiles,
                                                                    bool force)
{
    QPointer<ContentListNotifier> self(this);
    const quint64 generation = ++m_generation;
    publish(ContentListState::loading());
    qCInfo(lcCatalogue).noquote()
        << QStringLiteral("🚀 Chargement Multi-Profils (%1 profils)...").arg(profiles.size());

    // Every account at once; the results keep the accounts' order.
    std::vector<QCoro::Task<Result<ContentList>>> loads;
    loads.reserve(profiles.size());
    for (const ProfilePtr &profile : profiles)
        loads.push_back(loadOneProfile(profile, force));

    ContentList merged;
    for (auto &load : loads) {
        Result<ContentList> result = co_await std::move(load);
        if (!self)
            co_return makeError(QStringLiteral("Chargement abandonné"));
        if (!result)
            co_return result.error();
        for (const ContentItemPtr &item : *result)
            merged.push_back(item->detachedCopy());
    }

    const QString localPath = Settings::of(m_container).value(SettingsKeys::localMediaPath);
    if (!localPath.isEmpty()) {
        qCInfo(lcCatalogue).noquote() << "📂 Scan Local Global : " + localPath;
        QCoro::Task<ContentList> scan = scanLocalFolder(localPath);
        ContentList local = co_await std::move(scan);
        if (!self)
            co_return makeError(QStringLiteral("Chargement abandonné"));
        for (ContentItemPtr &item : local)
            merged.push_back(std::move(item));
    }

    const qsizetype count = merged.size();
    QCoro::Task<Result<void>> replace = replaceChannels(std::move(merged), generation);
    Result<void> stored = co_await std::move(replace);
    if (stored && self && generation == m_generation)
        qCInfo(lcCatalogue).noquote() << QStringLiteral("✅ TERMINÉ : %1 chaînes.").arg(count);
    co_return stored;
}

QCoro::Task<Result<void>> ContentListNotifier::replaceChannels(ContentList items, quint64 generation)
{
    // A newer load has started meanwhile: it alone writes and publishes.
    if (generation != m_generation)
        co_return Result<void>();

    Result<Box *> channels = channelsBox(m_container);
    if (!channels)
        co_return channels.error();
    // Both writes are queued at once, in order, so no other load can slip between them.
    QFuture<Result<int>> cleared = (*channels)->clear();
    auto [keys, added] = (*channels)->addAll(asBoxValues(items));
    QPointer<ContentListNotifier> self(this);

    const Result<int> clearResult = co_await cleared;
    const Result<void> addResult = co_await added;
    if (!self)
        co_return makeError(QStringLiteral("Chargement abandonné"));
    if (!clearResult)
        co_return clearResult.error();
    if (!addResult)
        co_return addResult.error();
    if (generation == m_generation)
        publish(ContentListState::data(std::move(items)));
    co_return Result<void>();
}

QCoro::Task<Result<ContentList>> ContentListNotifier::loadOneProfile(ProfilePtr profile, bool force)
{
    QPointer<ContentListNotifier> self(this);
    Result<QString> boxName = profileCacheBoxName(profile->id);
    if (!boxName)
        co_return boxName.error();

    BoxStore *store = m_container.boxStore();
    if (!force && store && store->exists(*boxName)) {
        Result<Box *> cache = store->open(*boxName);
        if (!cache)
            co_return cache.error();
        if ((*cache)->length().valueOr(0) > 0)
            co_return itemsOf(**cache);
    }

    ContentList result;
    QCoro::Task<Result<ContentList>> fetch = fetchProfileSource(profile);
    Result<ContentList> fetched = co_await std::move(fetch);
    if (!self)
        co_return makeError(QStringLiteral("Chargement abandonné"));
    if (!fetched) {
        qCWarning(lcCatalogue).noquote()
            << QStringLiteral("Erreur chargement %1: %2").arg(profile->name, fetched.errorMessage());
    } else {
        result = std::move(fetched.value());
        Result<Box *> cache = openBox(m_container, *boxName);
        if (cache) {
            (*cache)->clear();
            auto [keys, written] = (*cache)->addAll(asBoxValues(result));
            const Result<void> stored = co_await written;
            if (!self)
                co_return makeError(QStringLiteral("Chargement abandonné"));
            if (!stored)
                qCWarning(lcCatalogue).noquote()
                    << QStringLiteral("Erreur chargement %1: %2").arg(profile->name, stored.errorMessage());
        } else {
            qCWarning(lcCatalogue).noquote()
                << QStringLiteral("Erreur chargement %1: %2").arg(profile->name, cache.errorMessage());
        }
    }
    writeAccountKeys(result, *profile);
    co_return result;
}

QCoro::Task<Result<ContentList>> ContentListNotifier::fetchProfileSource(ProfilePtr profile)
{
    if (!profile->host.isEmpty()) {
        QCoro::Task<Result<ContentList>> load =
            loadXtreamCatalogue(profile->host, profile->username, profile->password, profile->id);
        co_return co_await std::move(load);
    }
    const QString source = profile->m3uUrl.value_or(QString());
    if (source.isEmpty())
        co_return ContentList{};
    if (source.startsWith(QLatin1String("http"))) {
        QCoro::Task<Result<ContentList>> fetch = fetchM3u(source, profile->id);
        co_return co_await std::move(fetch);
    }
    if (QFileInfo(source).isDir()) {
        QCoro::Task<ContentList> scan = scanLocalFolder(source, profile->id);
        co_return co_await std::move(scan);
    }
    QCoro::Task<Result<ContentList>> read = readM3uFile(source, profile->id);
    co_return co_await std::move(read);
}

QCoro::Task<Result<ContentList>> ContentListNotifier::fetchProfileItems(ProfilePtr profile)
{
    QCoro::Task<Result<ContentList>> fetch = fetchProfileSource(std::move(profile));
    co_return co_await std::move(fetch);
}

QCoro::Task<Result<ContentList>> ContentListNotifier::loadXtreamCatalogue(QString host, QString user,
                                                                          QString pass, QString profileId)
{
    XtreamLoadOptions options;
    options.receiveTimeout = m_options.xtreamReceiveTimeout;
    // The task is made first and awaited after: g++ 12 mishandles temporaries that live
    // inside a co_await expression.
    const XtreamAccount account = makeXtreamAccount(host, user, pass);
    QCoro::Task<Result<ContentList>> load =
        kelm::loadXtreamCatalogue(m_xtreamClient, account, profileId, options);
    co_return co_await std::move(load);
}

QCoro::Task<Result<ContentList>> ContentListNotifier::fetchM3u(QString address, QString accountKey)
{
    M3uFetchOptions options;
    options.idleTimeout = m_options.m3uIdleTimeout;
    QCoro::Task<Result<ContentList>> fetch = kelm::fetchM3u(address, accountKey, options);
    co_return co_await std::move(fetch);
}

QCoro::Task<Result<ContentList>> ContentListNotifier::readM3uFile(QString path, QString accountKey)
{
    QCoro::Task<Result<ContentList>> read = kelm::readM3uFile(path, accountKey);
    co_return co_await std::move(read);
}

QCoro::Task<ContentList> ContentListNotifier::scanLocalFolder(QString folder, QString accountKey)
{
    QCoro::Task<ContentList> scan = kelm::scanLocalFolder(folder, m_tmdb, accountKey);
    co_return co_await std::move(scan);
}

const Provider<ContentListNotifier> contentListProvider{
    "contentListProvider", [](StateContainer &c) -> Result<std::unique_ptr<ContentListNotifier>> {
        return std::make_unique<ContentListNotifier>(c);
    }};

} // namespace kelm

/*
 * Builds the list of a channel's past programmes from the server's archive table. The loader finds
 * the account, asks for the table and the panel's time zone together, then hands both to a plain
 * function that turns JSON rows into sorted entries. The zone is needed before any row is read,
 * because it decides the instant of a start written without an offset, and that instant drives the
 * filter, the archive check and the order.
 */
#include "catalogue/catchup/catchuplisting.h"

#include "catalogue/catchup/archivewindow.h"
#include "catalogue/logging.h"
#include "catalogue/xtream/xtreamserverzones.h"
#include "catalogue/xtream/xtreamurls.h"
#include "core/clock.h"

#include <QJsonObject>

#include <algorithm>

namespace kelm {

namespace {

// A JSON value as a text: texts as they are, other scalars in their JSON form; none for null,
// absent, lists and objects.
std::optional<QString> scalarText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        // Seventeen significant digits are enough to tell any two doubles apart; a whole number
        // such as 1984 still comes out as 1984.
        return QString::number(value.toDouble(), 'g', 17);
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return std::nullopt;
    }
}

std::optional<ArchiveTime> timeOf(const QJsonObject &entry, QLatin1String key)
{
    const QJsonValue value = entry.value(key);
    return value.isString() ? ArchiveTime::parse(value.toString()) : std::nullopt;
}

} // namespace

std::vector<CatchupEntry> catchupEntriesFromTable(const QJsonArray &listings, const ContentItem &channel,
                                                  const std::optional<QTimeZone> &panelZone, qint64 nowMs)
{
    std::vector<CatchupEntry> entries;
    entries.reserve(size_t(listings.size()));
    for (const QJsonValue &value : listings) {
        if (!value.isObject())
            continue;
        const QJsonObject object = value.toObject();
        const std::optional<ArchiveTime> start = timeOf(object, QLatin1String("start"));
        // A row without a readable start has no place in the order, so it is dropped.
        if (!start)
            continue;
        CatchupEntry entry;
        entry.start = *start;
        entry.startInstant = start->instant(panelZone);
        if (entry.startInstant.toMSecsSinceEpoch() >= nowMs)
            continue;
        // A missing end does not drop the row; catchupReplayItem refuses it with NoTimes when it
        // is chosen.
        entry.end = timeOf(object, QLatin1String("end"));
        entry.rawTitle = scalarText(object.value(QLatin1String("title")));
        entry.title = entry.rawTitle ? decodeArchiveText(*entry.rawTitle) : QString();
        const QString description = scalarText(object.value(QLatin1String("description"))).value_or(QString());
        entry.description = description.isEmpty() ? description : decodeArchiveText(description);
        entry.inArchive = !archiveRefusal(channel, entry.startInstant.toMSecsSinceEpoch(), nowMs);
        entries.push_back(std::move(entry));
    }
    std::stable_sort(entries.begin(), entries.end(), [](const CatchupEntry &a, const CatchupEntry &b) {
        return a.startInstant.toMSecsSinceEpoch() > b.startInstant.toMSecsSinceEpoch();
    });
    return entries;
}

// The channel and settings are taken by value so that they live in the coroutine across its waits;
// the clock is a reference read after them, so it must outlive the task as well.
QCoro::Task<CatchupListing> loadCatchupListing(ContentItem channel, Settings settings, XtreamServerZones &zones,
                                               const Clock &clock, XtreamApiOptions options)
{
    CatchupListing listing;
    Result<XtreamApi> api = XtreamApi::forItem(channel, settings, std::move(options));
    if (!api) {
        qCWarning(lcCatalogue).noquote() << "⚠️ Replay: compte illisible:" << api.errorMessage();
        co_return listing;
    }
    listing.account = api->account();
    if (!listing.account)
        co_return listing;

    // Both requests at once; the table alone decides whether there is anything to list.
    QCoro::Task<std::optional<QTimeZone>> zone = zones.zoneOf(*listing.account);
    // A QCoro task starts running when it is created, so both requests are under way before the
    // first co_await.
    QCoro::Task<QJsonArray> table = api->fetchEpgTable(xtreamServerStreamId(channel));
    const QJsonArray listings = co_await std::move(table);
    listing.panelZone = co_await std::move(zone);
    // The time is read after the replies, so a programme that started during the wait is listed.
    listing.entries = catchupEntriesFromTable(listings, channel, listing.panelZone, clock.nowMs());
    co_return listing;
}

} // namespace kelm

// Arbitrary bytes as a get_simple_data_table reply: its "epg_listings" become the archive
// rows of a channel, with the panel's time zone (none, UTC or a named one) chosen by the first
// byte. Every row started before now, newest first.
#include "fuzzsupport.h"

#include "catalogue/catchup/archivetext.h"
#include "catalogue/catchup/catchuplisting.h"

#include <QJsonDocument>

KELM_FUZZ_INITIALISE_QT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto input = kelm::fuzz::choiceAndBytes(data, size);
    if (!input)
        return 0;
    const QByteArray &body = input->bytes;
    std::optional<QTimeZone> zone;
    if (input->choice % 3 == 1)
        zone = QTimeZone::utc();
    else if (input->choice % 3 == 2)
        zone = QTimeZone("America/Sao_Paulo");
    const kelm::ContentItem channel(QStringLiteral("p_12"), QStringLiteral("Chaîne"), std::nullopt, QString(),
                                    std::nullopt, std::nullopt,
                                    {{QStringLiteral("original_id"), QStringLiteral("12")},
                                     {QStringLiteral("tv_archive"), QStringLiteral("1")},
                                     {QStringLiteral("tv_archive_duration"), QStringLiteral("3")}});
    constexpr qint64 now = 1'766'000'000'000; // December 2025

    const QJsonArray listings =
        QJsonDocument::fromJson(body).object().value(QLatin1String("epg_listings")).toArray();
    const std::vector<kelm::CatchupEntry> entries = kelm::catchupEntriesFromTable(listings, channel, zone, now);
    for (size_t i = 0; i < entries.size(); ++i) {
        const qint64 start = entries[i].startInstant.toMSecsSinceEpoch();
        if (start >= now)
            std::abort();
        if (i > 0 && entries[i - 1].startInstant.toMSecsSinceEpoch() < start)
            std::abort();
        (void)entries[i].start.panelTime(zone);
        if (entries[i].end)
            (void)entries[i].end->instant(zone);
    }
    // The body's text as one archive time and as one archive text.
    const QString text = QString::fromUtf8(body);
    if (const std::optional<kelm::ArchiveTime> time = kelm::ArchiveTime::parse(text)) {
        if (!time->date.isValid() || !time->time.isValid())
            std::abort();
        (void)time->instant(zone);
        (void)time->panelTime(zone);
    }
    (void)kelm::decodeArchiveText(text);
    return 0;
}

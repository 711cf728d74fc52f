/*
 * Holds the decisions of a speed test that need no page: where to download from, how bytes and
 * time become a rate, and which verdict a rate earns. No state is kept between calls.
 */
#include "features/speedtest/speedtestplan.h"

#include "core/http/httpsendpoint.h"

namespace kelm {

std::optional<QUrl> cdnTestUrl(const QString &hostSetting)
{
    return httpsEndpoint(hostSetting, QStringLiteral("/__down?bytes=100000000"));
}

SpeedTestTarget speedTestTarget(const ContentList *items, qint64 nowMs, const QString &cdnHostSetting)
{
    SpeedTestTarget cdn{cdnTestUrl(cdnHostSetting).value_or(QUrl()), QString::fromLatin1(cdnTargetLabel), false};
    if (!items || items->empty())
        return cdn;
    ContentItemPtr chosen;
    for (const ContentItemPtr &item : *items) {
        if (item && item->url.contains(QStringLiteral("http"))) {
            chosen = item;
            break;
        }
    }
    if (!chosen)
        chosen = items->front();
    if (!chosen)
        return cdn;
    const QString &base = chosen->url;
    // At a clock of 1000, an address that already has a "?" gets "&speedtest=1000" and one without
    // gets "?speedtest=1000".
    const QString address = base + (base.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?"))
                            + QStringLiteral("speedtest=") + QString::number(nowMs);
    QUrl url(address);
    if (!url.isValid())
        url = QUrl(base);
    return {url, QString::fromLatin1(serverTargetLabel), true};
}

double measuredRate(qint64 bytes, qint64 elapsedMs)
{
    const double seconds = double(elapsedMs) / 1000.0;
    if (seconds <= 0.0)
        return 0.0;
    // 25,000,000 bytes in 4000 ms are 200,000,000 bits in 4 seconds, so 50.0.
    return double(bytes) * 8.0 / seconds / 1'000'000.0;
}

SpeedVerdict speedVerdict(double mbps)
{
    // The order of the checks makes the bands: 15.0 passes the first two and is below 40, so it
    // reaches the last return, while exactly 40.0 gets the top verdict.
    if (mbps < 5.0)
        return {QStringLiteral("⚠️ < 5 Mbps (SD OK)"), QColor(0xF4, 0x43, 0x36)};
    if (mbps < 15.0)
        return {QStringLiteral("✅ < 15 Mbps (HD OK)"), QColor(0xFF, 0x98, 0x00)};
    if (mbps >= 40.0)
        return {QStringLiteral("⚡ > 40 Mbps (TOP)"), QColor(0x44, 0x8A, 0xFF)};
    return {QStringLiteral("🚀 < 40 Mbps (4K OK)"), QColor(0x4C, 0xAF, 0x50)};
}

QColor speedColour(double mbps)
{
    return speedVerdict(mbps).colour;
}

} // namespace kelm

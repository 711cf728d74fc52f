#pragma once

#include "core/records/contentitem.h"

#include <QColor>
#include <QString>
#include <QUrl>

#include <optional>

namespace kelm {

inline constexpr char cdnTargetLabel[] = "CDN Cloudflare";
inline constexpr char serverTargetLabel[] = "IPTV SERVER";

// What a speed test downloads: a stream of the user's own server when the catalogue has
// content, else the CDN test endpoint. `url` is empty when there is nothing to measure (no
// content and no CDN host set).
struct SpeedTestTarget {
    QUrl url;
    QString label;
    bool isServer = false;
};

// "https://<host>/__down?bytes=100000000" for the CDN host setting ("name" or "name:port");
// nothing when the setting is empty or more than a host and a port.
std::optional<QUrl> cdnTestUrl(const QString &hostSetting);

// The target for the current catalogue: the first item whose url contains "http" (else the
// first item), with "speedtest=<nowMs>" appended to its query; the CDN endpoint when there is
// no item. `items` is null while the catalogue has no data.
SpeedTestTarget speedTestTarget(const ContentList *items, qint64 nowMs, const QString &cdnHostSetting);

// Megabits (10^6 bits) per second for bytes received in whole milliseconds; 0 when no time passed.
double measuredRate(qint64 bytes, qint64 elapsedMs);

// The verdict on a final rate, and the colour of its row.
struct SpeedVerdict {
    QString text;
    QColor colour;
};
SpeedVerdict speedVerdict(double mbps);

// The gauge's colour for a rate (the verdict's colours).
QColor speedColour(double mbps);

} // namespace kelm

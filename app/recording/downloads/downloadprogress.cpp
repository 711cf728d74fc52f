/*
 * Turns ffmpeg's text output, line by line, into a fraction done and an end signal. The total and
 * the latest time are kept between calls, and a fraction is given only once the total is known.
 */
#include "recording/downloads/downloadprogress.h"

#include <QRegularExpression>

#include <algorithm>

namespace kelm {

DownloadProgress::Event DownloadProgress::readLine(const QString &line)
{
    Event event;
    const QString leading = line.trimmed();
    if (leading.startsWith(QLatin1String("Duration:"))) {
        // A live source says "N/A" here: no total, no progress.
        static const QRegularExpression duration(QStringLiteral("Duration:\\s+(\\d+):(\\d+):(\\d+)"));
        const QRegularExpressionMatch m = duration.match(leading);
        // Fractions of a second are left out: "01:02:03.50" gives 3723.
        if (m.hasMatch())
            m_totalSeconds = m.captured(1).toLongLong() * 3600.0 + m.captured(2).toLongLong() * 60.0
                             + m.captured(3).toLongLong();
        return event;
    }
    if (line.startsWith(QLatin1String("out_time_ms="))) {
        bool isNumber = false;
        const qint64 micros = line.mid(line.lastIndexOf(u'=') + 1).trimmed().toLongLong(&isNumber);
        // The value is in microseconds despite its key: 45000000 is 45 s, or 0.5 of a 90 s total.
        // Text that is not a number counts as 0.
        m_currentSeconds = (isNumber ? micros : 0) / 1'000'000.0;
        // Avoids dividing by zero; the clamp absorbs a written time slightly past the truncated
        // total.
        if (m_totalSeconds > 0)
            event.progress = std::clamp(m_currentSeconds / m_totalSeconds, 0.0, 1.0);
        return event;
    }
    if (leading == QLatin1String("progress=end"))
        event.ended = true;
    return event;
}

} // namespace kelm

#pragma once

#include <QString>

#include <optional>

namespace kelm {

// Reads the lines of a download's ffmpeg (whole lines: the pipes are cut into lines before):
// the input's "Duration:" line on standard error gives the total, the "out_time_ms=" lines of
// "-progress pipe:1" the time written so far, and "progress=end" the end.
class DownloadProgress {
public:
    struct Event {
        std::optional<double> progress; // a new fraction, 0.0 to 1.0
        bool ended = false;             // "progress=end"
    };

    Event readLine(const QString &line);

    double totalSeconds() const { return m_totalSeconds; }
    double currentSeconds() const { return m_currentSeconds; }

private:
    double m_totalSeconds = 0;
    double m_currentSeconds = 0;
};

} // namespace kelm

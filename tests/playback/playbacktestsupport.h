#pragma once

// Shared pieces of the playback tests: a video surface without a window (the engine then
// plays with no video output), what it reported, the loopback server's User-Agent check,
// and a capture of every log line.

#include "playback/engine/enginetracks.h"
#include "playback/surface/streamview.h"
#include "support/loopbackhttpserver.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace kelm::test {

inline const QByteArray StreamUserAgent = "ZUZI Dederari Doz";

// Every signal of one StreamView, in arrival order, with the time since the view started.
struct SurfaceRecord {
    std::vector<double> positions;
    std::vector<double> durations;
    std::vector<bool> buffering;
    QStringList errors;
    std::vector<qint64> timeoutsAtMs;
    std::vector<EngineTracks> tracks;
    QElapsedTimer clock;

    double lastPosition() const { return positions.empty() ? -1 : positions.back(); }
    double maxPosition() const;
};

// A StreamView that is never shown: tests drive it like a holder does.
struct HeadlessSurface {
    std::unique_ptr<StreamView> view = std::make_unique<StreamView>();
    SurfaceRecord record;

    HeadlessSurface(const QString &url, int timeoutSeconds = 10);
    // Sets the inputs that are not yet set and starts the surface.
    void start();
    // Waits until the position passes `seconds`.
    ::testing::AssertionResult playsPast(double seconds, std::chrono::milliseconds timeout = std::chrono::seconds(15));
};

// A route answer that plays only for the application's User-Agent; anything else gets 403.
RequestHandler requireUserAgent(ScriptedResponse response, QByteArray userAgent = StreamUserAgent);

// Fails with the offending request when any request lacked the User-Agent.
::testing::AssertionResult everyRequestCarries(const LoopbackHttpServer &server, const QByteArray &header,
                                               const QByteArray &value);

// Collects every log line (debug included) while it lives, and whatever libraries write to
// the standard error output meanwhile.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    // The log lines, then the standard error output line by line.
    QStringList lines() const;
    bool contains(const QString &text) const;

    struct Private;

private:
    std::unique_ptr<Private> d;
};

} // namespace kelm::test

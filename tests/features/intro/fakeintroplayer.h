/*
 * Stands in for the intro's sound players: the factory hands one shared log to each player it
 * makes, so a test can set failures through it beforehand and still read the counts after the
 * controller and its players are gone.
 */
#pragma once

#include "features/intro/introsoundplayer.h"

#include <QList>
#include <QUrl>

#include <memory>

namespace kelm::test {

// What the intro asked of its players, shared by every player a factory made.
struct IntroPlayerLog {
    int created = 0;
    int disposed = 0;
    QList<QUrl> played;
    QList<int> volumes;
    bool failPlay = false;
    bool failCreate = false;
};

// A player that only writes down what it is asked to do.
class FakeIntroPlayer final : public IntroSoundPlayer {
public:
    explicit FakeIntroPlayer(std::shared_ptr<IntroPlayerLog> log) : m_log(std::move(log)) {}
    ~FakeIntroPlayer() override { dispose(); }

    Result<void> play(const QUrl &file, int volume) override
    {
        // Logged before the failure check, so a refused play still appears in the log.
        m_log->played << file;
        m_log->volumes << volume;
        if (m_log->failPlay)
            return makeError(QStringLiteral("cannot open"));
        return {};
    }
    void stop() override {}
    void dispose() override
    {
        // The destructor calls this again after an explicit dispose; the flag keeps each player
        // counted once.
        if (!m_disposed) {
            m_disposed = true;
            ++m_log->disposed;
        }
    }
    std::optional<State> state() const override { return std::nullopt; }

private:
    std::shared_ptr<IntroPlayerLog> m_log;
    bool m_disposed = false;
};

inline IntroSoundPlayerFactory fakeIntroPlayers(std::shared_ptr<IntroPlayerLog> log)
{
    return [log]() -> Result<std::unique_ptr<IntroSoundPlayer>> {
        // Read at each call, and a failed creation leaves the created count unchanged.
        if (log->failCreate)
            return makeError(QStringLiteral("no engine"));
        ++log->created;
        return std::unique_ptr<IntroSoundPlayer>(std::make_unique<FakeIntroPlayer>(log));
    };
}

} // namespace kelm::test

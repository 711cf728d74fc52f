/*
 * Loads the stored settings into one SettingsState value and keeps that value current while the
 * app runs. settingsProvider takes the Settings from the container, loads the state and builds the
 * notifier only when every read succeeded. From then on a setter writes its key and publishes a
 * copy of the current state with that one field replaced.
 */
#include "core/settings/settingsnotifier.h"

#include "core/settings/settingskeys.h"

namespace kelm {

// Tests whether a change is present, not what it holds, so a zero or an empty text still replaces
// the old value: {.epgOpacity = 0.0} gives a copy with opacity 0 and the other fields as they
// were.
SettingsState copySettingsWith(const SettingsState &state, const SettingsChanges &changes)
{
    SettingsState next = state;
    if (changes.streamTimeout)
        next.streamTimeout = *changes.streamTimeout;
    if (changes.replayFormat)
        next.replayFormat = *changes.replayFormat;
    if (changes.interpolationMode)
        next.interpolationMode = *changes.interpolationMode;
    if (changes.epgOpacity)
        next.epgOpacity = *changes.epgOpacity;
    return next;
}

namespace {

// Reads keys in order and keeps the first failure.
struct StateReader {
    const Settings &settings;
    std::optional<Error> error;

    // A failed read yields the key's fallback, so the caller can go on filling fields without a
    // check after each one. The caller must look at `error` before it uses the result.
    template <typename T>
    T operator()(const Setting<T> &key)
    {
        Result<T> r = settings.read(key);
        if (r)
            return std::move(r).value();
        // Later failures are dropped: if the second and the fifth read fail, the second one's
        // error is reported.
        if (!error)
            error = r.error();
        return key.fallback;
    }
};

} // namespace

Result<SettingsState> loadSettingsState(const Settings &settings)
{
    namespace K = SettingsKeys;
    StateReader read{settings, std::nullopt};
    SettingsState s;
    s.streamTimeout = read(K::streamTimeout);
    s.replayFormat = read(K::replayFormat);
    s.interpolationMode = read(K::interpolationMode);
    s.controlsHideDelay = read(K::controlsHideDelay);
    s.epgOpacity = read(K::epgOpacity);
    s.autoLaunch = read(K::autoLaunch);
    // With no stored channel the field becomes a null QString; the pip values below stay optional,
    // so that "not stored" differs from 0.
    s.lastChannelId = read(K::lastChannelId).value_or(QString());
    s.m3uUrl = read(K::m3uUrl);
    s.epgUrl = read(K::epgUrl);
    s.localMediaPath = read(K::localMediaPath);
    s.recordingPath = read(K::recordingPath);
    s.imagesCacheMb = read(K::imagesCacheMb);
    s.pipX = read(K::pipX);
    s.pipY = read(K::pipY);
    s.pipW = read(K::pipW);
    s.pipH = read(K::pipH);
    // One check covers all the reads above; a state partly filled with fallbacks is never returned
    // as a success.
    if (read.error)
        return *read.error;
    return s;
}

SettingsNotifier::SettingsNotifier(Settings settings, SettingsState initial)
    : StateHolder<SettingsState>(std::move(initial)), m_settings(settings)
{
}

// Each setter starts the write, then publishes: a reader of the box and a reader of the state
// agree as soon as the setter returns, and watchers notified by the publish see the box agree.

void SettingsNotifier::setStreamTimeout(qint64 seconds)
{
    (void)m_settings.write(SettingsKeys::streamTimeout, seconds);
    // The copy starts from value() at the time of the call, so changes published earlier to other
    // fields are kept.
    publish(copySettingsWith(value(), {.streamTimeout = seconds}));
}

void SettingsNotifier::setReplayFormat(const QString &format)
{
    (void)m_settings.write(SettingsKeys::replayFormat, format);
    publish(copySettingsWith(value(), {.replayFormat = format}));
}

void SettingsNotifier::setInterpolationMode(const QString &mode)
{
    (void)m_settings.write(SettingsKeys::interpolationMode, mode);
    publish(copySettingsWith(value(), {.interpolationMode = mode}));
}

void SettingsNotifier::setEpgOpacity(double opacity)
{
    (void)m_settings.write(SettingsKeys::epgOpacity, opacity);
    publish(copySettingsWith(value(), {.epgOpacity = opacity}));
}

const Provider<SettingsNotifier> settingsProvider{
    "settingsProvider", [](StateContainer &c) -> Result<std::unique_ptr<SettingsNotifier>> {
        const Settings settings = Settings::of(c);
        Result<SettingsState> state = loadSettingsState(settings);
        if (!state)
            return state.error();
        return std::make_unique<SettingsNotifier>(settings, std::move(state.value()));
    }};

} // namespace kelm

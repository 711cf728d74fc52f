#include "core/settings/settingsnotifier.h"

#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/settings/settingskeys.h"

namespace kelm {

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

Error wrongType(const QString &key, const char *expected)
{
    return makeError(QStringLiteral("settingsBox: la clé %1 n'est pas de type %2")
                         .arg(key, QString::fromLatin1(expected)));
}

// Strict readers: absent gives the default, another kind is an error.
struct StrictReader {
    const Box &box;
    std::optional<Error> error;

    template <typename T, typename Check, typename Convert>
    T read(const QString &key, T fallback, Check isKind, Convert convert, const char *kindName)
    {
        const BoxValue v = box.get(key);
        if (v.isNull() && !box.containsKey(key))
            return fallback;
        if (!isKind(v)) {
            if (!error)
                error = wrongType(key, kindName);
            return fallback;
        }
        return convert(v);
    }
    int integer(const QString &key, int fallback)
    {
        return read<int>(key, fallback, [](const BoxValue &v) { return v.isInt(); },
                         [](const BoxValue &v) { return int(v.toInt()); }, "entier");
    }
    double number(const QString &key, double fallback)
    {
        return read<double>(key, fallback, [](const BoxValue &v) { return v.isDouble(); },
                            [](const BoxValue &v) { return v.toDouble(); }, "réel");
    }
    bool flag(const QString &key, bool fallback)
    {
        return read<bool>(key, fallback, [](const BoxValue &v) { return v.isBool(); },
                          [](const BoxValue &v) { return v.toBool(); }, "booléen");
    }
    QString text(const QString &key, const QString &fallback)
    {
        return read<QString>(key, fallback, [](const BoxValue &v) { return v.isText(); },
                             [](const BoxValue &v) { return v.toText(); }, "texte");
    }
    std::optional<double> optionalNumber(const QString &key)
    {
        return read<std::optional<double>>(
            key, std::nullopt, [](const BoxValue &v) { return v.isDouble() || v.isNull(); },
            [](const BoxValue &v) { return v.isNull() ? std::nullopt : std::optional<double>(v.toDouble()); },
            "réel");
    }
};

} // namespace

Result<SettingsState> loadSettingsState(const Box &settingsBox)
{
    namespace K = SettingsKeys;
    const SettingsState d;
    StrictReader r{settingsBox, std::nullopt};
    SettingsState s;
    s.streamTimeout = r.integer(K::streamTimeout, d.streamTimeout);
    s.replayFormat = r.text(K::replayFormat, d.replayFormat);
    s.interpolationMode = r.text(K::interpolationMode, d.interpolationMode);
    s.controlsHideDelay = r.integer(K::controlsHideDelay, d.controlsHideDelay);
    s.epgOpacity = r.number(K::epgOpacity, d.epgOpacity);
    s.autoLaunch = r.flag(K::autoLaunch, d.autoLaunch);
    s.lastChannelId = r.text(K::lastChannelId, d.lastChannelId);
    s.m3uUrl = r.text(K::m3uUrl, d.m3uUrl);
    s.epgUrl = r.text(K::epgUrl, d.epgUrl);
    s.localMediaPath = r.text(K::localMediaPath, d.localMediaPath);
    s.recordingPath = r.text(K::recordingPath, d.recordingPath);
    s.imagesCacheMb = r.number(K::imagesCacheMb, d.imagesCacheMb);
    s.pipX = r.optionalNumber(K::pipX);
    s.pipY = r.optionalNumber(K::pipY);
    s.pipW = r.optionalNumber(K::pipW);
    s.pipH = r.optionalNumber(K::pipH);
    if (r.error)
        return *r.error;
    return s;
}

Result<Box *> settingsBox(StateContainer &container)
{
    if (!container.boxStore())
        return makeError(QStringLiteral("Box not found: %1").arg(BoxNames::settings));
    return container.boxStore()->box(BoxNames::settings);
}

void putSetting(StateContainer &container, const QString &key, BoxValue value)
{
    if (Result<Box *> box = settingsBox(container))
        (void)(*box)->put(key, std::move(value));
}

SettingsNotifier::SettingsNotifier(StateContainer &container, SettingsState initial)
    : StateHolder<SettingsState>(std::move(initial)), m_container(container)
{
}

void SettingsNotifier::setStreamTimeout(int seconds)
{
    putSetting(m_container, SettingsKeys::streamTimeout, seconds);
    publish(copySettingsWith(value(), {.streamTimeout = seconds}));
}

void SettingsNotifier::setReplayFormat(const QString &format)
{
    putSetting(m_container, SettingsKeys::replayFormat, format);
    publish(copySettingsWith(value(), {.replayFormat = format}));
}

void SettingsNotifier::setInterpolationMode(const QString &mode)
{
    putSetting(m_container, SettingsKeys::interpolationMode, mode);
    publish(copySettingsWith(value(), {.interpolationMode = mode}));
}

void SettingsNotifier::setEpgOpacity(double opacity)
{
    putSetting(m_container, SettingsKeys::epgOpacity, opacity);
    publish(copySettingsWith(value(), {.epgOpacity = opacity}));
}

const Provider<SettingsNotifier> settingsProvider{
    "settingsProvider", [](StateContainer &c) -> Result<std::unique_ptr<SettingsNotifier>> {
        Result<Box *> box = settingsBox(c);
        if (!box)
            return box.error();
        Result<SettingsState> state = loadSettingsState(**box);
        if (!state)
            return state.error();
        return std::make_unique<SettingsNotifier>(c, std::move(state.value()));
    }};

} // namespace kelm

/*
 * Exposes individual settings to QML as properties backed directly by Settings, with no copy held
 * in this class. A setter writes to the box and emits nothing itself; the watch set up in the
 * constructor turns box changes into the one changed signal. As all properties share that signal,
 * any change makes QML re-read every bound one.
 */
#include "core/settings/appsettings.h"

#include "core/settings/settingskeys.h"
#include "core/state/statecontainer.h"

namespace kelm {

namespace K = SettingsKeys;

AppSettings::AppSettings(Settings settings, QObject *parent) : QObject(parent), m_settings(settings)
{
    // The changed keys are ignored because the signal carries no detail. If the box cannot be
    // opened, no watch exists and changed is not emitted.
    if (Result<Box *> box = m_settings.box())
        (*box)->watch(this, [this](const std::vector<BoxKey> &) { Q_EMIT changed(); });
}

AppSettings *AppSettings::create(QQmlEngine *, QJSEngine *)
{
    // Without a current container the object is still created, on Settings with a null store, so
    // QML gets its singleton either way.
    StateContainer *container = StateContainer::current();
    // No parent is set: the QML engine takes ownership of a singleton returned by create().
    return new AppSettings(Settings(container ? container->boxStore() : nullptr));
}

bool AppSettings::autoLaunch() const { return m_settings.value(K::autoLaunch); }
// The write result is dropped here and in the setters below, as a QML property assignment has no
// way to return an error. A caller that must know about failure should use Settings::write itself.
void AppSettings::setAutoLaunch(bool on) { (void)m_settings.write(K::autoLaunch, on); }
QString AppSettings::recordingFormat() const { return m_settings.value(K::recordingFormat); }
void AppSettings::setRecordingFormat(const QString &format) { (void)m_settings.write(K::recordingFormat, format); }
qint64 AppSettings::sidebarAutohideDelay() const { return m_settings.value(K::sidebarAutohideDelay); }
void AppSettings::setSidebarAutohideDelay(qint64 seconds) { (void)m_settings.write(K::sidebarAutohideDelay, seconds); }
qint64 AppSettings::controlsHideDelay() const { return m_settings.value(K::controlsHideDelay); }
void AppSettings::setControlsHideDelay(qint64 seconds) { (void)m_settings.write(K::controlsHideDelay, seconds); }
bool AppSettings::enableHwdec() const { return m_settings.value(K::enableHwdec); }
void AppSettings::setEnableHwdec(bool on) { (void)m_settings.write(K::enableHwdec, on); }
QString AppSettings::bufferMode() const { return m_settings.value(K::bufferMode); }
void AppSettings::setBufferMode(const QString &mode) { (void)m_settings.write(K::bufferMode, mode); }
QString AppSettings::contentLang() const { return m_settings.value(K::contentLang); }
void AppSettings::setContentLang(const QString &code) { (void)m_settings.write(K::contentLang, code); }
QString AppSettings::m3uUrl() const { return m_settings.value(K::m3uUrl); }
void AppSettings::setM3uUrl(const QString &url) { (void)m_settings.write(K::m3uUrl, url); }
QString AppSettings::epgUrl() const { return m_settings.value(K::epgUrl); }
void AppSettings::setEpgUrl(const QString &url) { (void)m_settings.write(K::epgUrl, url); }
QString AppSettings::recordingPath() const { return m_settings.value(K::recordingPath); }
void AppSettings::setRecordingPath(const QString &path) { (void)m_settings.write(K::recordingPath, path); }
QString AppSettings::localMediaPath() const { return m_settings.value(K::localMediaPath); }
void AppSettings::setLocalMediaPath(const QString &path) { (void)m_settings.write(K::localMediaPath, path); }

QString AppSettings::interpolationChoice() const
{
    // The "smooth" default is applied to this read alone and nothing is stored, so an absent key
    // stays absent.
    return m_settings.value(K::interpolationMode.withDefault(QStringLiteral("smooth")));
}

} // namespace kelm

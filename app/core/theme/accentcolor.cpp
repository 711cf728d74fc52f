/*
 * Keeps the accent colour both as a stored ARGB integer and as a live provider value, whose
 * initial value is read from the settings.
 */
#include "core/theme/accentcolor.h"

#include "core/settings/settings.h"
#include "core/settings/settingskeys.h"

namespace kelm {

QColor readAccentColor(StateContainer &container)
{
    // Lenient: absent, not an integer, or no settingsBox all give the default blue.
    if (const std::optional<qint64> argb = Settings::of(container).value(SettingsKeys::accentColor))
        return QColor::fromRgba(QRgb(quint32(*argb)));
    return QColor::fromRgba(defaultAccentArgb);
}

// The colour is published whatever the write returns. Going through quint32 keeps the stored
// number positive: 0xFF1E90FF is written as 4280193279.
void setAccentColor(StateContainer &container, const QColor &color)
{
    (void)Settings::of(container).write(SettingsKeys::accentColor, qint64(quint32(color.rgba())));
    container.get(accentColorProvider).publish(color);
}

const Provider<AccentColorNotifier> accentColorProvider{
    "accentColorProvider", [](StateContainer &c) -> Result<std::unique_ptr<AccentColorNotifier>> {
        return std::make_unique<AccentColorNotifier>(readAccentColor(c));
    }};

} // namespace kelm

#include "core/theme/accentcolor.h"

#include "core/box/boxstore.h"
#include "core/settings/settingskeys.h"
#include "core/settings/settingsnotifier.h"

namespace kelm {

QColor readAccentColor(StateContainer &container)
{
    if (Result<Box *> box = settingsBox(container)) {
        const BoxValue v = (*box)->get(SettingsKeys::accentColor);
        if (v.isInt())
            return QColor::fromRgba(QRgb(quint32(v.toInt())));
    }
    return QColor::fromRgba(defaultAccentArgb);
}

void setAccentColor(StateContainer &container, const QColor &color)
{
    putSetting(container, SettingsKeys::accentColor, qint64(quint32(color.rgba())));
    container.get(accentColorProvider).publish(color);
}

const Provider<AccentColorNotifier> accentColorProvider{
    "accentColorProvider", [](StateContainer &c) -> Result<std::unique_ptr<AccentColorNotifier>> {
        return std::make_unique<AccentColorNotifier>(readAccentColor(c));
    }};

} // namespace kelm

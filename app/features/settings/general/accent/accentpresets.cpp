#include "features/settings/general/accent/accentpresets.h"

#include "core/theme/accentcolor.h"
#include "features/settings/general/accent/accentargb.h"

namespace kelm {

const QList<AccentPreset> &accentPresets()
{
    static const QList<AccentPreset> presets{
        {QStringLiteral("blue"), QStringLiteral("Océan"), 0xFF1E90FF, QStringLiteral("🌊")},
        {QStringLiteral("gold"), QStringLiteral("Or"), 0xFFD4AF37, QStringLiteral("✨")},
        {QStringLiteral("red"), QStringLiteral("Cinéma"), 0xFFE50914, QStringLiteral("🎬")},
        {QStringLiteral("green"), QStringLiteral("Matrix"), 0xFF00C853, QStringLiteral("💚")},
        {QStringLiteral("purple"), QStringLiteral("Violet"), 0xFF9C27B0, QStringLiteral("💜")},
        {QStringLiteral("orange"), QStringLiteral("Feu"), 0xFFFF6D00, QStringLiteral("🔥")},
        {QStringLiteral("cyan"), QStringLiteral("Cyber"), 0xFF00BCD4, QStringLiteral("🤖")},
        {QStringLiteral("rose"), QStringLiteral("Rose"), 0xFFE91E63, QStringLiteral("🌸")},
    };
    return presets;
}

std::optional<QString> accentKeyFor(const QColor &color)
{
    const quint32 argb = accentArgb(color);
    for (const AccentPreset &preset : accentPresets())
        if (preset.color == argb)
            return preset.key;
    return std::nullopt;
}

std::optional<QString> currentAccentKey(StateContainer &container)
{
    return accentKeyFor(container.get(accentColorProvider).value());
}

} // namespace kelm

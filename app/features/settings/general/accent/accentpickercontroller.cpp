#include "features/settings/general/accent/accentpickercontroller.h"

#include "core/state/statecontainer.h"
#include "core/theme/accentcolor.h"
#include "features/settings/general/accent/accentpresets.h"
#include "features/settings/logging.h"

#include <QVariantMap>

#include <algorithm>

namespace kelm {

AccentPickerController::AccentPickerController(QObject *parent)
    : AccentPickerController(StateContainer::current(), parent)
{
}

AccentPickerController::AccentPickerController(StateContainer *container, QObject *parent)
    : QObject(parent), m_container(container)
{
    if (m_container)
        m_container->watch(accentColorProvider, this, [this] { Q_EMIT accentChanged(); });
}

QVariantList AccentPickerController::presets() const
{
    QVariantList out;
    for (const AccentPreset &p : accentPresets()) {
        out << QVariantMap{{QStringLiteral("key"), p.key},
                           {QStringLiteral("label"), p.label},
                           {QStringLiteral("color"), QColor::fromRgba(p.color)},
                           {QStringLiteral("emoji"), p.emoji},
                           {QStringLiteral("tooltip"), p.emoji + QLatin1Char(' ') + p.label}};
    }
    return out;
}

QColor AccentPickerController::accent() const
{
    if (!m_container)
        return QColor::fromRgba(defaultAccentArgb);
    return m_container->get(accentColorProvider).value();
}

QString AccentPickerController::currentKey() const
{
    return accentKeyFor(accent()).value_or(QString());
}

void AccentPickerController::choose(const QString &key)
{
    const QList<AccentPreset> &presets = accentPresets();
    const auto it = std::find_if(presets.cbegin(), presets.cend(),
                                 [&](const AccentPreset &p) { return p.key == key; });
    if (it == presets.cend() || !m_container) {
        qCWarning(lcSettings) << "⚠️ Couleur d'accent inconnue:" << key;
        return;
    }
    setAccentColor(*m_container, QColor::fromRgba(it->color));
}

} // namespace kelm

#include "features/settings/controls/keybindingsmodel.h"

#include "core/input/logicalkeys.h"
#include "core/state/statecontainer.h"

namespace kelm {

KeyBindingsModel::KeyBindingsModel(QObject *parent) : KeyBindingsModel(StateContainer::current(), parent) {}

KeyBindingsModel::KeyBindingsModel(StateContainer *container, QObject *parent)
    : QAbstractListModel(parent), m_container(container), m_mapping(defaultKeyBindings())
{
    if (!m_container)
        return;
    m_mapping = m_container->get(keyMappingProvider).value();
    m_container->watch(keyMappingProvider, this, [this] { sync(); });
}

int KeyBindingsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(allAppActions.size());
}

QVariant KeyBindingsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const AppAction action = allAppActions[std::size_t(index.row())];
    const KeyBinding &binding = m_mapping[action];
    switch (role) {
    case ActionTextRole: return appActionText(action);
    case LabelRole: return binding.label.isEmpty() ? QStringLiteral("...") : binding.label;
    case CodeRole: return binding.code;
    case TitleKeyRole: return appActionTitleKey(action);
    default: return {};
    }
}

QHash<int, QByteArray> KeyBindingsModel::roleNames() const
{
    return {{ActionTextRole, "actionText"}, {LabelRole, "label"}, {CodeRole, "code"}, {TitleKeyRole, "titleKey"}};
}

void KeyBindingsModel::sync()
{
    const KeyMapping next = m_container->get(keyMappingProvider).value();
    for (std::size_t i = 0; i < allAppActions.size(); ++i) {
        if (next.bindings[i] == m_mapping.bindings[i])
            continue;
        m_mapping.bindings[i] = next.bindings[i];
        const QModelIndex changed = index(int(i));
        Q_EMIT dataChanged(changed, changed);
    }
}

void KeyBindingsModel::resetKeyMapping()
{
    if (m_container)
        m_container->get(keyMappingProvider).resetKeyMapping();
}

bool KeyBindingsModel::bind(int row, qint64 code)
{
    if (!m_container || row < 0 || row >= rowCount() || code == 0)
        return false;
    m_container->get(keyMappingProvider).setKeyBinding(allAppActions[std::size_t(row)], code);
    return true;
}

bool KeyBindingsModel::captureKey(int row, int key, int modifiers)
{
    return bind(row, logicalKeyId(key, Qt::KeyboardModifiers(modifiers)));
}

bool KeyBindingsModel::captureMouseButton(int row, int button)
{
    return bind(row, mouseCodeForButtons(Qt::MouseButtons(button)));
}

bool KeyBindingsModel::captureWheel(int row, int angleDeltaY, int pixelDeltaY)
{
    return bind(row, mouseCodeForWheel(QPoint(0, angleDeltaY), QPoint(0, pixelDeltaY)));
}

} // namespace kelm

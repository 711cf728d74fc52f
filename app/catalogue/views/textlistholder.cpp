/*
 * Keeps one stored list in memory, loaded at construction and, for a per-profile list, again when
 * the active profile's key changes.
 */
#include "catalogue/views/textlistholder.h"

#include "core/profiles/activeprofile.h"

namespace kelm {

namespace {

QString activeProfileKey(StateContainer &container)
{
    Result<ActiveProfileHolder *> active = container.read(activeProfileProvider);
    return active ? (*active)->profileKey() : QStringLiteral("default");
}

} // namespace

TextListHolder::TextListHolder(StateContainer &container, TextListStorage storage)
    : StateHolder<QStringList>(QStringList()), m_container(container), m_storage(storage)
{
    // The key must be set before the first read below, which uses it; a shared list keeps an empty
    // key.
    if (m_storage.perProfile) {
        m_profileKey = activeProfileKey(container);
        container.watch(activeProfileProvider, this, [this] { followActiveProfile(); });
    }
    publish(m_storage.read(container, m_profileKey));
}

void TextListHolder::replace(QStringList next)
{
    publish(std::move(next));
    m_storage.write(m_container, m_profileKey, value());
}

void TextListHolder::followActiveProfile()
{
    const QString key = activeProfileKey(m_container);
    // With the key unchanged the list held is still the right one.
    if (key == m_profileKey)
        return;
    m_profileKey = key;
    publish(m_storage.read(m_container, m_profileKey));
}

} // namespace kelm

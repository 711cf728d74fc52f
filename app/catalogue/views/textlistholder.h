#pragma once

#include "core/state/statecontainer.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace kelm {

// Where a stored list of texts lives. A per-account list is read and written under the
// active profile's key; the others ignore it.
struct TextListStorage {
    QStringList (*read)(StateContainer &container, const QString &profileKey);
    void (*write)(StateContainer &container, const QString &profileKey, const QStringList &list);
    bool perProfile = false;
};

// A stored list of texts (item ids or group names) in insertion order. It is read from its
// box synchronously when the holder is made; every change publishes a new list first and then
// writes the whole list under its key without waiting (a failed write keeps what was published).
// A per-account list reloads when the active profile changes; the other accounts' lists stay
// stored and untouched.
class TextListHolder : public StateHolder<QStringList> {
    Q_OBJECT
    Q_PROPERTY(QStringList list READ list NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)

public:
    QStringList list() const { return value(); }
    int count() const { return int(value().size()); }
    Q_INVOKABLE bool contains(const QString &text) const { return value().contains(text); }

    // The profile key the list belongs to ("default" without an active profile; empty for the
    // lists every account shares).
    QString profileKey() const { return m_profileKey; }

protected:
    TextListHolder(StateContainer &container, TextListStorage storage);

    // Publishes `next`, then writes it.
    void replace(QStringList next);

private:
    void followActiveProfile();

    StateContainer &m_container;
    TextListStorage m_storage;
    QString m_profileKey;
};

// The list a text-list provider holds, as a set; empty when its holder cannot be made.
template <typename H>
QSet<QString> heldTextSet(StateContainer &container, const Provider<H> &provider)
{
    Result<H *> holder = container.read(provider);
    if (!holder)
        return {};
    const QStringList &list = (*holder)->value();
    return QSet<QString>(list.cbegin(), list.cend());
}

} // namespace kelm

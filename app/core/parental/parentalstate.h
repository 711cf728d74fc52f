#pragma once

#include <QString>
#include <QStringList>

namespace kelm {

// The parental lock as published: immutable, a new one on every change.
struct ParentalState {
    // The PIN in its stored form (a digest), or the plain default while none is stored.
    QString pin;
    // Locked group names, in the order they were locked.
    QStringList lockedGroups;
    // The lock is switched on.
    bool active = false;
    // Locked groups opened by the PIN for the rest of this run; never stored, emptied whenever
    // the lock is switched or its PIN changes.
    QStringList sessionUnlocked;

    // Whether choosing this category asks for the PIN, and whether its items stay out of every
    // list: exact, case-sensitive names.
    bool locks(const QString &category) const
    {
        return active && lockedGroups.contains(category) && !sessionUnlocked.contains(category);
    }
    // Every group whose items the lock keeps out now.
    QStringList groupsLockedNow() const
    {
        QStringList out;
        if (active)
            for (const QString &group : lockedGroups)
                if (!sessionUnlocked.contains(group))
                    out << group;
        return out;
    }

    bool operator==(const ParentalState &) const = default;
};

} // namespace kelm

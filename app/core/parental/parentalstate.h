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

    // Whether choosing this category asks for the PIN: exact, case-sensitive names.
    bool locks(const QString &category) const { return active && lockedGroups.contains(category); }

    bool operator==(const ParentalState &) const = default;
};

} // namespace kelm

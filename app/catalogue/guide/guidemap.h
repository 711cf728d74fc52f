#pragma once

#include "core/records/epgprogramme.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace kelm {

// One channel's programmes in the order the guide lists them; never sorted.
using ProgrammeList = QList<EpgProgramme>;

// Channel id -> programmes, in the order channel ids were first seen.
// Keys are kept exactly as the guide spells them (case and spaces included).
class GuideMap {
public:
    struct Entry {
        QString channelId;
        ProgrammeList programmes;
    };

    bool isEmpty() const { return m_entries.empty(); }
    qsizetype size() const { return qsizetype(m_entries.size()); }
    const std::vector<Entry> &entries() const { return m_entries; }

    const ProgrammeList *find(const QString &channelId) const;
    qsizetype indexOf(const QString &channelId) const { return m_index.value(channelId, -1); }

    // The list of a channel, created at the end of the order when missing.
    ProgrammeList &listFor(const QString &channelId);
    ProgrammeList &listAt(qsizetype index) { return m_entries[size_t(index)].programmes; }
    const Entry &at(qsizetype index) const { return m_entries[size_t(index)]; }

    // A key already present gets the new list and keeps its first position.
    void insertOrReplace(const QString &channelId, ProgrammeList programmes);
    // Adds every channel of other with insertOrReplace: lists are replaced, never joined.
    void mergeFrom(GuideMap &&other);

    // Removes the channels whose list is empty; the others keep their order.
    void removeEmptyLists();

    qsizetype programmeCount() const;
    void squeeze();

    friend bool operator==(const GuideMap &a, const GuideMap &b);

private:
    std::vector<Entry> m_entries;
    QHash<QString, qsizetype> m_index;
};

using GuideMapPtr = std::shared_ptr<const GuideMap>;

} // namespace kelm

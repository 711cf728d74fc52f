/*
 * Serves the sidebar's entries to a view as a flat list, with the roles QML reads by name. The
 * rows change only in setEntries, which compares the old and new lists by kind and key and
 * announces an insertion, a removal, an in-place update or, failing those, a full reset. The other
 * methods read m_entries as setEntries left it.
 */
#include "features/home/sidebar/sidebarentrymodel.h"

namespace kelm {

namespace {

QString kindName(SidebarEntry::Kind kind)
{
    switch (kind) {
    case SidebarEntry::Kind::Top:
        return QStringLiteral("top");
    case SidebarEntry::Kind::Section:
        return QStringLiteral("section");
    case SidebarEntry::Kind::SectionIcon:
        return QStringLiteral("sectionIcon");
    case SidebarEntry::Kind::Row:
        break;
    }
    return QStringLiteral("row");
}

} // namespace

int SidebarEntryModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is itself a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant SidebarEntryModel::data(const QModelIndex &index, int role) const
{
    // A valid index can outlive the list it was made for, hence the check against the current
    // size.
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const SidebarEntry &e = m_entries.at(index.row());
    switch (role) {
    case KindRole:
        return kindName(e.kind);
    case KeyRole:
        return e.key;
    case Qt::DisplayRole:
    case LabelRole:
        return e.label;
    case ShortLabelRole:
        return e.shortLabel;
    case CountRole:
        return e.count;
    case SectionRole:
        return e.section;
    case IconRole:
        return e.icon;
    case SelectedRole:
        return e.selected;
    case LockedRole:
        return e.locked;
    case OpenRole:
        return e.open;
    default:
        return {};
    }
}

QHash<int, QByteArray> SidebarEntryModel::roleNames() const
{
    return {{KindRole, "kind"},         {KeyRole, "key"},         {LabelRole, "label"},
            {ShortLabelRole, "shortLabel"}, {CountRole, "count"}, {SectionRole, "section"},
            {IconRole, "icon"},         {SelectedRole, "selected"}, {LockedRole, "locked"},
            {OpenRole, "open"}};
}

void SidebarEntryModel::setEntries(QList<SidebarEntry> entries)
{
    if (entries == m_entries)
        return;
    // A section opening or closing inserts or removes one block of rows: tell the view just
    // that, so its current entry (and the keyboard focus on it) stays where it is.
    const auto same = [](const SidebarEntry &a, const SidebarEntry &b) { return a.kind == b.kind && a.key == b.key; };
    const qsizetype oldSize = m_entries.size();
    const qsizetype newSize = entries.size();
    // Length of the common start. Going from A, B, C to A, X, Y, B, C gives prefix 1 and suffix 2,
    // so rows 1 to 2 are the inserted block.
    qsizetype prefix = 0;
    while (prefix < oldSize && prefix < newSize && same(m_entries[prefix], entries[prefix]))
        ++prefix;
    qsizetype suffix = 0;
    // Bounded by what the prefix left over, so that no row is counted at both ends when neighbours
    // look alike.
    while (suffix < oldSize - prefix && suffix < newSize - prefix
           && same(m_entries[oldSize - 1 - suffix], entries[newSize - 1 - suffix]))
        ++suffix;
    // Every old row is accounted for, so the extra rows form a single block between prefix and
    // suffix.
    if (prefix + suffix == oldSize && newSize > oldSize) {
        beginInsertRows({}, int(prefix), int(newSize - suffix - 1));
        m_entries = std::move(entries);
        endInsertRows();
    } else if (prefix + suffix == newSize && oldSize > newSize) {
        beginRemoveRows({}, int(prefix), int(oldSize - suffix - 1));
        m_entries = std::move(entries);
        endRemoveRows();
    } else if (prefix == oldSize && oldSize == newSize) {
        // The same rows in the same order: only other fields differ, and dataChanged below is
        // enough.
        m_entries = std::move(entries);
    } else {
        // Rows were replaced, reordered or changed in several places. A reset makes the view read
        // everything again, so dataChanged is not needed.
        beginResetModel();
        m_entries = std::move(entries);
        endResetModel();
        return;
    }
    // Rows matched by kind and key may still differ in label, count, selection or open state, so
    // all of them are announced. An emptied list has no first index to name.
    if (!m_entries.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_entries.size()) - 1));
}

} // namespace kelm

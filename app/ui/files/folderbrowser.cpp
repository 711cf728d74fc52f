/*
 * Lists one folder at a time as a flat model and rebuilds the whole list in reload() whenever the
 * folder or a filter changes. Moving around, by open() or goUp(), goes through setFolder(), which
 * stores the cleaned path, reloads and then signals, so listeners find the new rows in place.
 * Choosing a file changes nothing here: its path is handed back to the caller.
 */
#include "ui/files/folderbrowser.h"

#include "core/input/appaction.h"

#include <QDir>
#include <QRegularExpression>

namespace kelm {

FolderBrowser::FolderBrowser(QObject *parent) : QAbstractListModel(parent)
{
    setFolder(QDir::homePath());
}

int FolderBrowser::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant FolderBrowser::data(const QModelIndex &index, int role) const
{
    // Rejects stale or foreign indexes, which keeps the row lookup below within bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows[std::size_t(index.row())];
    switch (role) {
    case NameRole: return row.name;
    case PathRole: return row.path;
    case IsFolderRole: return row.folder;
    case IsParentRole: return row.parent;
    default: return {};
    }
}

QHash<int, QByteArray> FolderBrowser::roleNames() const
{
    return {{NameRole, "name"}, {PathRole, "path"}, {IsFolderRole, "isFolder"}, {IsParentRole, "isParent"}};
}

void FolderBrowser::setFolder(const QString &folder)
{
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    // The same folder is not listed again while it has rows. With no rows at all, as in an
    // unreadable root, setting it again retries the listing.
    if (clean == m_folder && !m_rows.empty())
        return;
    m_folder = clean;
    reload();
    Q_EMIT folderChanged();
}

void FolderBrowser::setFoldersOnly(bool foldersOnly)
{
    if (m_foldersOnly == foldersOnly)
        return;
    m_foldersOnly = foldersOnly;
    reload();
    Q_EMIT filterChanged();
}

void FolderBrowser::setNameFilters(const QStringList &filters)
{
    if (m_nameFilters == filters)
        return;
    m_nameFilters = filters;
    reload();
    Q_EMIT filterChanged();
}

bool FolderBrowser::empty() const
{
    // The ".." row does not count, so a folder holding nothing else is empty.
    return std::none_of(m_rows.begin(), m_rows.end(), [](const Row &r) { return !r.parent; });
}

QStringList FolderBrowser::patternsOf(const QStringList &nameFilters)
{
    static const QRegularExpression inParentheses(QStringLiteral("\\(([^)]*)\\)"));
    QStringList patterns;
    for (const QString &filter : nameFilters) {
        // A filter without parentheses is taken as a bare pattern list: "*.m3u *.txt" gives two
        // patterns.
        const QRegularExpressionMatch m = inParentheses.match(filter);
        const QString list = m.hasMatch() ? m.captured(1) : filter;
        patterns += list.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    return patterns;
}

void FolderBrowser::reload()
{
    beginResetModel();
    m_rows.clear();
    QDir dir(m_folder);
    // cdUp fails at the root, which therefore gets no ".." row. This row is added before the
    // readability check, so the user can still leave a folder that cannot be listed.
    if (dir.cdUp())
        m_rows.push_back({QStringLiteral(".."), dir.absolutePath(), true, true});

    const QDir here(m_folder);
    m_readable = here.exists() && here.isReadable();
    if (m_readable) {
        const QDir::SortFlags order = QDir::Name | QDir::IgnoreCase | QDir::LocaleAware;
        for (const QFileInfo &info : here.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, order))
            m_rows.push_back({info.fileName(), info.absoluteFilePath(), true, false});
        if (!m_foldersOnly) {
            const QStringList patterns = patternsOf(m_nameFilters);
            // An empty pattern list filters nothing out, so without name filters the files of any
            // name are listed.
            for (const QFileInfo &info : here.entryInfoList(patterns, QDir::Files, order))
                m_rows.push_back({info.fileName(), info.absoluteFilePath(), false, false});
        }
    }
    endResetModel();
}

QString FolderBrowser::open(int row)
{
    if (row < 0 || row >= int(m_rows.size()))
        return {};
    // A copy, not a reference: setFolder() clears the rows while the chosen path is still in use.
    const Row chosen = m_rows[std::size_t(row)];
    if (!chosen.folder)
        return QDir::toNativeSeparators(chosen.path);
    // The empty result tells the caller that no file was chosen, the same as for a row out of
    // range.
    setFolder(chosen.path);
    return {};
}

QString FolderBrowser::fileNameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

QString FolderBrowser::savePath(const QString &name) const
{
    const QString trimmed = name.trimmed();
    // Keeps the saved file directly inside the shown folder: "a/b.txt" or ".." would lead
    // elsewhere. Both kinds of slash are refused on every platform.
    if (trimmed.isEmpty() || trimmed == QStringLiteral(".") || trimmed == QStringLiteral("..")
        || trimmed.contains(QLatin1Char('/')) || trimmed.contains(QLatin1Char('\\')))
        return {};
    return QDir(m_folder).filePath(trimmed);
}

void FolderBrowser::goUp()
{
    QDir dir(m_folder);
    if (dir.cdUp())
        setFolder(dir.absolutePath());
}

bool FolderBrowser::handleAction(int action)
{
    // Other actions are reported as not handled, so the caller can pass them on.
    if (action != int(AppAction::back))
        return false;
    Q_EMIT cancelRequested();
    return true;
}

} // namespace kelm

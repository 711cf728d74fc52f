#pragma once

#include <QAbstractListModel>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace kelm {

// The rows of the app's own file and folder chooser: the way up (when there is one), then the
// sub-folders, then the files that match the name filters (none when choosing a folder), each
// group by name without regard to case. Hidden entries are left out.
class FolderBrowser : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString folder READ folder WRITE setFolder NOTIFY folderChanged)
    Q_PROPERTY(bool foldersOnly READ foldersOnly WRITE setFoldersOnly NOTIFY filterChanged)
    Q_PROPERTY(QStringList nameFilters READ nameFilters WRITE setNameFilters NOTIFY filterChanged)
    Q_PROPERTY(bool readable READ readable NOTIFY folderChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY folderChanged)

public:
    enum Role { NameRole = Qt::UserRole + 1, PathRole, IsFolderRole, IsParentRole };
    Q_ENUM(Role)

    explicit FolderBrowser(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString folder() const { return m_folder; }
    // A folder that cannot be listed shows no rows but the way up.
    void setFolder(const QString &folder);
    bool foldersOnly() const { return m_foldersOnly; }
    void setFoldersOnly(bool foldersOnly);
    // As Qt writes them: "M3U (*.m3u *.m3u8 *.txt)"; matched without regard to case.
    QStringList nameFilters() const { return m_nameFilters; }
    void setNameFilters(const QStringList &filters);
    bool readable() const { return m_readable; }
    // Nothing to show but the way up.
    bool empty() const;

    // A folder row (or the way up) opens it and gives ""; a file row gives the file's path.
    Q_INVOKABLE QString open(int row);
    Q_INVOKABLE void goUp();
    // The last part of a path.
    Q_INVOKABLE static QString fileNameOf(const QString &path);
    // Where a file named `name` is written in the current folder; "" for a name that is empty,
    // "." or "..", or holds a path separator.
    Q_INVOKABLE QString savePath(const QString &name) const;
    // A screen action that reached the chooser: back cancels it (the way up is the first row).
    Q_INVOKABLE bool handleAction(int action);

    // "*.m3u", "*.m3u8", "*.txt" out of "M3U (*.m3u *.m3u8 *.txt)".
    static QStringList patternsOf(const QStringList &nameFilters);

Q_SIGNALS:
    void folderChanged();
    void filterChanged();
    void cancelRequested();

private:
    struct Row {
        QString name;
        QString path;
        bool folder = false;
        bool parent = false;
    };
    void reload();

    QString m_folder;
    bool m_foldersOnly = false;
    QStringList m_nameFilters;
    bool m_readable = true;
    std::vector<Row> m_rows;
};

} // namespace kelm

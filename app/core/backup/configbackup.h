#pragma once

// The configuration backup: favourites, every setting, every resume position and the accounts
// (with their scheduled recordings, which are written but never read back) in one ".iptv" file,
// the Base64 of a compact UTF-8 JSON text.
//
// A restore reads and checks the whole file first, on a worker, and writes nothing unless every
// part of it is sound: a bad file is refused whole, and the stored configuration stays as it
// was. What a restore may change is restorechecks.h's.

#include "core/backup/restorechecks.h"
#include "core/box/boxvalue.h"
#include "core/result.h"

#include <QByteArray>
#include <QCoroTask>
#include <QFuture>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kelm {

class BoxStore;
class Clock;
class FileDialogs;

// The message of every failed restore (followed by ": " and what was wrong) and of every failed
// export (followed by the cause).
inline const QString RestoreFailedMessage = QStringLiteral("Fichier corrompu ou invalide");
inline const QString ExportFailedMessage = QStringLiteral("Impossible de créer la sauvegarde: ");

// "2025-01-31T14:05:09.123": local time, milliseconds, no zone.
QString backupDateText(const QDateTime &local);
// "IPTV_Backup_20250131_1405.iptv".
QString defaultBackupFileName(const QDateTime &local);
// The path a chosen save path is written to: ".iptv" appended unless it already ends in ".iptv"
// or ".json" (compared case-sensitively, so "backup.IPTV" gives "backup.IPTV.iptv").
QString backupTargetPath(const QString &chosen);

// The JSON text of the backup of the open boxes, as UTF-8 without white space. Fails on a box
// that is not open or a value that JSON cannot carry.
Result<QByteArray> buildBackupJson(BoxStore &store, const QDateTime &localNow);
// The file's content: one line of standard Base64, no line break.
QByteArray encodeBackupFile(const QByteArray &json);

// An account of a backup; the id is kept when the backup carries one.
struct RestoredProfile {
    std::optional<QString> id;
    QString name;
    QString host;
    QString username;
    QString password;
    std::optional<QString> m3uUrl;
    std::optional<QString> epgUrl;
};

// A folder the app writes to or scans (local_media_path, recording_path, download_path) that
// the backup names differently from this device: the user decides.
struct RestoredFolder {
    QString key;
    QString current; // empty when none is set here
    QString restored;
};

// Everything a backup file restores, already checked. A part the file lacks stays none and is
// left as it is stored.
struct RestorePlan {
    std::optional<QStringList> favorites;
    // The settings written as they are (the download list apart), in the box's key order.
    std::optional<std::vector<std::pair<BoxKey, BoxValue>>> settings;
    // The file's download list, checked; its jobs are kept to the download folder when written.
    std::optional<BoxValue::List> downloads;
    std::vector<RestoredFolder> folders;
    std::optional<std::vector<std::pair<BoxKey, BoxValue>>> resume;
    std::optional<std::vector<RestoredProfile>> profiles;
    // Keys whose value in the file differs from this device's and that are not taken: the
    // deployment's own, and the parental lock while it is on.
    QStringList notTaken;
    // Settings keys the app does not know, and per-profile keys of no account: left out.
    int ignoredKeys = 0;
};

// What a restore left out, for its message.
struct RestoreReport {
    QStringList notTaken;
    QStringList foldersKept;
    int ignoredKeys = 0;
    int droppedDownloads = 0;
};

// How the settings screen names a folder key, in the UI language.
QString restoreFolderLabel(const QString &key, const QString &languageCode);
// "OK", followed by what was left out, in the UI language.
QString restoreMessage(const RestoreReport &report, const QString &languageCode);

// Reads a backup file (Base64 of UTF-8 JSON, or the JSON text itself) and checks all of it
// against what is stored (`context`), in time linear in its size: the members' types, every
// settings key that would be written and its value, every resume position, every account (ids,
// when given, distinct UUIDs). The error says what is wrong, after RestoreFailedMessage.
Result<RestorePlan> readBackupFile(const QByteArray &fileBytes, const RestoreContext &context);
// Reads the file at `path` and then readBackupFile, on a worker thread. The plan is shared,
// not copied, when it comes back.
QFuture<Result<std::shared_ptr<RestorePlan>>> readBackupInBackground(QString path, RestoreContext context);

// Writes a checked plan: favourites, then settings (with the backup's folders only when
// `takeFolders`) and resume positions merged over the stored ones, then the accounts in place
// of the stored ones in one step (box replaceAll). Every frame is encoded off this thread, which
// only indexes what is written.
QCoro::Task<Result<RestoreReport>> applyRestore(BoxStore *store, RestorePlan plan, bool takeFolders);

// The save dialog, then the file: true when written, false when the dialog was cancelled. The
// error reads ExportFailedMessage followed by the cause. The deployment's settings and this
// device's own are left out of the file.
QCoro::Task<Result<bool>> exportConfiguration(BoxStore *store, std::shared_ptr<FileDialogs> dialogs,
                                              const Clock &clock);

// Asked when a backup names other folders than this device's: true to take them, false to
// keep this device's, none to give up the restore.
using RestoreFolderQuestion = std::function<QCoro::Task<std::optional<bool>>(std::vector<RestoredFolder>)>;

// The open dialog, then the whole restore: the file is read and checked on a worker, the
// folder question asked when it names other folders, and the plan written. None when the
// dialog or the question was dismissed (nothing written). The error reads RestoreFailedMessage,
// then what was wrong; nothing was written. Without `askFolders` this device's folders stay.
QCoro::Task<Result<std::optional<RestoreReport>>> importConfiguration(BoxStore *store,
                                                                      std::shared_ptr<FileDialogs> dialogs,
                                                                      RestoreFolderQuestion askFolders = {});

// Throws the stored catalogue away, keeping accounts, favourites, settings and resume
// positions: empties channelsBox, deletes the content box of each listed account that has one,
// and removes the settings last_loaded_profile_id and last_epg_update. Stops at the first
// failure, leaving what was done before it.
QCoro::Task<Result<void>> clearContentCache(BoxStore *store, QStringList profileIds);

} // namespace kelm

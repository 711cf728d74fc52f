#pragma once

// The configuration backup: favourites, every setting, every resume position and the accounts
// (with their scheduled recordings, which are written but never read back) in one ".iptv" file,
// the Base64 of a compact UTF-8 JSON text.
//
// A restore reads and checks the whole file first and writes nothing unless every part of it is
// sound: a bad file is refused whole, and the stored configuration stays as it was.

#include "core/backup/restorechecks.h"
#include "core/box/boxvalue.h"
#include "core/result.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>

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

// Everything a backup file restores, already checked. A part the file lacks stays none and is
// left as it is stored.
struct RestorePlan {
    std::optional<QStringList> favorites;
    std::optional<std::vector<std::pair<QString, BoxValue>>> settings;
    std::optional<std::vector<std::pair<QString, BoxValue>>> resume;
    std::optional<std::vector<RestoredProfile>> profiles;
};

// Reads a backup file (Base64 of UTF-8 JSON, or the JSON text itself) and checks all of it:
// the members' types, every settings key and value (with `extra` for keys other areas define),
// every resume position, every account (ids, when given, distinct UUIDs). The error says what
// is wrong, after RestoreFailedMessage.
Result<RestorePlan> readBackupFile(const QByteArray &fileBytes, const RestoreChecks &extra = {});

// Writes a checked plan: favourites, then settings and resume positions merged over the stored
// ones, then the accounts in place of the stored ones. Should a box write fail while the
// accounts are replaced, the accounts that were stored before are put back.
QCoro::Task<Result<void>> applyRestore(BoxStore *store, RestorePlan plan);

// The save dialog, then the file: true when written, false when the dialog was cancelled. The
// error reads ExportFailedMessage followed by the cause.
QCoro::Task<Result<bool>> exportConfiguration(BoxStore *store, std::shared_ptr<FileDialogs> dialogs,
                                              const Clock &clock);

// The open dialog, then the whole restore: true when restored, false when the dialog was
// cancelled. The error reads RestoreFailedMessage, then what was wrong; nothing was written.
QCoro::Task<Result<bool>> importConfiguration(BoxStore *store, std::shared_ptr<FileDialogs> dialogs,
                                              RestoreChecks extra = {});

// Throws the stored catalogue away, keeping accounts, favourites, settings and resume
// positions: empties channelsBox, deletes the content box of each listed account that has one,
// and removes the settings last_loaded_profile_id and last_epg_update. Stops at the first
// failure, leaving what was done before it.
QCoro::Task<Result<void>> clearContentCache(BoxStore *store, QStringList profileIds);

} // namespace kelm

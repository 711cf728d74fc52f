#pragma once

// What a restored backup may change, and what it must hold before anything of it is written.
// Backups are files people share: one never decides whom the app trusts (the deployment's
// update, speed-test and metadata services), never brings an update manifest, never points
// the app's writes and scans at other folders without the user seeing them, and never opens
// or weakens a parental lock that is on.

#include "core/box/boxvalue.h"
#include "core/result.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace kelm {

class BoxStore;

// What becomes of one settings key of a backup.
enum class RestoreRule {
    // Written as the backup holds it, once its kind and bounds are checked.
    Take,
    // A folder the app writes to or scans: taken only when the user confirms it.
    Folder,
    // The deployment's own (service addresses, publisher, keys, the stored update manifest):
    // never exported, never taken.
    Deployment,
    // This device's own state (the wrong-PIN count): never exported, never taken.
    Device,
    // The parental lock: taken unless the lock is on here.
    Parental,
    // A key the app does not know: ignored.
    Unknown,
};

// The rule of a settings key (per-profile keys by their prefix).
RestoreRule restoreRuleOf(const QString &key);
// For a per-profile key ("hidden_groups_" + a profile id or "default"), what follows its
// prefix; none for any other key.
std::optional<QString> profileKeyOfSetting(const QString &key);
// Whether the backup file carries the key at all (Deployment and Device keys stay out).
bool isExportedSetting(const QString &key);
// The names of every key with a rule, per-profile prefixes included, for the tests that keep
// the table complete.
QStringList settingsWithRestoreRule();

// What the checks compare a backup with: the stored values that a backup may not change
// silently, the accounts, and whether the parental lock is on. Gathered on the box store's
// thread, read on a worker.
struct RestoreContext {
    QHash<QString, BoxValue> stored; // every Folder, Deployment and Parental key that is stored
    QStringList profileIds;          // the accounts stored now
    bool parentalLockOn = false;
};
RestoreContext restoreContextOf(BoxStore &store);

// A settings key as the box and the app name them: letters, digits, "_", "-" and ".", at most
// 255 bytes.
bool isWellFormedSettingsKey(const QString &key);

// One settings entry of a backup that a restore would write (Take, Folder or Parental): the
// kind every reader expects (strictly, whatever leniency its readers show), sane sizes (a text
// of at most MaxSettingTextLength characters, at most MaxSettingElements elements in a list or
// map, nested at most 8 deep), per-profile keys named after a profile id or "default", the
// download list's jobs and a parental PIN the lock can open.
inline constexpr qsizetype MaxSettingTextLength = 8192;
inline constexpr qsizetype MaxSettingElements = 100000;
Result<void> checkSettingsEntry(const QString &key, const BoxValue &value);

// downloads_list as the download queue reads it: a list of job maps, each with its required
// texts and numbers, a status from 0 to 4, a time within the date range and a format that is a
// plain file extension. Where a job's file is, is checked by keepDownloadsInside.
Result<void> checkDownloadsList(const BoxValue &value);

// The jobs of a checked downloads_list whose file (when they name one) is a download file
// "DL_….<format>" directly inside `folder`; `dropped` counts the others. A finished job's file
// is deleted with the job: a backup must not name any other file.
BoxValue::List keepDownloadsInside(const BoxValue::List &jobs, const QString &folder, int *dropped);

// A resume position as resumeBox holds it (a position map, or a plain number from older data),
// under a key that is a box key.
Result<void> checkResumeEntry(const QString &key, const BoxValue &value);

} // namespace kelm

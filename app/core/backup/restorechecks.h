#pragma once

// What a restored backup must hold before anything of it is written: every settings key well
// formed, every value of the kind its readers expect, and the stored forms that a feature later
// acts on (download jobs that name files to delete, for instance) as their owners write them.

#include "core/box/boxvalue.h"
#include "core/result.h"

#include <QHash>
#include <QString>

#include <functional>

namespace kelm {

// A check of one value; the error says what is wrong with it.
using ValueCheck = std::function<Result<void>(const BoxValue &value)>;

// Further checks by settings key, for stored forms that an area outside the app core defines
// (the update manifest, the parental PIN). They run after the kind check of the key.
using RestoreChecks = QHash<QString, ValueCheck>;

// The further checks of the features, which the composition installs at start-up; a restore
// from the settings screen runs them. None until installed.
const RestoreChecks &featureRestoreChecks();
void installFeatureRestoreChecks(RestoreChecks checks);

// A settings key as the box and the app name them: letters, digits, "_", "-" and ".", at most
// 255 bytes.
bool isWellFormedSettingsKey(const QString &key);

// One settings entry of a backup: the key's form, the kind of every key the app reads (strictly,
// whatever leniency its readers show), per-profile keys named after a profile id or "default",
// the download list's jobs, then `extra`'s check for the key. Keys the app does not know are
// taken as they are.
Result<void> checkSettingsEntry(const QString &key, const BoxValue &value, const RestoreChecks &extra = {});

// downloads_list as the download queue reads it: a list of job maps, each with its required
// texts and numbers, a status from 0 to 4, a time within the date range, a format that is a
// plain file extension, and a path (when set) that names a download file "DL_….<format>".
Result<void> checkDownloadsList(const BoxValue &value);

// A resume position as resumeBox holds it (a position map, or a plain number from older data),
// under a key that is a box key.
Result<void> checkResumeEntry(const QString &key, const BoxValue &value);

} // namespace kelm

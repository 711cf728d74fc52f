// Arbitrary bytes as a configuration backup file, against a device whose parental lock the
// first byte turns on or off. A file that reads gives a plan whose every part passed its
// checks; a backup JSON value that reads writes back to a text that reads to the same value.
#include "fuzzsupport.h"

#include "core/backup/backupjson.h"
#include "core/backup/configbackup.h"
#include "core/backup/restorechecks.h"
#include "core/profiles/profileid.h"

#include <QSet>

KELM_FUZZ_INITIALISE_QT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto input = kelm::fuzz::choiceAndBytes(data, size);
    if (!input)
        return 0;
    const QByteArray &bytes = input->bytes;
    const int maxDepth = 1 + input->choice % 40;

    kelm::RestoreContext context;
    context.parentalLockOn = input->choice & 1;
    context.profileIds = {QStringLiteral("0b7f0a52-6f4e-4c1e-9a51-3f1f7d3e2a10"), QStringLiteral("default")};
    if (input->choice & 2)
        context.stored.insert(QStringLiteral("recording_path"), kelm::BoxValue(QStringLiteral("/home/me/rec")));

    const kelm::Result<kelm::RestorePlan> plan = kelm::readBackupFile(bytes, context);
    if (plan) {
        if (plan->settings)
            for (const auto &[key, value] : *plan->settings)
                if (!kelm::checkSettingsEntry(key.toText(), value))
                    std::abort();
        if (plan->resume)
            for (const auto &[key, value] : *plan->resume)
                if (!kelm::checkResumeEntry(key.toText(), value))
                    std::abort();
        if (plan->downloads && !kelm::checkDownloadsList(kelm::BoxValue(*plan->downloads)))
            std::abort();
        if (plan->profiles) {
            QSet<QString> ids;
            for (const kelm::RestoredProfile &profile : *plan->profiles) {
                if (profile.id && (!kelm::isValidProfileId(*profile.id) || ids.contains(*profile.id)))
                    std::abort();
                if (profile.id)
                    ids.insert(*profile.id);
            }
        }
    }

    const kelm::Result<kelm::BoxValue> value = kelm::readBackupJson(bytes, maxDepth);
    if (value) {
        const kelm::Result<kelm::BackupJson> json = kelm::toBackupJson(*value);
        if (json) {
            const std::string text = json->dump();
            const kelm::Result<kelm::BoxValue> again =
                kelm::readBackupJson(QByteArray::fromStdString(text), maxDepth);
            if (!again || !(*again == *value))
                std::abort();
        }
    }
    return 0;
}

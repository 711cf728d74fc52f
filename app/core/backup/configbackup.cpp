/*
 * Exports the configuration to a backup file, restores it from one, and clears the cached content.
 * An export gathers the boxes into one JSON text, encodes it as Base64 and writes it where the
 * user chooses. A restore has two stages: the file is read and checked in the background into a
 * plan, with no write to the store, then the plan is applied box by box. Between the two, the user
 * may be asked about folders that differ. Whatever the reading stage needs from the store is
 * captured beforehand in a context.
 */
#include "core/backup/configbackup.h"

#include "core/files/filedialogs.h"
#include "core/backup/backupjson.h"
#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/clock.h"
#include "core/logging.h"
#include "core/profiles/profileid.h"
#include "core/records/profile.h"
#include "core/records/scheduledrecording.h"
#include "core/settings/downloadfolder.h"
#include "core/settings/settings.h"
#include "core/settings/settingskeys.h"
#include "core/text/translate.h"

#include <QCoroFuture>
#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace kelm {

namespace {

std::string utf8(const QString &text)
{
    return text.toStdString();
}

Result<Box *> openBox(BoxStore &store, const QString &name)
{
    return store.box(name);
}

BackupJson textOrNull(const std::optional<QString> &v)
{
    return v ? BackupJson(utf8(*v)) : BackupJson(nullptr);
}

// A UTC time ends in Z and a local one has no suffix, so the two stay distinguishable: 0 ms in UTC
// gives 1970-01-01T00:00:00.000Z.
QString isoText(const BoxDateTime &t)
{
    const QDateTime when = t.utc ? QDateTime::fromMSecsSinceEpoch(t.msSinceEpoch, Qt::UTC)
                                 : QDateTime::fromMSecsSinceEpoch(t.msSinceEpoch);
    return when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + (t.utc ? QStringLiteral("Z") : QString());
}

// On one line, with accented letters left as they are. Strict handling throws on text that is not
// valid UTF-8, so callers need a try block around it.
std::string jsonText(const BackupJson &json)
{
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
}

// Every key and value of a box that `keep` lets through, in its key order, as the text of a
// JSON object. Written member by member: the keys are distinct already, and an ordered_json
// object would look each new one up among those before it (a box of 100k keys took minutes).
// Integer keys (a box that is not keyed by text) come out as their decimal text.
Result<std::string> boxAsObjectText(BoxStore &store, const QString &name, bool (*keep)(const QString &))
{
    Result<Box *> box = openBox(store, name);
    if (!box)
        return box.error();
    Result<std::vector<std::pair<BoxKey, BoxValue>>> entries = (*box)->toMap();
    if (!entries)
        return entries.error();
    std::string out = "{";
    try {
        for (const auto &[key, value] : *entries) {
            const QString k = key.isText() ? key.toText() : QString::number(key.toInt());
            // A null filter lets every key through, as for the resume positions.
            if (keep && !keep(k))
                continue;
            Result<BackupJson> v = toBackupJson(value);
            if (!v)
                return makeError(QStringLiteral("%1.%2: %3").arg(name, k, v.errorMessage()));
            // The text starts as a lone brace, so a length above 1 means a member is already
            // written and a comma is due.
            if (out.size() > 1)
                out += ',';
            out += jsonText(BackupJson(utf8(k)));
            out += ':';
            out += jsonText(*v);
        }
    } catch (const std::exception &e) {
        return makeError(QString::fromUtf8(e.what()));
    }
    out += '}';
    return out;
}

Error restoreError(const QString &what)
{
    return makeError(RestoreFailedMessage + QStringLiteral(": ") + what);
}

// The JSON text inside a backup file: its Base64 decoded when it is Base64 of UTF-8, else the
// file's text itself. The file must be UTF-8 either way.
Result<QByteArray> backupJsonText(const QByteArray &fileBytes)
{
    QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = strict.decode(fileBytes);
    if (strict.hasError())
        return makeError(QStringLiteral("le fichier n'est pas un texte UTF-8"));
    // Decoding stops at the first character outside the Base64 alphabet, so a final line break
    // would fail it if it were not trimmed. Plain JSON fails at its opening brace and is taken as
    // text below.
    const QByteArray trimmed = fileBytes.trimmed();
    QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(trimmed, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    // Nothing at all is valid Base64 too; an empty file goes on as text and is left for the JSON
    // reader to refuse.
    if (decoded && !trimmed.isEmpty()) {
        QStringDecoder inner(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        (void)inner.decode(decoded.decoded);
        if (!inner.hasError())
            return decoded.decoded;
    }
    return text.toUtf8();
}

const BoxValue *member(const BoxValue &map, const char *name)
{
    return map.find(QString::fromLatin1(name));
}

// Reads one account and stops at the first member that does not fit. The index serves the
// messages, as in profiles[2]. The four texts must be present but may be empty; the two URLs and
// the id may be missing.
Result<RestoredProfile> readProfile(const BoxValue &element, int index)
{
    const QString where = QStringLiteral("profiles[%1]").arg(index);
    if (!element.isMap())
        return makeError(where + QStringLiteral(": un objet est attendu"));
    RestoredProfile p;
    const std::pair<const char *, QString *> texts[] = {
        {"name", &p.name}, {"host", &p.host}, {"username", &p.username}, {"password", &p.password}};
    for (const auto &[name, target] : texts) {
        const BoxValue *v = member(element, name);
        if (!v || !v->isText())
            return makeError(where + QStringLiteral(": \"%1\" manque ou n'est pas un texte").arg(QLatin1String(name)));
        *target = v->toText();
    }
    const std::pair<const char *, std::optional<QString> *> optionals[] = {{"m3uUrl", &p.m3uUrl},
                                                                          {"epgUrl", &p.epgUrl}};
    for (const auto &[name, target] : optionals) {
        const BoxValue *v = member(element, name);
        // The export writes null for an account without this URL, so null and a missing member
        // both mean there is none.
        if (!v || v->isNull())
            continue;
        if (!v->isText())
            return makeError(where + QStringLiteral(": \"%1\" n'est ni un texte ni null").arg(QLatin1String(name)));
        *target = v->toText();
    }
    for (const QString *text : {&p.name, &p.host, &p.username, &p.password})
        if (text->size() > MaxSettingTextLength)
            return makeError(where + QStringLiteral(": texte trop long"));
    for (const std::optional<QString> *text : {&p.m3uUrl, &p.epgUrl})
        if (*text && (*text)->size() > MaxSettingTextLength)
            return makeError(where + QStringLiteral(": texte trop long"));
    // A missing id is accepted and stays unset, but one that is present must be a valid text: null
    // is refused here, unlike for the URLs.
    if (const BoxValue *id = member(element, "id")) {
        if (!id->isText() || !isValidProfileId(id->toText()))
            return makeError(where + QStringLiteral(": \"id\" doit être un identifiant UUID"));
        p.id = id->toText();
    }
    return p;
}

// In the box's key order, so that writing them into the box's index costs one pass.
void sortByKey(std::vector<std::pair<BoxKey, BoxValue>> &entries)
{
    std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
}

// The members of an object of the backup (each key once: readBackupJson refuses a key twice).
Result<const BoxValue::Map *> objectMembers(const BoxValue &value, const char *name)
{
    const BoxValue::Map *map = value.as<BoxValue::Map>();
    if (!map)
        return makeError(QStringLiteral("%1: un objet est attendu").arg(QLatin1String(name)));
    return map;
}

// Takes the write by value, so that the coroutine's frame holds it for as long as the wait lasts.
QCoro::Task<Result<void>> awaitWrite(BoxWrite write)
{
    Result<void> done = co_await write;
    co_return done;
}

} // namespace

// Local time without a zone suffix, to the millisecond.
QString backupDateText(const QDateTime &local)
{
    return local.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// Precise to the minute: an export at 07:05 gives a name ending in _0705.iptv, and a second one in
// the same minute proposes the same name.
QString defaultBackupFileName(const QDateTime &local)
{
    return QStringLiteral("IPTV_Backup_") + local.toLocalTime().toString(QStringLiteral("yyyyMMdd_HHmm"))
           + QStringLiteral(".iptv");
}

// Adds the extension unless the name already has one of the two: home.json stays as it is,
// home.txt becomes home.txt.iptv.
QString backupTargetPath(const QString &chosen)
{
    if (chosen.endsWith(QStringLiteral(".iptv")) || chosen.endsWith(QStringLiteral(".json")))
        return chosen;
    return chosen + QStringLiteral(".iptv");
}

// Collects the boxes into a JSON object, except settings and resume, which are prepared as text
// and spliced in at the end. Any box that cannot be read or written as JSON fails the export, so
// no partial backup comes out.
Result<QByteArray> buildBackupJson(BoxStore &store, const QDateTime &localNow)
{
    BackupJson root = BackupJson::object();
    root["version"] = 1;
    root["date"] = utf8(backupDateText(localNow));

    Result<Box *> favorites = openBox(store, BoxNames::favorites);
    if (!favorites)
        return favorites.error();
    Result<BoxValue> ids = (*favorites)->get(QStringLiteral("ids"));
    if (!ids)
        return ids.error();
    // A store where no favourite was ever saved has no such entry; it exports an empty list, which
    // the restore accepts.
    if (ids->isNull()) {
        root["favorites"] = BackupJson::array();
    } else {
        Result<BackupJson> list = toBackupJson(*ids);
        if (!list)
            return makeError(QStringLiteral("favorites: ") + list.errorMessage());
        root["favorites"] = std::move(*list);
    }

    // The deployment's settings and this device's own stay out of a file people share.
    Result<std::string> settings = boxAsObjectText(store, BoxNames::settings, isExportedSetting);
    if (!settings)
        return settings.error();
    Result<std::string> resume = boxAsObjectText(store, BoxNames::resume, nullptr);
    if (!resume)
        return resume.error();

    Result<Box *> profilesBox = openBox(store, BoxNames::profiles);
    if (!profilesBox)
        return profilesBox.error();
    Result<std::vector<BoxValue>> profiles = (*profilesBox)->values();
    if (!profiles)
        return profiles.error();
    BackupJson profileList = BackupJson::array();
    for (const BoxValue &value : *profiles) {
        // A value that is not a record becomes a null pointer here, and a record of another type
        // fails the cast; both are passed over rather than failing the export.
        auto profile = std::dynamic_pointer_cast<Profile>(value.isRecord() ? *value.as<BoxValue::RecordPtr>()
                                                                           : BoxValue::RecordPtr());
        if (!profile)
            continue;
        BackupJson p = BackupJson::object();
        p["name"] = utf8(profile->name);
        p["host"] = utf8(profile->host);
        p["username"] = utf8(profile->username);
        p["password"] = utf8(profile->password);
        p["m3uUrl"] = textOrNull(profile->m3uUrl);
        p["epgUrl"] = textOrNull(profile->epgUrl);
        // Kept so that what refers to an account (its hidden groups, its items' favourites and
        // resume positions) still matches it after a restore.
        p["id"] = utf8(profile->id);
        profileList.push_back(std::move(p));
    }
    root["profiles"] = std::move(profileList);

    Result<Box *> schedulesBox = openBox(store, BoxNames::schedules);
    if (!schedulesBox)
        return schedulesBox.error();
    Result<std::vector<BoxValue>> schedules = (*schedulesBox)->values();
    if (!schedules)
        return schedules.error();
    BackupJson scheduleList = BackupJson::array();
    for (const BoxValue &value : *schedules) {
        // The same filter as for the accounts: whatever is not a scheduled recording is passed
        // over.
        auto schedule = std::dynamic_pointer_cast<ScheduledRecording>(
            value.isRecord() ? *value.as<BoxValue::RecordPtr>() : BoxValue::RecordPtr());
        if (!schedule)
            continue;
        BackupJson s = BackupJson::object();
        s["channelName"] = utf8(schedule->channelName);
        s["channelUrl"] = utf8(schedule->channelUrl);
        s["start"] = utf8(isoText(schedule->start));
        s["end"] = utf8(isoText(schedule->end));
        s["isActive"] = schedule->isActive;
        scheduleList.push_back(std::move(s));
    }
    root["schedules"] = std::move(scheduleList);

    // The conversion to text throws on invalid UTF-8; caught here, it becomes an error like the
    // others.
    try {
        // The members in their order, the two large ones as written above.
        std::string text = "{";
        for (const auto &[name, value] : root.items()) {
            if (text.size() > 1)
                text += ',';
            text += jsonText(BackupJson(name));
            text += ':';
            text += jsonText(value);
            // Favourites are set on both paths above, so this point is reached once and the order
            // is version, date, favorites, settings, resume, profiles, schedules. Removing or
            // renaming that member would drop the settings and resume positions from the file.
            if (name == "favorites") {
                text += ",\"settings\":" + *settings;
                text += ",\"resume\":" + *resume;
            }
        }
        text += '}';
        return QByteArray(text.data(), qsizetype(text.size()));
    } catch (const std::exception &e) {
        return makeError(QString::fromUtf8(e.what()));
    }
}

// The counterpart of backupJsonText, which undoes this encoding on the way in.
QByteArray encodeBackupFile(const QByteArray &json)
{
    return json.toBase64(QByteArray::Base64Encoding);
}

// A key without a label of its own is shown as it is.
QString restoreFolderLabel(const QString &key, const QString &languageCode)
{
    static const QHash<QString, QString> labels{{SettingsKeys::localMediaPath.name, QStringLiteral("local_media_label")},
                                                {SettingsKeys::recordingPath.name, QStringLiteral("recording_path_label")},
                                                {SettingsKeys::downloadPath.name, QStringLiteral("downloads_title")}};
    return labels.contains(key) ? translate(languageCode, labels.value(key)) : key;
}

// Builds the line shown after a restore: OK alone when everything was taken, else OK, a dash and
// one phrase for each thing left out, separated by dots. Counts of zero and empty lists add no
// phrase.
QString restoreMessage(const RestoreReport &report, const QString &languageCode)
{
    QStringList parts;
    if (!report.notTaken.isEmpty())
        parts << translate(languageCode, QStringLiteral("restore_not_taken"), QStringList{report.notTaken.join(QStringLiteral(", "))});
    if (!report.foldersKept.isEmpty()) {
        QStringList labels;
        for (const QString &key : report.foldersKept)
            labels << restoreFolderLabel(key, languageCode);
        parts << translate(languageCode, QStringLiteral("restore_folders_kept"), QStringList{labels.join(QStringLiteral(", "))});
    }
    if (report.ignoredKeys > 0)
        parts << translate(languageCode, QStringLiteral("restore_keys_ignored"), QStringList{QString::number(report.ignoredKeys)});
    if (report.droppedDownloads > 0)
        parts << translate(languageCode, QStringLiteral("restore_downloads_dropped"),
                           QStringList{QString::number(report.droppedDownloads)});
    if (parts.isEmpty())
        return QStringLiteral("OK");
    return QStringLiteral("OK — ") + parts.join(QStringLiteral(" · "));
}

// Checks a whole file against the context and returns what a restore would do. The store is not
// touched, so a refusal at any point leaves the configuration as it was. A section missing from
// the file stays unset in the plan, which means that part is left alone, unlike a section that is
// present but empty.
Result<RestorePlan> readBackupFile(const QByteArray &fileBytes, const RestoreContext &context)
{
    Result<QByteArray> text = backupJsonText(fileBytes);
    if (!text)
        return restoreError(text.errorMessage());
    Result<BoxValue> root = readBackupJson(*text);
    if (!root)
        return restoreError(QStringLiteral("ce n'est ni une sauvegarde ni un texte JSON (%1)").arg(root.errorMessage()));
    if (!root->isMap())
        return restoreError(QStringLiteral("le texte JSON n'est pas un objet"));

    RestorePlan plan;
    if (const BoxValue *favorites = member(*root, "favorites")) {
        // An empty array reads back as a general list, since it has no text to show its kind, so
        // it has to be accepted beside a list of texts.
        const BoxValue::List *empty = favorites->as<BoxValue::List>();
        if (!favorites->as<QStringList>() && !(empty && empty->empty()))
            return restoreError(QStringLiteral("favorites: une liste de textes est attendue"));
        // Favourites are kept in a box of their own, not among the settings; the check for
        // hiddenChannelIds is borrowed for its limits on length.
        if (Result<void> bounded = checkSettingsEntry(SettingsKeys::hiddenChannelIds.name, *favorites); !bounded)
            return restoreError(QStringLiteral("favorites: liste ou texte trop long"));
        plan.favorites = favorites->toTextList();
    }

    // The accounts first: per-profile settings are kept only for the accounts there will be.
    QSet<QString> accounts(context.profileIds.cbegin(), context.profileIds.cend());
    if (const BoxValue *profiles = member(*root, "profiles")) {
        const BoxValue::List *list = profiles->as<BoxValue::List>();
        if (!list)
            return restoreError(QStringLiteral("profiles: une liste est attendue"));
        if (qsizetype(list->size()) > MaxSettingElements)
            return restoreError(QStringLiteral("profiles: trop de comptes"));
        std::vector<RestoredProfile> restored;
        restored.reserve(list->size());
        // The accounts in the file will replace the present ones, so their ids no longer count.
        // Without a profiles section, the present ids stay valid for the settings below.
        accounts.clear();
        for (int index = 0; index < int(list->size()); ++index) {
            Result<RestoredProfile> p = readProfile((*list)[size_t(index)], index);
            if (!p)
                return restoreError(p.errorMessage());
            // An account without an id is restored all the same, but no per-profile setting in the
            // file can be matched to it.
            if (p->id) {
                // The id is what ties settings and favourites to an account, so two accounts
                // cannot share one.
                if (accounts.contains(*p->id))
                    return restoreError(QStringLiteral("profiles[%1]: l'identifiant %2 est déjà pris").arg(index).arg(*p->id));
                accounts.insert(*p->id);
            }
            restored.push_back(std::move(*p));
        }
        plan.profiles = std::move(restored);
    }

    if (const BoxValue *settings = member(*root, "settings")) {
        Result<const BoxValue::Map *> members = objectMembers(*settings, "settings");
        if (!members)
            return restoreError(members.errorMessage());
        std::vector<std::pair<BoxKey, BoxValue>> entries;
        for (const auto &[k, value] : **members) {
            const QString key = k.toText();
            const RestoreRule rule = restoreRuleOf(key);
            const auto stored = context.stored.constFind(key);
            // A value equal to the stored one changes nothing, so refusing it is not worth
            // reporting to the user.
            const bool same = stored != context.stored.constEnd() && *stored == value;
            // In this switch, continue drops the entry and moves to the next one, while break lets
            // it go on to the checks below.
            switch (rule) {
            case RestoreRule::Unknown:
            case RestoreRule::Device:
                // Counted rather than refused, so a file holding keys that do not apply here can
                // still be restored.
                ++plan.ignoredKeys;
                continue;
            case RestoreRule::Deployment:
                if (!same)
                    plan.notTaken << key;
                continue;
            case RestoreRule::Parental:
                // While the lock is on, a file cannot change the parental settings; a differing
                // value is reported as not taken. With the lock off they are treated like ordinary
                // settings.
                if (context.parentalLockOn) {
                    if (!same)
                        plan.notTaken << key;
                    continue;
                }
                break;
            case RestoreRule::Folder:
            case RestoreRule::Take:
                break;
            }
            // A setting tied to a profile is kept if that profile will exist after the restore.
            // The key \"default\" stands for no particular account and passes without a match.
            if (const std::optional<QString> profileKey = profileKeyOfSetting(key);
                profileKey && *profileKey != QStringLiteral("default") && !accounts.contains(*profileKey)) {
                ++plan.ignoredKeys;
                continue;
            }
            // Comes after the rules above, so a malformed value under a key that is dropped anyway
            // does not refuse the file, while one under a key to be restored does.
            if (Result<void> checked = checkSettingsEntry(key, value); !checked)
                return restoreError(checked.errorMessage());
            // Folders are set aside with both paths, so that the user can be asked before one
            // replaces the other. A path equal to the current one needs no question and is left
            // out.
            if (rule == RestoreRule::Folder) {
                const QString current = stored != context.stored.constEnd() ? stored->toText() : QString();
                if (value.toText() != current)
                    plan.folders.push_back({key, current, value.toText()});
                continue;
            }
            // Held apart because the list is filtered by the download folder, which is not settled
            // until the question about folders is answered.
            if (key == SettingsKeys::downloadsList.name && value.isList()) {
                plan.downloads = *value.as<BoxValue::List>();
                continue;
            }
            entries.emplace_back(key, value);
        }
        sortByKey(entries);
        plan.settings = std::move(entries);
    }

    if (const BoxValue *resume = member(*root, "resume")) {
        Result<const BoxValue::Map *> members = objectMembers(*resume, "resume");
        if (!members)
            return restoreError(members.errorMessage());
        std::vector<std::pair<BoxKey, BoxValue>> entries;
        entries.reserve((*members)->size());
        for (const auto &[k, value] : **members) {
            const QString key = k.toText();
            // One bad resume position refuses the whole file; entries are not skipped one by one.
            if (Result<void> checked = checkResumeEntry(key, value); !checked)
                return restoreError(checked.errorMessage());
            entries.emplace_back(key, value);
        }
        sortByKey(entries);
        plan.resume = std::move(entries);
    }
    // "version", "date" and "schedules" are not read: scheduled recordings are never restored.
    return plan;
}

// Runs on a pool thread and owns its path and context, so it neither reads the store nor depends
// on the caller's variables. Each failure already carries the general restore message.
QFuture<Result<std::shared_ptr<RestorePlan>>> readBackupInBackground(QString path, RestoreContext context)
{
    return QtConcurrent::run([path = std::move(path), context = std::move(context)]() -> Result<std::shared_ptr<RestorePlan>> {
        try {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return restoreError(QStringLiteral("lecture impossible (%1)").arg(file.errorString()));
            // A configuration is small; a huge file is not one of ours.
            constexpr qint64 MaxBackupBytes = 64 * 1024 * 1024;
            // The limit is 67108864 bytes; a file of exactly that size is still read. The size is
            // checked before the content is loaded into memory.
            if (file.size() > MaxBackupBytes)
                return restoreError(QStringLiteral("fichier trop grand"));
            Result<RestorePlan> plan = readBackupFile(file.readAll(), context);
            if (!plan)
                return plan.error();
            return std::make_shared<RestorePlan>(std::move(*plan));
        } catch (const std::bad_alloc &) {
            return restoreError(QStringLiteral("mémoire insuffisante"));
        } catch (const std::exception &e) {
            return restoreError(QString::fromLocal8Bit(e.what()));
        }
    });
}

// Writes favourites, then settings, resume positions and accounts, waiting for each before the
// next. The first failure ends the restore, with the earlier boxes already written. The plan is
// taken by value because the coroutine uses it across its waits; the store is a plain pointer and
// must outlive them.
QCoro::Task<Result<RestoreReport>> applyRestore(BoxStore *store, RestorePlan plan, bool takeFolders)
{
    RestoreReport report;
    report.notTaken = plan.notTaken;
    report.ignoredKeys = plan.ignoredKeys;
    if (plan.favorites) {
        Result<Box *> box = openBox(*store, BoxNames::favorites);
        if (!box)
            co_return box.error();
        BoxWrite write = (*box)->put(QStringLiteral("ids"), BoxValue(*plan.favorites));
        Result<void> written = co_await write;
        if (!written)
            co_return written.error();
    }

    std::vector<std::pair<BoxKey, BoxValue>> settings;
    if (plan.settings)
        settings = std::move(*plan.settings);
    // Starts from the folder in force and follows the restored one if it is taken, so that the
    // downloads below are filtered by the folder that will apply afterwards. With folders refused,
    // the list is measured against the present one.
    QString downloadPath = Settings(store).value(SettingsKeys::downloadPath);
    for (const RestoredFolder &folder : plan.folders) {
        if (!takeFolders) {
            report.foldersKept << folder.key;
            continue;
        }
        settings.emplace_back(folder.key, folder.restored);
        if (folder.key == SettingsKeys::downloadPath.name)
            downloadPath = folder.restored;
    }
    // Entries that do not belong under the final folder are left out, and their number goes into
    // the report.
    if (plan.downloads)
        settings.emplace_back(SettingsKeys::downloadsList.name,
                              keepDownloadsInside(*plan.downloads, downloadFolderFor(downloadPath), &report.droppedDownloads));

    // Both boxes take the same steps. Their entries are put beside what is stored, so a key absent
    // from the file keeps its present value, unlike the accounts, which are replaced as a whole.
    const std::pair<std::vector<std::pair<BoxKey, BoxValue>> *, const QString *> merged[] = {
        {&settings, &BoxNames::settings}, {plan.resume ? &*plan.resume : nullptr, &BoxNames::resume}};
    for (const auto &[entries, name] : merged) {
        if (!entries || entries->empty())
            continue;
        Result<Box *> box = openBox(*store, *name);
        if (!box)
            co_return box.error();
        // Shared with the background encoding, which reads the entries while this coroutine waits;
        // they are moved out once it has finished.
        auto puts = std::make_shared<std::vector<std::pair<BoxKey, BoxValue>>>(std::move(*entries));
        QFuture<BoxEncodedFrames> encoding = (*box)->encodeInBackground(puts);
        BoxEncodedFrames frames = co_await encoding;
        // The box is looked up again after the wait instead of relying on a pointer obtained
        // before it, since other code may have run in between.
        Result<Box *> again = openBox(*store, *name);
        if (!again)
            co_return again.error();
        BoxWrite write = (*again)->putAll(std::move(*puts), std::move(frames));
        Result<void> written = co_await write;
        if (!written)
            co_return written.error();
    }
    // Without a profiles section the present accounts stay. An empty section is not the same: it
    // goes on and replaces them with none.
    if (!plan.profiles)
        co_return report;

    Result<Box *> box = openBox(*store, BoxNames::profiles);
    if (!box)
        co_return box.error();
    std::vector<BoxValue> restored;
    restored.reserve(plan.profiles->size());
    for (RestoredProfile &p : *plan.profiles)
        restored.emplace_back(std::make_shared<Profile>(p.id, p.name, p.host, p.username, p.password, p.m3uUrl,
                                                        p.epgUrl));
    // The new accounts take the place of the old ones in one step: a crash or a power cut
    // leaves either list whole, never a part of the new one without the old.
    QFuture<BoxEncodedValues> encoding = (*box)->encodeInBackground(std::move(restored), 0);
    BoxEncodedValues encoded = co_await encoding;
    // Looked up again after the wait, for the same reason as above.
    Result<Box *> again = openBox(*store, BoxNames::profiles);
    if (!again)
        co_return again.error();
    BoxWrite replacing = (*again)->replaceAll(std::move(encoded));
    Result<void> replaced = co_await replacing;
    if (!replaced)
        co_return replaced.error();
    co_return report;
}

// Returns true once the file is written and false when the user cancels the dialog; a failure is
// an error. The backup is built before the dialog opens, so it shows the configuration at the
// moment of the request, and a failed build asks the user nothing.
QCoro::Task<Result<bool>> exportConfiguration(BoxStore *store, std::shared_ptr<FileDialogs> dialogs,
                                              const Clock &clock)
{
    // Read once, so that the date inside the file and the one in its proposed name agree. The
    // clock is not used after the first wait.
    const QDateTime now = clock.now();
    Result<QByteArray> json = buildBackupJson(*store, now);
    if (!json) {
        qCWarning(lcCore).noquote() << "Erreur Backup Export: " + json.errorMessage();
        co_return makeError(ExportFailedMessage + json.errorMessage());
    }
    const QByteArray content = encodeBackupFile(*json);
    QCoro::Task<std::optional<QString>> asking =
        dialogs->saveFile(QStringLiteral("Sauvegarder la configuration"), defaultBackupFileName(now),
                          {QStringLiteral("Sauvegarde (*.iptv *.json)")});
    std::optional<QString> chosen = co_await std::move(asking);
    if (!chosen)
        co_return false;

    const QString path = backupTargetPath(*chosen);
    // The content goes to a temporary file that takes the chosen name on commit, so a failed
    // export leaves an earlier backup under that name intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        const QString cause = file.errorString();
        qCWarning(lcCore).noquote() << "Erreur Backup Export: " + cause;
        co_return makeError(ExportFailedMessage + cause);
    }
    qCInfo(lcCore).noquote() << "💾 Sauvegarde écrite: " + path;
    co_return true;
}

// Gives an empty optional when the user backs out of the file dialog or the folder question, and a
// report when the restore went through. Both exits come before the first write.
QCoro::Task<Result<std::optional<RestoreReport>>> importConfiguration(BoxStore *store,
                                                                      std::shared_ptr<FileDialogs> dialogs,
                                                                      RestoreFolderQuestion askFolders)
{
    QCoro::Task<std::optional<QString>> asking =
        dialogs->pickFile({QStringLiteral("Sauvegarde (*.iptv *.json *.txt)")});
    std::optional<QString> chosen = co_await std::move(asking);
    if (!chosen)
        co_return std::optional<RestoreReport>();

    // The context is taken from the store here, before the work moves to another thread.
    QFuture<Result<std::shared_ptr<RestorePlan>>> reading = readBackupInBackground(*chosen, restoreContextOf(*store));
    Result<std::shared_ptr<RestorePlan>> plan = co_await reading;
    if (!plan) {
        qCWarning(lcCore).noquote() << "Erreur Backup Import: " + plan.errorMessage();
        co_return plan.error();
    }
    bool takeFolders = false;
    // The question is put when some folder differs and the caller supplied a way to ask. Without
    // one the folders stay as they are, and the report names them.
    if (!(*plan)->folders.empty() && askFolders) {
        QCoro::Task<std::optional<bool>> question = askFolders((*plan)->folders);
        const std::optional<bool> answer = co_await std::move(question);
        if (!answer)
            co_return std::optional<RestoreReport>();
        takeFolders = *answer;
    }
    QCoro::Task<Result<RestoreReport>> applying = applyRestore(store, std::move(**plan), takeFolders);
    Result<RestoreReport> applied = co_await std::move(applying);
    if (!applied) {
        qCWarning(lcCore).noquote() << "Erreur Backup Import: " + applied.errorMessage();
        // Errors from applying the plan come bare and get the general message here; those from
        // reading it have it already and are returned as they are above.
        co_return restoreError(applied.errorMessage());
    }
    qCInfo(lcCore) << "♻️ Configuration restaurée";
    co_return std::optional<RestoreReport>(std::move(*applied));
}

// Empties the channels box, deletes the cache box of each given profile, then removes the two
// markers of what was last loaded. The markers go last, so a failure earlier on leaves them in
// place.
QCoro::Task<Result<void>> clearContentCache(BoxStore *store, QStringList profileIds)
{
    Result<Box *> channels = openBox(*store, BoxNames::channels);
    if (!channels)
        co_return channels.error();
    QFuture<Result<int>> clearing = (*channels)->clear();
    Result<int> cleared = co_await clearing;
    if (!cleared)
        co_return cleared.error();

    for (const QString &id : profileIds) {
        Result<QString> name = profileCacheBoxName(id);
        if (!name)
            continue; // an id that names no box of ours
        // A profile whose content was never cached has no box on disk, which is no failure.
        if (!store->exists(*name))
            continue;
        if (Result<void> deleted = store->deleteFromDisk(*name); !deleted)
            co_return deleted;
    }

    const Settings settings(store);
    QCoro::Task<Result<void>> removingLoaded = awaitWrite(settings.remove(SettingsKeys::lastLoadedProfileId));
    Result<void> removedLoaded = co_await std::move(removingLoaded);
    if (!removedLoaded)
        co_return removedLoaded;
    QCoro::Task<Result<void>> removingEpg = awaitWrite(settings.remove(SettingsKeys::lastEpgUpdate));
    Result<void> removedEpg = co_await std::move(removingEpg);
    co_return removedEpg;
}

} // namespace kelm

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
#include "core/settings/settings.h"
#include "core/settings/settingskeys.h"

#include <QCoroFuture>
#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>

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

QString isoText(const BoxDateTime &t)
{
    const QDateTime when = t.utc ? QDateTime::fromMSecsSinceEpoch(t.msSinceEpoch, Qt::UTC)
                                 : QDateTime::fromMSecsSinceEpoch(t.msSinceEpoch);
    return when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + (t.utc ? QStringLiteral("Z") : QString());
}

// Every key and value of a box, in its key order, as a JSON object. Integer keys (a box that is
// not keyed by text) come out as their decimal text.
Result<BackupJson> boxAsObject(BoxStore &store, const QString &name)
{
    Result<Box *> box = openBox(store, name);
    if (!box)
        return box.error();
    Result<std::vector<std::pair<BoxKey, BoxValue>>> entries = (*box)->toMap();
    if (!entries)
        return entries.error();
    BackupJson out = BackupJson::object();
    for (const auto &[key, value] : *entries) {
        const QString k = key.isText() ? key.toText() : QString::number(key.toInt());
        Result<BackupJson> v = toBackupJson(value);
        if (!v)
            return makeError(QStringLiteral("%1.%2: %3").arg(name, k, v.errorMessage()));
        out[utf8(k)] = std::move(*v);
    }
    return out;
}

Error restoreError(const QString &what)
{
    return makeError(RestoreFailedMessage + QStringLiteral(": ") + what);
}

std::optional<QString> jsonText(const BackupJson &json)
{
    if (!json.is_string())
        return std::nullopt;
    const auto &s = json.get_ref<const std::string &>();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The JSON text inside a backup file: its Base64 decoded when it is Base64 of UTF-8, else the
// file's text itself. The file must be UTF-8 either way.
Result<QByteArray> backupJsonText(const QByteArray &fileBytes)
{
    QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = strict.decode(fileBytes);
    if (strict.hasError())
        return makeError(QStringLiteral("le fichier n'est pas un texte UTF-8"));
    const QByteArray trimmed = fileBytes.trimmed();
    QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(trimmed, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (decoded && !trimmed.isEmpty()) {
        QStringDecoder inner(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        (void)inner.decode(decoded.decoded);
        if (!inner.hasError())
            return decoded.decoded;
    }
    return text.toUtf8();
}

Result<RestoredProfile> readProfile(const BackupJson &element, int index)
{
    const QString where = QStringLiteral("profiles[%1]").arg(index);
    if (!element.is_object())
        return makeError(where + QStringLiteral(": un objet est attendu"));
    RestoredProfile p;
    const std::pair<const char *, QString *> texts[] = {
        {"name", &p.name}, {"host", &p.host}, {"username", &p.username}, {"password", &p.password}};
    for (const auto &[member, target] : texts) {
        auto it = element.find(member);
        std::optional<QString> v = it != element.end() ? jsonText(*it) : std::nullopt;
        if (!v)
            return makeError(where + QStringLiteral(": \"%1\" manque ou n'est pas un texte").arg(QLatin1String(member)));
        *target = *v;
    }
    const std::pair<const char *, std::optional<QString> *> optionals[] = {{"m3uUrl", &p.m3uUrl},
                                                                          {"epgUrl", &p.epgUrl}};
    for (const auto &[member, target] : optionals) {
        auto it = element.find(member);
        if (it == element.end() || it->is_null())
            continue;
        std::optional<QString> v = jsonText(*it);
        if (!v)
            return makeError(where + QStringLiteral(": \"%1\" n'est ni un texte ni null").arg(QLatin1String(member)));
        *target = *v;
    }
    if (auto it = element.find("id"); it != element.end()) {
        std::optional<QString> id = jsonText(*it);
        if (!id || !isValidProfileId(*id))
            return makeError(where + QStringLiteral(": \"id\" doit être un identifiant UUID"));
        p.id = *id;
    }
    return p;
}

QCoro::Task<Result<void>> awaitWrite(BoxWrite write)
{
    Result<void> done = co_await write;
    co_return done;
}

} // namespace

QString backupDateText(const QDateTime &local)
{
    return local.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QString defaultBackupFileName(const QDateTime &local)
{
    return QStringLiteral("IPTV_Backup_") + local.toLocalTime().toString(QStringLiteral("yyyyMMdd_HHmm"))
           + QStringLiteral(".iptv");
}

QString backupTargetPath(const QString &chosen)
{
    if (chosen.endsWith(QStringLiteral(".iptv")) || chosen.endsWith(QStringLiteral(".json")))
        return chosen;
    return chosen + QStringLiteral(".iptv");
}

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
    if (ids->isNull()) {
        root["favorites"] = BackupJson::array();
    } else {
        Result<BackupJson> list = toBackupJson(*ids);
        if (!list)
            return makeError(QStringLiteral("favorites: ") + list.errorMessage());
        root["favorites"] = std::move(*list);
    }

    Result<BackupJson> settings = boxAsObject(store, BoxNames::settings);
    if (!settings)
        return settings.error();
    root["settings"] = std::move(*settings);
    Result<BackupJson> resume = boxAsObject(store, BoxNames::resume);
    if (!resume)
        return resume.error();
    root["resume"] = std::move(*resume);

    Result<Box *> profilesBox = openBox(store, BoxNames::profiles);
    if (!profilesBox)
        return profilesBox.error();
    Result<std::vector<BoxValue>> profiles = (*profilesBox)->values();
    if (!profiles)
        return profiles.error();
    BackupJson profileList = BackupJson::array();
    for (const BoxValue &value : *profiles) {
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

    try {
        const std::string text = root.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
        return QByteArray(text.data(), qsizetype(text.size()));
    } catch (const std::exception &e) {
        return makeError(QString::fromUtf8(e.what()));
    }
}

QByteArray encodeBackupFile(const QByteArray &json)
{
    return json.toBase64(QByteArray::Base64Encoding);
}

Result<RestorePlan> readBackupFile(const QByteArray &fileBytes, const RestoreChecks &extra)
{
    Result<QByteArray> text = backupJsonText(fileBytes);
    if (!text)
        return restoreError(text.errorMessage());
    BackupJson root = BackupJson::parse(text->constBegin(), text->constEnd(), nullptr, false);
    if (root.is_discarded())
        return restoreError(QStringLiteral("ce n'est ni une sauvegarde ni un texte JSON"));
    if (!root.is_object())
        return restoreError(QStringLiteral("le texte JSON n'est pas un objet"));

    RestorePlan plan;
    if (auto it = root.find("favorites"); it != root.end()) {
        if (!it->is_array())
            return restoreError(QStringLiteral("favorites: une liste de textes est attendue"));
        QStringList ids;
        for (const BackupJson &element : *it) {
            std::optional<QString> id = jsonText(element);
            if (!id)
                return restoreError(QStringLiteral("favorites: une liste de textes est attendue"));
            ids << *id;
        }
        plan.favorites = std::move(ids);
    }

    if (auto it = root.find("settings"); it != root.end()) {
        if (!it->is_object())
            return restoreError(QStringLiteral("settings: un objet est attendu"));
        std::vector<std::pair<QString, BoxValue>> entries;
        for (const auto &[k, member] : it->items()) {
            const QString key = QString::fromStdString(k);
            Result<BoxValue> value = fromBackupJson(member);
            if (!value)
                return restoreError(QStringLiteral("settings.%1: %2").arg(key.left(80), value.errorMessage()));
            if (Result<void> checked = checkSettingsEntry(key, *value, extra); !checked)
                return restoreError(checked.errorMessage());
            entries.emplace_back(key, std::move(*value));
        }
        plan.settings = std::move(entries);
    }

    if (auto it = root.find("resume"); it != root.end()) {
        if (!it->is_object())
            return restoreError(QStringLiteral("resume: un objet est attendu"));
        std::vector<std::pair<QString, BoxValue>> entries;
        for (const auto &[k, member] : it->items()) {
            const QString key = QString::fromStdString(k);
            Result<BoxValue> value = fromBackupJson(member);
            if (!value)
                return restoreError(QStringLiteral("resume.%1: %2").arg(key.left(80), value.errorMessage()));
            if (Result<void> checked = checkResumeEntry(key, *value); !checked)
                return restoreError(checked.errorMessage());
            entries.emplace_back(key, std::move(*value));
        }
        plan.resume = std::move(entries);
    }

    if (auto it = root.find("profiles"); it != root.end()) {
        if (!it->is_array())
            return restoreError(QStringLiteral("profiles: une liste est attendue"));
        std::vector<RestoredProfile> profiles;
        QSet<QString> seen;
        int index = 0;
        for (const BackupJson &element : *it) {
            Result<RestoredProfile> p = readProfile(element, index);
            if (!p)
                return restoreError(p.errorMessage());
            if (p->id) {
                if (seen.contains(*p->id))
                    return restoreError(QStringLiteral("profiles[%1]: l'identifiant %2 est déjà pris").arg(index).arg(*p->id));
                seen.insert(*p->id);
            }
            profiles.push_back(std::move(*p));
            ++index;
        }
        plan.profiles = std::move(profiles);
    }
    // "version", "date" and "schedules" are not read: scheduled recordings are never restored.
    return plan;
}

QCoro::Task<Result<void>> applyRestore(BoxStore *store, RestorePlan plan)
{
    if (plan.favorites) {
        Result<Box *> box = openBox(*store, BoxNames::favorites);
        if (!box)
            co_return box.error();
        BoxWrite write = (*box)->put(QStringLiteral("ids"), BoxValue(*plan.favorites));
        Result<void> written = co_await write;
        if (!written)
            co_return written;
    }
    const std::pair<std::optional<std::vector<std::pair<QString, BoxValue>>> *, const QString *> merged[] = {
        {&plan.settings, &BoxNames::settings}, {&plan.resume, &BoxNames::resume}};
    for (const auto &[entries, name] : merged) {
        if (!*entries)
            continue;
        Result<Box *> box = openBox(*store, *name);
        if (!box)
            co_return box.error();
        std::vector<std::pair<BoxKey, BoxValue>> puts;
        puts.reserve((*entries)->size());
        for (auto &[key, value] : **entries)
            puts.emplace_back(BoxKey(key), std::move(value));
        BoxWrite write = (*box)->putAll(std::move(puts));
        Result<void> written = co_await write;
        if (!written)
            co_return written;
    }
    if (!plan.profiles)
        co_return Result<void>();

    Result<Box *> box = openBox(*store, BoxNames::profiles);
    if (!box)
        co_return box.error();
    Result<std::vector<BoxValue>> before = (*box)->values();
    if (!before)
        co_return before.error();
    // Fresh copies of the stored accounts, to put back should the new ones not reach the file.
    std::vector<BoxValue> previous;
    for (const BoxValue &value : *before) {
        auto p = std::dynamic_pointer_cast<Profile>(value.isRecord() ? *value.as<BoxValue::RecordPtr>()
                                                                     : BoxValue::RecordPtr());
        if (p)
            previous.emplace_back(std::make_shared<Profile>(p->id, p->name, p->host, p->username, p->password,
                                                            p->m3uUrl, p->epgUrl));
    }
    std::vector<BoxValue> restored;
    for (RestoredProfile &p : *plan.profiles)
        restored.emplace_back(std::make_shared<Profile>(p.id, p.name, p.host, p.username, p.password, p.m3uUrl,
                                                        p.epgUrl));

    QFuture<Result<int>> clearing = (*box)->clear();
    Result<int> cleared = co_await clearing;
    if (!cleared)
        co_return cleared.error();
    if (restored.empty())
        co_return Result<void>();
    BoxWrite adding = (*box)->addAll(std::move(restored)).second;
    Result<void> added = co_await adding;
    if (added)
        co_return added;

    qCWarning(lcCore).noquote() << "⚠️ Restauration des profils échouée, anciens profils remis: " + added.errorMessage();
    Result<Box *> again = openBox(*store, BoxNames::profiles);
    if (again) {
        QFuture<Result<int>> reclearing = (*again)->clear();
        Result<int> recleared = co_await reclearing;
        if (recleared && !previous.empty()) {
            BoxWrite putBack = (*again)->addAll(std::move(previous)).second;
            Result<void> back = co_await putBack;
            if (!back)
                qCWarning(lcCore).noquote() << "⚠️ Profils non remis: " + back.errorMessage();
        }
    }
    co_return added;
}

QCoro::Task<Result<bool>> exportConfiguration(BoxStore *store, std::shared_ptr<FileDialogs> dialogs,
                                              const Clock &clock)
{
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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        const QString cause = file.errorString();
        qCWarning(lcCore).noquote() << "Erreur Backup Export: " + cause;
        co_return makeError(ExportFailedMessage + cause);
    }
    qCInfo(lcCore).noquote() << "💾 Sauvegarde écrite: " + path;
    co_return true;
}

QCoro::Task<Result<bool>> importConfiguration(BoxStore *store, std::shared_ptr<FileDialogs> dialogs,
                                              RestoreChecks extra)
{
    QCoro::Task<std::optional<QString>> asking =
        dialogs->pickFile({QStringLiteral("Sauvegarde (*.iptv *.json *.txt)")});
    std::optional<QString> chosen = co_await std::move(asking);
    if (!chosen)
        co_return false;

    QFile file(*chosen);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcCore).noquote() << "Erreur Backup Import: " + file.errorString();
        co_return restoreError(QStringLiteral("lecture impossible (%1)").arg(file.errorString()));
    }
    // A configuration is small; a huge file is not one of ours.
    constexpr qint64 MaxBackupBytes = 64 * 1024 * 1024;
    if (file.size() > MaxBackupBytes)
        co_return restoreError(QStringLiteral("fichier trop grand"));
    Result<RestorePlan> plan = readBackupFile(file.readAll(), extra);
    if (!plan) {
        qCWarning(lcCore).noquote() << "Erreur Backup Import: " + plan.errorMessage();
        co_return plan.error();
    }
    QCoro::Task<Result<void>> applying = applyRestore(store, std::move(*plan));
    Result<void> applied = co_await std::move(applying);
    if (!applied) {
        qCWarning(lcCore).noquote() << "Erreur Backup Import: " + applied.errorMessage();
        co_return restoreError(applied.errorMessage());
    }
    qCInfo(lcCore) << "♻️ Configuration restaurée";
    co_return true;
}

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

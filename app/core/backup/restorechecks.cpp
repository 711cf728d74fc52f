#include "core/backup/restorechecks.h"

#include "core/box/boxtypes.h"
#include "core/profiles/profileid.h"
#include "core/resume/resumeentry.h"
#include "core/settings/settingskeys.h"

#include <QRegularExpression>

#include <algorithm>

#include <vector>

namespace kelm {

namespace {

namespace K = SettingsKeys;

struct KindRule {
    QString name;
    bool (*matches)(const BoxValue &);
    const char *kind;
};

template <typename T>
KindRule rule(const Setting<T> &key)
{
    return {key.name, [](const BoxValue &v) { return SettingKind<T>::matches(v, SettingRead::Strict); },
            SettingKind<T>::name};
}

template <typename T>
KindRule rule(const SettingFamily<T> &family)
{
    return {family.prefix, [](const BoxValue &v) { return SettingKind<T>::matches(v, SettingRead::Strict); },
            SettingKind<T>::name};
}

// Every key of settingsBox the app reads, with the kind its readers expect.
const std::vector<KindRule> &knownKeys()
{
    static const std::vector<KindRule> rules{
        rule(K::xtreamHost), rule(K::xtreamUser), rule(K::xtreamPass), rule(K::m3uUrl), rule(K::epgUrl),
        rule(K::localMediaPath), rule(K::activeProfileIds), rule(K::lastEpgUpdate), rule(K::tmdbApiBase),
        rule(K::tmdbImageBase), rule(K::tmdbApiKey), rule(K::recordingPath), rule(K::recordingFormat),
        rule(K::downloadPath), rule(K::downloadsList), rule(K::lastUpdateInfo), rule(K::updateHost),
        rule(K::updatePublisher), rule(K::speedTestHost), rule(K::lastChannelId), rule(K::autoLaunch),
        rule(K::streamTimeout), rule(K::replayFormat), rule(K::interpolationMode), rule(K::controlsHideDelay),
        rule(K::epgOpacity), rule(K::imagesCacheMb), rule(K::pipX), rule(K::pipY), rule(K::pipW), rule(K::pipH),
        rule(K::multiviewSlots), rule(K::enableHwdec), rule(K::bufferMode), rule(K::keyMapping),
        rule(K::accentColor), rule(K::lockedGroups), rule(K::parentalPin), rule(K::parentalActive),
        rule(K::appLanguage), rule(K::sidebarAutohideDelay), rule(K::contentLang), rule(K::hiddenChannelIds),
    };
    return rules;
}

// The per-profile keys: the prefix, then a profile id or "default".
const std::vector<KindRule> &profileFamilies()
{
    static const std::vector<KindRule> rules{rule(K::hiddenGroups), rule(K::groupOrder)};
    return rules;
}

Error invalid(const QString &where, const QString &what)
{
    return makeError(QStringLiteral("%1: %2").arg(where, what));
}

bool isText(const BoxValue *v)
{
    return v && v->isText();
}

bool isTextOrNull(const BoxValue *v)
{
    return !v || v->isNull() || v->isText();
}

// The part of a path after its last separator, whichever the platform's.
QString fileNameOf(const QString &path)
{
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

bool isAbsolutePath(const QString &path)
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[\\\\/]"));
    return path.startsWith(QLatin1Char('/')) || path.startsWith(QStringLiteral("\\\\"))
           || drive.match(path).hasMatch();
}

bool hasParentStep(const QString &path)
{
    static const QRegularExpression parent(QStringLiteral("(^|[\\\\/])\\.\\.([\\\\/]|$)"));
    return parent.match(path).hasMatch();
}

Result<void> checkDownloadJob(const BoxValue &job, int index)
{
    const QString where = QStringLiteral("downloads_list[%1]").arg(index);
    if (!job.isMap())
        return invalid(where, QStringLiteral("une tâche doit être une table"));
    for (QStringView key : {u"id", u"cid", u"name", u"url"})
        if (!isText(job.find(key)))
            return invalid(where, QStringLiteral("\"%1\" manque ou n'est pas un texte").arg(key));
    if (job.find(u"url")->toText().trimmed().isEmpty())
        return invalid(where, QStringLiteral("\"url\" est vide"));
    for (QStringView key : {u"logo", u"path", u"error"})
        if (!isTextOrNull(job.find(key)))
            return invalid(where, QStringLiteral("\"%1\" n'est ni un texte ni null").arg(key));

    const BoxValue *status = job.find(u"status");
    if (!status || !status->isInt() || status->toInt() < 0 || status->toInt() > 4)
        return invalid(where, QStringLiteral("\"status\" doit être un entier de 0 à 4"));
    const BoxValue *progress = job.find(u"progress");
    if (!progress || !progress->isNumber())
        return invalid(where, QStringLiteral("\"progress\" doit être un nombre"));
    const BoxValue *ts = job.find(u"ts");
    if (!ts || !ts->isInt() || ts->toInt() > box::MaxDateTimeMs || ts->toInt() < -box::MaxDateTimeMs)
        return invalid(where, QStringLiteral("\"ts\" doit être une date en millisecondes"));
    const BoxValue *size = job.find(u"size");
    if (size && !size->isNull() && !size->isInt())
        return invalid(where, QStringLiteral("\"size\" doit être un entier"));

    // The format ends up in a file name and in ffmpeg's arguments: a plain extension only.
    QString format = QStringLiteral("mp4");
    if (const BoxValue *fmt = job.find(u"fmt"); fmt && !fmt->isNull()) {
        static const QRegularExpression extension(QStringLiteral("^[A-Za-z0-9]{1,8}$"));
        if (!fmt->isText() || !extension.match(fmt->toText()).hasMatch())
            return invalid(where, QStringLiteral("\"fmt\" doit être une extension de fichier (lettres et chiffres)"));
        format = fmt->toText();
    }
    // A finished job's file is deleted with the job: it must be a download file, never any
    // other file a backup might name.
    if (const BoxValue *path = job.find(u"path"); path && path->isText()) {
        const QString p = path->toText();
        const QString name = fileNameOf(p);
        if (!isAbsolutePath(p) || hasParentStep(p) || !name.startsWith(QStringLiteral("DL_"))
            || !name.endsWith(QLatin1Char('.') + format) || name.size() <= 4 + format.size())
            return invalid(where, QStringLiteral("\"path\" doit nommer un fichier de téléchargement DL_….%1").arg(format));
    }
    return {};
}

} // namespace

bool isWellFormedSettingsKey(const QString &key)
{
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_.\\-]+$"));
    return !key.isEmpty() && key.toUtf8().size() <= 255 && form.match(key).hasMatch();
}

Result<void> checkSettingsEntry(const QString &key, const BoxValue &value, const RestoreChecks &extra)
{
    const QString where = QStringLiteral("settings.%1").arg(key);
    if (!isWellFormedSettingsKey(key))
        return makeError(QStringLiteral("settings: clé mal formée \"%1\"").arg(key.left(80)));

    bool known = false;
    for (const KindRule &r : knownKeys()) {
        if (r.name != key)
            continue;
        known = true;
        if (!r.matches(value))
            return invalid(where, QStringLiteral("%1 attendu").arg(QString::fromUtf8(r.kind)));
    }
    for (const KindRule &r : profileFamilies()) {
        if (!key.startsWith(r.name))
            continue;
        const QString suffix = key.mid(r.name.size());
        if (suffix != QStringLiteral("default") && !isValidProfileId(suffix))
            return invalid(where, QStringLiteral("la clé doit finir par un identifiant de profil ou \"default\""));
        known = true;
        if (!r.matches(value))
            return invalid(where, QStringLiteral("%1 attendu").arg(QString::fromUtf8(r.kind)));
    }
    if (known && key == K::downloadsList.name && !value.isNull()) {
        if (Result<void> jobs = checkDownloadsList(value); !jobs)
            return jobs;
    }
    if (auto it = extra.constFind(key); it != extra.constEnd() && *it) {
        if (Result<void> checked = (*it)(value); !checked)
            return invalid(where, checked.errorMessage());
    }
    return {};
}

Result<void> checkDownloadsList(const BoxValue &value)
{
    const BoxValue::List *jobs = value.as<BoxValue::List>();
    if (!jobs)
        return makeError(QStringLiteral("downloads_list: une liste de tâches est attendue"));
    for (int i = 0; i < int(jobs->size()); ++i)
        if (Result<void> job = checkDownloadJob((*jobs)[i], i); !job)
            return job;
    return {};
}

Result<void> checkResumeEntry(const QString &key, const BoxValue &value)
{
    if (key.isEmpty() || key.toUtf8().size() > 255)
        return makeError(QStringLiteral("resume: clé invalide \"%1\"").arg(key.left(80)));
    if (!resumeEntryFromValue(value, 0))
        return makeError(QStringLiteral("resume.%1: position illisible").arg(key.left(80)));
    return {};
}

RestoreChecks &installedFeatureChecks()
{
    static RestoreChecks checks;
    return checks;
}

const RestoreChecks &featureRestoreChecks()
{
    return installedFeatureChecks();
}

void installFeatureRestoreChecks(RestoreChecks checks)
{
    installedFeatureChecks() = std::move(checks);
}

} // namespace kelm

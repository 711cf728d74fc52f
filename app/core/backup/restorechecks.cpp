/*
 * Holds the table of known settings keys and uses it to judge, key by key, what a restore may
 * take. Lookups go through ruleOf, which finds the KeyRule of a key; the restore rule, the profile
 * part of a key, the export filter and the value checks all start from it. checkSettingsEntry goes
 * from the key's form to its rule, then the value's kind, size and contents, and stops at the
 * first error. The checks write nothing: they return a Result, and keepDownloadsInside builds a
 * new list. restoreContextOf is the part that reads the stores, to give the device's side of the
 * comparison.
 */
#include "core/backup/restorechecks.h"

#include "core/box/boxstore.h"
#include "core/box/boxtypes.h"
#include "core/boxnames.h"
#include "core/parental/parentalpin.h"
#include "core/profiles/profileid.h"
#include "core/records/profile.h"
#include "core/resume/resumeentry.h"
#include "core/settings/settings.h"
#include "core/settings/settingskeys.h"

#include <QDir>
#include <QRegularExpression>

#include <vector>

namespace kelm {

namespace {

namespace K = SettingsKeys;

// One row of the table. The rule() helpers fill it by position, so the order of the fields
// matters; `family` comes last so that plain keys can omit it. `matches` is a bare function
// pointer, which is why the helpers' lambdas capture nothing.
struct KeyRule {
    QString name; // a key, or the prefix of a per-profile key
    bool (*matches)(const BoxValue &);
    const char *kind;
    RestoreRule rule;
    bool family = false; // a per-profile prefix
};

// The type of the Setting picks the SettingKind, so the kind test and the kind's name in an error
// message follow the key's declaration and can't drift from it. A key listed without a second
// argument is taken as it is.
template <typename T>
KeyRule rule(const Setting<T> &key, RestoreRule what = RestoreRule::Take)
{
    return {key.name, [](const BoxValue &v) { return SettingKind<T>::matches(v, SettingRead::Strict); },
            SettingKind<T>::name, what};
}

// The same for a per-profile key: the row holds the prefix, and the family flag tells ruleOf's
// callers that the rest of the key has to be examined too.
template <typename T>
KeyRule rule(const SettingFamily<T> &family)
{
    return {family.prefix, [](const BoxValue &v) { return SettingKind<T>::matches(v, SettingRead::Strict); },
            SettingKind<T>::name, RestoreRule::Take, true};
}

// Every key of settingsBox, with the kind its readers expect and what a restore does with it.
// A key missing here is unknown to a restore, which ignores it.
const std::vector<KeyRule> &keyRules()
{
    using R = RestoreRule;
    static const std::vector<KeyRule> rules{
        rule(K::xtreamHost), rule(K::xtreamUser), rule(K::xtreamPass), rule(K::m3uUrl), rule(K::epgUrl),
        rule(K::localMediaPath, R::Folder), rule(K::activeProfileIds), rule(K::lastEpgUpdate),
        rule(K::tmdbApiBase, R::Deployment), rule(K::tmdbImageBase, R::Deployment), rule(K::tmdbApiKey, R::Deployment),
        rule(K::recordingPath, R::Folder), rule(K::recordingFormat), rule(K::downloadPath, R::Folder),
        rule(K::downloadsList), rule(K::lastUpdateInfo, R::Deployment), rule(K::updateHost, R::Deployment),
        rule(K::updatePublisher, R::Deployment), rule(K::speedTestHost, R::Deployment), rule(K::lastChannelId),
        rule(K::autoLaunch), rule(K::streamTimeout), rule(K::replayFormat), rule(K::interpolationMode),
        rule(K::controlsHideDelay), rule(K::epgOpacity), rule(K::imagesCacheMb), rule(K::pipX), rule(K::pipY),
        rule(K::pipW), rule(K::pipH), rule(K::multiviewSlots), rule(K::enableHwdec), rule(K::bufferMode),
        rule(K::keyMapping), rule(K::accentColor), rule(K::lockedGroups, R::Parental),
        rule(K::parentalPin, R::Parental), rule(K::parentalActive, R::Parental),
        rule(K::parentalWrongPins, R::Device), rule(K::parentalRetryAt, R::Device), rule(K::appLanguage),
        rule(K::sidebarAutohideDelay), rule(K::contentLang), rule(K::hiddenChannelIds),
        // Nothing reads it any more; cache clearing removes what older versions left.
        rule(K::lastLoadedProfileId, R::Unknown),
    };
    return rules;
}

// The per-profile keys: the prefix, then a profile id or "default".
const std::vector<KeyRule> &familyRules()
{
    static const std::vector<KeyRule> rules{rule(K::hiddenGroups), rule(K::groupOrder)};
    return rules;
}

// Finds the rule of a full key, or null when there is none. Exact names are tried before prefixes,
// so a plain key that happened to start with a family's prefix would still get its own rule. A
// prefix match says nothing about the suffix; checkSettingsEntry tests that.
const KeyRule *ruleOf(const QString &key)
{
    // The hash keeps pointers into the vector of keyRules(), which is static and const, so they
    // stay valid for the rest of the program. Built once, it makes each lookup constant in time
    // however many settings a file holds.
    static const QHash<QString, const KeyRule *> byName = [] {
        QHash<QString, const KeyRule *> out;
        for (const KeyRule &r : keyRules())
            out.insert(r.name, &r);
        return out;
    }();
    if (const KeyRule *r = byName.value(key))
        return r;
    for (const KeyRule &r : familyRules())
        if (key.startsWith(r.name))
            return &r;
    return nullptr;
}

Error invalid(const QString &where, const QString &what)
{
    return makeError(QStringLiteral("%1: %2").arg(where, what));
}

bool isText(const BoxValue *v)
{
    return v && v->isText();
}

// An absent member counts as null here, unlike in isText, where it fails.
bool isTextOrNull(const BoxValue *v)
{
    return !v || v->isNull() || v->isText();
}

// Texts, lists and maps of a size the app's readers are made for.
Result<void> checkBounds(const BoxValue &value, int depth)
{
    // The outermost value is at depth 0 and each list or map adds one, so nine levels pass and the
    // tenth is refused. This also bounds the recursion, whatever the file nests.
    if (depth > 8)
        return makeError(QStringLiteral("imbrication trop profonde"));
    // The limit counts UTF-16 units, as QString does, not bytes.
    if (const QString *text = value.as<QString>(); text && text->size() > MaxSettingTextLength)
        return makeError(QStringLiteral("texte trop long (%1 caractères au plus)").arg(MaxSettingTextLength));
    if (const QStringList *texts = value.as<QStringList>()) {
        if (texts->size() > MaxSettingElements)
            return makeError(QStringLiteral("liste trop longue"));
        for (const QString &t : *texts)
            if (t.size() > MaxSettingTextLength)
                return makeError(QStringLiteral("texte trop long (%1 caractères au plus)").arg(MaxSettingTextLength));
    }
    if (const BoxValue::List *list = value.as<BoxValue::List>()) {
        // The limit holds for each list or map by itself, not for the total over nested ones.
        if (qsizetype(list->size()) > MaxSettingElements)
            return makeError(QStringLiteral("liste trop longue"));
        for (const BoxValue &v : *list)
            if (Result<void> inner = checkBounds(v, depth + 1); !inner)
                return inner;
    }
    if (const BoxValue::Map *map = value.as<BoxValue::Map>()) {
        if (qsizetype(map->size()) > MaxSettingElements)
            return makeError(QStringLiteral("table trop longue"));
        // Map keys are box values as well, so they go through the same limits as the values.
        for (const auto &[k, v] : *map) {
            if (Result<void> key = checkBounds(k, depth + 1); !key)
                return key;
            if (Result<void> inner = checkBounds(v, depth + 1); !inner)
                return inner;
        }
    }
    return {};
}

// Checks one job and names it by its place in the list, as in "downloads_list[3]". The required
// members come first; the later lines dereference them on that ground.
Result<void> checkDownloadJob(const BoxValue &job, int index)
{
    const QString where = QStringLiteral("downloads_list[%1]").arg(index);
    if (!job.isMap())
        return invalid(where, QStringLiteral("une tâche doit être une table"));
    for (QStringView key : {u"id", u"cid", u"name", u"url"})
        if (!isText(job.find(key)))
            return invalid(where, QStringLiteral("\"%1\" manque ou n'est pas un texte").arg(key));
    // The loop above has proved that "url" is there and is a text, so the pointer can be used.
    // Trimming makes a url of blanks count as empty.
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
    // The range is symmetric, so dates before 1970, which are negative, pass down to the same
    // distance.
    if (!ts || !ts->isInt() || ts->toInt() > box::MaxDateTimeMs || ts->toInt() < -box::MaxDateTimeMs)
        return invalid(where, QStringLiteral("\"ts\" doit être une date en millisecondes"));
    const BoxValue *size = job.find(u"size");
    if (size && !size->isNull() && !size->isInt())
        return invalid(where, QStringLiteral("\"size\" doit être un entier"));

    // The format ends up in a file name and in ffmpeg's arguments: a plain extension only.
    if (const BoxValue *fmt = job.find(u"fmt"); fmt && !fmt->isNull()) {
        static const QRegularExpression extension(QStringLiteral("^[A-Za-z0-9]{1,8}$"));
        if (!fmt->isText() || !extension.match(fmt->toText()).hasMatch())
            return invalid(where, QStringLiteral("\"fmt\" doit être une extension de fichier (lettres et chiffres)"));
    }
    return {};
}

// Gives the extension the job's file must have: a job with no "fmt", or a null one, is held to
// "mp4".
QString formatOf(const BoxValue &job)
{
    const BoxValue *fmt = job.find(u"fmt");
    return fmt && fmt->isText() ? fmt->toText() : QStringLiteral("mp4");
}

// Whether `path` names "DL_….<format>" right inside `folder`: an absolute path with nothing to
// resolve ("..", ".", doubled separators), not on another machine (UNC), in exactly that folder.
bool isDownloadFileIn(const QString &path, const QString &folder, const QString &format)
{
    // Both sides are brought to forward slashes before comparing. Only the folder is cleaned, so
    // "/rec/" equals "/rec"; the path must already be in clean form, so "/rec/../etc/DL_1.mp4" is
    // refused rather than resolved.
    const QString p = QDir::fromNativeSeparators(path);
    const QString f = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    // An empty folder matches nothing, so without a download folder no path is accepted.
    if (f.isEmpty() || !QDir::isAbsolutePath(p) || p.startsWith(QStringLiteral("//")) || QDir::cleanPath(p) != p)
        return false;
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    // For a file in the root, such as "/DL_1.mp4", the text before the slash is empty, while the
    // cleaned folder reads "/".
    const QString parent = slash == 0 ? QStringLiteral("/") : p.left(slash);
    const QString name = p.mid(slash + 1);
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    // The 4 is "DL_" plus the dot, so something must stand between them: with "mp4" the name needs
    // more than 7 characters, and "DL_.mp4" (7) fails while "DL_1.mp4" (8) passes.
    return parent.compare(f, cs) == 0 && name.startsWith(QStringLiteral("DL_"))
           && name.endsWith(QLatin1Char('.') + format) && name.size() > 4 + format.size();
}

} // namespace

// Unknown covers two cases: a key with no row, and a key whose row says Unknown.
RestoreRule restoreRuleOf(const QString &key)
{
    const KeyRule *r = ruleOf(key);
    return r ? r->rule : RestoreRule::Unknown;
}

// None for a plain or unknown key. A key that is just the prefix gives an empty text, not none, so
// the caller still has to judge the result.
std::optional<QString> profileKeyOfSetting(const QString &key)
{
    const KeyRule *r = ruleOf(key);
    if (!r || !r->family)
        return std::nullopt;
    return key.mid(r->name.size());
}

// Folder, parental and unknown keys are exported; what happens to them is decided when the file is
// restored.
bool isExportedSetting(const QString &key)
{
    const RestoreRule r = restoreRuleOf(key);
    return r != RestoreRule::Deployment && r != RestoreRule::Device;
}

// Family rows appear as their bare prefix, not as complete keys, and keys ruled Unknown are listed
// too.
QStringList settingsWithRestoreRule()
{
    QStringList names;
    for (const KeyRule &r : keyRules())
        names << r.name;
    for (const KeyRule &r : familyRules())
        names << r.name;
    return names;
}

// Gathers only what a restore compares with the file: the stored folder, deployment and parental
// values, the account ids and the state of the lock. It is a snapshot, so later changes in the
// store don't show in it.
RestoreContext restoreContextOf(BoxStore &store)
{
    RestoreContext context;
    if (Result<Box *> settings = store.box(BoxNames::settings)) {
        for (const KeyRule &r : keyRules()) {
            if (r.rule != RestoreRule::Folder && r.rule != RestoreRule::Deployment && r.rule != RestoreRule::Parental)
                continue;
            // Asking first keeps a key that was never stored out of `stored`, so its absence can
            // be told from a stored null.
            if (Result<bool> has = (*settings)->containsKey(r.name); has && *has)
                context.stored.insert(r.name, (*settings)->get(r.name).value());
        }
    }
    if (Result<Box *> profiles = store.box(BoxNames::profiles)) {
        for (const BoxValue &v : (*profiles)->values().valueOr({})) {
            const BoxValue::RecordPtr *record = v.as<BoxValue::RecordPtr>();
            if (auto p = record ? std::dynamic_pointer_cast<Profile>(*record) : nullptr)
                context.profileIds << p->id;
        }
    }
    const Settings settings(&store);
    context.parentalLockOn = settings.read(K::parentalActive).valueOr(false);
    return context;
}

// The limit is 255 bytes of UTF-8, not characters.
bool isWellFormedSettingsKey(const QString &key)
{
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_.\\-]+$"));
    return !key.isEmpty() && key.toUtf8().size() <= 255 && form.match(key).hasMatch();
}

// Accepts or refuses a value but does not say whether it may be written: a Deployment or Device
// key with a sound value passes. That decision is restoreRuleOf's, so a caller needs both.
Result<void> checkSettingsEntry(const QString &key, const BoxValue &value)
{
    const QString where = QStringLiteral("settings.%1").arg(key);
    // The form is tested before the lookup, and the message quotes at most 80 characters, so a
    // huge key can't fill it.
    if (!isWellFormedSettingsKey(key))
        return makeError(QStringLiteral("settings: clé mal formée \"%1\"").arg(key.left(80)));
    const KeyRule *r = ruleOf(key);
    if (!r)
        return invalid(where, QStringLiteral("clé inconnue"));
    if (r->family) {
        const QString suffix = key.mid(r->name.size());
        if (suffix != QStringLiteral("default") && !isValidProfileId(suffix))
            return invalid(where, QStringLiteral("la clé doit finir par un identifiant de profil ou \"default\""));
    }
    // The kind comes before the deeper checks, which rely on it: the PIN test below reads the
    // value as a text.
    if (!r->matches(value))
        return invalid(where, QStringLiteral("%1 attendu").arg(QString::fromUtf8(r->kind)));
    if (Result<void> bounded = checkBounds(value, 0); !bounded)
        return invalid(where, bounded.errorMessage());
    if (key == K::downloadsList.name && !value.isNull()) {
        // This error is passed on as it is, because it already names the list and the job.
        if (Result<void> jobs = checkDownloadsList(value); !jobs)
            return jobs;
    }
    // Only a PIN the lock can later open: anything else would lock the user out for good.
    if (key == K::parentalPin.name && !isUsableStoredPin(value.toText()))
        return invalid(where, QStringLiteral("code PIN inutilisable (quatre chiffres, ou une empreinte valide)"));
    return {};
}

// An empty list is sound. The first bad job refuses the whole list.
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

// Drops the jobs whose path lies outside `folder`, keeping the order of the rest. A job with an
// absent or null path is kept, since it names no file yet. With folder "/rec", "/rec/DL_1.mp4"
// stays while "/rec/sub/DL_1.mp4" goes. `dropped` must not be null and is added to, not reset, so
// the caller sets its starting value.
BoxValue::List keepDownloadsInside(const BoxValue::List &jobs, const QString &folder, int *dropped)
{
    BoxValue::List kept;
    kept.reserve(jobs.size());
    for (const BoxValue &job : jobs) {
        const BoxValue *path = job.find(u"path");
        if (path && path->isText() && !isDownloadFileIn(path->toText(), folder, formatOf(job))) {
            ++*dropped;
            continue;
        }
        kept.push_back(job);
    }
    return kept;
}

// The key is measured in UTF-8 bytes: 128 times "é" makes 256 and is refused. The value is sound
// when resumeEntryFromValue can read it; the entry it builds is thrown away.
Result<void> checkResumeEntry(const QString &key, const BoxValue &value)
{
    if (key.isEmpty() || key.toUtf8().size() > 255)
        return makeError(QStringLiteral("resume: clé invalide \"%1\"").arg(key.left(80)));
    if (!resumeEntryFromValue(value, 0))
        return makeError(QStringLiteral("resume.%1: position illisible").arg(key.left(80)));
    return {};
}

} // namespace kelm

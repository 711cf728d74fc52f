/*
 * Copies, stores and reads back the records of the download queue. Writing puts every field into a
 * keyed map; reading takes the map apart key by key and stops at the first entry that breaks a
 * rule, so a job comes back whole or not at all. The texts that identify a job, its status,
 * progress and time must be there, while a missing size or format leaves the record's default.
 */
#include "recording/downloads/downloadjob.h"

#include <QRegularExpression>

#include <cmath>

namespace kelm {

namespace {

// The widest instant a stored time may name, in milliseconds either side of the epoch.
constexpr qint64 maxTimeMs = 8'640'000'000'000'000;

BoxValue optionalText(const std::optional<QString> &text)
{
    // A missing text is written as null rather than left out, so the stored map keeps its twelve
    // entries.
    return text ? BoxValue(*text) : BoxValue();
}

Result<QString> requiredText(const BoxValue &map, const char *key)
{
    const BoxValue *v = map.find(QString::fromLatin1(key));
    if (!v || !v->isText())
        return makeError(QStringLiteral("« %1 » manque ou n'est pas un texte").arg(QLatin1String(key)));
    return v->toText();
}

Result<std::optional<QString>> optionalTextOf(const BoxValue &map, const char *key)
{
    const BoxValue *v = map.find(QString::fromLatin1(key));
    // Missing and null both mean "no text"; a value of another type is an error, not silently
    // dropped.
    if (!v || v->isNull())
        return std::optional<QString>();
    if (!v->isText())
        return makeError(QStringLiteral("« %1 » n'est pas un texte").arg(QLatin1String(key)));
    return std::optional<QString>(v->toText());
}

} // namespace

DownloadJob DownloadJob::updated(const DownloadJobUpdate &update) const
{
    DownloadJob copy = *this;
    if (update.status)
        copy.status = *update.status;
    if (update.progress)
        copy.progress = *update.progress;
    // The target is an optional as well, so an empty value here can only mean "unchanged", not
    // "clear it".
    if (update.path)
        copy.path = update.path;
    if (update.size)
        copy.size = *update.size;
    if (update.error)
        copy.error = update.error;
    return copy;
}

QString safeDownloadFormat(const QString &format)
{
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9]{1,5}$"));
    // "mkv" passes; "", "tar.gz" and a six-letter name all become "mp4".
    return allowed.match(format).hasMatch() ? format : QStringLiteral("mp4");
}

BoxValue downloadJobToValue(const DownloadJob &job)
{
    BoxValue::Map map;
    map.reserve(12);
    map.emplace_back(BoxValue("id"), BoxValue(job.id));
    map.emplace_back(BoxValue("cid"), BoxValue(job.cid));
    map.emplace_back(BoxValue("name"), BoxValue(job.name));
    map.emplace_back(BoxValue("logo"), optionalText(job.logo));
    map.emplace_back(BoxValue("url"), BoxValue(job.url));
    // The status is stored as its number, so renumbering DownloadStatus would change the meaning
    // of jobs already stored.
    map.emplace_back(BoxValue("status"), BoxValue(qint64(job.status)));
    map.emplace_back(BoxValue("progress"), BoxValue(double(job.progress)));
    map.emplace_back(BoxValue("path"), optionalText(job.path));
    map.emplace_back(BoxValue("error"), optionalText(job.error));
    map.emplace_back(BoxValue("ts"), BoxValue(qint64(job.ts)));
    map.emplace_back(BoxValue("size"), BoxValue(qint64(job.size)));
    map.emplace_back(BoxValue("fmt"), BoxValue(job.fmt));
    return BoxValue(std::move(map));
}

Result<DownloadJob> downloadJobFromValue(const BoxValue &value)
{
    if (!value.isMap())
        return makeError(QStringLiteral("ce n'est pas une table"));
    DownloadJob job;
    // Pairing each field's address with its key lets one loop fill them all under the same rule.
    for (auto [field, key] : {std::pair{&job.id, "id"}, std::pair{&job.cid, "cid"}, std::pair{&job.name, "name"},
                              std::pair{&job.url, "url"}}) {
        Result<QString> text = requiredText(value, key);
        if (!text)
            return text.error();
        *field = *text;
    }
    for (auto [field, key] : {std::pair{&job.logo, "logo"}, std::pair{&job.path, "path"},
                              std::pair{&job.error, "error"}}) {
        Result<std::optional<QString>> text = optionalTextOf(value, key);
        if (!text)
            return text.error();
        *field = *text;
    }

    const BoxValue *status = value.find(u"status");
    // Checked before the cast, which would accept any number. A new status past 4 needs this bound
    // raised, or its jobs would be refused on reading.
    if (!status || !status->isInt() || status->toInt() < 0 || status->toInt() > 4)
        return makeError(QStringLiteral("« status » n'est pas un état connu"));
    job.status = DownloadStatus(status->toInt());

    const BoxValue *progress = value.find(u"progress");
    // NaN and the infinities are turned away; a NaN would also make a job unequal to its own copy.
    if (!progress || !progress->isNumber() || !std::isfinite(progress->toDouble()))
        return makeError(QStringLiteral("« progress » n'est pas un nombre"));
    job.progress = progress->toDouble();

    const BoxValue *ts = value.find(u"ts");
    // The bound is 100,000,000 days of 86,400,000 ms on either side of the epoch, both ends
    // included.
    if (!ts || !ts->isInt() || ts->toInt() < -maxTimeMs || ts->toInt() > maxTimeMs)
        return makeError(QStringLiteral("« ts » n'est pas une date"));
    job.ts = ts->toInt();

    const BoxValue *size = value.find(u"size");
    // Missing or null leaves size at -1, the unknown size.
    if (size && !size->isNull()) {
        if (!size->isInt())
            return makeError(QStringLiteral("« size » n'est pas un entier"));
        job.size = size->toInt();
    }
    const BoxValue *fmt = value.find(u"fmt");
    if (fmt && !fmt->isNull()) {
        if (!fmt->isText())
            return makeError(QStringLiteral("« fmt » n'est pas un texte"));
        // An unusable format does not cost the job: it is read as "mp4" and the rest is kept.
        job.fmt = safeDownloadFormat(fmt->toText());
    }
    return job;
}

} // namespace kelm

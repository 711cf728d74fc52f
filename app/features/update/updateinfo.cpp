/*
 * Turns the service's answer into an UpdateInfo and judges its version and download address. A
 * body goes through decodeManifestBody to become text, parseUpdateManifest to become a JSON object
 * and parseUpdateInfo to yield the fields; a failure at any of these steps comes back as an error
 * with its message. Parsing accepts any text as version or address, so callers must put them to
 * isNewerVersion and isOnUpdateHost before offering the release.
 */
#include "features/update/updateinfo.h"

#include "core/http/httpsendpoint.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QStringDecoder>
#include <QStringList>

namespace kelm {

namespace {

// A missing key reads as an undefined value, which is not a string, so one test covers missing,
// null and wrongly typed entries. An empty string passes.
Result<QString> requiredText(const QJsonObject &manifest, const char *key)
{
    const QJsonValue value = manifest.value(QLatin1String(key));
    if (!value.isString())
        return makeError(QStringLiteral("Manifeste de mise à jour invalide: \"%1\" manque ou n'est pas un texte")
                             .arg(QLatin1String(key)));
    return value.toString();
}

// A part of dotted ASCII digits, without its leading zeros ("007" → "7", "0" → "").
QStringView significant(QStringView part)
{
    while (!part.isEmpty() && part.front() == QLatin1Char('0'))
        part = part.mid(1);
    return part;
}

// Compares two digit strings as numbers, whatever their length.
int compareNumbers(QStringView a, QStringView b)
{
    // Without leading zeros the longer string is the greater number, and equal lengths are decided
    // digit by digit: 10 beats 9 by length, 15 beats 12 by its second digit. Nothing is converted
    // to an integer, so no length can overflow. Both strings must hold digits only, which
    // isDottedNumber ensures for the offered version.
    a = significant(a);
    b = significant(b);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

} // namespace

Result<UpdateInfo> parseUpdateInfo(const QJsonObject &manifest)
{
    UpdateInfo info;
    const auto version = requiredText(manifest, "version");
    if (!version)
        return version.error();
    const auto date = requiredText(manifest, "date");
    if (!date)
        return date.error();
    const auto notes = requiredText(manifest, "notes");
    if (!notes)
        return notes.error();
    const auto downloadUrl = requiredText(manifest, "download_url");
    if (!downloadUrl)
        return downloadUrl.error();
    info.version = *version;
    info.date = *date;
    info.notes = *notes;
    info.downloadUrl = *downloadUrl;
    // Optional, unlike the texts: when missing or null, the field keeps its initial value. Any
    // other type, such as the text "true", refuses the whole manifest.
    const QJsonValue mandatory = manifest.value(QLatin1String("mandatory"));
    if (mandatory.isBool())
        info.mandatory = mandatory.toBool();
    else if (!mandatory.isUndefined() && !mandatory.isNull())
        return makeError(QStringLiteral("Manifeste de mise à jour invalide: \"mandatory\" n'est pas un booléen"));
    return info;
}

Result<UpdateInfo> parseUpdateManifest(const QString &text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return makeError(QStringLiteral("Manifeste de mise à jour illisible: %1").arg(error.errorString()));
    if (!document.isObject())
        return makeError(QStringLiteral("Manifeste de mise à jour illisible: pas un objet JSON"));
    return parseUpdateInfo(document.object());
}

bool isDottedNumber(const QString &version)
{
    if (version.isEmpty())
        return false;
    // split keeps empty parts, so "1..2", ".1" and "1." are all refused. Only ASCII digits count,
    // not those of other scripts.
    for (const QStringView part : QStringView(version).split(QLatin1Char('.'))) {
        if (part.isEmpty())
            return false;
        for (const QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
    }
    return true;
}

bool isNewerVersion(const QString &version)
{
    if (!isDottedNumber(version))
        return false;
    // ours holds views into this string, so it must stay a named local that outlives the loop.
    const QString builtIn = QString::fromLatin1(builtInVersion);
    const QList<QStringView> ours = QStringView(builtIn).split(QLatin1Char('.'));
    const QList<QStringView> theirs = QStringView(version).split(QLatin1Char('.'));
    // The first differing part decides, so 1.10 is newer than 1.9. Against a build 1.2, the
    // version 1.2.0 is equal, as the missing part reads as 0, and 1.2.1 is newer. Against 1.2.3,
    // the version 1.2 runs out after two equal parts and is not newer.
    for (qsizetype i = 0; i < theirs.size(); ++i) {
        const QStringView b = i < ours.size() ? ours[i] : QStringView(u"0");
        const int order = compareNumbers(theirs[i], b);
        if (order != 0)
            return order > 0;
    }
    return false;
}

Result<QString> decodeManifestBody(const QByteArray &body, const QByteArray &contentType)
{
    const QList<QByteArray> fields = contentType.split(';');
    const QByteArray mime = fields.value(0).trimmed().toLower();
    QByteArray charset;
    for (qsizetype i = 1; i < fields.size(); ++i) {
        const QByteArray field = fields[i].trimmed();
        const qsizetype equals = field.indexOf('=');
        if (equals > 0 && field.left(equals).trimmed().toLower() == "charset") {
            charset = field.mid(equals + 1).trimmed();
            // A lone quote character both starts and ends with a quote; the size test keeps it
            // from being taken for a quoted pair.
            if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
                charset = charset.mid(1, charset.size() - 2);
        }
    }
    // Without a charset, JSON is read as UTF-8 and other types as ISO-8859-1, in which every byte
    // stands for a character.
    if (charset.isEmpty())
        charset = mime == "application/json" ? QByteArray("UTF-8") : QByteArray("ISO-8859-1");
    // Stateless makes a character cut off at the end of the body an error, instead of holding it
    // back for a next piece.
    QStringDecoder decoder(charset.constData(), QStringDecoder::Flag::Stateless);
    if (!decoder.isValid())
        return makeError(QStringLiteral("Jeu de caractères inconnu: %1").arg(QString::fromLatin1(charset)));
    // decode does its work only when turned into a QString, so hasError says something useful only
    // after this line.
    QString text = decoder.decode(body);
    if (decoder.hasError())
        return makeError(QStringLiteral("Texte invalide en %1").arg(QString::fromLatin1(charset)));
    return text;
}

std::optional<QUrl> updateManifestUrl(const QString &hostSetting)
{
    return httpsEndpoint(hostSetting, QStringLiteral("/updates/latest.json"));
}

bool isOnUpdateHost(const QString &address, const QString &hostSetting)
{
    const std::optional<QUrl> service = updateManifestUrl(hostSetting);
    if (!service)
        return false;
    // StrictMode rejects a malformed address instead of repairing it, so what is compared is what
    // the manifest wrote.
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QStringLiteral("https") && url.userInfo().isEmpty()
           && url.host().compare(service->host(), Qt::CaseInsensitive) == 0
           && url.port(443) == service->port(443);
}

} // namespace kelm

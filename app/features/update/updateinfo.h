#pragma once

#include "core/result.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace kelm {

// The version this build is, as the update service and the update tab know it.
inline constexpr char builtInVersion[] = "4.0";

// One release as the update manifest ("latest.json") describes it.
struct UpdateInfo {
    QString version;
    QString date;
    QString notes;
    QString downloadUrl;
    bool mandatory = false;

    friend bool operator==(const UpdateInfo &, const UpdateInfo &) = default;
};

// The manifest object: "version", "date", "notes" and "download_url" must be texts,
// "mandatory" a truth value when present and not null. Other keys are ignored.
Result<UpdateInfo> parseUpdateInfo(const QJsonObject &manifest);
// The same from the manifest's text, which must hold one JSON object.
Result<UpdateInfo> parseUpdateManifest(const QString &text);

// Whether every dot-separated part of the text is one or more ASCII digits ("4.0.1").
bool isDottedNumber(const QString &version);

// Whether the text names a release newer than builtInVersion. Parts compare as numbers, the
// text's parts against the built-in ones (0 where it has none), so "4" and "4.0.0" are not
// newer; anything but dotted ASCII digits is not newer either.
bool isNewerVersion(const QString &version);

// The manifest body as text, by the charset its Content-Type names; UTF-8 for application/json
// without one, ISO-8859-1 otherwise. An unknown charset or bytes invalid in it are an error.
Result<QString> decodeManifestBody(const QByteArray &body, const QByteArray &contentType);

// "https://<host>/updates/latest.json" for the configured update host ("name" or "name:port").
// Nothing when the setting is empty or is more than a host and a port.
std::optional<QUrl> updateManifestUrl(const QString &hostSetting);

// Whether the address is https on the configured update host (same name, same port).
bool isOnUpdateHost(const QString &address, const QString &hostSetting);

} // namespace kelm

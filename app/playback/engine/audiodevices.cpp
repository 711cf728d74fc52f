/*
 * Lists the audio outputs by starting a temporary engine player, awaiting one property reply and
 * passing its value on as JSON text to the parser.
 */
#include "playback/engine/audiodevices.h"

#include "playback/engine/engineplayer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QCoroFuture>

#include <memory>

namespace kelm {

QList<AudioDevice> parseAudioDeviceList(const QString &json)
{
    QList<AudioDevice> devices;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    if (!document.isArray())
        return devices;
    for (const QJsonValue &element : document.array()) {
        if (!element.isObject())
            continue;
        const QJsonObject object = element.toObject();
        const QJsonValue name = object.value(QStringLiteral("name"));
        const QJsonValue description = object.value(QStringLiteral("description"));
        // A missing or null description counts as none. In a list of a valid device, an object
        // whose name is a number and another valid device, only the first device is returned.
        if (!name.isString() || !(description.isUndefined() || description.isNull() || description.isString()))
            break;
        devices.append({name.toString(), description.isString() ? std::optional<QString>(description.toString())
                                                                : std::nullopt});
    }
    return devices;
}

QCoro::Task<QList<AudioDevice>> listAudioDevices()
{
    auto player = std::make_unique<EnginePlayer>(auxiliaryCreationOptions(), "error");
    // The core may not exist yet: the player then holds the request until it does, and a failed
    // start completes the future with an error, so the wait ends either way.
    QFuture<EngineReply> answer = player->getProperty(QStringLiteral("audio-device-list"));
    const EngineReply reply = co_await answer;
    player->dispose();
    if (!reply.ok())
        co_return QList<AudioDevice>{};
    // The engine gives the list as a node; its JSON text form is what the reading expects.
    const QJsonDocument asJson = QJsonDocument::fromVariant(reply.value);
    co_return parseAudioDeviceList(QString::fromUtf8(asJson.toJson(QJsonDocument::Compact)));
}

} // namespace kelm

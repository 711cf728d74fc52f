#pragma once

#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace kelm {

// One audio output as the engine names it: `name` is what the "audio-device" property takes.
struct AudioDevice {
    QString name;
    std::optional<QString> description;
    friend bool operator==(const AudioDevice &, const AudioDevice &) = default;
};

// The engine's "audio-device-list" text (a JSON list of objects with "name" and an optional
// "description"). Elements that are not objects are skipped; anything else unreadable ends
// the reading, keeping the devices read so far.
QList<AudioDevice> parseAudioDeviceList(const QString &json);

// Asks a short-lived engine player, created for the purpose and disposed before this
// completes, for the audio outputs. An engine that cannot answer gives an empty list.
QCoro::Task<QList<AudioDevice>> listAudioDevices();

} // namespace kelm

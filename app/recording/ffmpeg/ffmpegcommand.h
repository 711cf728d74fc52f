#pragma once

#include "recording/ffmpeg/ffmpegsource.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace kelm {

// The file extension of a recording for the recording_format setting, looked up exactly
// (case included): MP4, MOV, MKV, TS, AVI; anything else records as mp4.
QString recordingExtension(const QString &recordingFormat);

// A name as it may stand in a file name: without < > : " / \ | ? *, trimmed of blanks.
QString cleanMediaName(const QString &name);

// The time stamp of a file name: local time as "yyyyMMdd_HHmmss".
QString fileStamp(const QDateTime &localTime);

// "<folder>/<prefix><clean name>_<stamp>.<extension>"; the prefix is "REC_" or "DL_".
QString mediaFilePath(const QString &folder, const QString &prefix, const QString &name, const QDateTime &localTime,
                      const QString &extension);

// The recorder's arguments: read the source at its own pace (reconnecting on http), copy the
// picture, make the sound AAC, and for mp4 and mov put the index first. "avi" re-encodes the
// picture in H.264.
QStringList recordingArguments(const FfmpegSource &source, const QString &outputPath, const QString &extension);

// A download's arguments: copy the picture, sound in AAC, progress lines on standard output.
QStringList downloadArguments(const FfmpegSource &source, const QString &outputPath, const QString &format);

} // namespace kelm

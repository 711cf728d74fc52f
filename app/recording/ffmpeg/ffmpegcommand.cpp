/*
 * Builds file names and ffmpeg argument lists for recordings and downloads, without running
 * anything. Both argument builders share inputArguments() and end with the output path. Order
 * matters throughout: ffmpeg applies options to the next input or output named after them, so
 * request and probing options stand before -i and codec options after it.
 */
#include "recording/ffmpeg/ffmpegcommand.h"

#include <QDir>

namespace kelm {

namespace {

// The input side shared by both commands: the URL's own request headers, the reconnect
// options for http(s) (other inputs fail with them), then the input.
QStringList inputArguments(const FfmpegSource &source, bool reconnect)
{
    // The -timeout value is in microseconds, so 20000000 is 20 seconds, while -reconnect_delay_max
    // counts in seconds.
    QStringList args = source.requestOptions;
    if (reconnect && source.http)
        args << QStringLiteral("-reconnect") << QStringLiteral("1") << QStringLiteral("-reconnect_streamed")
             << QStringLiteral("1") << QStringLiteral("-reconnect_delay_max") << QStringLiteral("30")
             << QStringLiteral("-timeout") << QStringLiteral("20000000");
    args << QStringLiteral("-i") << source.input;
    return args;
}

// With faststart, ffmpeg moves the index to the front in a second pass after the last packet. An
// output made this way therefore needs time to finish after a stop is asked for.
QStringList aacWithIndexFirst()
{
    return {QStringLiteral("-movflags"), QStringLiteral("faststart"), QStringLiteral("-bsf:a"),
            QStringLiteral("aac_adtstoasc")};
}

} // namespace

QString recordingExtension(const QString &recordingFormat)
{
    if (recordingFormat == QLatin1String("MOV"))
        return QStringLiteral("mov");
    if (recordingFormat == QLatin1String("MKV"))
        return QStringLiteral("mkv");
    if (recordingFormat == QLatin1String("TS"))
        return QStringLiteral("ts");
    if (recordingFormat == QLatin1String("AVI"))
        return QStringLiteral("avi");
    return QStringLiteral("mp4");
}

// Forbidden characters are dropped, not replaced: "News: 8/9 " becomes "News 89". A name made only
// of them gives an empty string, and the file name then rests on its prefix and stamp.
QString cleanMediaName(const QString &name)
{
    QString clean;
    clean.reserve(name.size());
    for (const QChar c : name) {
        switch (c.unicode()) {
        case '<': case '>': case ':': case '"': case '/': case '\\': case '|': case '?': case '*':
            break;
        default:
            clean.append(c);
        }
    }
    return clean.trimmed();
}

QString fileStamp(const QDateTime &localTime)
{
    return localTime.toLocalTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

QString mediaFilePath(const QString &folder, const QString &prefix, const QString &name, const QDateTime &localTime,
                      const QString &extension)
{
    const QString fileName = prefix + cleanMediaName(name) + u'_' + fileStamp(localTime) + u'.' + extension;
    return QDir::toNativeSeparators(QDir(folder).filePath(fileName));
}

// -y lets ffmpeg overwrite without asking; a question would leave the child waiting on its
// standard input. -analyzeduration is in microseconds and -probesize in bytes, and probing stops
// at whichever limit comes first.
QStringList recordingArguments(const FfmpegSource &source, const QString &outputPath, const QString &extension)
{
    // A live source is probed for a second only: with ffmpeg's default the first five
    // seconds of a recording would never reach the file.
    QStringList args{QStringLiteral("-y"), QStringLiteral("-re"), QStringLiteral("-analyzeduration"),
                     QStringLiteral("1000000"), QStringLiteral("-probesize"), QStringLiteral("1000000")};
    args << inputArguments(source, true);
    // The picture is copied for every other extension, which costs little processor time; only avi
    // pays for an encode.
    if (extension == QLatin1String("avi")) {
        args << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-c:a") << QStringLiteral("aac");
    } else {
        args << QStringLiteral("-c:v") << QStringLiteral("copy") << QStringLiteral("-c:a") << QStringLiteral("aac");
        if (extension == QLatin1String("mp4") || extension == QLatin1String("mov"))
            args << aacWithIndexFirst();
    }
    args << outputPath;
    return args;
}

// There is no -re here, so the copy runs as fast as the source delivers. -progress pipe:1 writes
// key=value lines to standard output for the progress parser, and -nostats silences the usual
// status line on the error output.
QStringList downloadArguments(const FfmpegSource &source, const QString &outputPath, const QString &format)
{
    QStringList args{QStringLiteral("-y")};
    args << inputArguments(source, false);
    args << QStringLiteral("-c:v") << QStringLiteral("copy") << QStringLiteral("-c:a") << QStringLiteral("aac");
    if (format == QLatin1String("mp4"))
        args << aacWithIndexFirst();
    args << QStringLiteral("-progress") << QStringLiteral("pipe:1") << QStringLiteral("-nostats") << outputPath;
    return args;
}

} // namespace kelm

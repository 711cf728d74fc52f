/*
 * Reads two kinds of archive text: titles and descriptions that may be Base64, and date-times in
 * several spellings. The date parser walks the text with one index that the small readers move
 * only when they match, so after an absent optional part the next step tries the same position.
 * Text left over at the end makes the whole value malformed. A parsed time keeps its written clock
 * reading; a zone is applied only when an instant or a panel time is asked for.
 */
#include "catalogue/catchup/archivetext.h"

#include <QByteArray>
#include <QStringDecoder>

namespace kelm {

namespace {

bool isBase64Letter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'+'
        || c == u'/';
}

// Reads `count` decimal digits at `at`, moving past them.
std::optional<int> digits(QStringView text, qsizetype &at, int count)
{
    if (at + count > text.size())
        return std::nullopt;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = text[at + i];
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    at += count;
    return value;
}

bool skip(QStringView text, qsizetype &at, QChar c)
{
    if (at < text.size() && text[at] == c) {
        ++at;
        return true;
    }
    return false;
}

} // namespace

bool isBase64Text(QStringView text)
{
    if (text.isEmpty() || text.size() % 4 != 0)
        return false;
    qsizetype letters = text.size();
    // "TQ==" has two letters and two signs and passes; "A===" has three signs and is refused
    // below.
    while (letters > 0 && text[letters - 1] == u'=')
        --letters;
    if (letters == 0 || text.size() - letters > 2)
        return false;
    for (qsizetype i = 0; i < letters; ++i)
        if (!isBase64Letter(text[i]))
            return false;
    return true;
}

QString decodeArchiveText(const QString &text)
{
    if (!isBase64Text(text))
        return text;
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return text;
    // Stateless makes a sequence cut off at the end an error too. "Cool" decodes to the bytes 0A
    // 8A 25, and 8A cannot start a character, so that word is returned as it came.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString out = utf8.decode(*decoded);
    return utf8.hasError() ? text : out;
}

std::optional<ArchiveTime> ArchiveTime::parse(QStringView text)
{
    text = text.trimmed();
    qsizetype at = 0;
    // The date: YYYY-MM-DD or YYYYMMDD.
    const auto year = digits(text, at, 4);
    const bool dashed = skip(text, at, u'-');
    const auto month = digits(text, at, 2);
    // A dash after the year demands one after the month: 2024-0305 is refused.
    if (dashed && !skip(text, at, u'-'))
        return std::nullopt;
    const auto day = digits(text, at, 2);
    if (!year || !month || !day)
        return std::nullopt;
    ArchiveTime out;
    out.date = QDate(*year, *month, *day);
    if (!out.date.isValid())
        return std::nullopt;

    // The time: HH, then optional minutes, seconds and fractions, with or without colons.
    int hour = 0, minute = 0, second = 0, millis = 0;
    if (at < text.size() && (text[at] == u' ' || text[at] == u'T' || text[at] == u't')) {
        ++at;
        const auto h = digits(text, at, 2);
        if (!h)
            return std::nullopt;
        hour = *h;
        const bool colons = skip(text, at, u':');
        if (const auto m = digits(text, at, 2)) {
            minute = *m;
            // Without colons a further digit means that seconds follow, as in 203015; with colons
            // only a second colon does.
            if (colons ? skip(text, at, u':') : (at < text.size() && text[at].isDigit())) {
                const auto s = digits(text, at, 2);
                if (!s)
                    return std::nullopt;
                second = *s;
                if (skip(text, at, u'.') || skip(text, at, u',')) {
                    int fractionDigits = 0;
                    while (at < text.size() && text[at].isDigit()) {
                        // Digits past the third are read but dropped, so .1234567 gives 123 ms;
                        // the loop further down pads short fractions, so .5 gives 500 ms.
                        if (fractionDigits < 3)
                            millis = millis * 10 + (text[at].unicode() - u'0');
                        ++fractionDigits;
                        ++at;
                    }
                    if (fractionDigits == 0)
                        return std::nullopt;
                    for (int i = fractionDigits; i < 3; ++i)
                        millis *= 10;
                }
            }
        } else if (colons) {
            return std::nullopt;
        }
    }
    // Refuses values that digits() lets through, such as hour 24 or second 60.
    out.time = QTime(hour, minute, second, millis);
    if (!out.time.isValid())
        return std::nullopt;

    // The zone: Z, or a sign and HH[:MM] / HHMM; an optional space before it.
    skip(text, at, u' ');
    if (skip(text, at, u'Z') || skip(text, at, u'z')) {
        out.offsetSeconds = 0;
    } else if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) {
        const int sign = text[at] == u'-' ? -1 : 1;
        ++at;
        const auto h = digits(text, at, 2);
        if (!h)
            return std::nullopt;
        skip(text, at, u':');
        // Minutes may be missing: +0530 gives 19800 seconds, +05 gives 18000.
        const int m = digits(text, at, 2).value_or(0);
        if (*h > 23 || m > 59)
            return std::nullopt;
        out.offsetSeconds = sign * (*h * 3600 + m * 60);
    }
    if (at != text.size())
        return std::nullopt;
    return out;
}

QDateTime ArchiveTime::instant(const std::optional<QTimeZone> &panelZone) const
{
    if (offsetSeconds)
        return QDateTime(date, time, Qt::OffsetFromUTC, *offsetSeconds);
    if (panelZone && panelZone->isValid())
        return QDateTime(date, time, *panelZone);
    return QDateTime(date, time, Qt::LocalTime);
}

QDateTime ArchiveTime::panelTime(const std::optional<QTimeZone> &panelZone) const
{
    const QDateTime exact = instant(panelZone);
    // Only a time with its own offset has to move: 20:30+02:00 on a panel in UTC becomes 18:30. A
    // wall time was already placed in the panel's zone by instant().
    if (offsetSeconds && panelZone && panelZone->isValid())
        return exact.toTimeZone(*panelZone);
    return exact;
}

} // namespace kelm

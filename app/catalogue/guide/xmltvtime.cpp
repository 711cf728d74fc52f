#include "catalogue/guide/xmltvtime.h"

namespace kelm {

namespace {

// Days from 1970-01-01 to the given proleptic Gregorian date (H. Hinnant's algorithm).
constexpr qint64 daysFromCivil(qint64 y, qint64 m, qint64 d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

inline bool isDigit(int c) { return c >= '0' && c <= '9'; }

// "YYYYMMDDhhmm" or "YYYYMMDDhhmmss", then an optional offset.
template <typename Char>
std::optional<XmltvTime> parseTime(const Char *s, qsizetype n)
{
    if (n < 12)
        return std::nullopt;
    int v[14] = {};
    for (int i = 0; i < 12; ++i) {
        if (!isDigit(int(s[i])))
            return std::nullopt;
        v[i] = int(s[i] - '0');
    }
    // Seconds are optional, but a lone thirteenth digit is neither form.
    qsizetype i = 12;
    if (i < n && isDigit(int(s[i]))) {
        if (n < 14 || !isDigit(int(s[13])))
            return std::nullopt;
        v[12] = int(s[12] - '0');
        v[13] = int(s[13] - '0');
        i = 14;
    }
    qint64 year = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
    qint64 month = v[4] * 10 + v[5];
    const qint64 day = v[6] * 10 + v[7];
    const qint64 hour = v[8] * 10 + v[9];
    const qint64 minute = v[10] * 10 + v[11];
    const qint64 second = v[12] * 10 + v[13];

    qint64 days;
    if (year >= 1 && month >= 1 && month <= 12) {
        // The usual case, without the general calendar arithmetic.
        static constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
        const qint64 y = year - 1;
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        days = 365 * y + y / 4 - y / 100 + y / 400 - 719162 // days from 0001-01-01 to 1970-01-01
            + kDaysBeforeMonth[month - 1] + (leap && month > 2) + day - 1;
    } else {
        // Out-of-range fields roll over (month 13 is January of the next year, day 0 the last
        // day of the previous month), as calendar arithmetic does, instead of being rejected.
        year += (month - 1 >= 0 ? (month - 1) / 12 : (month - 12) / 12);
        month = ((month - 1) % 12 + 12) % 12 + 1;
        days = daysFromCivil(year, month, 1) + day - 1;
    }
    qint64 seconds = days * 86400 + hour * 3600 + minute * 60 + second;
    std::optional<qint16> offset;

    // Offset: optional spaces, a sign and four digits (a colon between hours and minutes
    // is tolerated). Anything else after the digits is ignored.
    while (i < n && s[i] == ' ')
        ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        const int sign = s[i] == '-' ? -1 : 1;
        ++i;
        int digits[4];
        int got = 0;
        for (; i < n && got < 4; ++i) {
            const auto c = s[i];
            if (c >= '0' && c <= '9')
                digits[got++] = int(c - '0');
            else if (c == ':' && got == 2)
                continue;
            else
                break;
        }
        if (got == 4) {
            const int offsetMinutes = (digits[0] * 10 + digits[1]) * 60 + digits[2] * 10 + digits[3];
            seconds -= sign * offsetMinutes * 60;
            offset = qint16(sign * offsetMinutes);
        }
    }
    return XmltvTime{seconds * 1000, offset};
}

} // namespace

std::optional<qint64> parseXmltvTime(QStringView text)
{
    const std::optional<XmltvTime> t = parseTime(text.utf16(), text.size());
    return t ? std::optional(t->ms) : std::nullopt;
}

std::optional<qint64> parseXmltvTime(std::string_view text)
{
    const std::optional<XmltvTime> t = parseTime(text.data(), qsizetype(text.size()));
    return t ? std::optional(t->ms) : std::nullopt;
}

std::optional<XmltvTime> parseXmltvTimeWithOffset(std::string_view text)
{
    return parseTime(text.data(), qsizetype(text.size()));
}

} // namespace kelm

#include "catalogue/guide/epgcache.h"

#include "catalogue/common/itemtextarena.h"

#include <QFile>
#include <QSaveFile>

#include <simdjson.h>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define KELM_GUIDE_SSE2 1
#endif

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kelm {

namespace {

// The range of a date: ±100,000,000 days around the epoch.
constexpr qint64 kMaxDateMs = 8'640'000'000'000'000;

bool inDateRange(qint64 ms) { return ms >= -kMaxDateMs && ms <= kMaxDateMs; }

// Buffered writer straight from UTF-16 to escaped UTF-8 JSON.
class JsonOut {
public:
    explicit JsonOut(QSaveFile &file) : m_file(file), m_buf(new char[kSize]) {}

    bool ok() const { return m_ok; }

    void raw(std::string_view s)
    {
        reserve(qsizetype(s.size()));
        std::memcpy(m_buf.get() + m_used, s.data(), s.size());
        m_used += qsizetype(s.size());
    }
    void ch(char c)
    {
        reserve(1);
        m_buf[size_t(m_used++)] = c;
    }
    void integer(qint64 v)
    {
        reserve(24);
        char *w = m_buf.get() + m_used;
        char tmp[24];
        int n = 0;
        quint64 u = v < 0 ? quint64(0) - quint64(v) : quint64(v);
        do {
            tmp[n++] = char('0' + u % 10);
            u /= 10;
        } while (u);
        if (v < 0)
            *w++ = '-';
        while (n)
            *w++ = tmp[--n];
        m_used = w - m_buf.get();
    }
    void string(const QString &s)
    {
        const char16_t *p = reinterpret_cast<const char16_t *>(s.utf16());
        const qsizetype n = s.size();
        // Worst case: every unit becomes \u00XX (6 bytes).
        reserve(6 * n + 2);
        char *w = m_buf.get() + m_used;
        *w++ = '"';
        qsizetype i = 0;
        while (i < n) {
#ifdef KELM_GUIDE_SSE2
            // Eight units at a time while they are plain printable ASCII (most guide text).
            if (i + 8 <= n) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
                // Signed compares: units from 0x8000 up are negative and count as "below".
                const __m128i bad = _mm_or_si128(
                    _mm_or_si128(_mm_cmplt_epi16(v, _mm_set1_epi16(0x20)), _mm_cmpgt_epi16(v, _mm_set1_epi16(0x7E))),
                    _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16('"')), _mm_cmpeq_epi16(v, _mm_set1_epi16('\\'))));
                if (!_mm_movemask_epi8(bad)) {
                    _mm_storel_epi64(reinterpret_cast<__m128i *>(w), _mm_packus_epi16(v, v));
                    w += 8;
                    i += 8;
                    continue;
                }
            }
#endif
            for (const qsizetype stop = std::min<qsizetype>(n, i + 8); i < stop; ++i) {
                const char16_t c = p[i];
                if (c < 0x80) {
                    if (c >= 0x20 && c != '"' && c != '\\') {
                        *w++ = char(c);
                        continue;
                    }
                    *w++ = '\\';
                    switch (c) {
                    case '"': *w++ = '"'; break;
                    case '\\': *w++ = '\\'; break;
                    case '\n': *w++ = 'n'; break;
                    case '\r': *w++ = 'r'; break;
                    case '\t': *w++ = 't'; break;
                    case '\b': *w++ = 'b'; break;
                    case '\f': *w++ = 'f'; break;
                    default: {
                        static const char hex[] = "0123456789abcdef";
                        *w++ = 'u';
                        *w++ = '0';
                        *w++ = '0';
                        *w++ = hex[c >> 4];
                        *w++ = hex[c & 0xF];
                    }
                    }
                } else if (c < 0x800) {
                    *w++ = char(0xC0 | (c >> 6));
                    *w++ = char(0x80 | (c & 0x3F));
                } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
                    const char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(p[i + 1]) - 0xDC00);
                    ++i;
                    *w++ = char(0xF0 | (cp >> 18));
                    *w++ = char(0x80 | ((cp >> 12) & 0x3F));
                    *w++ = char(0x80 | ((cp >> 6) & 0x3F));
                    *w++ = char(0x80 | (cp & 0x3F));
                } else {
                    // A lone surrogate cannot be written as UTF-8: U+FFFD takes its place.
                    const char16_t u = (c >= 0xD800 && c <= 0xDFFF) ? char16_t(0xFFFD) : c;
                    *w++ = char(0xE0 | (u >> 12));
                    *w++ = char(0x80 | ((u >> 6) & 0x3F));
                    *w++ = char(0x80 | (u & 0x3F));
                }
            }
        }
        *w++ = '"';
        m_used = w - m_buf.get();
    }
    void flush()
    {
        if (m_used && m_ok && m_file.write(m_buf.get(), m_used) != m_used)
            m_ok = false;
        m_used = 0;
    }

private:
    static constexpr qsizetype kSize = 4 << 20;

    void reserve(qsizetype n)
    {
        if (m_used + n <= m_capacity)
            return;
        flush();
        if (n > m_capacity) {
            m_buf.reset(new char[size_t(n)]);
            m_capacity = n;
        }
    }

    QSaveFile &m_file;
    std::unique_ptr<char[]> m_buf;
    qsizetype m_used = 0;
    qsizetype m_capacity = kSize;
    bool m_ok = true;
};

QString fromUtf8(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

QString jsonError(simdjson::error_code e) { return QString::fromUtf8(simdjson::error_message(e)); }

} // namespace

nlohmann::ordered_json programmeToCacheMap(const EpgProgramme &programme)
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["c"] = programme.channelId.toStdString();
    j["s"] = programme.start;
    j["e"] = programme.end;
    j["t"] = programme.title.toStdString();
    if (programme.description)
        j["d"] = programme.description->toStdString();
    else
        j["d"] = nullptr;
    return j;
}

Result<EpgProgramme> programmeFromCacheMap(const nlohmann::ordered_json &json)
{
    if (!json.is_object())
        return makeError(QStringLiteral("programme: objet attendu"));
    const auto text = [&](const char *key) -> const nlohmann::ordered_json * {
        const auto it = json.find(key);
        return it != json.end() && it->is_string() ? &*it : nullptr;
    };
    const auto time = [&](const char *key) -> std::optional<qint64> {
        const auto it = json.find(key);
        if (it == json.end() || !it->is_number_integer())
            return std::nullopt;
        if (it->is_number_unsigned() && it->get<quint64>() > quint64(kMaxDateMs))
            return std::nullopt;
        const qint64 v = it->get<qint64>();
        return inDateRange(v) ? std::optional(v) : std::nullopt;
    };
    const auto *c = text("c");
    const auto *t = text("t");
    const auto s = time("s");
    const auto e = time("e");
    if (!c || !t || !s || !e)
        return makeError(QStringLiteral("programme: c, s, e ou t invalide"));
    EpgProgramme p{QString::fromStdString(c->get<std::string>()), *s, *e,
                   QString::fromStdString(t->get<std::string>()), std::nullopt, std::nullopt};
    const auto d = json.find("d");
    if (d != json.end() && !d->is_null()) {
        if (!d->is_string())
            return makeError(QStringLiteral("programme: d invalide"));
        p.description = QString::fromStdString(d->get<std::string>());
    }
    return p;
}

Result<void> writeEpgCacheFile(const QString &path, const GuideMap &guide, std::stop_token stop)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return makeError(QStringLiteral("%1: %2").arg(path, file.errorString()));
    JsonOut out(file);
    out.ch('{');
    bool firstChannel = true;
    for (const GuideMap::Entry &e : guide.entries()) {
        if (!firstChannel)
            out.ch(',');
        firstChannel = false;
        out.string(e.channelId);
        out.raw(":[");
        bool first = true;
        for (const EpgProgramme &p : e.programmes) {
            out.raw(first ? "{\"c\":" : ",{\"c\":");
            first = false;
            out.string(p.channelId);
            out.raw(",\"s\":");
            out.integer(p.start);
            out.raw(",\"e\":");
            out.integer(p.end);
            out.raw(",\"t\":");
            out.string(p.title);
            out.raw(",\"d\":");
            if (p.description)
                out.string(*p.description);
            else
                out.raw("null");
            out.ch('}');
        }
        out.ch(']');
        if (!out.ok())
            break;
        // The file being replaced stays as it was: QSaveFile drops what was written.
        if (stop.stop_requested())
            return makeError(QStringLiteral("%1: écriture annulée").arg(path));
    }
    out.ch('}');
    out.flush();
    if (stop.stop_requested())
        return makeError(QStringLiteral("%1: écriture annulée").arg(path));
    if (!out.ok() || !file.commit())
        return makeError(QStringLiteral("%1: %2").arg(path, file.errorString()));
    return {};
}

namespace {

inline bool isJsonSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// p is at an opening quote; returns the position after the closing one, or nullptr when the
// text ends first.
const char *jsonStringEnd(const char *p, const char *end)
{
    const char *q = p + 1;
    for (;;) {
        const char *quote = static_cast<const char *>(std::memchr(q, '"', size_t(end - q)));
        if (!quote)
            return nullptr;
        // A quote preceded by an odd number of backslashes is escaped.
        const char *b = quote;
        while (b > p + 1 && b[-1] == '\\')
            --b;
        if ((quote - b) % 2 == 0)
            return quote + 1;
        q = quote + 1;
    }
}

// The end of the JSON value starting at p, found by matching brackets outside strings; the
// value itself is checked later by the real parser. nullptr when the text ends first (a
// number running into the end counts as cut unless the text is whole).
const char *jsonValueEnd(const char *p, const char *end, bool whole)
{
    if (p >= end)
        return nullptr;
    if (*p == '"')
        return jsonStringEnd(p, end);
    if (*p != '{' && *p != '[') {
        const char *q = p;
        while (q < end && *q != ',' && *q != '}' && *q != ']' && !isJsonSpace(*q))
            ++q;
        return q == end && !whole ? nullptr : q;
    }
    int depth = 0;
    for (const char *q = p; q < end; ++q) {
        const char c = *q;
        if (c == '"') {
            q = jsonStringEnd(q, end);
            if (!q)
                return nullptr;
            --q;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (--depth == 0)
                return q + 1;
        }
    }
    return nullptr;
}

// Keys the fast path may copy as they are: no escape, no control character, plain ASCII.
bool isPlainKey(const char *p, const char *end)
{
    for (; p < end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '\\' || c < 0x20 || c >= 0x80)
            return false;
    }
    return true;
}

// The unread part of a file, refilled a piece at a time. The bytes after the window are always
// readable for SIMDJSON_PADDING more, as the JSON parser requires of what it is given.
class FileWindow {
public:
    FileWindow(QFile &file, qsizetype pieceBytes)
        : m_file(file), m_capacity(std::max<qsizetype>(pieceBytes, 64)),
          m_buffer(new char[size_t(m_capacity) + simdjson::SIMDJSON_PADDING])
    {
    }

    const char *begin() const { return m_buffer.get(); }
    const char *end() const { return m_buffer.get() + m_used; }
    bool atEnd() const { return m_atEnd; }
    // Offset in the file of a position in the window.
    qint64 offsetOf(const char *p) const { return m_dropped + (p - m_buffer.get()); }
    const QString &error() const { return m_error; }

    // Drops what lies before `keep`, then reads the next piece; `keep` then points to the same
    // byte in the new window. A window that `keep` fills whole grows. False at the end of the
    // file or when reading fails (error() says so).
    bool readMore(const char *&keep)
    {
        if (m_atEnd)
            return false;
        const qsizetype kept = m_used - (keep - m_buffer.get());
        m_dropped += m_used - kept;
        if (kept > 0 && keep != m_buffer.get())
            std::memmove(m_buffer.get(), keep, size_t(kept));
        if (kept > m_capacity / 2) {
            // One member larger than the window: room for at least as much again.
            const qsizetype capacity = m_capacity * 2;
            std::unique_ptr<char[]> grown(new char[size_t(capacity) + simdjson::SIMDJSON_PADDING]);
            std::memcpy(grown.get(), m_buffer.get(), size_t(kept));
            m_buffer = std::move(grown);
            m_capacity = capacity;
        }
        m_used = kept;
        const qint64 n = m_file.read(m_buffer.get() + m_used, m_capacity - m_used);
        keep = m_buffer.get();
        if (n < 0) {
            m_error = m_file.errorString();
            m_atEnd = true;
            return false;
        }
        if (n == 0) {
            m_atEnd = true;
            return false;
        }
        m_used += n;
        return true;
    }

private:
    QFile &m_file;
    qsizetype m_capacity;
    std::unique_ptr<char[]> m_buffer;
    qsizetype m_used = 0;
    qint64 m_dropped = 0; // bytes of the file before the window
    bool m_atEnd = false;
    QString m_error;
};

// Reads epg_cache.json one top-level member at a time, straight into the guide map: the file
// is never held whole, and the JSON parser only ever sees one channel's array.
class EpgCacheReader {
public:
    EpgCacheReader(const QString &path, QFile &file, std::stop_token stop, qsizetype pieceBytes)
        : m_path(path), m_window(file, pieceBytes), m_stop(std::move(stop))
    {
    }

    Result<GuideMap> read();

private:
    enum class Step { Member, Closed, Cut, Malformed };

    // One member, or the closing brace, from p; on success p moves past it.
    Step member(const char *&p, bool first);
    Result<void> addChannel(std::string_view key, const simdjson::dom::array &array);
    Error malformed(const char *at) const
    {
        return makeError(QStringLiteral("%1: JSON invalide à l'octet %2").arg(m_path).arg(m_window.offsetOf(at)));
    }
    Error cancelled() const { return makeError(QStringLiteral("%1: lecture annulée").arg(m_path)); }
    Error readFailure() const
    {
        return makeError(QStringLiteral("%1: %2")
                             .arg(m_path, m_window.error().isEmpty() ? QStringLiteral("lecture incomplète")
                                                                     : m_window.error()));
    }

    QString m_path;
    FileWindow m_window;
    std::stop_token m_stop;
    simdjson::dom::parser m_parser;
    GuideMap m_guide;
    // Titles and descriptions share large blocks, as when the guide is parsed from XMLTV.
    ItemTextArena m_texts;
    // Channel ids of programmes usually equal their member's key: share that string.
    std::unordered_map<std::string, QString> m_otherIds;
    std::string m_key;
    std::optional<Error> m_failure;
};

EpgCacheReader::Step EpgCacheReader::member(const char *&at, bool first)
{
    const char *p = at;
    const char *const end = m_window.end();
    const bool whole = m_window.atEnd();
    const auto skipSpace = [&] {
        while (p < end && isJsonSpace(*p))
            ++p;
        return p < end;
    };
    const auto cut = [&](const char *where) { return whole ? (at = where, Step::Malformed) : Step::Cut; };

    if (!skipSpace())
        return cut(p);
    if (*p == '}') {
        at = p + 1;
        return Step::Closed;
    }
    if (!first) {
        if (*p != ',') {
            at = p;
            return Step::Malformed;
        }
        ++p;
        if (!skipSpace())
            return cut(p);
    }
    if (*p != '"') {
        at = p;
        return Step::Malformed;
    }
    const char *const keyBegin = p;
    const char *keyEnd = jsonStringEnd(p, end);
    if (!keyEnd)
        return cut(p);
    p = keyEnd;
    if (!skipSpace())
        return cut(p);
    if (*p != ':') {
        at = p;
        return Step::Malformed;
    }
    ++p;
    if (!skipSpace())
        return cut(p);
    const char *const valueBegin = p;
    const char *valueEnd = jsonValueEnd(p, end, whole);
    if (!valueEnd)
        return cut(p);
    if (valueEnd == valueBegin) {
        at = p;
        return Step::Malformed;
    }

    // The whole member is in the window: decode it.
    if (isPlainKey(keyBegin + 1, keyEnd - 1)) {
        m_key.assign(keyBegin + 1, size_t(keyEnd - keyBegin - 2));
    } else {
        std::string_view unescaped;
        if (m_parser.parse(keyBegin, size_t(keyEnd - keyBegin), false).get_string().get(unescaped)) {
            at = keyBegin;
            return Step::Malformed;
        }
        m_key.assign(unescaped);
    }
    simdjson::dom::element value;
    if (const simdjson::error_code e = m_parser.parse(valueBegin, size_t(valueEnd - valueBegin), false).get(value)) {
        m_failure = makeError(QStringLiteral("%1: %2 (octet %3)")
                                  .arg(m_path, jsonError(e))
                                  .arg(m_window.offsetOf(valueBegin)));
        return Step::Malformed;
    }
    at = valueEnd;
    // Members that are not arrays are skipped.
    if (value.is_array()) {
        if (Result<void> added = addChannel(m_key, simdjson::dom::array(value)); !added) {
            m_failure = added.error();
            return Step::Malformed;
        }
    }
    return Step::Member;
}

Result<void> EpgCacheReader::addChannel(std::string_view key, const simdjson::dom::array &array)
{
    using namespace simdjson;
    const QString channelId = fromUtf8(key);
    ProgrammeList list;
    list.reserve(qsizetype(array.size()));
    for (const dom::element element : array) {
        dom::object obj;
        if (element.get_object().get(obj))
            return makeError(QStringLiteral("%1: programme: objet attendu").arg(channelId));
        std::string_view c, t, d;
        bool hasC = false, hasT = false, hasS = false, hasE = false, hasD = false;
        int64_t s = 0, e = 0;
        bool bad = false;
        // Walk the members once; a repeated member replaces the earlier one.
        for (const dom::key_value_pair m : obj) {
            const std::string_view k = m.key;
            if (k.size() != 1)
                continue;
            switch (k[0]) {
            case 'c':
                hasC = !m.value.get_string().get(c);
                bad |= !hasC;
                break;
            case 't':
                hasT = !m.value.get_string().get(t);
                bad |= !hasT;
                break;
            case 's':
                hasS = !m.value.get_int64().get(s) && inDateRange(s);
                bad |= !hasS;
                break;
            case 'e':
                hasE = !m.value.get_int64().get(e) && inDateRange(e);
                bad |= !hasE;
                break;
            case 'd':
                if (m.value.is_null()) {
                    hasD = false;
                } else {
                    hasD = !m.value.get_string().get(d);
                    bad |= !hasD;
                }
                break;
            default:
                break;
            }
        }
        if (bad || !hasC || !hasT || !hasS || !hasE)
            return makeError(QStringLiteral("%1: programme invalide").arg(channelId));
        EpgProgramme prog;
        if (c == key) {
            prog.channelId = channelId;
        } else {
            auto it = m_otherIds.find(std::string(c));
            if (it == m_otherIds.end())
                it = m_otherIds.emplace(std::string(c), fromUtf8(c)).first;
            prog.channelId = it->second;
        }
        prog.start = s;
        prog.end = e;
        // Never more UTF-16 units than UTF-8 bytes, plus the terminators.
        m_texts.reserve(qsizetype(t.size() + d.size()) + 2);
        prog.title = m_texts.addUtf8(QByteArrayView(t.data(), qsizetype(t.size())));
        if (hasD)
            prog.description = m_texts.addUtf8(QByteArrayView(d.data(), qsizetype(d.size())));
        list.append(std::move(prog));
    }
    m_guide.insertOrReplace(channelId, std::move(list));
    return {};
}

Result<GuideMap> EpgCacheReader::read()
{
    const char *p = m_window.begin();
    // The opening brace, after any white space.
    for (;;) {
        while (p < m_window.end() && isJsonSpace(*p))
            ++p;
        if (p < m_window.end())
            break;
        if (!m_window.readMore(p)) {
            if (!m_window.error().isEmpty())
                return readFailure();
            return makeError(QStringLiteral("%1: objet JSON attendu").arg(m_path));
        }
    }
    if (*p != '{')
        return makeError(QStringLiteral("%1: objet JSON attendu").arg(m_path));
    ++p;

    bool first = true;
    for (;;) {
        if (m_stop.stop_requested())
            return cancelled();
        const Step step = member(p, first);
        if (step == Step::Closed)
            break;
        if (step == Step::Malformed)
            return m_failure ? *std::exchange(m_failure, std::nullopt) : malformed(p);
        if (step == Step::Cut) {
            // Not in the window whole yet: read on, and start the member again.
            if (!m_window.readMore(p) && !m_window.error().isEmpty())
                return readFailure();
            continue;
        }
        first = false;
    }
    // Nothing but white space may follow.
    for (;;) {
        while (p < m_window.end() && isJsonSpace(*p))
            ++p;
        if (p < m_window.end())
            return malformed(p);
        if (!m_window.readMore(p)) {
            if (!m_window.error().isEmpty())
                return readFailure();
            break;
        }
    }
    return std::move(m_guide);
}

} // namespace

Result<GuideMap> readEpgCacheFile(const QString &path, std::stop_token stop, qsizetype pieceBytes)
{
    // Read through QFile: file names with non-ASCII characters (a Windows user folder) open
    // on every platform.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return makeError(QStringLiteral("%1: %2").arg(path, file.errorString()));
    EpgCacheReader reader(path, file, std::move(stop), pieceBytes);
    return reader.read();
}

} // namespace kelm

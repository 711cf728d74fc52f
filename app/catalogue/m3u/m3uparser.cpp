#include "catalogue/m3u/m3uparser.h"

#include "catalogue/common/itemarena.h"
#include "catalogue/common/itemtextarena.h"
#include "catalogue/common/largepages.h"
#include "catalogue/m3u/stableitemids.h"

#include <QStringDecoder>

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <string_view>
#include <unordered_map>

namespace kelm {

namespace {

// A byte range of the playlist; the parse only makes QStrings for what ends up in an item.
struct Span {
    const char *begin = nullptr;
    const char *end = nullptr;

    qsizetype size() const { return end - begin; }
    bool isEmpty() const { return begin == end; }
    std::string_view view() const { return {begin, size_t(end - begin)}; }
    QByteArrayView bytes() const { return {begin, size()}; }
};

// Length in bytes of a UTF-8 encoded Unicode white space (as QChar::isSpace sees it)
// starting at p, or 0.
int leadingSpaceBytes(const char *p, const char *end)
{
    const auto b0 = static_cast<unsigned char>(*p);
    if (b0 == ' ' || (b0 >= '\t' && b0 <= '\r'))
        return 1;
    if (b0 < 0xC2)
        return 0;
    const qsizetype left = end - p;
    if (b0 == 0xC2 && left >= 2) {
        const auto b1 = static_cast<unsigned char>(p[1]);
        return (b1 == 0x85 || b1 == 0xA0) ? 2 : 0;
    }
    if (left < 3)
        return 0;
    const auto b1 = static_cast<unsigned char>(p[1]);
    const auto b2 = static_cast<unsigned char>(p[2]);
    if (b0 == 0xE1)
        return (b1 == 0x9A && b2 == 0x80) ? 3 : 0; // U+1680
    if (b0 == 0xE2) {
        if (b1 == 0x80 && (b2 <= 0x8A || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF))
            return 3; // U+2000..U+200A, U+2028, U+2029, U+202F
        return (b1 == 0x81 && b2 == 0x9F) ? 3 : 0; // U+205F
    }
    if (b0 == 0xE3)
        return (b1 == 0x80 && b2 == 0x80) ? 3 : 0; // U+3000
    return 0;
}

int trailingSpaceBytes(const char *begin, const char *end)
{
    const auto last = static_cast<unsigned char>(end[-1]);
    if (last < 0x80)
        return (last == ' ' || (last >= '\t' && last <= '\r')) ? 1 : 0;
    for (int n = 2; n <= 3; ++n)
        if (end - begin >= n && leadingSpaceBytes(end - n, end) == n)
            return n;
    return 0;
}

Span trimmed(Span s)
{
    // Most lines start and end with printable ASCII, which is never white space.
    if (s.begin < s.end) {
        const auto first = static_cast<unsigned char>(*s.begin);
        const auto last = static_cast<unsigned char>(s.end[-1]);
        if (first > ' ' && first < 0x80 && last > ' ' && last < 0x80)
            return s;
    }
    while (s.begin < s.end) {
        const int n = leadingSpaceBytes(s.begin, s.end);
        if (n == 0)
            break;
        s.begin += n;
    }
    while (s.begin < s.end) {
        const int n = trailingSpaceBytes(s.begin, s.end);
        if (n == 0)
            break;
        s.end -= n;
    }
    return s;
}

// Whether the (valid UTF-8) line is at least three UTF-16 code units long.
bool hasThreeCharacters(Span s)
{
    if (s.size() >= 9) // at most 3 bytes per code unit
        return true;
    int units = 0;
    for (const char *p = s.begin; p < s.end; ++p) {
        const auto b = static_cast<unsigned char>(*p);
        if ((b & 0xC0) != 0x80)
            units += b >= 0xF0 ? 2 : 1; // four-byte sequences are surrogate pairs
    }
    return units >= 3;
}

constexpr std::array<bool, 256> kKeyChars = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    return table;
}();

inline bool isKeyChar(char c) { return kKeyChars[static_cast<unsigned char>(c)]; }

// Whether the attribute key that ends at `equals` (the '=' of key="value") is `lower`
// (4 to 16 lower-case letters and '-'), in any case. The key is the whole run of key
// characters before the '=', so a longer key that merely ends the same way is another key.
inline bool keyBefore(const char *equals, const char *lineBegin, std::string_view lower)
{
    const auto n = qsizetype(lower.size());
    if (equals - lineBegin < n)
        return false;
    const char *key = equals - n;
    if (key > lineBegin && isKeyChar(key[-1]))
        return false;
    // Compared a word at a time, every byte OR 0x20: that turns A-Z into a-z and keeps a-z
    // and '-'; the only other byte it turns into one of them is CR, which ends a line.
    const auto same = [&](qsizetype at, auto word) {
        decltype(word) have, want;
        std::memcpy(&have, key + at, sizeof have);
        std::memcpy(&want, lower.data() + at, sizeof want);
        return (have | decltype(word)(0x2020202020202020ull)) == want;
    };
    static_assert(sizeof(std::uint64_t) == 8);
    if (n >= 8)
        return same(0, std::uint64_t()) && same(n - 8, std::uint64_t());
    Q_ASSERT(n >= 4);
    return same(0, std::uint32_t()) && same(n - 4, std::uint32_t());
}

// The searches inside a line are short and many (quotes, commas, CR); inlined 16-byte
// compares beat a library call per search. Bytes up to `readable` (the end of the whole
// text) may be loaded, so that the tail of a search needs no byte-by-byte loop.
inline const char *find(const char *from, const char *to, char c, const char *readable)
{
#ifdef __SSE2__
    const __m128i needle = _mm_set1_epi8(c);
    for (; to - from >= 16; from += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
        if (const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, needle)))
            return from + __builtin_ctz(unsigned(mask));
    }
    if (from < to && readable - from >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
        const unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, needle)))
            & ((1u << (to - from)) - 1);
        return mask ? from + __builtin_ctz(mask) : nullptr;
    }
#else
    Q_UNUSED(readable);
#endif
    for (; from < to; ++from)
        if (*from == c)
            return from;
    return nullptr;
}

// The end of the line that starts at `from`: its first LF or CR, or `end`. One pass finds
// either, whatever line ends the file uses.
inline const char *findLineEnd(const char *from, const char *end)
{
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (; end - from >= 16; from += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
        if (const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, lf), _mm_cmpeq_epi8(chunk, cr))))
            return from + __builtin_ctz(unsigned(mask));
    }
#endif
    for (; from < end; ++from)
        if (*from == '\n' || *from == '\r')
            return from;
    return end;
}

// What the last #EXTINF line said, waiting for its URL line.
struct Pending {
    bool active = false;
    bool hasName = false; // false: the line had no comma
    Span name;
    bool hasGroup = false; // false: no group-title, the default group applies
    Span group;
    bool hasLogo = false;
    Span logo;
    bool hasEpgId = false;
    Span epgId;
};

// The attribute whose value lies between the quotes `open` and `close`, when its key is one
// the items keep.
inline void takeAttribute(const char *open, const char *close, const char *lineBegin, Pending &pending)
{
    const char *equals = open - 1;
    const Span value{open + 1, close};
    switch (equals[-1] | 0x20) { // the key's last letter tells which one it may be
    case 'o':
        if (keyBefore(equals, lineBegin, "tvg-logo")) {
            pending.hasLogo = true;
            pending.logo = value;
        }
        break;
    case 'e':
        if (keyBefore(equals, lineBegin, "group-title")) {
            pending.hasGroup = true;
            pending.group = value;
        }
        break;
    case 'd':
        if (keyBefore(equals, lineBegin, "tvg-id")) {
            pending.hasEpgId = true;
            pending.epgId = value;
        }
        break;
    default:
        break;
    }
}

// Whether a quote at `at` can open a value: it follows '=' and a key character.
inline bool opensValue(const char *at, const char *lineBegin)
{
    return at - lineBegin >= 2 && at[-1] == '=' && isKeyChar(at[-2]);
}

// The usual #EXTINF line, which starts at `from` with "#EXTINF": read as readExtinf does,
// in the same pass that looks for the line's end, which it returns (its LF or CR, or
// `end`). Quotes, commas and line ends are found sixteen bytes at a time and taken in order.
const char *scanExtinf(const char *from, const char *end, Pending &pending)
{
    pending = Pending{};
    pending.active = true;
    const char *comma = nullptr; // the first comma outside attribute values
    const char *open = nullptr; // the opening quote of the value being read
    const char *commaInValue = nullptr; // its first comma: it counts if the value never closes
    // Returns true at the line's end.
    const auto take = [&](const char *at) {
        switch (*at) {
        case ',':
            if (open) {
                if (!commaInValue)
                    commaInValue = at;
            } else if (!comma) {
                comma = at;
            }
            return false;
        case '"':
            if (open) {
                takeAttribute(open, at, from, pending);
                open = commaInValue = nullptr;
            } else if (opensValue(at, from)) {
                open = at;
            }
            return false;
        default: // LF or CR
            return true;
        }
    };
    const char *p = from;
    const char *lineEnd = end;
#ifdef __SSE2__
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i commaByte = _mm_set1_epi8(',');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (; end - p >= 16; p += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        unsigned mask = unsigned(_mm_movemask_epi8(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, commaByte)),
                         _mm_or_si128(_mm_cmpeq_epi8(chunk, lf), _mm_cmpeq_epi8(chunk, cr)))));
        for (; mask; mask &= mask - 1) {
            const char *at = p + __builtin_ctz(mask);
            if (take(at)) {
                lineEnd = at;
                goto found;
            }
        }
    }
#endif
    for (; p < end; ++p) {
        if ((*p == '"' || *p == ',' || *p == '\n' || *p == '\r') && take(p)) {
            lineEnd = p;
            break;
        }
    }
#ifdef __SSE2__
found:
#endif
    if (!comma)
        comma = commaInValue;
    if (comma) {
        pending.hasName = true;
        pending.name = trimmed(Span{comma + 1, lineEnd});
    }
    return lineEnd;
}

// Reads the attributes (key="value", anywhere on the line, later ones win) and the name.
void readExtinf(Span line, Pending &pending, const char *readable)
{
    pending = Pending{};
    pending.active = true;

    // The name starts after the first comma outside attribute values, so a value such as
    // tvg-language="English,French" does not end up in the name.
    const char *comma = nullptr;
    const char *gapStart = line.begin;
    const char *scan = line.begin;
    while (const char *quote = find(scan, line.end, '"', readable)) {
        if (!opensValue(quote, line.begin)) {
            scan = quote + 1;
            continue;
        }
        const char *close = find(quote + 1, line.end, '"', readable);
        if (!close)
            break; // no closing quote anywhere after: no further attribute can match
        // Keys and '=' hold no comma: the gap up to the quote is searched as a whole.
        if (!comma)
            comma = find(gapStart, quote, ',', readable);

        takeAttribute(quote, close, line.begin, pending);
        scan = gapStart = close + 1;
    }
    if (!comma)
        comma = find(gapStart, line.end, ',', readable);
    if (comma) {
        pending.hasName = true;
        pending.name = trimmed(Span{comma + 1, line.end});
    }
}

// The stream's own request headers, from "#EXTVLCOPT:" lines before its URL line. They
// belong to the next entry only, wherever they stand among its other lines.
struct StreamHeaders {
    bool hasUserAgent = false;
    Span userAgent;
    bool hasReferrer = false;
    Span referrer;

    bool any() const { return hasUserAgent || hasReferrer; }
};

// "#EXTVLCOPT:http-user-agent=..." or "#EXTVLCOPT:http-referrer=..." (the line is trimmed
// and starts with "#EXTVLCOPT:"). Other options are ignored, and so is an empty value: a
// stream never gets an empty header in place of the player's own.
void readVlcOption(Span line, StreamHeaders &headers)
{
    Span option{line.begin + 11, line.end};
    while (option.begin < option.end && (*option.begin == ' ' || *option.begin == '\t'))
        ++option.begin;
    const auto valueAfter = [&](std::string_view name, Span &value) {
        if (size_t(option.size()) <= name.size() || std::memcmp(option.begin, name.data(), name.size()) != 0)
            return false;
        value = Span{option.begin + name.size(), option.end};
        return true;
    };
    Span value;
    if (valueAfter("http-user-agent=", value)) {
        headers.hasUserAgent = true;
        headers.userAgent = value;
    } else if (valueAfter("http-referrer=", value)) {
        headers.hasReferrer = true;
        headers.referrer = value;
    }
}

// Most playlists list a group's channels together; sharing one QString per group saves
// an allocation per item and memory for the whole catalogue.
class GroupNames {
public:

    const QString &get(Span bytes)
    {
        const std::string_view key = bytes.view();
        if (m_last && m_lastKey == key)
            return *m_last;
        auto it = m_names.find(key);
        if (it == m_names.end())
            it = m_names.emplace(key, QString(m_decoder.decode(bytes.bytes()))).first;
        m_lastKey = key;
        m_last = &it->second;
        return *m_last;
    }

private:
    // Keeps a leading U+FEFF, as the item texts do (QString::fromUtf8 drops it).
    QStringDecoder m_decoder{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
    std::unordered_map<std::string_view, QString> m_names;
    std::string_view m_lastKey;
    const QString *m_last = nullptr;
};

using IdList = std::vector<StableItemIds::Bytes, LargePageAllocator<StableItemIds::Bytes>>;

// Finds the items whose URL id occurs more than once, in item order: open addressing over
// the 128-bit ids, which are uniformly random already.
std::vector<size_t> findDuplicateIds(const IdList &ids)
{
    size_t capacity = 16;
    while (capacity < ids.size() * 2)
        capacity *= 2;
    // Item index + 1 (0 is free), with the top bit once the item has been seen again.
    std::vector<std::uint32_t, LargePageAllocator<std::uint32_t>> table(capacity, 0);
    constexpr std::uint32_t kRepeated = 0x80000000u;
    const size_t mask = capacity - 1;
    std::vector<size_t> duplicates;
    for (size_t i = 0; i < ids.size(); ++i) {
        std::uint64_t hash;
        std::memcpy(&hash, ids[i].data(), sizeof hash);
        for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            const std::uint32_t entry = table[slot];
            if (entry == 0) {
                table[slot] = std::uint32_t(i + 1);
                break;
            }
            const size_t first = (entry & ~kRepeated) - 1;
            if (ids[first] == ids[i]) {
                if (!(entry & kRepeated)) {
                    duplicates.push_back(first);
                    table[slot] = entry | kRepeated;
                }
                duplicates.push_back(i);
                break;
            }
        }
    }
    std::sort(duplicates.begin(), duplicates.end());
    return duplicates;
}

struct Uuid128Hash {
    size_t operator()(const StableItemIds::Bytes &b) const
    {
        size_t h;
        std::memcpy(&h, b.data(), sizeof h);
        return h;
    }
};

// Items that share a URL get ids from URL and name (and their rank among equal ones).
void resolveDuplicateIds(ContentList &items, const IdList &ids, const StableItemIds &maker)
{
    std::unordered_map<StableItemIds::Bytes, int, Uuid128Hash> seen; // (url, name) id → count
    for (const size_t i : findDuplicateIds(ids)) {
        const QByteArray url = items[i]->url.toUtf8(); // the line's own bytes again
        const auto byName = maker.forDuplicate(url, items[i]->name, 1);
        const int occurrence = ++seen[byName];
        items[i]->id = StableItemIds::toText(
            occurrence == 1 ? byName : maker.forDuplicate(url, items[i]->name, occurrence));
    }
}

} // namespace

Result<ContentList> parseM3u(QByteArrayView utf8, QStringView accountKey)
{
    const char *cur = utf8.data();
    const char *const end = cur + utf8.size();
    if (!simdjson::validate_utf8(cur, size_t(utf8.size())))
        return makeError(QStringLiteral("Playlist illisible: le texte n'est pas en UTF-8 valide"));

    // A byte-order mark would otherwise glue itself to "#EXTM3U" (or to the first #EXTINF)
    // and turn that line into a bogus URL.
    if (utf8.size() >= 3 && std::memcmp(cur, "\xEF\xBB\xBF", 3) == 0)
        cur += 3;

    const QString defaultGroup = QStringLiteral("Général");
    const QString unnamed = QStringLiteral("Chaîne sans nom");
    GroupNames groups;

    // Everything is sized from the text's length up front. Generous: an entry takes 150-250
    // bytes, and room that is never written costs only address space, while growing would
    // copy. The texts take fewer UTF-16 code units than the playlist has bytes, ids included,
    // unless entries are very short (then a further block follows).
    ContentList items;
    items.reserve(size_t(utf8.size() / 96 + 16));
    adviseLargePages(items.data(), items.capacity() * sizeof(ContentItemPtr));
    StableItemIds idMaker(accountKey);
    IdList ids;
    ids.reserve(items.capacity());
    Span previousUrl;
    char16_t *waitingIdSlot = nullptr; // the item whose id waits for a partner
    ItemArena itemMemory;
    ItemTextArena texts(utf8.size() + utf8.size() / 4);
    Pending pending;
    StreamHeaders headers;
    const QString userAgentKey = QStringLiteral("http_user_agent");
    const QString referrerKey = QStringLiteral("http_referrer");

    // Line ends are LF, CR LF or a lone CR.
    const auto afterLineEnd = [end](const char *lineEnd) {
        if (lineEnd == end)
            return end;
        return lineEnd + ((*lineEnd == '\r' && lineEnd + 1 < end && lineEnd[1] == '\n') ? 2 : 1);
    };
    while (cur < end) {
        if (*cur == '#' && end - cur >= 7 && std::memcmp(cur, "#EXTINF", 7) == 0) {
            cur = afterLineEnd(scanExtinf(cur, end, pending));
            continue;
        }
        const char *lineEnd = findLineEnd(cur, end);
        const Span line = trimmed(Span{cur, lineEnd});
        cur = afterLineEnd(lineEnd);

        if (line.isEmpty())
            continue;
        if (*line.begin == '#') {
            if (line.size() >= 7 && std::memcmp(line.begin, "#EXTINF", 7) == 0)
                readExtinf(line, pending, end);
            else if (line.size() > 11 && std::memcmp(line.begin, "#EXTVLCOPT:", 11) == 0)
                readVlcOption(line, headers);
            continue;
        }
        if (!hasThreeCharacters(line))
            continue;

        // Name and texts first, so that one block can hold everything the item decodes.
        QString fixedName; // a name not taken from the text
        Span name;
        if (pending.active) {
            if (pending.hasName)
                name = pending.name;
            else
                fixedName = unnamed;
        } else {
            // No #EXTINF: the name comes from the last path segment, up to its first dot.
            const char *slash = line.end;
            while (slash > line.begin && slash[-1] != '/')
                --slash;
            name = Span{slash, line.end};
            if (const char *dot = find(name.begin, name.end, '.', end))
                name.end = dot;
            if (name.isEmpty())
                fixedName = QStringLiteral("Channel %1").arg(items.size() + 1);
        }
        const bool hasLogo = pending.active && pending.hasLogo;
        const bool hasEpgId = pending.active && pending.hasEpgId;
        texts.reserve(37 + (line.size() + 1) + (fixedName.isNull() ? name.size() + 1 : 0)
                      + (hasLogo ? pending.logo.size() + 1 : 0) + (hasEpgId ? pending.epgId.size() + 1 : 0)
                      + (headers.hasUserAgent ? headers.userAgent.size() + 1 : 0)
                      + (headers.hasReferrer ? headers.referrer.size() + 1 : 0));

        auto item = itemMemory.makeItem();
        char16_t *idSlot = nullptr;
        item->id = texts.addUninitialized(36, &idSlot);
        // Ids are hashed two at a time, while both items are still in the cache.
        ids.emplace_back();
        if (waitingIdSlot) {
            idMaker.forUrls(previousUrl.bytes(), line.bytes(), ids[ids.size() - 2], ids.back());
            StableItemIds::writeText(ids[ids.size() - 2], waitingIdSlot);
            StableItemIds::writeText(ids.back(), idSlot);
            waitingIdSlot = nullptr;
        } else {
            waitingIdSlot = idSlot;
        }
        item->name = fixedName.isNull() ? texts.addUtf8(name.bytes()) : fixedName;
        item->url = texts.addUtf8(line.bytes());
        if (pending.active)
            item->group = pending.hasGroup ? groups.get(pending.group) : defaultGroup;
        if (hasLogo)
            item->logo = texts.addUtf8(pending.logo.bytes());
        if (hasEpgId)
            item->epgId = texts.addUtf8(pending.epgId.bytes());
        if (headers.any()) {
            item->extra.reserve(int(headers.hasUserAgent) + int(headers.hasReferrer));
            if (headers.hasUserAgent)
                item->extra.insert(userAgentKey, BoxValue(texts.addUtf8(headers.userAgent.bytes())));
            if (headers.hasReferrer)
                item->extra.insert(referrerKey, BoxValue(texts.addUtf8(headers.referrer.bytes())));
            headers = StreamHeaders{};
        }
        items.push_back(std::move(item));
        previousUrl = line;
        pending = Pending{};
    }

    if (waitingIdSlot) {
        ids.back() = idMaker.forUrl(previousUrl.bytes());
        StableItemIds::writeText(ids.back(), waitingIdSlot);
    }
    resolveDuplicateIds(items, ids, idMaker);
    return items;
}

Result<ContentList> parseM3u(QStringView text, QStringView accountKey)
{
    const QByteArray utf8 = text.toUtf8();
    return parseM3u(QByteArrayView(utf8), accountKey);
}

} // namespace kelm

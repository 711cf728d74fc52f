#include "catalogue/m3u/m3uparser.h"

#include "catalogue/m3u/itemarena.h"
#include "catalogue/m3u/itemtextarena.h"
#include "catalogue/m3u/stableitemids.h"

#include <simdjson.h>

#include <array>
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

// Key characters are ASCII letters, digits and '-', so OR-ing 0x20 lower-cases letters
// and leaves digits and '-' as they are.
bool keyIs(Span key, std::string_view lower)
{
    if (size_t(key.size()) != lower.size())
        return false;
    for (size_t i = 0; i < lower.size(); ++i)
        if (char(key.begin[i] | 0x20) != lower[i])
            return false;
    return true;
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

// For the line ends, which are far apart: the library's search is faster there.
const char *findFar(const char *from, const char *to, char c)
{
    return from < to ? static_cast<const char *>(std::memchr(from, c, size_t(to - from))) : nullptr;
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
        if (quote - line.begin < 2 || quote[-1] != '=' || !isKeyChar(quote[-2])) {
            scan = quote + 1;
            continue;
        }
        const char *close = find(quote + 1, line.end, '"', readable);
        if (!close)
            break; // no closing quote anywhere after: no further attribute can match
        const char *keyBegin = quote - 2;
        while (keyBegin > line.begin && isKeyChar(keyBegin[-1]))
            --keyBegin;
        if (!comma)
            comma = find(gapStart, keyBegin, ',', readable);

        const Span key{keyBegin, quote - 1};
        const Span value{quote + 1, close};
        if (keyIs(key, "tvg-logo")) {
            pending.hasLogo = true;
            pending.logo = value;
        } else if (keyIs(key, "group-title")) {
            pending.hasGroup = true;
            pending.group = value;
        } else if (keyIs(key, "tvg-id")) {
            pending.hasEpgId = true;
            pending.epgId = value;
        }
        scan = gapStart = close + 1;
    }
    if (!comma)
        comma = find(gapStart, line.end, ',', readable);
    if (comma) {
        pending.hasName = true;
        pending.name = trimmed(Span{comma + 1, line.end});
    }
}

// Most playlists list a group's channels together; sharing one QString per group saves
// an allocation per item and memory for the whole catalogue.
class GroupNames {
public:
    explicit GroupNames(QStringDecoder &decoder) : m_decoder(decoder) {}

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
    QStringDecoder &m_decoder; // keeps a leading U+FEFF, which QString::fromUtf8 drops
    std::unordered_map<std::string_view, QString> m_names;
    std::string_view m_lastKey;
    const QString *m_last = nullptr;
};

// Finds which URL ids occur more than once: open addressing over the 128-bit ids,
// which are uniformly random already.
std::vector<bool> findDuplicateIds(const std::vector<StableItemIds::Bytes> &ids)
{
    std::vector<bool> duplicate(ids.size(), false);
    size_t capacity = 16;
    while (capacity < ids.size() * 2)
        capacity *= 2;
    std::vector<std::uint32_t> table(capacity, 0); // item index + 1, 0 is free
    const size_t mask = capacity - 1;
    for (size_t i = 0; i < ids.size(); ++i) {
        std::uint64_t hash;
        std::memcpy(&hash, ids[i].data(), sizeof hash);
        for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            if (table[slot] == 0) {
                table[slot] = std::uint32_t(i + 1);
                break;
            }
            const size_t other = table[slot] - 1;
            if (ids[other] == ids[i]) {
                duplicate[other] = true;
                duplicate[i] = true;
                break;
            }
        }
    }
    return duplicate;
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
void resolveDuplicateIds(ContentList &items, const std::vector<Span> &urls,
                         const std::vector<StableItemIds::Bytes> &ids, const StableItemIds &maker)
{
    const std::vector<bool> duplicate = findDuplicateIds(ids);
    std::unordered_map<StableItemIds::Bytes, int, Uuid128Hash> seen; // (url, name) id → count
    for (size_t i = 0; i < items.size(); ++i) {
        if (!duplicate[i])
            continue;
        const auto byName = maker.forDuplicate(urls[i].bytes(), items[i]->name, 1);
        const int occurrence = ++seen[byName];
        items[i]->id = StableItemIds::toText(
            occurrence == 1 ? byName : maker.forDuplicate(urls[i].bytes(), items[i]->name, occurrence));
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
    QStringDecoder decoder = ItemTextArena::utf8Decoder();
    GroupNames groups(decoder);

    ContentList items;
    // Generous: an entry takes 150-250 bytes, and capacity that is never used costs only
    // address space, while growing would copy the vectors.
    items.reserve(size_t(utf8.size() / 96 + 16));
    std::vector<Span> urls;
    urls.reserve(items.capacity());
    StableItemIds idMaker(accountKey);
    std::vector<StableItemIds::Bytes> ids;
    ids.reserve(items.capacity());
    char16_t *waitingIdSlot = nullptr; // the item whose id waits for a partner
    ItemArena itemMemory;
    ItemTextArena texts(decoder);
    Pending pending;

    const char *nextLf = nullptr;
    while (cur < end) {
        // Line ends are LF, CR LF or a lone CR. The next LF is remembered so that a
        // CR-only file is not searched to its end for every line.
        if (!nextLf || nextLf < cur) {
            nextLf = findFar(cur, end, '\n');
            if (!nextLf)
                nextLf = end;
        }
        const char *lineEnd = nextLf;
        const char *next;
        if (const char *cr = find(cur, lineEnd, '\r', end)) {
            lineEnd = cr;
            next = (cr + 1 < end && cr[1] == '\n') ? cr + 2 : cr + 1;
        } else {
            next = lineEnd < end ? lineEnd + 1 : end;
        }
        const Span line = trimmed(Span{cur, lineEnd});
        cur = next;

        if (line.isEmpty())
            continue;
        if (*line.begin == '#') {
            if (line.size() >= 7 && std::memcmp(line.begin, "#EXTINF", 7) == 0)
                readExtinf(line, pending, end);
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
                      + (hasLogo ? pending.logo.size() + 1 : 0) + (hasEpgId ? pending.epgId.size() + 1 : 0));

        auto item = itemMemory.makeItem();
        char16_t *idSlot = nullptr;
        item->id = texts.addUninitialized(36, &idSlot);
        // Ids are hashed two at a time, while both items are still in the cache.
        ids.emplace_back();
        if (waitingIdSlot) {
            idMaker.forUrls(urls.back().bytes(), line.bytes(), ids[ids.size() - 2], ids.back());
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
        items.push_back(std::move(item));
        urls.push_back(line);
        pending = Pending{};
    }

    if (waitingIdSlot) {
        ids.back() = idMaker.forUrl(urls.back().bytes());
        StableItemIds::writeText(ids.back(), waitingIdSlot);
    }
    resolveDuplicateIds(items, urls, ids, idMaker);
    return items;
}

Result<ContentList> parseM3u(QStringView text, QStringView accountKey)
{
    const QByteArray utf8 = text.toUtf8();
    return parseM3u(QByteArrayView(utf8), accountKey);
}

} // namespace kelm

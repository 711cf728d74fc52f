#include "catalogue/guide/xmltvstreamparser.h"

#include "catalogue/guide/xmltvtime.h"
#include "catalogue/common/itemtextarena.h"

#include <algorithm>
#include <array>
#include <bit>
#include <optional>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define KELM_GUIDE_SSE2 1
#endif

namespace kelm {

namespace {

// Where a run of characters comes from: element content (references decoded), a CDATA
// section (taken raw) or an attribute value (references decoded, white space folded).
enum class TextKind { Content, Cdata, Attribute };

// Bytes that need a second look: '&' starts a reference, C0 controls other than tab/LF/CR are
// not XML characters, 0xEF may start U+FFFE/U+FFFF (also not allowed), CR is a line end to
// normalise, and inside attribute values tab and LF become spaces.
constexpr std::array<bool, 256> makeSpecialTable(TextKind kind)
{
    std::array<bool, 256> t{};
    for (int c = 0; c < 0x20; ++c)
        t[size_t(c)] = c != '\t' && c != '\n';
    if (kind == TextKind::Attribute)
        t[size_t('\t')] = t[size_t('\n')] = true;
    t[size_t('&')] = true;
    t[0xEF] = true;
    return t;
}
template <TextKind Kind>
constexpr std::array<bool, 256> kSpecial = makeSpecialTable(Kind);

// The first byte from s on that needs a second look, or end. The fast path stops at every
// control character; the caller passes over those the table does not mark.
inline const char *findSpecial(const char *s, const char *end)
{
#ifdef KELM_GUIDE_SSE2
    const __m128i amp = _mm_set1_epi8('&');
    const __m128i ef = _mm_set1_epi8(char(0xEF));
    const __m128i space = _mm_set1_epi8(0x20);
    while (end - s >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
        // Unsigned v < 0x20 exactly when max(v, 0x20) differs from v.
        const __m128i control = _mm_andnot_si128(_mm_cmpeq_epi8(_mm_max_epu8(v, space), v), _mm_set1_epi8(-1));
        const __m128i hit = _mm_or_si128(control, _mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, ef)));
        if (const int mask = _mm_movemask_epi8(hit))
            return s + std::countr_zero(unsigned(mask));
        s += 16;
    }
#endif
    while (s < end && uchar(*s) >= 0x20 && *s != '&' && uchar(*s) != 0xEF)
        ++s;
    return s;
}

inline bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }
// Whitespace, or a control character that is dropped before parsing anyway.
inline bool isIgnorableInMarkup(char c) { return uchar(c) < 0x20 ? true : c == ' '; }
constexpr std::array<bool, 256> makeNameEndTable()
{
    std::array<bool, 256> t{};
    for (int c = 0; c <= 0x20; ++c)
        t[size_t(c)] = true;
    t[size_t('/')] = t[size_t('>')] = t[size_t('=')] = true;
    return t;
}
constexpr std::array<bool, 256> kNameEnd = makeNameEndTable();
inline bool isNameEnd(char c) { return kNameEnd[uchar(c)]; }

bool isXmlChar(uint cp)
{
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF)
        || (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

void appendUtf8(std::string &out, uint cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Decodes the reference at p ('&'). Returns the position after it, or nullptr when p does
// not start a complete reference we know; the '&' is then kept as a literal character.
const char *decodeReference(const char *p, const char *end, std::string &out)
{
    const char *semi = static_cast<const char *>(std::memchr(p, ';', size_t(std::min<ptrdiff_t>(end - p, 12))));
    if (!semi)
        return nullptr;
    const std::string_view name(p + 1, size_t(semi - p - 1));
    if (name.size() >= 2 && name[0] == '#') {
        uint cp = 0;
        const bool hex = name[1] == 'x';
        const size_t first = hex ? 2 : 1;
        if (first >= name.size())
            return nullptr;
        for (size_t i = first; i < name.size(); ++i) {
            const char c = name[i];
            uint digit;
            if (c >= '0' && c <= '9')
                digit = uint(c - '0');
            else if (hex && c >= 'a' && c <= 'f')
                digit = uint(c - 'a' + 10);
            else if (hex && c >= 'A' && c <= 'F')
                digit = uint(c - 'A' + 10);
            else
                return nullptr;
            cp = cp * (hex ? 16 : 10) + digit;
            if (cp > 0x10FFFF)
                cp = 0x110000; // keeps overflowing references invalid
        }
        // A reference to a character XML forbids is dropped like the character itself.
        if (isXmlChar(cp))
            appendUtf8(out, cp);
        return semi + 1;
    }
    if (name == "lt")
        out += '<';
    else if (name == "gt")
        out += '>';
    else if (name == "amp")
        out += '&';
    else if (name == "quot")
        out += '"';
    else if (name == "apos")
        out += '\'';
    else
        return nullptr;
    return semi + 1;
}

// Appends text with references decoded (outside CDATA), forbidden characters removed and
// line ends normalised: CR LF and a lone CR become LF, and in attribute values every tab
// and line end becomes a space. A CR that ends the input is taken as a lone CR: callers hold
// one back while the next byte may still come.
template <TextKind Kind>
void appendText(std::string &out, const char *s, const char *end)
{
    constexpr const std::array<bool, 256> &special = kSpecial<Kind>;
    while (s < end) {
        const char *r = findSpecial(s, end);
        while (r < end && !special[uchar(*r)])
            r = findSpecial(r + 1, end);
        out.append(s, size_t(r - s));
        if (r == end)
            return;
        const uchar c = uchar(*r);
        s = r + 1;
        if (c == '&') {
            const char *after = Kind != TextKind::Cdata ? decodeReference(r, end, out) : nullptr;
            if (after)
                s = after;
            else
                out += '&';
        } else if (c == 0xEF) {
            if (end - r >= 3 && uchar(r[1]) == 0xBF && (uchar(r[2]) == 0xBE || uchar(r[2]) == 0xBF))
                s = r + 3;
            else
                out += char(c);
        } else if (c == '\r') {
            out += Kind == TextKind::Attribute ? ' ' : '\n';
            if (s < end && *s == '\n')
                ++s;
        } else if (c == '\t' || c == '\n') {
            out += ' '; // attribute values only
        }
        // any other control character is not an XML character and is dropped
    }
}

// Well-formed UTF-8 -> UTF-16 into out, which has room for n units. Returns the units
// written, or -1 at the first malformed sequence (the caller then lets Qt replace it).
qsizetype decodeUtf8(const char *s, qsizetype n, char16_t *out)
{
    const uchar *p = reinterpret_cast<const uchar *>(s);
    const uchar *const end = p + n;
    char16_t *w = out;
    while (p < end) {
#ifdef KELM_GUIDE_SSE2
        // Sixteen ASCII bytes at a time: most guide text is ASCII between its accents.
        const __m128i zero = _mm_setzero_si128();
        // Units written never outnumber bytes read, so a whole block of sixteen fits in out
        // even when only its ASCII head counts.
        while (end - p >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(w), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(w + 8), _mm_unpackhi_epi8(v, zero));
            if (const int mask = _mm_movemask_epi8(v)) {
                const int ascii = std::countr_zero(unsigned(mask));
                p += ascii;
                w += ascii;
                break;
            }
            p += 16;
            w += 16;
        }
#endif
        while (p < end && *p < 0x80)
            *w++ = char16_t(*p++);
        if (p == end)
            break;
        const uint b = *p;
        const auto continuation = [&](int i) { return end - p > i && (p[i] & 0xC0) == 0x80; };
        if (b >= 0xC2 && b <= 0xDF) {
            if (!continuation(1))
                return -1;
            *w++ = char16_t(((b & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            if (!continuation(1) || !continuation(2))
                return -1;
            const uint cp = ((b & 0x0F) << 12) | (uint(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))
                return -1;
            *w++ = char16_t(cp);
            p += 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            if (!continuation(1) || !continuation(2) || !continuation(3))
                return -1;
            const uint cp = ((b & 0x07) << 18) | (uint(p[1] & 0x3F) << 12) | (uint(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
            if (cp < 0x10000 || cp > 0x10FFFF)
                return -1;
            *w++ = QChar::highSurrogate(cp);
            *w++ = QChar::lowSurrogate(cp);
            p += 4;
        } else {
            return -1;
        }
    }
    return w - out;
}

// True when an attribute value holds nothing to decode or fold: it can be used as it is.
inline bool isPlainAttribute(std::string_view v)
{
    // In attribute values every byte findSpecial stops at needs a second look.
    return findSpecial(v.data(), v.data() + v.size()) == v.data() + v.size();
}

inline QString toQString(const std::string &s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The encodings a guide may declare besides UTF-8. Anything else is read as UTF-8.
enum class Encoding { Undecided, Utf8, Latin1, Windows1252 };

// Windows-1252 at 0x80-0x9F; 0 where the code page leaves the byte undefined.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// How far into a document its XML declaration is looked for.
constexpr size_t kDeclarationWindow = 4096;

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] + 32) : a[i];
        if (x != b[i])
            return false;
    }
    return true;
}

Encoding encodingNamed(std::string_view name)
{
    for (const char *label : {"iso-8859-1", "iso8859-1", "iso_8859-1", "latin1", "latin-1", "l1"})
        if (equalsIgnoringAsciiCase(name, label))
            return Encoding::Latin1;
    for (const char *label : {"windows-1252", "cp1252", "x-cp1252"})
        if (equalsIgnoringAsciiCase(name, label))
            return Encoding::Windows1252;
    return Encoding::Utf8;
}

// The encoding the XML declaration at the start of head names. Undecided while head may
// still be a cut declaration and more input can come (complete is false).
Encoding declaredEncoding(std::string_view head, bool complete)
{
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    constexpr std::string_view open = "<?xml";
    // The same window whatever the pieces: a document read whole or in pieces reads alike.
    head = head.substr(0, std::min(head.size(), kDeclarationWindow));
    const bool more = !complete && head.size() < kDeclarationWindow;
    if (head.starts_with(bom))
        return Encoding::Utf8; // a byte-order mark outranks the declaration
    if (more && bom.starts_with(head))
        return Encoding::Undecided;
    size_t i = 0;
    while (i < head.size() && isSpace(head[i]))
        ++i;
    const std::string_view rest = head.substr(i);
    if (rest.substr(0, std::min(rest.size(), open.size())) != open.substr(0, std::min(rest.size(), open.size())))
        return Encoding::Utf8;
    const size_t close = rest.find("?>");
    if (close == std::string_view::npos || rest.size() <= open.size())
        return more ? Encoding::Undecided : Encoding::Utf8;
    const std::string_view declaration = rest.substr(open.size(), close - open.size());
    if (declaration.empty() || !isSpace(declaration.front()))
        return Encoding::Utf8; // "<?xml-stylesheet ...?>" and the like
    const size_t at = declaration.find("encoding");
    if (at == std::string_view::npos)
        return Encoding::Utf8;
    size_t q = at + 8;
    while (q < declaration.size() && isSpace(declaration[q]))
        ++q;
    if (q == declaration.size() || declaration[q] != '=')
        return Encoding::Utf8;
    ++q;
    while (q < declaration.size() && isSpace(declaration[q]))
        ++q;
    if (q == declaration.size() || (declaration[q] != '"' && declaration[q] != '\''))
        return Encoding::Utf8;
    const size_t valueEnd = declaration.find(declaration[q], q + 1);
    if (valueEnd == std::string_view::npos)
        return Encoding::Utf8;
    return encodingNamed(declaration.substr(q + 1, valueEnd - q - 1));
}

// Single-byte text -> UTF-8, replacing what out held. Bytes Windows-1252 leaves undefined
// become U+FFFD.
void decodeSingleByte(Encoding encoding, const char *s, qsizetype n, std::string &out)
{
    out.resize(size_t(n) * 3);
    char *w = out.data();
    for (const char *end = s + n; s < end; ++s) {
        const uchar b = uchar(*s);
        if (b < 0x80) {
            *w++ = char(b);
            continue;
        }
        uint cp = b;
        if (encoding == Encoding::Windows1252 && b < 0xA0)
            cp = kWindows1252High[b - 0x80] ? kWindows1252High[b - 0x80] : 0xFFFD;
        if (cp < 0x800) {
            *w++ = char(0xC0 | (cp >> 6));
            *w++ = char(0x80 | (cp & 0x3F));
        } else {
            *w++ = char(0xE0 | (cp >> 12));
            *w++ = char(0x80 | ((cp >> 6) & 0x3F));
            *w++ = char(0x80 | (cp & 0x3F));
        }
    }
    out.resize(size_t(w - out.data()));
}

} // namespace

struct XmltvStreamParser::Impl {
    // One open <programme> element.
    struct Frame {
        int depth = 0;
        bool valid = false;    // kept once it closes
        bool startOk = false;  // has a channel and a readable start
        bool openEnded = false; // no stop: ends where the channel's next programme starts
        std::string channel;
        qint64 start = 0;
        std::optional<qint16> startOffset;
        qint64 stop = 0;
        bool titleSeen = false;
        int titleDepth = 0; // depth of the title element while its text is being collected
        std::string title;
        bool descSeen = false;
        int descDepth = 0;
        std::string desc;
    };

    enum class Step { Consumed, NeedMore, Failed };

    XmltvParseOutcome out;
    std::string buf;
    size_t retryAt = 0;       // do not rescan an unfinished token before the buffer reaches this size
    qint64 consumedBefore = 0; // bytes of the document before buf[0], for error positions
    bool failed = false;
    bool sawInput = false;
    bool bomChecked = false;

    Encoding encoding = Encoding::Undecided;
    std::string head;    // the first bytes, held until the XML declaration has been read
    std::string decoded; // one piece of a single-byte guide, as UTF-8

    std::vector<std::string> stack;
    int depth = 0;
    bool rootSeen = false;
    bool rootClosed = false;

    std::vector<Frame> frames;
    int frameCount = 0;
    int capturing = 0; // frames whose title or desc is being collected

    // Channel ids are interned: every programme of a channel shares one QString.
    std::unordered_map<std::string, qsizetype> channelIndex;
    std::string lastChannel;
    qsizetype lastChannelIndex = -1;
    // The programmes of the channel being read, moved into that channel's list when another
    // channel's programme comes. Guides list a channel's programmes together, so each list is
    // made once at its final size, and this buffer's memory serves every channel in turn.
    std::vector<EpgProgramme> run;
    qsizetype runSlot = -1;
    // Per channel slot: its last programme has no stop yet.
    std::vector<bool> openEnd;
    qsizetype openEnds = 0;

    // Titles and descriptions share a few large blocks instead of one allocation each.
    ItemTextArena texts;
    std::u16string units; // one text, decoded before it goes to the arena

    std::string scratch;

    void fail(const QString &message, qint64 position)
    {
        if (failed)
            return;
        failed = true;
        out.error = QStringLiteral("%1 (octet %2)").arg(message).arg(position);
    }

    // Pieces in the document's encoding; feedUtf8 takes them once they are UTF-8.
    bool feedDecoded(const char *data, qsizetype size);
    bool feedUtf8(const char *data, qsizetype size);
    const char *process(const char *begin, const char *end, bool final);
    Step text(const char *&p, const char *end, bool final, const char *docBase);
    Step startTag(const char *&p, const char *end, const char *docBase);
    Step endTag(const char *&p, const char *end, const char *docBase);
    Step doctype(const char *&p, const char *end);
    template <TextKind Kind>
    void addText(const char *s, const char *e);
    void emitProgramme(Frame &f);
    // Leaves the element at the current depth: ends its title or description capture and
    // emits the programme it closes.
    void closeElement();
    // The guide position of a channel id, created on its first programme when create is set;
    // -1 when it has none.
    qsizetype channelSlot(const std::string &raw, bool create);
    // Drops the programmes that never got an end, and the channels left without programmes.
    void dropOpenEnds();
    void flushRun();
    EpgProgramme &lastOf(qsizetype slot);
    QString text(const std::string &utf8);
    std::optional<XmltvTime> attributeTime(std::string_view value)
    {
        if (isPlainAttribute(value))
            return parseXmltvTimeWithOffset(value);
        scratch.clear();
        appendText<TextKind::Attribute>(scratch, value.data(), value.data() + value.size());
        return parseXmltvTimeWithOffset(std::string_view(scratch));
    }
};

XmltvStreamParser::XmltvStreamParser() : d(std::make_unique<Impl>()) {}
XmltvStreamParser::~XmltvStreamParser() = default;

template <TextKind Kind>
void XmltvStreamParser::Impl::addText(const char *s, const char *e)
{
    for (int i = 0; i < frameCount; ++i) {
        Frame &f = frames[size_t(i)];
        if (f.titleDepth)
            appendText<Kind>(f.title, s, e);
        if (f.descDepth)
            appendText<Kind>(f.desc, s, e);
    }
}

qsizetype XmltvStreamParser::Impl::channelSlot(const std::string &raw, bool create)
{
    if (lastChannelIndex >= 0 && raw == lastChannel)
        return lastChannelIndex;
    auto it = channelIndex.find(raw);
    if (it == channelIndex.end()) {
        if (!create)
            return -1;
        const QString id = toQString(raw);
        qsizetype slot = out.guide.indexOf(id);
        if (slot < 0) {
            out.guide.listFor(id);
            slot = out.guide.size() - 1;
            openEnd.resize(size_t(out.guide.size()));
        }
        it = channelIndex.emplace(raw, slot).first;
    }
    lastChannel = raw;
    lastChannelIndex = it->second;
    return lastChannelIndex;
}

void XmltvStreamParser::Impl::emitProgramme(Frame &f)
{
    if (!f.startOk)
        return;
    if (openEnds > 0) {
        // A programme without stop ends where the next one of its channel starts.
        const qsizetype known = channelSlot(f.channel, false);
        if (known >= 0 && openEnd[size_t(known)]) {
            lastOf(known).end = f.start;
            openEnd[size_t(known)] = false;
            --openEnds;
        }
    }
    if (!f.valid)
        return;
    const qsizetype slot = channelSlot(f.channel, true);
    if (f.openEnded) {
        openEnd[size_t(slot)] = true;
        ++openEnds;
    }
    const GuideMap::Entry &entry = out.guide.at(slot);
    EpgProgramme p;
    p.channelId = entry.channelId;
    p.start = f.start;
    p.end = f.stop;
    p.startOffsetMinutes = f.startOffset;
    p.title = f.titleSeen ? text(f.title) : QStringLiteral("Programme");
    if (f.descSeen)
        p.description = text(f.desc);
    if (slot != runSlot) {
        flushRun();
        runSlot = slot;
    }
    run.push_back(std::move(p));
}

XmltvStreamParser::Impl::Step XmltvStreamParser::Impl::text(const char *&p, const char *end, bool final,
                                                            const char *docBase)
{
    const char *lt = static_cast<const char *>(std::memchr(p, '<', size_t(end - p)));
    const char *stop = lt ? lt : end;
    if (!lt && !final) {
        // Keep a possibly cut reference or U+FFFE/U+FFFF sequence for the next piece.
        const char *safe = end;
        for (const char *q = end - 1; q >= p && q >= end - 12; --q) {
            if (*q == ';')
                break;
            if (*q == '&') {
                safe = q;
                break;
            }
        }
        if (safe == end) {
            // A CR may be the first half of CR LF, and 0xEF the start of U+FFFE/U+FFFF.
            if (end - p >= 1 && (uchar(end[-1]) == 0xEF || end[-1] == '\r'))
                safe = end - 1;
            else if (end - p >= 2 && uchar(end[-2]) == 0xEF && uchar(end[-1]) == 0xBF)
                safe = end - 2;
        }
        stop = safe;
    }
    if (stop == p)
        return Step::NeedMore;
    if (depth == 0) {
        for (const char *q = p; q < stop; ++q) {
            if (!isIgnorableInMarkup(*q) && !isSpace(*q)) {
                fail(QStringLiteral("texte hors de l'élément racine"), consumedBefore + (q - docBase));
                return Step::Failed;
            }
        }
    } else if (capturing) {
        addText<TextKind::Content>(p, stop);
    }
    p = stop;
    return lt || final ? Step::Consumed : Step::NeedMore;
}

QString XmltvStreamParser::Impl::text(const std::string &utf8)
{
    if (utf8.empty())
        return QString();
    if (units.size() < utf8.size())
        units.resize(utf8.size());
    const qsizetype n = decodeUtf8(utf8.data(), qsizetype(utf8.size()), units.data());
    if (n < 0)
        return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); // rare: malformed sequences become U+FFFD
    texts.reserve(n + 1);
    char16_t *out = nullptr;
    QString slice = texts.addUninitialized(n, &out);
    std::memcpy(out, units.data(), size_t(n) * sizeof(char16_t));
    return slice;
}

void XmltvStreamParser::Impl::flushRun()
{
    if (run.empty())
        return;
    ProgrammeList &list = out.guide.listAt(runSlot);
    if (list.isEmpty())
        list.reserve(qsizetype(run.size()));
    for (EpgProgramme &p : run)
        list.append(std::move(p));
    run.clear();
}

EpgProgramme &XmltvStreamParser::Impl::lastOf(qsizetype slot)
{
    return slot == runSlot && !run.empty() ? run.back() : out.guide.listAt(slot).last();
}

void XmltvStreamParser::Impl::dropOpenEnds()
{
    flushRun();
    if (openEnds == 0)
        return;
    bool emptied = false;
    for (size_t slot = 0; slot < openEnd.size(); ++slot) {
        if (!openEnd[slot])
            continue;
        ProgrammeList &list = out.guide.listAt(qsizetype(slot));
        list.removeLast();
        emptied = emptied || list.isEmpty();
    }
    openEnd.assign(openEnd.size(), false);
    openEnds = 0;
    if (emptied)
        out.guide.removeEmptyLists();
}

void XmltvStreamParser::Impl::closeElement()
{
    for (int i = 0; i < frameCount; ++i) {
        Frame &f = frames[size_t(i)];
        if (f.titleDepth == depth) {
            f.titleDepth = 0;
            --capturing;
        }
        if (f.descDepth == depth) {
            f.descDepth = 0;
            --capturing;
        }
    }
    if (frameCount > 0 && frames[size_t(frameCount - 1)].depth == depth) {
        emitProgramme(frames[size_t(frameCount - 1)]);
        --frameCount;
    }
    --depth;
    if (depth == 0)
        rootClosed = true;
}

XmltvStreamParser::Impl::Step XmltvStreamParser::Impl::endTag(const char *&p, const char *end,
                                                              const char *docBase)
{
    const char *gt = static_cast<const char *>(std::memchr(p, '>', size_t(end - p)));
    if (!gt)
        return Step::NeedMore;
    const char *nameEnd = gt;
    while (nameEnd > p + 2 && isIgnorableInMarkup(nameEnd[-1]))
        --nameEnd;
    const std::string_view name(p + 2, size_t(nameEnd - p - 2));
    if (depth == 0) {
        fail(QStringLiteral("balise fermante </%1> sans ouverture").arg(QString::fromUtf8(name.data(), qsizetype(name.size()))),
             consumedBefore + (p - docBase));
        return Step::Failed;
    }
    const std::string &open = stack[size_t(depth - 1)];
    if (name != open) {
        fail(QStringLiteral("balise fermante </%1> inattendue, </%2> attendue")
                 .arg(QString::fromUtf8(name.data(), qsizetype(name.size())), QString::fromStdString(open)),
             consumedBefore + (p - docBase));
        return Step::Failed;
    }
    closeElement();
    p = gt + 1;
    return Step::Consumed;
}

XmltvStreamParser::Impl::Step XmltvStreamParser::Impl::startTag(const char *&p, const char *end,
                                                                const char *docBase)
{
    const char *q = p + 1;
    while (q < end && !isNameEnd(*q))
        ++q;
    if (q == end)
        return Step::NeedMore;
    const std::string_view name(p + 1, size_t(q - p - 1));
    if (name.empty()) {
        fail(QStringLiteral("nom d'élément manquant"), consumedBefore + (p - docBase));
        return Step::Failed;
    }
    const bool isProgramme = name == "programme";
    std::string_view channel, start, stop;
    bool hasChannel = false, hasStart = false, hasStop = false;

    // Attributes, up to '>' or "/>".
    bool selfClosing = false;
    for (;;) {
        while (q < end && isIgnorableInMarkup(*q))
            ++q;
        if (q == end)
            return Step::NeedMore;
        if (*q == '>') {
            ++q;
            break;
        }
        if (*q == '/') {
            if (end - q < 2)
                return Step::NeedMore;
            if (q[1] != '>') {
                fail(QStringLiteral("'/' inattendu dans <%1>").arg(QString::fromUtf8(name.data(), qsizetype(name.size()))),
                     consumedBefore + (q - docBase));
                return Step::Failed;
            }
            selfClosing = true;
            q += 2;
            break;
        }
        const char *attrStart = q;
        while (q < end && !isNameEnd(*q))
            ++q;
        const std::string_view attr(attrStart, size_t(q - attrStart));
        while (q < end && isIgnorableInMarkup(*q))
            ++q;
        if (q == end)
            return Step::NeedMore;
        if (attr.empty() || *q != '=') {
            fail(QStringLiteral("attribut mal formé dans <%1>").arg(QString::fromUtf8(name.data(), qsizetype(name.size()))),
                 consumedBefore + (q - docBase));
            return Step::Failed;
        }
        ++q;
        while (q < end && isIgnorableInMarkup(*q))
            ++q;
        if (q == end)
            return Step::NeedMore;
        const char quote = *q;
        if (quote != '"' && quote != '\'') {
            fail(QStringLiteral("valeur d'attribut sans guillemets dans <%1>").arg(QString::fromUtf8(name.data(), qsizetype(name.size()))),
                 consumedBefore + (q - docBase));
            return Step::Failed;
        }
        const char *closing = static_cast<const char *>(std::memchr(q + 1, quote, size_t(end - q - 1)));
        if (!closing)
            return Step::NeedMore;
        const std::string_view value(q + 1, size_t(closing - q - 1));
        q = closing + 1;
        if (isProgramme) {
            if (attr == "channel") {
                channel = value;
                hasChannel = true;
            } else if (attr == "start") {
                start = value;
                hasStart = true;
            } else if (attr == "stop") {
                stop = value;
                hasStop = true;
            }
        }
    }

    // The whole tag is here: apply it.
    if (depth == 0) {
        if (rootClosed) {
            fail(QStringLiteral("second élément racine <%1>").arg(QString::fromUtf8(name.data(), qsizetype(name.size()))),
                 consumedBefore + (p - docBase));
            return Step::Failed;
        }
        rootSeen = true;
    }
    ++depth;
    if (stack.size() < size_t(depth))
        stack.resize(size_t(depth));
    std::string &open = stack[size_t(depth - 1)];
    open.resize(name.size()); // cheaper than assign for names that fit in place
    std::memcpy(open.data(), name.data(), name.size());

    if (frameCount > 0) {
        Frame &parent = frames[size_t(frameCount - 1)];
        if (parent.depth == depth - 1) {
            if (!parent.titleSeen && name == "title") {
                parent.titleSeen = true;
                parent.titleDepth = depth;
                ++capturing;
            } else if (!parent.descSeen && name == "desc") {
                parent.descSeen = true;
                parent.descDepth = depth;
                ++capturing;
            }
        }
    }
    if (isProgramme) {
        if (frames.size() < size_t(frameCount + 1))
            frames.resize(size_t(frameCount + 1));
        Frame &f = frames[size_t(frameCount++)];
        f.depth = depth;
        f.titleSeen = f.descSeen = false;
        f.titleDepth = f.descDepth = 0;
        f.title.clear();
        f.desc.clear();
        f.channel.clear();
        f.valid = f.startOk = f.openEnded = false;
        if (hasChannel && hasStart) {
            if (isPlainAttribute(channel))
                f.channel.assign(channel);
            else
                appendText<TextKind::Attribute>(f.channel, channel.data(), channel.data() + channel.size());
            if (const auto s = attributeTime(start)) {
                f.start = s->ms;
                f.startOffset = s->offsetMinutes;
                f.startOk = true;
                if (!hasStop) {
                    f.openEnded = f.valid = true;
                } else {
                    if (const auto e = attributeTime(stop)) {
                        f.stop = e->ms;
                        f.valid = true;
                    }
                }
            }
        }
    }
    p = q;
    if (selfClosing) {
        // Same bookkeeping as a matching end tag.
        closeElement();
    }
    return Step::Consumed;
}

XmltvStreamParser::Impl::Step XmltvStreamParser::Impl::doctype(const char *&p, const char *end)
{
    // <!DOCTYPE ...> with an optional internal subset in brackets; quoted parts may hold '>'.
    char quote = 0;
    int brackets = 0;
    for (const char *q = p + 9; q < end; ++q) {
        const char c = *q;
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++brackets;
        } else if (c == ']') {
            --brackets;
        } else if (c == '>' && brackets <= 0) {
            p = q + 1;
            return Step::Consumed;
        }
    }
    return Step::NeedMore;
}

const char *XmltvStreamParser::Impl::process(const char *begin, const char *end, bool final)
{
    const char *p = begin;
    if (!bomChecked) {
        if (end - p < 3 && !final)
            return p;
        bomChecked = true;
        if (end - p >= 3 && uchar(p[0]) == 0xEF && uchar(p[1]) == 0xBB && uchar(p[2]) == 0xBF)
            p += 3;
    }
    auto findSeq = [&](const char *from, std::string_view seq) -> const char * {
        const std::string_view hay(from, size_t(end - from));
        const size_t at = hay.find(seq);
        return at == std::string_view::npos ? nullptr : from + at;
    };

    while (p < end && !failed) {
        Step step;
        if (*p != '<') {
            step = text(p, end, final, begin);
        } else if (end - p < 2) {
            step = Step::NeedMore;
        } else if (p[1] == '/') {
            step = endTag(p, end, begin);
        } else if (p[1] == '?') {
            const char *close = findSeq(p + 2, "?>");
            step = close ? Step::Consumed : Step::NeedMore;
            if (close)
                p = close + 2;
        } else if (p[1] == '!') {
            const std::string_view rest(p, size_t(end - p));
            if (rest.starts_with("<!--")) {
                const char *close = findSeq(p + 4, "-->");
                step = close ? Step::Consumed : Step::NeedMore;
                if (close)
                    p = close + 3;
            } else if (rest.starts_with("<![CDATA[")) {
                const char *close = findSeq(p + 9, "]]>");
                step = close ? Step::Consumed : Step::NeedMore;
                if (close) {
                    if (depth == 0) {
                        fail(QStringLiteral("CDATA hors de l'élément racine"), consumedBefore + (p - begin));
                        step = Step::Failed;
                    } else {
                        if (capturing)
                            addText<TextKind::Cdata>(p + 9, close);
                        p = close + 3;
                    }
                }
            } else if (rest.starts_with("<!DOCTYPE")) {
                step = doctype(p, end);
            } else if (rest.size() < 9
                       && (std::string_view("<!--").starts_with(rest.substr(0, std::min<size_t>(rest.size(), 4)))
                           || std::string_view("<![CDATA[").starts_with(rest)
                           || std::string_view("<!DOCTYPE").starts_with(rest))) {
                step = Step::NeedMore;
            } else {
                fail(QStringLiteral("déclaration inconnue"), consumedBefore + (p - begin));
                step = Step::Failed;
            }
        } else {
            step = startTag(p, end, begin);
        }
        if (step == Step::NeedMore)
            break;
    }
    if (final && !failed && p < end)
        fail(QStringLiteral("document tronqué"), consumedBefore + (p - begin));
    return p;
}

bool XmltvStreamParser::feed(const char *data, qsizetype size)
{
    Impl &s = *d;
    if (s.failed || size <= 0)
        return !s.failed;
    if (s.encoding == Encoding::Undecided) {
        s.head.append(data, size_t(size));
        s.encoding = declaredEncoding(s.head, false);
        if (s.encoding == Encoding::Undecided)
            return true;
        const std::string head = std::exchange(s.head, {});
        return s.feedDecoded(head.data(), qsizetype(head.size()));
    }
    return s.feedDecoded(data, size);
}

bool XmltvStreamParser::Impl::feedDecoded(const char *data, qsizetype size)
{
    if (encoding == Encoding::Utf8)
        return feedUtf8(data, size);
    // Single-byte guides are decoded a slice at a time: the UTF-8 form is up to three times larger.
    constexpr qsizetype kSlice = 1 << 20;
    for (qsizetype at = 0; at < size; at += kSlice) {
        decodeSingleByte(encoding, data + at, std::min(kSlice, size - at), decoded);
        if (!feedUtf8(decoded.data(), qsizetype(decoded.size())))
            return false;
    }
    return true;
}

bool XmltvStreamParser::Impl::feedUtf8(const char *data, qsizetype size)
{
    Impl &s = *this;
    if (s.failed || size <= 0)
        return !s.failed;
    s.sawInput = true;
    if (!s.buf.empty()) {
        // An unfinished token is rescanned only once the buffer has doubled, so a huge token
        // costs linear time, not quadratic.
        if (s.buf.size() + size_t(size) < s.retryAt) {
            s.buf.append(data, size_t(size));
            return true;
        }
        // Finish the token cut at the end of the previous piece with a bounded head of this
        // one, then go on straight from the caller's memory instead of copying it all.
        const size_t old = s.buf.size();
        const qsizetype head = std::min<qsizetype>(size, qsizetype(std::max<size_t>(old, 64 * 1024)));
        s.buf.append(data, size_t(head));
        const char *base = s.buf.data();
        const size_t used = size_t(s.process(base, base + s.buf.size(), false) - base);
        s.consumedBefore += qint64(used);
        if (s.failed)
            return false;
        if (used < old) {
            // The cut token is longer than the head: keep collecting it.
            s.buf.erase(0, used);
            s.buf.append(data + head, size_t(size - head));
            s.retryAt = s.buf.size() * 2;
            return true;
        }
        s.buf.clear();
        data += used - old;
        size -= qsizetype(used - old);
        if (size == 0)
            return true;
    }
    const char *stop = s.process(data, data + size, false);
    s.consumedBefore += stop - data;
    s.buf.assign(stop, size_t(data + size - stop));
    s.retryAt = s.buf.size() * 2;
    return !s.failed;
}

XmltvParseOutcome XmltvStreamParser::finish()
{
    Impl &s = *d;
    if (s.encoding == Encoding::Undecided && !s.head.empty()) {
        s.encoding = declaredEncoding(s.head, true);
        const std::string head = std::exchange(s.head, {});
        s.feedDecoded(head.data(), qsizetype(head.size()));
    }
    if (!s.failed && !s.buf.empty()) {
        const char *base = s.buf.data();
        s.process(base, base + s.buf.size(), true);
        s.buf.clear();
    }
    if (!s.failed && s.sawInput) {
        if (!s.rootSeen)
            s.fail(QStringLiteral("aucun élément racine"), s.consumedBefore);
        else if (s.depth > 0)
            s.fail(QStringLiteral("document tronqué: </%1> manquant")
                       .arg(QString::fromStdString(s.stack[size_t(s.depth - 1)])),
                   s.consumedBefore);
    }
    if (s.failed) {
        s.out.guide = {}; // a document that does not read to its end gives no programmes
    } else {
        s.dropOpenEnds();
        // Lists of channels whose programmes came apart grew by steps: trim them.
        s.out.guide.squeeze();
    }
    XmltvParseOutcome result = std::move(s.out);
    d = std::make_unique<Impl>();
    return result;
}

XmltvParseOutcome XmltvStreamParser::parseDocument(const char *data, qsizetype size)
{
    XmltvStreamParser parser;
    Impl &s = *parser.d;
    if (size > 0) {
        s.encoding = declaredEncoding(std::string_view(data, size_t(std::min<qsizetype>(size, kDeclarationWindow))), true);
        if (s.encoding == Encoding::Utf8) {
            s.sawInput = true;
            s.process(data, data + size, true);
        } else {
            s.feedDecoded(data, size);
        }
    }
    return parser.finish();
}

} // namespace kelm

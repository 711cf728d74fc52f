#include "catalogue/common/itemtextarena.h"

#include "catalogue/common/largepages.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <new>

namespace kelm {

namespace {

// Blocks after the first, and the first when nothing is known: large enough that most of
// each lies in whole large pages.
constexpr qsizetype kBlockUnits = qsizetype(8) << 20; // 16 MiB
// A size hint below this is not worth a block of its own size.
constexpr qsizetype kMinBlockUnits = qsizetype(32) << 10;
// Held by the arena while it fills a block: slices are counted plainly and swapped in at
// close(), so a slice dropped early can never free the block under the arena.
constexpr int kBias = 1 << 30;

} // namespace

ItemTextArena::ItemTextArena(qsizetype expectedUnits)
    : m_nextBlockUnits(expectedUnits > 0 ? std::max(expectedUnits, kMinBlockUnits) : kBlockUnits)
{
}

ItemTextArena::~ItemTextArena() { close(); }

void ItemTextArena::close()
{
    if (!m_header)
        return;
    const int drop = kBias - m_slices;
    if (m_header->ref_.fetchAndSubOrdered(drop) == drop)
        QTypedArrayData<char16_t>::deallocate(m_header);
    m_header = nullptr;
}

void ItemTextArena::reserve(qsizetype units)
{
    if (m_end - m_next >= units)
        return;
    close();
    const qsizetype capacity = std::max(units, m_nextBlockUnits);
    m_nextBlockUnits = kBlockUnits;
    auto [header, data] = QTypedArrayData<char16_t>::allocate(capacity);
    if (!header)
        throw std::bad_alloc();
    adviseLargePages(data, size_t(capacity) * sizeof(char16_t));
    header->ref_.storeRelaxed(kBias);
    m_header = header;
    m_slices = 0;
    m_next = data;
    m_end = data + capacity;
}

QString ItemTextArena::slice(char16_t *begin, qsizetype size)
{
    Q_ASSERT(begin + size < m_end);
    begin[size] = u'\0';
    m_next = begin + size + 1;
    ++m_slices;
    return QString(QString::DataPointer(m_header, begin, size));
}

QString ItemTextArena::addUtf8(QByteArrayView utf8)
{
    Q_ASSERT(m_next + utf8.size() < m_end);
    char16_t *begin = m_next;
    char16_t *out = begin;
    const auto *in = reinterpret_cast<const unsigned char *>(utf8.data());
    const auto *const end = in + utf8.size();
#ifdef __SSE2__
    // All ASCII (URLs, ids, most names): 16 bytes at a time, the last 16 overlapping the
    // ones before; 8 to 15 bytes as two overlapping halves.
    {
        const __m128i zero = _mm_setzero_si128();
        const qsizetype n = utf8.size();
        if (n >= 16) {
            const auto *p = in;
            for (; end - p > 16; p += 16) {
                const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
                if (_mm_movemask_epi8(chunk) != 0)
                    break;
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out + (p - in)), _mm_unpacklo_epi8(chunk, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out + (p - in) + 8), _mm_unpackhi_epi8(chunk, zero));
            }
            if (end - p <= 16) {
                const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i *>(end - 16));
                if (_mm_movemask_epi8(last) == 0) {
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + n - 16), _mm_unpacklo_epi8(last, zero));
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + n - 8), _mm_unpackhi_epi8(last, zero));
                    return slice(begin, n);
                }
            }
            out += p - in; // the rest, from the first chunk that is not all ASCII
            in = p;
        } else if (n >= 8) {
            const __m128i head = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(in));
            const __m128i tail = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(end - 8));
            if (_mm_movemask_epi8(_mm_or_si128(head, tail)) == 0) {
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi8(head, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out + n - 8), _mm_unpacklo_epi8(tail, zero));
                return slice(begin, n);
            }
        }
    }
#endif
    while (in < end) {
        // Playlists and catalogues are mostly ASCII (URLs, ids): widen that 16 bytes at a time.
#ifdef __SSE2__
        const __m128i zero = _mm_setzero_si128();
        for (; end - in >= 16; in += 16, out += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
            if (_mm_movemask_epi8(chunk) != 0)
                break;
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi8(chunk, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 8), _mm_unpackhi_epi8(chunk, zero));
        }
#endif
        for (; in < end && *in < 0x80; ++in)
            *out++ = char16_t(*in);
        // The input is valid UTF-8: every lead byte has its continuation bytes.
        while (in < end && *in >= 0x80) {
            const unsigned lead = *in;
            if (lead < 0xE0) {
                *out++ = char16_t(((lead & 0x1F) << 6) | (in[1] & 0x3F));
                in += 2;
            } else if (lead < 0xF0) {
                *out++ = char16_t(((lead & 0x0F) << 12) | ((in[1] & 0x3F) << 6) | (in[2] & 0x3F));
                in += 3;
            } else {
                const char32_t c = ((lead & 0x07) << 18) | ((in[1] & 0x3F) << 12) | ((in[2] & 0x3F) << 6)
                                   | (in[3] & 0x3F);
                *out++ = char16_t(0xD800 + ((c - 0x10000) >> 10));
                *out++ = char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
                in += 4;
            }
        }
    }
    return slice(begin, out - begin);
}

QString ItemTextArena::addJoined(std::initializer_list<QStringView> parts)
{
    char16_t *begin = m_next;
    char16_t *out = begin;
    for (QStringView part : parts) {
        Q_ASSERT(out + part.size() < m_end);
        std::copy_n(part.utf16(), part.size(), out);
        out += part.size();
    }
    return slice(begin, out - begin);
}

QString ItemTextArena::addUninitialized(qsizetype size, char16_t **out)
{
    *out = m_next;
    return slice(m_next, size);
}

} // namespace kelm

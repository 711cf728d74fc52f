/*
 * Packs many strings into large shared UTF-16 blocks, sparing each its own allocation. Callers
 * reserve room for a group of texts, then add them; each comes back as a QString pointing into the
 * block. When room runs out, the block is closed and another started; a closed block lives until
 * its last string is gone.
 */
#include "catalogue/m3u/itemtextarena.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <new>

namespace kelm {

namespace {

constexpr qsizetype kBlockUnits = qsizetype(2) << 20; // 4 MiB
// Held by the arena while it fills a block: slices are counted plainly and swapped in at
// close(), so a slice dropped early can never free the block under the arena.
constexpr int kBias = 1 << 30;

} // namespace

ItemTextArena::ItemTextArena(QStringDecoder &decoder) : m_decoder(decoder) {}

ItemTextArena::~ItemTextArena() { close(); }

void ItemTextArena::close()
{
    if (!m_header)
        return;
    // Each slice owns one reference not yet counted: with 3 slices made and 1 dropped, the count
    // is kBias - 1, and subtracting kBias - 3 leaves the 2 live ones.
    const int drop = kBias - m_slices;
    // The old count equals the drop only when no slice is left to free the block.
    if (m_header->ref_.fetchAndSubOrdered(drop) == drop)
        QTypedArrayData<char16_t>::deallocate(m_header);
    m_header = nullptr;
}

// The add functions only assert that they fit, so `units` must include one terminator per text.
void ItemTextArena::reserve(qsizetype units)
{
    if (m_end - m_next >= units)
        return;
    close();
    const qsizetype capacity = std::max(units, kBlockUnits);
    auto [header, data] = QTypedArrayData<char16_t>::allocate(capacity);
    if (!header)
        throw std::bad_alloc();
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
    const char *in = utf8.data();
    const char *const end = in + utf8.size();
    // Playlists are mostly ASCII (URLs, ids): widen that directly, leave the rest to Qt.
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
    for (; in < end && static_cast<signed char>(*in) >= 0; ++in, ++out)
        *out = char16_t(*in);
    // The first non-ASCII byte starts a character, so the decoder never receives a split sequence.
    if (in < end)
        out = reinterpret_cast<char16_t *>(m_decoder.appendToBuffer(
            reinterpret_cast<QChar *>(out), QByteArrayView(in, end - in)));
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

// The caller fills the text through `*out`, which bypasses QString's detaching: any copy sees
// those writes.
QString ItemTextArena::addUninitialized(qsizetype size, char16_t **out)
{
    *out = m_next;
    return slice(m_next, size);
}

} // namespace kelm

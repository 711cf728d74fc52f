#include "catalogue/m3u/itemtextblock.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kelm {

ItemTextBlock::ItemTextBlock(qsizetype capacity, QStringDecoder &decoder) : m_decoder(decoder)
{
    auto [header, data] = QTypedArrayData<char16_t>::allocate(capacity);
    if (!header)
        throw std::bad_alloc();
    m_header = header;
    m_next = data;
    m_end = data + capacity;
}

ItemTextBlock::~ItemTextBlock()
{
    // Drops the block's own reference.
    if (!m_header->deref())
        QTypedArrayData<char16_t>::deallocate(m_header);
}

QString ItemTextBlock::slice(char16_t *begin, qsizetype size)
{
    Q_ASSERT(begin + size < m_end);
    begin[size] = u'\0';
    m_next = begin + size + 1;
    // Until the parse hands the item out no other thread can see the block, so the count
    // is stored plainly instead of one atomic increment per slice.
    m_header->ref_.storeRelaxed(1 + ++m_slices);
    return QString(QString::DataPointer(m_header, begin, size));
}

QString ItemTextBlock::addUtf8(QByteArrayView utf8)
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
    if (in < end)
        out = reinterpret_cast<char16_t *>(m_decoder.appendToBuffer(
            reinterpret_cast<QChar *>(out), QByteArrayView(in, end - in)));
    return slice(begin, out - begin);
}

QString ItemTextBlock::addUninitialized(qsizetype size, char16_t **out)
{
    *out = m_next;
    return slice(m_next, size);
}

} // namespace kelm

#include "catalogue/search/searchnameindex.h"

#include "catalogue/views/unlockedcatalogue.h"

#include <cstring>

namespace kelm {

namespace {

using Text = std::vector<char, LargePageAllocator<char>>;

// Appends the lower-cased UTF-8 of `name`. Names of Western catalogues are Latin-1 ("Cinéma",
// "Forêt"): those are lowered and encoded here, without the allocations of QString::toLower
// and toUtf8; anything beyond goes the long way.
void appendLowered(Text &out, const QString &name)
{
    const QChar *chars = name.constData();
    const qsizetype n = name.size();
    const size_t at = out.size();
    out.resize(at + size_t(n) * 2);
    char *const begin = out.data() + at;
    char *dst = begin;
    for (qsizetype i = 0; i < n; ++i) {
        char16_t c = chars[i].unicode();
        if (c >= 0x100) {
            out.resize(at);
            const QByteArray utf8 = name.toLower().toUtf8();
            out.insert(out.end(), utf8.cbegin(), utf8.cend());
            return;
        }
        // Latin-1 capitals: A-Z and À-Þ but the multiplication sign.
        if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
            c += 0x20;
        if (c < 0x80) {
            *dst++ = char(c);
        } else {
            *dst++ = char(0xC0 | (c >> 6));
            *dst++ = char(0x80 | (c & 0x3F));
        }
    }
    out.resize(at + size_t(dst - begin));
}

} // namespace

SearchNameIndex::SearchNameIndex(const CatalogueIndex &index)
{
    const ContentList &items = index.items();
    const int n = index.size();
    m_starts.reserve(size_t(n) + 1);
    m_text.reserve(size_t(n) * 40); // provider names run to 20-40 bytes; more grows the buffer
    // Each name is two loads from memory that no cache holds (the item, then its text): ask for
    // them ahead, so that the waits overlap instead of adding up.
    constexpr int ItemsAhead = 16;
    constexpr int TextsAhead = 8;
    for (int i = 0; i < n; ++i) {
        if (i + ItemsAhead < n && index.isItem(i + ItemsAhead))
            __builtin_prefetch(&items[size_t(i + ItemsAhead)]->name);
        if (i + TextsAhead < n && index.isItem(i + TextsAhead))
            __builtin_prefetch(items[size_t(i + TextsAhead)]->name.constData());
        m_starts.push_back(m_text.size());
        if (index.isItem(i))
            appendLowered(m_text, items[size_t(i)]->name);
    }
    m_starts.push_back(m_text.size());
}

size_t SearchNameIndex::find(QByteArrayView needle, size_t from) const
{
    // A vectorised scan for the first byte, then the second byte checked in place before the
    // rest is compared: most candidates fail on it. Measured faster here than glibc's memmem
    // and than std::string_view::find for the short needles people type.
    const char *const text = m_text.data();
    const size_t total = m_text.size();
    const size_t length = size_t(needle.size());
    const char *const wanted = needle.data();
    while (from + length <= total) {
        const void *candidate = std::memchr(text + from, wanted[0], total - length + 1 - from);
        if (!candidate)
            return NotFound;
        const char *p = static_cast<const char *>(candidate);
        if (length == 1 || (p[1] == wanted[1] && std::memcmp(p + 2, wanted + 2, length - 2) == 0))
            return size_t(p - text);
        from = size_t(p - text) + 1;
    }
    return NotFound;
}

const Provider<ComputedHolder<SearchNameIndex>> searchNameIndexProvider = computedProvider<SearchNameIndex>(
    "searchNameIndexProvider",
    [](StateContainer &c) -> SearchNameIndex {
        // What the parental lock keeps out is not found either.
        Result<ComputedHolder<CatalogueIndex> *> index = c.read(unlockedCatalogueProvider);
        return index ? SearchNameIndex((*index)->value()) : SearchNameIndex();
    },
    unlockedCatalogueProvider);

} // namespace kelm

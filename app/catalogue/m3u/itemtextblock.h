#pragma once

#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>
#include <QStringDecoder>

namespace kelm {

// The texts of one playlist item (id, name, URL, logo, guide id) decoded into a single
// allocation that the item's QStrings share, each string a slice of it followed by its
// own terminating zero. A playlist item would otherwise cost five allocations, and at
// 100k entries the allocator, not the parse, dominates the load time. The slices behave
// as ordinary implicitly shared strings: changing one detaches it into its own copy.
class ItemTextBlock {
public:
    // capacity: an upper bound of the UTF-16 code units of all pieces, terminators included
    // (the UTF-8 byte count of a piece plus one is always enough). The decoder must be a
    // stateless UTF-8 decoder that keeps an initial byte-order mark (see utf8Decoder()).
    ItemTextBlock(qsizetype capacity, QStringDecoder &decoder);

    static QStringDecoder utf8Decoder()
    {
        return QStringDecoder(QStringDecoder::Utf8,
                              QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    }
    ~ItemTextBlock();
    ItemTextBlock(const ItemTextBlock &) = delete;
    ItemTextBlock &operator=(const ItemTextBlock &) = delete;

    // Valid UTF-8 only.
    QString addUtf8(QByteArrayView utf8);
    // A slice of `size` code units to be written later through `*out`, before the string
    // is handed to anyone.
    QString addUninitialized(qsizetype size, char16_t **out);

private:
    QString slice(char16_t *begin, qsizetype size);

    QTypedArrayData<char16_t> *m_header = nullptr;
    char16_t *m_next = nullptr;
    char16_t *m_end = nullptr;
    int m_slices = 0;
    QStringDecoder &m_decoder;
};

} // namespace kelm

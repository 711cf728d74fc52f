#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <initializer_list>

namespace kelm {

// The texts of a parse's items (ids, names, URLs, logos, guide ids) decoded into a few
// large blocks that the items' QStrings share, each string a slice of a block followed by
// its own terminating zero. One allocation per text, at 100k items, would leave the
// allocator and the kernel's page faults, not the parse, dominating the load time. The
// slices behave as ordinary implicitly shared strings: changing one detaches it into its
// own copy. A block is freed when its last slice goes. Not thread-safe: one per parse.
class ItemTextArena {
public:
    // `expectedUnits`, when known, sizes the first block for all the texts of the parse:
    // room never written costs only address space.
    explicit ItemTextArena(qsizetype expectedUnits = 0);
    ~ItemTextArena();
    ItemTextArena(const ItemTextArena &) = delete;
    ItemTextArena &operator=(const ItemTextArena &) = delete;

    // Makes room for the next pieces: `units` is an upper bound of their UTF-16 code units,
    // terminators included (the UTF-8 byte count of a piece plus one is always enough).
    void reserve(qsizetype units);
    // Valid UTF-8 only (the caller has checked it), within the room reserved. A byte-order
    // mark is kept as the character it is.
    QString addUtf8(QByteArrayView utf8);
    // The parts joined, within the room reserved.
    QString addJoined(std::initializer_list<QStringView> parts);
    // A slice of `size` code units to be written later through `*out`, before the string
    // is handed to anyone.
    QString addUninitialized(qsizetype size, char16_t **out);

private:
    QString slice(char16_t *begin, qsizetype size);
    void close();

    QTypedArrayData<char16_t> *m_header = nullptr;
    char16_t *m_next = nullptr;
    char16_t *m_end = nullptr;
    int m_slices = 0;
    qsizetype m_nextBlockUnits;
};

} // namespace kelm

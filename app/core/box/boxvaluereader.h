#pragma once

#include "core/box/boxvalue.h"
#include "core/result.h"

#include <QByteArray>

#include <array>

namespace kelm {

class AdapterRegistry;

// Texts that repeat from value to value while a box is read, such as the keys of maps: each is
// decoded once and then handed out again, sharing its characters, instead of being allocated
// anew for each of a hundred thousand records.
class SharedTexts {
public:
    static constexpr qsizetype MaxLength = 32;
    const QString *find(const char *utf8, qsizetype size) const;
    void add(const char *utf8, qsizetype size, const QString &text);
    // The text read last under a map key, when its bytes are these.
    const QString *findUnder(const QString &key, const char *utf8, qsizetype size) const;
    void setUnder(const QString &key, const char *utf8, qsizetype size, const QString &text);

private:
    struct Entry {
        QByteArray utf8;
        QString text;
    };
    struct Last {
        QString key;
        QByteArray utf8;
        QString text;
    };
    std::array<Entry, 32> m_entries;
    size_t m_next = 0;
    std::array<Last, 32> m_last;
};

// Reads values in the box value encoding from a byte range. Every read checks the bytes
// left first ("Not enough bytes available."), so damaged content gives an error, never a
// read past the range. Record adapters get one to read their fields.
class BoxValueReader {
public:
    BoxValueReader(const char *data, qsizetype size, const AdapterRegistry *registry)
        : m_data(data), m_size(size), m_registry(registry)
    {
    }

    qsizetype position() const { return m_pos; }
    qsizetype remaining() const { return m_size - m_pos; }
    // The next byte without reading it; -1 at the end.
    int peekByte() const { return m_pos < m_size ? quint8(m_data[m_pos]) : -1; }
    // Texts read with readSharedText() are looked up in (and added to) `texts` first.
    void setSharedTexts(SharedTexts *texts) { m_shared = texts; }

    Result<quint8> readByte();
    Result<quint32> readUint32();
    Result<double> readDouble();
    // An integer stored as a double, truncated towards zero.
    Result<qint64> readInt();
    Result<bool> readBool();
    // Byte length, then strict UTF-8.
    Result<QString> readText();
    // The same, for a text likely to repeat in other values (a map key).
    Result<QString> readSharedText();
    // A value stored under a map key: a text equal to the one read last under the same key (the
    // account of every item of a catalogue, its type) shares that one's characters.
    Result<BoxValue> readValueUnder(const QString &key);

    Result<BoxKey> readKey();
    // A value: type byte, then data. Record type bytes go to the registered adapter.
    Result<BoxValue> read();

private:
    Result<BoxValue> readOfType(quint8 type);
    Result<QString> readUtf8(qsizetype length);
    Result<BoxDateTime> readDateTime(bool withZoneByte);
    bool has(qsizetype n) const { return n >= 0 && n <= m_size - m_pos; }

    const char *m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
    const AdapterRegistry *m_registry;
    SharedTexts *m_shared = nullptr;
    int m_depth = 0;
};

// Strict UTF-8: malformed, overlong, surrogate or truncated sequences fail.
Result<QString> decodeUtf8Strict(const char *data, qsizetype size);

} // namespace kelm

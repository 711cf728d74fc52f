/*
 * Helpers shared by the guide tests: short builders for programmes and gzip bodies, the titles of
 * a list, and a printer that makes GoogleTest show a guide's content when a comparison fails.
 */
#pragma once

#include "catalogue/guide/guidemap.h"

#include <QByteArray>
#include <QStringList>

#include <zlib.h>

#include <ostream>
#include <string>

namespace kelm::guidetest {

inline QStringList titles(const ProgrammeList &list)
{
    QStringList out;
    for (const EpgProgramme &p : list)
        out += p.title;
    return out;
}

// A gzip member of the given bytes, as a server or a .gz file would hold it.
inline QByteArray gzip(const QByteArray &data)
{
    z_stream z{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
    deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // Sized for the worst case, so that the single deflate call with Z_FINISH can write
    // everything.
    QByteArray out(qsizetype(deflateBound(&z, uLong(data.size()))) + 32, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    // Drops the unused tail, which was never initialised.
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// Without desc the programme has no description, which is not the same as an empty one: PrintTo
// shows - for the first and "" for the second.
inline EpgProgramme prog(const QString &channel, qint64 start, qint64 end, const QString &title,
                         std::optional<QString> desc = std::nullopt)
{
    return EpgProgramme{channel, start, end, title, std::move(desc)};
}

} // namespace kelm::guidetest

namespace kelm {
// Readable failure output for guide comparisons.
inline void PrintTo(const GuideMap &map, std::ostream *os)
{
    for (const GuideMap::Entry &e : map.entries()) {
        *os << "\n[" << e.channelId.toStdString() << "]";
        for (const EpgProgramme &p : e.programmes)
            *os << "\n  " << p.start << "-" << p.end << " \"" << p.title.toStdString() << "\" "
                << (p.description ? "\"" + p.description->toStdString() + "\"" : std::string("-"));
    }
}
} // namespace kelm

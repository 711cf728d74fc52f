#pragma once

// The generated guides the guide benchmarks read: channels first, then each channel's
// programmes with titles, descriptions (entities and accents included) and a few elements
// the parser ignores, the same bytes at every run so that figures compare across runs and
// with the Node peer.

#include "catalogue/guide/guidemap.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <zlib.h>

#include <cstdio>
#include <ctime>
#include <random>
#include <string>

namespace benchdata {

using kelm::EpgProgramme;
using kelm::GuideMap;

constexpr int kGuideChannels = 1000;

const char *const kGuideWords[] = {"le", "journal", "de", "la", "soirée", "avec", "les", "invités", "et", "un",
                              "reportage", "sur", "économie", "sport", "météo", "culture", "cinéma",
                              "débat", "politique", "&amp;", "série", "épisode", "saison", "histoire",
                              "découverte", "nature", "musique", "concert", "direct", "magazine"};

inline void appendWords(std::string &out, std::mt19937 &rng, int count)
{
    std::uniform_int_distribution<size_t> pick(0, std::size(kGuideWords) - 1);
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ' ';
        out += kGuideWords[pick(rng)];
    }
}

inline std::string xmltvTime(qint64 secondsSinceEpoch)
{
    const time_t t = time_t(secondsSinceEpoch);
    struct tm tm;
    gmtime_r(&t, &tm);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d +0100", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

// A guide as providers send it: channels first, then each channel's programmes, with titles,
// descriptions (entities and accents included) and a few elements the parser ignores.
// Writes in pieces through `sink` so that very large guides need no memory.
template <typename Sink>
inline void generateGuide(qint64 programmes, Sink &&sink)
{
    std::mt19937 rng(42);
    std::string out;
    out.reserve(1 << 20);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n"
           "<tv generator-info-name=\"bench\">\n";
    for (int c = 0; c < kGuideChannels; ++c) {
        char buf[160];
        std::snprintf(buf, sizeof buf,
                      "  <channel id=\"chaine%04d.fr\">\n    <display-name>Chaîne %d</display-name>\n  </channel>\n", c, c);
        out += buf;
    }
    const qint64 perChannel = (programmes + kGuideChannels - 1) / kGuideChannels;
    qint64 written = 0;
    for (int c = 0; c < kGuideChannels && written < programmes; ++c) {
        qint64 t = 1704067200; // 2024-01-01
        for (qint64 i = 0; i < perChannel && written < programmes; ++i, ++written) {
            const qint64 length = 1800 + qint64(rng() % 4) * 900;
            out += "  <programme start=\"" + xmltvTime(t) + "\" stop=\"" + xmltvTime(t + length) + "\" channel=\"chaine";
            char id[16];
            std::snprintf(id, sizeof id, "%04d", c);
            out += id;
            out += ".fr\">\n    <title lang=\"fr\">";
            appendWords(out, rng, 3);
            out += "</title>\n    <desc lang=\"fr\">";
            appendWords(out, rng, 26 + int(rng() % 8));
            out += ".</desc>\n    <category lang=\"fr\">Magazine</category>\n  </programme>\n";
            t += length;
            if (out.size() > (1u << 20) - 4096) {
                sink(out);
                out.clear();
            }
        }
    }
    out += "</tv>\n";
    sink(out);
}

inline QByteArray gzipped(const QByteArray &data)
{
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&z, uLong(data.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// The bytes of one text: its UTF-16 code units and the terminating zero. Allocation headers
// are left out: they depend on how the texts are stored, not on the guide.
inline qint64 textBytes(const QString &s)
{
    return s.isEmpty() ? 0 : 2 * (qint64(s.size()) + 1);
}

// What the guide map keeps: the programme records, their texts, each channel id once.
inline qint64 programmeDataBytes(const GuideMap &map)
{
    qint64 total = 0;
    for (const GuideMap::Entry &e : map.entries()) {
        total += textBytes(e.channelId);
        for (const EpgProgramme &p : e.programmes) {
            total += qint64(sizeof(EpgProgramme)) + textBytes(p.title);
            if (p.description)
                total += textBytes(*p.description);
        }
    }
    return total;
}

// Writes a generated guide of `programmes` programmes to path, plain or gzip, in pieces.
inline bool writeGuideFile(const QString &path, qint64 programmes, bool gzip)
{
    const QByteArray native = QFile::encodeName(path);
    if (gzip) {
        gzFile f = gzopen(native.constData(), "wb6");
        if (!f)
            return false;
        generateGuide(programmes, [&](const std::string &piece) { gzwrite(f, piece.data(), unsigned(piece.size())); });
        return gzclose(f) == Z_OK;
    }
    FILE *f = std::fopen(native.constData(), "wb");
    if (!f)
        return false;
    bool ok = true;
    generateGuide(programmes, [&](const std::string &piece) {
        ok = ok && std::fwrite(piece.data(), 1, piece.size(), f) == piece.size();
    });
    return std::fclose(f) == 0 && ok;
}

} // namespace benchdata

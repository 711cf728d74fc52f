/*
 * Builds the JSON replies of an account by string concatenation and turns them into the input that
 * the catalogue parser takes. A benchmark can go straight from generateReplies to inputFor, or one
 * process can store the replies with writeReplies and a later one load them with readReplies
 * before calling inputFor. Stream and category lists are tied together by id ranges fixed in
 * generateReplies, and the two file functions by the order of one table of file names.
 */
#pragma once

// A provider-sized Xtream account as the benchmarks parse it: 60k live channels, 20k films,
// 20k series (~42 MB of JSON) and their category lists, generated the same way at every run.

#include "catalogue/xtream/xtreamcatalogueparser.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <optional>
#include <random>

namespace benchdata {

using namespace kelm;

struct Replies {
    QByteArray live, vod, series, liveCats, vodCats, seriesCats;
    // Leaves the category lists out: inputFor parses those before the timed loops start, so
    // throughput is counted over the three large replies only.
    qint64 bytes() const { return live.size() + vod.size() + series.size(); }
};

// These words go into JSON strings unescaped, so an entry with a double quote or a backslash would
// break the replies. The table's length is also the modulus of the draw in words(), so adding an
// entry changes the generated texts throughout.
inline const char *const kWords[] = {"Canal", "Sport", "Ciné", "Info", "Monde", "Jeunesse", "Musique", "Prime",
                              "Nord", "Sud", "Étoile", "Horizon", "Lumière", "Océan", "Vallée", "Ciel",
                              "الجزيرة", "中央", "Star", "Max"};
inline const char *const kCountries[] = {"FR", "UK", "DE", "ES", "IT", "AR", "TR", "PT", "NL", "PL"};

// Takes one draw per word, so a different count shifts what the generator yields for everything
// built after it. A count of 0 draws nothing and returns an empty text.
inline QByteArray words(std::mt19937 &random, int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ' ';
        out += kWords[random() % std::size(kWords)];
    }
    return out;
}

// Ids run from first to first + count - 1 and are sent as texts, while parent_id is a number. With
// first 1 and prefix "LIVE", index 1 becomes id "2", named "LIVE UK 1".
inline QByteArray categoryList(int first, int count, const char *prefix)
{
    QByteArray out = "[";
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ',';
        out += "{\"category_id\":\"" + QByteArray::number(first + i) + "\",\"category_name\":\"" + prefix
               + " " + kCountries[i % 10] + " " + QByteArray::number(i) + "\",\"parent_id\":0}";
    }
    return out + "]";
}

inline Replies generateReplies()
{
    // One generator serves all three lists in turn, so an extra draw in the live loop would also
    // change the films and series.
    std::mt19937 random(20261217);
    Replies r;
    // The ranges are 1 to 400, 1000 to 1199 and 2000 to 2149, with no overlap. The category_id
    // draws below use the same starts and counts, so each one names a listed category; change both
    // together.
    r.liveCats = categoryList(1, 400, "LIVE");
    r.vodCats = categoryList(1000, 200, "VOD");
    r.seriesCats = categoryList(2000, 150, "SERIES");

    r.live = "[";
    for (int i = 0; i < 60'000; ++i) {
        const QByteArray id = QByteArray::number(100000 + i);
        const bool textIds = i % 3 == 0; // panels differ: some send ids as texts
        if (i)
            r.live += ',';
        // The index decides the variants: every seventh channel has a null epg_channel_id, and
        // every fifth has an archive of duration 7. Index 0 is both and sends its id as text;
        // index 1 has "ch100001.fr", no archive and a numeric id.
        r.live += "{\"num\":" + QByteArray::number(i + 1) + ",\"name\":\"" + kCountries[i % 10] + " | "
                  + words(random, 2) + " HD\",\"stream_type\":\"live\",\"stream_id\":"
                  + (textIds ? "\"" + id + "\"" : id)
                  + ",\"stream_icon\":\"http://logos.example-provider.net/picons/" + id
                  + ".png\",\"epg_channel_id\":" + (i % 7 == 0 ? QByteArray("null") : "\"ch" + id + ".fr\"")
                  + ",\"added\":\"1735884153\",\"custom_sid\":\"\",\"tv_archive\":" + (i % 5 == 0 ? "1" : "0")
                  + ",\"direct_source\":\"\",\"tv_archive_duration\":" + (i % 5 == 0 ? "7" : "0")
                  + ",\"category_id\":\"" + QByteArray::number(1 + random() % 400) + "\",\"category_ids\":["
                  + QByteArray::number(1 + i % 400) + "],\"thumbnail\":\"\"}";
    }
    r.live += "]";

    r.vod = "[";
    for (int i = 0; i < 20'000; ++i) {
        const QByteArray id = QByteArray::number(500000 + i);
        if (i)
            r.vod += ',';
        // The year follows the index, from 1980 to 2024, and is the same in the name and the year
        // field. The rating is a JSON number from 0 to 9.9: a draw of 37 is written as 3.7, but 40
        // as plain 4, so both forms occur.
        r.vod += "{\"num\":" + QByteArray::number(i + 1) + ",\"name\":\"" + words(random, 3) + " ("
                 + QByteArray::number(1980 + i % 45) + ")\",\"title\":\"" + words(random, 3)
                 + "\",\"year\":\"" + QByteArray::number(1980 + i % 45)
                 + "\",\"stream_type\":\"movie\",\"stream_id\":" + id
                 + ",\"stream_icon\":\"https://image.tmdb.org/t/p/w600_and_h900_bestv2/" + id
                 + ".jpg\",\"rating\":" + QByteArray::number(double(random() % 100) / 10.0)
                 + ",\"rating_5based\":3.5,\"added\":\"1740562532\",\"plot\":\"" + words(random, 30)
                 + "\",\"cast\":\"" + words(random, 8) + "\",\"director\":\"" + words(random, 2)
                 + "\",\"genre\":\"Action, Drame\",\"release_date\":\"2024-06-15\",\"youtube_trailer\":\"k2qgYK1CrkQ\",\"episode_run_time\":109,\"category_id\":\""
                 + QByteArray::number(1000 + random() % 200) + "\",\"category_ids\":[1],\"container_extension\":\""
                 + (i % 4 == 0 ? "mkv" : "mp4") + "\",\"custom_sid\":\"\",\"direct_source\":\"\"}";
    }
    r.vod += "]";

    r.series = "[";
    for (int i = 0; i < 20'000; ++i) {
        if (i)
            r.series += ',';
        // Unlike films, series carry their id in series_id and send the rating as a text holding a
        // whole number from 0 to 9.
        r.series += "{\"num\":" + QByteArray::number(i + 1) + ",\"name\":\"" + words(random, 3)
                    + "\",\"series_id\":" + QByteArray::number(900000 + i)
                    + ",\"cover\":\"https://image.tmdb.org/t/p/w600_and_h900_bestv2/s" + QByteArray::number(i)
                    + ".jpg\",\"plot\":\"" + words(random, 30) + "\",\"cast\":\"" + words(random, 8)
                    + "\",\"director\":\"\",\"genre\":\"Drame\",\"releaseDate\":\"2022-03-15\",\"last_modified\":\"1740596715\",\"rating\":\""
                    + QByteArray::number(random() % 10) + "\",\"rating_5based\":3.5,\"backdrop_path\":[\"https://image.tmdb.org/t/p/w1280/b"
                    + QByteArray::number(i) + ".jpg\"],\"youtube_trailer\":\"\",\"episode_run_time\":\"45\",\"category_id\":\""
                    + QByteArray::number(2000 + random() % 150) + "\",\"category_ids\":[2]}";
    }
    r.series += "]";
    return r;
}

inline XtreamCatalogueInput inputFor(const Replies &r)
{
    XtreamCatalogueInput input;
    // QByteArray is implicitly shared, so these three assignments copy no JSON: the input and the
    // Replies refer to the same buffers. A caller that needs buffers with a single owner has to
    // make deep copies, as firstrun_xtream does for its moved case.
    input.liveJson = r.live;
    input.vodJson = r.vod;
    input.seriesJson = r.series;
    input.account = makeXtreamAccount(QStringLiteral("line.example-provider.net:8080"),
                                      QStringLiteral("customer42"), QStringLiteral("Xk92hfQa"));
    input.profileId = QStringLiteral("4f6c1c2e-8b55-4f0e-9a51-0c6a3d7b2e11");
    (void)parseXtreamCategories(r.liveCats, input.liveCats);
    (void)parseXtreamCategories(r.vodCats, input.movieCats);
    (void)parseXtreamCategories(r.seriesCats, input.seriesCats);
    return input;
}

// The six replies as files in `dir`, for programs that must start from bytes on disk.
inline const char *const kReplyFiles[] = {"live_streams.json", "vod_streams.json", "series.json",
                                          "live_categories.json", "vod_categories.json",
                                          "series_categories.json"};

// The directory must already exist, since opening a file does not create it. The first failed open
// or short write ends the loop and leaves the files written so far in place.
inline bool writeReplies(const Replies &r, const QString &dir)
{
    // The order must match kReplyFiles and the list in readReplies, because position alone pairs a
    // reply with its file.
    const QByteArray *parts[] = {&r.live, &r.vod, &r.series, &r.liveCats, &r.vodCats, &r.seriesCats};
    for (size_t i = 0; i < std::size(parts); ++i) {
        QFile file(QDir(dir).filePath(QLatin1String(kReplyFiles[i])));
        if (!file.open(QIODevice::WriteOnly) || file.write(*parts[i]) != parts[i]->size())
            return false;
    }
    return true;
}

// One file that cannot be opened makes the whole result nullopt, whereas an empty file just gives
// an empty reply.
inline std::optional<Replies> readReplies(const QString &dir)
{
    Replies r;
    QByteArray *parts[] = {&r.live, &r.vod, &r.series, &r.liveCats, &r.vodCats, &r.seriesCats};
    for (size_t i = 0; i < std::size(parts); ++i) {
        QFile file(QDir(dir).filePath(QLatin1String(kReplyFiles[i])));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        // Assigning this array directly would share the buffer that readAll filled; building a new
        // one from pointer and size forces a real copy.
        const QByteArray bytes = file.readAll();
        *parts[i] = QByteArray(bytes.constData(), bytes.size()); // written by this process, as a download is
    }
    return r;
}

} // namespace benchdata

/*
 * Builds the playlist text in one pass over the entry index: group, logo and stream number come
 * from the index alone, while the channel word, tag and optional suffix are drawn from a seeded
 * generator. Each entry takes three draws whatever their outcome, so a smaller count yields the
 * opening entries of the larger playlist.
 */
#pragma once

// The provider-sized playlist the M3U benchmarks parse: 100k entries, ~21 MB, generated the
// same way at every run so that figures compare across runs and with the Node peer.

#include <QByteArray>

#include <random>

namespace benchdata {

constexpr int kPlaylistEntries = 100'000;

inline QByteArray generatePlaylist(int entries = kPlaylistEntries)
{
    static const char *const countries[] = {"FR", "UK", "DE", "ES", "IT", "AR", "TR", "PT", "NL", "PL"};
    static const char *const themes[] = {"Généraliste", "Sport", "Cinéma", "Info", "Documentaires",
                                         "Jeunesse", "Musique", "Séries", "VOD 4K", "Régional"};
    static const char *const words[] = {"TF1", "Canal+", "Eurosport", "BBC One", "Sky Sports",
                                        "Das Erste", "RTL", "beIN Sports", "Al Jazeera", "TRT 1",
                                        "RAI Uno", "Antena 3", "Ciné+ Frisson", "Télé Québec",
                                        "الجزيرة", "中央电视台", "NHK World", "France 24", "M6", "Arte"};
    static const char *const tags[] = {"HD", "FHD", "4K", "SD", "HEVC", "(backup)", "| VIP", "[Multi]"};

    std::mt19937 random(20261217);
    QByteArray out;
    out.reserve(qsizetype(entries) * 230);
    out += "#EXTM3U x-tvg-url=\"http://epg.example-provider.net/guide.xml.gz\"\n";
    QByteArray group;
    for (int i = 0; i < entries; ++i) {
        // Index 0 passes this test, so the group is set before its first use. Index 2750 gives
        // country 1 and theme 1, "UK | Sport"; the 100 pairs start over after 25,000 entries.
        if (i % 250 == 0) // providers list a group's channels together
            group = QByteArray(countries[(i / 250) % 10]) + " | " + themes[(i / 2500) % 10];
        const char *word = words[random() % 20];
        QByteArray name = QByteArray(countries[(i / 250) % 10]) + ": " + word + ' '
            + tags[random() % 8];
        // The comma lands in both the quoted tvg-name and the title, so on these lines the
        // separator is neither the first nor the last comma.
        if (random() % 20 == 0)
            name += ", édition spéciale";
        // At index 1000, "BBC One" gives "bbc.one.3".
        const QByteArray epg = QByteArray(word).toLower().replace(' ', '.') + '.' + QByteArray::number(i % 997);
        out += "#EXTINF:-1 tvg-id=\"" + epg + "\" tvg-name=\"" + name
            + "\" tvg-logo=\"http://logo.provider.tv/p/" + QByteArray::number(i)
            + ".png\" group-title=\"" + group + "\"," + name + '\n';
        out += "http://line.provider.tv:8080/live/sub8231/Xk3p9QwZ/"
            + QByteArray::number(1000000 + i) + ".ts\n";
    }
    return out;
}

} // namespace benchdata

#pragma once

#include "catalogue/m3u/sha1.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <array>
#include <cstdint>

namespace kelm {

// Ids of playlist items that stay the same from one load to the next, so favourites,
// hidden channels and resume positions keep pointing at the same channel: a name-based
// UUID (version 5) of the account and the stream URL, in a namespace of our own.
class StableItemIds {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    // accountKey: the profile id, or the playlist's address when there is no profile.
    explicit StableItemIds(QStringView accountKey);

    // The id of the only item with this URL in its account.
    Bytes forUrl(QByteArrayView urlUtf8) const;
    // Two at once, which is nearly twice as fast (see Sha1::hashTwo). URLs that begin like
    // the previous ones (same server, same account) reuse the hash of that beginning, so
    // this one is not const: use one instance per thread.
    void forUrls(QByteArrayView firstUrl, QByteArrayView secondUrl, Bytes &firstId, Bytes &secondId);
    // The id of an item whose URL occurs several times: the name tells them apart, and
    // occurrence (1 for the first) tells apart items that agree in URL and name as well.
    Bytes forDuplicate(QByteArrayView urlUtf8, QStringView name, int occurrence) const;

    // The canonical lower-case text form without braces, as QUuid writes it.
    static QString toText(const Bytes &uuid);
    static void writeText(const Bytes &uuid, char16_t out[36]);

    static const QUuid &appNamespace();

private:
    // The namespace and this many URL bytes fill SHA-1's first block.
    static constexpr qsizetype kUrlHead = 64 - 16;

    Bytes m_accountNamespace;
    std::array<char, kUrlHead> m_lastUrlHead{};
    bool m_hasLastUrlHead = false;
    Sha1::Midstate m_afterUrlHead{};
};

} // namespace kelm

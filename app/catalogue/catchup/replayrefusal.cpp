/*
 * Maps a refusal to the key of its message.
 */
#include "catalogue/catchup/replayrefusal.h"

namespace kelm {

QString replayRefusalTextKey(ReplayRefusal refusal)
{
    switch (refusal) {
    case ReplayRefusal::NotStarted:
        return QStringLiteral("replay_not_started");
    case ReplayRefusal::NotInArchive:
        return QStringLiteral("replay_not_in_archive");
    // Listed without a default, so compilers that check enum switches can point out a new value
    // here.
    case ReplayRefusal::NoAccount:
    case ReplayRefusal::NoTimes:
    case ReplayRefusal::NothingToPlay:
        break;
    }
    return {};
}

} // namespace kelm

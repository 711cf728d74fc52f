#include "catalogue/catchup/replayrefusal.h"

namespace kelm {

QString replayRefusalMessage(ReplayRefusal refusal)
{
    switch (refusal) {
    case ReplayRefusal::NotStarted:
        return QStringLiteral("Ce programme n'a pas encore commencé.");
    case ReplayRefusal::NotInArchive:
        return QStringLiteral("Ce programme n'est pas disponible en replay.");
    case ReplayRefusal::NoAccount:
    case ReplayRefusal::NoTimes:
    case ReplayRefusal::NothingToPlay:
        break;
    }
    return {};
}

} // namespace kelm

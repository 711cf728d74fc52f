#include "catalogue/views/idhashset.h"

#include <QHashFunctions>

namespace kelm {

quint64 itemIdHash(QStringView id)
{
    // A fixed seed: the hashes must not depend on the process's random QHash seed mixing.
    return quint64(qHash(id, size_t(0x9e3779b97f4a7c15ull)));
}

} // namespace kelm

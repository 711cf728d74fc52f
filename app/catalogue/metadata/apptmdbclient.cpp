#include "catalogue/metadata/apptmdbclient.h"

#include "catalogue/metadata/boxtmdbcache.h"
#include "catalogue/metadata/tmdbclient.h"
#include "core/box/boxstore.h"

namespace kelm {

TmdbClient *createAppTmdbClient(BoxStore *store, QObject *parent)
{
    const auto stored = [store](const QString &key) -> QString {
        if (!store)
            return {};
        Result<Box *> settings = store->box(QStringLiteral("settingsBox"));
        return settings ? settings.value()->get(key).toText() : QString();
    };
    return new TmdbClient(TmdbSettings::load(QProcessEnvironment::systemEnvironment(), stored),
                          std::make_shared<BoxTmdbCache>(store), parent);
}

} // namespace kelm

/*
 * Builds the app's metadata client from the process environment and the stored settings, with a
 * cache over the same store.
 */
#include "catalogue/metadata/apptmdbclient.h"

#include "catalogue/metadata/boxtmdbcache.h"
#include "catalogue/metadata/tmdbclient.h"

namespace kelm {

TmdbClient *createAppTmdbClient(BoxStore *store, QObject *parent)
{
    return new TmdbClient(TmdbSettings::load(QProcessEnvironment::systemEnvironment(), Settings(store)),
                          std::make_shared<BoxTmdbCache>(store), parent);
}

} // namespace kelm

#pragma once

class QObject;

namespace kelm {

class BoxStore;
class TmdbClient;

// The metadata client as the app uses it: service settings from the environment, else from
// settingsBox when it is open, and hits kept in the box tmdb_cache of `store`.
TmdbClient *createAppTmdbClient(BoxStore *store, QObject *parent);

} // namespace kelm

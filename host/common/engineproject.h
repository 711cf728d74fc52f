#pragma once

#include "engine/kelmengine.h"
#include "hostpaths.h"

#include <string>
#include <vector>

namespace kelm::host {

// What the host tells the engine at start, owning its strings.
struct EngineProject {
    NativeString assetsPath;
    NativeString icuDataPath;
    NativeString modulePath;
    std::string entryPoint; // empty: the module's default entry
    std::vector<std::string> arguments;
    int preferences[2] = {0, 0}; // the engine's defaults
};

// The module's file name on this platform.
NativeString moduleFileName();

// The project of the program installed in programFolder. On Windows the module, the engine's
// assets and its ICU data ship in the "data" folder beside the program; elsewhere the module
// lies beside the program and the engine needs neither assets nor ICU data of its own. Every
// path is resolved against programFolder.
EngineProject makeEngineProject(const NativeString &programFolder);

// The project as the C interface takes it; valid while the EngineProject it was made from
// lives unchanged.
class EngineProjectView {
public:
    explicit EngineProjectView(const EngineProject &project);
    EngineProjectView(const EngineProjectView &) = delete;
    EngineProjectView &operator=(const EngineProjectView &) = delete;
    const KelmEngineProject *get() const { return &m_raw; }

private:
    std::vector<const char *> m_arguments;
    KelmEngineProject m_raw{};
};

} // namespace kelm::host

/*
 * Builds the engine's start-up data in two stages: makeEngineProject fills an owning EngineProject
 * with paths under the program folder, and EngineProjectView lends those strings to the C
 * interface as bare pointers.
 */
#include "engineproject.h"

namespace kelm::host {

NativeString moduleFileName()
{
#if defined(_WIN32)
    return L"app.dll";
#elif defined(__APPLE__)
    return "libapp.dylib";
#else
    return "libapp.so";
#endif
}

EngineProject makeEngineProject(const NativeString &programFolder)
{
    EngineProject project;
#if defined(_WIN32)
    // Adjacent literals merge into one wide literal, although the macro itself is narrow; a +
    // between them would not compile.
    project.assetsPath = resolveAgainstFolder(programFolder, L"data\\" KELM_ENGINE_ASSET_FOLDER);
    project.icuDataPath = resolveAgainstFolder(programFolder, L"data\\icudtl.dat");
    project.modulePath = resolveAgainstFolder(programFolder, L"data\\" + moduleFileName());
#else
    project.modulePath = resolveAgainstFolder(programFolder, moduleFileName());
#endif
    return project;
}

EngineProjectView::EngineProjectView(const EngineProject &project)
{
    m_arguments.reserve(project.arguments.size());
    for (const std::string &argument : project.arguments)
        m_arguments.push_back(argument.c_str());
    // The C interface marks an absent path with null, not with an empty string.
    m_raw.assetsPath = project.assetsPath.empty() ? nullptr : project.assetsPath.c_str();
    m_raw.icuDataPath = project.icuDataPath.empty() ? nullptr : project.icuDataPath.c_str();
    m_raw.modulePath = project.modulePath.c_str();
    m_raw.entryPoint = project.entryPoint.empty() ? nullptr : project.entryPoint.c_str();
    m_raw.argumentCount = int(m_arguments.size());
    // Taken after the last push_back, since growth could move the array this points into.
    m_raw.arguments = m_arguments.data();
    m_raw.preferences[0] = project.preferences[0];
    m_raw.preferences[1] = project.preferences[1];
}

} // namespace kelm::host

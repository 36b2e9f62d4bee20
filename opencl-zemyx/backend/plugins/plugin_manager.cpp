#include "plugin_manager.h"

#include "BE_DynamicLib.h"
#include "ClUtils.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>
#include <set>
#include <vector>

namespace Zemyx::OpenCL
{

namespace
{
using CreatePluginFn = IPlugin* (*)();
using ReleasePluginFn = void (*)(IPlugin*);

bool ReadSecureEnvironment(std::string& value, const char* name)
{
    const char* text = secure_getenv(name);
    if (text == nullptr)
        return false;
    value = text;
    return true;
}

/// Prints the warning of a plug-in list that failed to load once per process
/// and list: the back end owns many managers, and each one disables itself on
/// the same list.
void WarnOncePerList(const std::string& list, const std::string& text)
{
    static std::mutex mutex;
    static std::set<std::string>* reported = new std::set<std::string>();
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!reported->insert(list).second)
            return;
    }
    reportWarning(text);
}
} // namespace

PluginManager::PluginManager() : m_readEnvironment(&ReadSecureEnvironment) {}

PluginInfo::PluginInfo(const std::string& path)
{
    // Plug-ins resolve every symbol now, so a broken one fails here and not
    // in the middle of an event; their symbols stay out of the global scope.
    m_hLibrary = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* create = m_hLibrary != nullptr ? dlsym(m_hLibrary, "CreatePlugin") : nullptr;
    if (create == nullptr)
    {
        if (m_hLibrary != nullptr)
            dlclose(m_hLibrary);
        throw DeviceBackend::Exceptions::DynamicLibException(path);
    }
    m_pPlugin = reinterpret_cast<CreatePluginFn>(create)();
    // Events call the listener without looking: a plug-in that gave none is
    // refused here, like one that cannot be loaded.
    if (m_pPlugin == nullptr || m_pPlugin->getListener() == nullptr)
    {
        Release();
        throw PluginManagerException(path + ": no plug-in or no listener");
    }
}

void PluginInfo::Release()
{
    if (m_pPlugin != nullptr)
    {
        void* release = dlsym(m_hLibrary, "ReleasePlugin");
        if (release != nullptr)
        {
            std::lock_guard<std::mutex> lock(m_releaseMutex);
            reinterpret_cast<ReleasePluginFn>(release)(m_pPlugin);
        }
        m_pPlugin = nullptr;
    }
    if (m_hLibrary != nullptr)
        dlclose(m_hLibrary);
    m_hLibrary = nullptr;
}

PluginInfo::~PluginInfo() { Release(); }

PluginManager::~PluginManager()
{
    for (PluginInfo* plugin : m_listPlugins)
        delete plugin;
    m_listPlugins.clear();
}

void PluginManager::LoadPlugins()
{
    if (m_bInitialized.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(m_loadMutex);
    if (m_bInitialized.load(std::memory_order_relaxed))
        return;
    Load();
    m_bInitialized.store(true, std::memory_order_release);
}

void PluginManager::Load()
{
    std::string value;
    if (!m_readEnvironment(value, "OCLBACKEND_PLUGINS") || value.empty())
        return;
    std::vector<std::string> paths;
    SplitString(value, ',', paths);

    std::list<PluginInfo*> loaded;
    try
    {
        for (const std::string& path : paths)
        {
            // Only absolute paths: a relative name would be searched for in
            // the library path and the working directory.
            if (path.front() != '/')
                throw PluginManagerException(path);
            loaded.push_back(new PluginInfo(path));
        }
    }
    catch (const std::bad_alloc&)
    {
        for (PluginInfo* plugin : loaded)
            delete plugin;
        m_bDisabled = true;
        WarnOncePerList(value, "Back-end plug-ins disabled: out of memory");
        return;
    }
    catch (const std::runtime_error& error)
    {
        for (PluginInfo* plugin : loaded)
            delete plugin;
        m_bDisabled = true;
        WarnOncePerList(value,
                        std::string("Back-end plug-ins disabled: cannot load ") + error.what());
        return;
    }
    m_listPlugins.swap(loaded);
}

void PluginManager::OnCreateBinary(const ICLDevBackendKernel_* kernel,
                                   const _cl_work_description_type* workDescription,
                                   size_t argumentBufferSize, void* argumentBuffer)
{
    LoadPlugins();
    for (PluginInfo* plugin : m_listPlugins)
        plugin->GetPlugin()->getListener()->OnCreateBinary(kernel, workDescription,
                                                           argumentBufferSize, argumentBuffer);
}

void PluginManager::OnCreateProgram(const void* binary, size_t binarySize,
                                    const ICLDevBackendProgram_* program)
{
    LoadPlugins();
    for (PluginInfo* plugin : m_listPlugins)
        plugin->GetPlugin()->getListener()->OnCreateProgram(binary, binarySize, program);
}

void PluginManager::OnCreateKernel(const ICLDevBackendProgram_* program,
                                   const ICLDevBackendKernel_* kernel, const void* function)
{
    LoadPlugins();
    for (PluginInfo* plugin : m_listPlugins)
        plugin->GetPlugin()->getListener()->OnCreateKernel(program, kernel, function);
}

void PluginManager::OnReleaseProgram(const ICLDevBackendProgram_* program)
{
    LoadPlugins();
    for (PluginInfo* plugin : m_listPlugins)
        plugin->GetPlugin()->getListener()->OnReleaseProgram(program);
}

} // namespace Zemyx::OpenCL

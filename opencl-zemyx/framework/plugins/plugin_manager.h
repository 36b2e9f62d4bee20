#pragma once

#include <cstddef>
#include <list>
#include <mutex>
#include <stdexcept>
#include <string>

class ICLDevBackendKernel_;
class ICLDevBackendProgram_;
struct _cl_work_description_type;

namespace Zemyx::OpenCL
{

/// What a plug-in's listener answers, in slot order: two leading slots the
/// manager never calls, then the four events.
class IPluginEventListener
{
public:
    virtual void Reserved0() {}
    virtual void Reserved1() {}
    virtual void OnCreateBinary(const ICLDevBackendKernel_* kernel,
                                const _cl_work_description_type* workDescription,
                                size_t argumentBufferSize, void* argumentBuffer) = 0;
    virtual void OnCreateKernel(const ICLDevBackendProgram_* program,
                                const ICLDevBackendKernel_* kernel, const void* function) = 0;
    virtual void OnCreateProgram(const void* binary, size_t binarySize,
                                 const ICLDevBackendProgram_* program) = 0;
    virtual void OnReleaseProgram(const ICLDevBackendProgram_* program) = 0;

protected:
    ~IPluginEventListener() = default;
};

/// The object a plug-in library's "CreatePlugin" answers; its first virtual
/// operation answers the listener.
class IPlugin
{
public:
    virtual IPluginEventListener* getListener() = 0;

protected:
    ~IPlugin() = default;
};

class PluginManagerException : public std::runtime_error
{
public:
    explicit PluginManagerException(const std::string& message) : std::runtime_error(message) {}
};

/// One loaded plug-in library and the plug-in object it created.
class PluginInfo
{
public:
    /// Opens the library and creates its plug-in; throws
    /// DeviceBackend::Exceptions::DynamicLibException with the path when the
    /// library cannot be opened or has no "CreatePlugin", and
    /// PluginManagerException when "CreatePlugin" answers no plug-in or the
    /// plug-in has no listener.
    explicit PluginInfo(const std::string& path);
    ~PluginInfo();
    PluginInfo(const PluginInfo&) = delete;
    PluginInfo& operator=(const PluginInfo&) = delete;

    IPlugin* GetPlugin() const { return m_pPlugin; }

private:
    /// Releases the plug-in and closes the library.
    void Release();

    void* m_hLibrary = nullptr;
    IPlugin* m_pPlugin = nullptr;
    std::mutex m_releaseMutex;
};

/// Loads the back-end plug-ins listed in "OCLBACKEND_PLUGINS" on the first
/// event and forwards the four back-end events to them in load order. A list
/// that fails to load disables this manager's plug-ins and is reported once
/// per process (every manager of the back end meets the same list); no event
/// ever throws.
class PluginManager
{
public:
    PluginManager() = default;
    ~PluginManager();
    PluginManager(const PluginManager&) = delete;
    PluginManager& operator=(const PluginManager&) = delete;

    void LoadPlugins();

    void OnCreateBinary(const ICLDevBackendKernel_* kernel,
                        const _cl_work_description_type* workDescription,
                        size_t argumentBufferSize, void* argumentBuffer);
    void OnCreateProgram(const void* binary, size_t binarySize,
                         const ICLDevBackendProgram_* program);
    void OnCreateKernel(const ICLDevBackendProgram_* program, const ICLDevBackendKernel_* kernel,
                        const void* function);
    void OnReleaseProgram(const ICLDevBackendProgram_* program);

    size_t GetPluginCount() const { return m_listPlugins.size(); }
    bool IsDisabled() const { return m_bDisabled; }

    /// Reads the plug-in list; the default ignores the environment in a
    /// set-user-id or set-capability process. Tests replace it.
    using EnvironmentReader = bool (*)(std::string& value, const char* name);
    static void SetEnvironmentReader(EnvironmentReader reader);

private:
    std::list<PluginInfo*> m_listPlugins;
    bool m_bInitialized = false;
    bool m_bDisabled = false;
};

} // namespace Zemyx::OpenCL

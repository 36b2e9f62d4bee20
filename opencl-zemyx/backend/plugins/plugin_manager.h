#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <stdexcept>
#include <string>

/// The ND-range a kernel is about to run, as plug-ins see it: the dimension
/// count, the global offsets, the global sizes and the regular work-group
/// sizes in the order the kernel runs them, and the device's concurrency.
struct _cl_work_description_type
{
    uint32_t workDimension;
    uint64_t globalWorkOffset[3];
    uint64_t globalWorkSize[3];
    uint64_t localWorkSize[3];
    uint32_t deviceConcurrency;
};

namespace Zemyx::OpenCL
{

namespace DeviceBackend
{
class ICLDevBackendKernel_;
class ICLDevBackendProgram_;
} // namespace DeviceBackend
using DeviceBackend::ICLDevBackendKernel_;
using DeviceBackend::ICLDevBackendProgram_;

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
/// event and forwards the four back-end events to them in load order. The
/// list is read once per manager, whatever the outcome. A list that fails to
/// load disables this manager's plug-ins and is reported once per process
/// (every manager of the back end meets the same list); no event ever throws.
/// Events may come from many threads at once; the plug-ins must then cope
/// with concurrent calls themselves.
class PluginManager
{
public:
    /// Reads the plug-in list; the manager's own ignores the environment in a
    /// set-user-id or set-capability process.
    using EnvironmentReader = bool (*)(std::string& value, const char* name);

    PluginManager();
    /// A manager that reads its list through `reader`.
    explicit PluginManager(EnvironmentReader reader) : m_readEnvironment(reader) {}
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

private:
    /// Reads and loads the list; called once, under m_loadMutex.
    void Load();

    EnvironmentReader m_readEnvironment;
    std::list<PluginInfo*> m_listPlugins;
    std::mutex m_loadMutex;
    /// Set once the list was read, after m_listPlugins is final.
    std::atomic<bool> m_bInitialized{false};
    bool m_bDisabled = false;
};

} // namespace Zemyx::OpenCL

// A back-end plug-in for the plug-in manager tests: appends one line per event,
// "<plug-in name> <event> <arguments>", to the file named by
// ZEMYX_TEST_PLUGIN_LOG. Built with ZEMYX_TEST_PLUGIN_NO_PLUGIN its
// "CreatePlugin" answers null; with ZEMYX_TEST_PLUGIN_NO_LISTENER its plug-in
// has no listener.

#include "plugin_manager.h"

#include <cstdio>
#include <cstdlib>

namespace
{
using namespace Zemyx::OpenCL;

/// Appends "<plug-in name> <line>" in one write, so that lines of events
/// on several threads do not mix.
void RecordLine(const char* line)
{
    const char* path = std::getenv("ZEMYX_TEST_PLUGIN_LOG");
    if (path == nullptr)
        return;
    if (FILE* file = std::fopen(path, "a"))
    {
        std::fprintf(file, "%s %s\n", ZEMYX_TEST_PLUGIN_NAME, line);
        std::fclose(file);
    }
}

void Record(const char* format, const void* a, const void* b, const void* c, size_t size)
{
    char line[256];
    std::snprintf(line, sizeof(line), format, a, b, c, size);
    RecordLine(line);
}

class Listener final : public IPluginEventListener
{
public:
    void OnCreateBinary(const ICLDevBackendKernel_* kernel,
                        const _cl_work_description_type* workDescription, size_t size,
                        void* buffer) override
    {
        Record("binary %p %p %p %zu", kernel, workDescription, buffer, size);
        if (workDescription == nullptr)
            return;
        const _cl_work_description_type& w = *workDescription;
        char line[512];
        std::snprintf(line, sizeof(line),
                      "work %u offset %llu %llu %llu global %llu %llu %llu local %llu %llu %llu "
                      "threads %u",
                      w.workDimension, (unsigned long long)w.globalWorkOffset[0],
                      (unsigned long long)w.globalWorkOffset[1],
                      (unsigned long long)w.globalWorkOffset[2],
                      (unsigned long long)w.globalWorkSize[0],
                      (unsigned long long)w.globalWorkSize[1],
                      (unsigned long long)w.globalWorkSize[2],
                      (unsigned long long)w.localWorkSize[0], (unsigned long long)w.localWorkSize[1],
                      (unsigned long long)w.localWorkSize[2], w.deviceConcurrency);
        RecordLine(line);
    }
    void OnCreateKernel(const ICLDevBackendProgram_* program, const ICLDevBackendKernel_* kernel,
                        const void* function) override
    {
        Record("kernel %p %p %p %zu", program, kernel, function, 0);
    }
    void OnCreateProgram(const void* binary, size_t size, const ICLDevBackendProgram_* program) override
    {
        Record("program %p %p %p %zu", binary, program, nullptr, size);
    }
    void OnReleaseProgram(const ICLDevBackendProgram_* program) override
    {
        Record("release %p %p %p %zu", program, nullptr, nullptr, 0);
    }
};

class Plugin final : public IPlugin
{
public:
#ifdef ZEMYX_TEST_PLUGIN_NO_LISTENER
    IPluginEventListener* getListener() override { return nullptr; }
#else
    IPluginEventListener* getListener() override { return &m_listener; }
#endif

private:
    Listener m_listener;
};
} // namespace

extern "C" __attribute__((visibility("default"))) IPlugin* CreatePlugin()
{
    Record("created %p %p %p %zu", nullptr, nullptr, nullptr, 0);
#ifdef ZEMYX_TEST_PLUGIN_NO_PLUGIN
    return nullptr;
#else
    return new Plugin();
#endif
}

extern "C" __attribute__((visibility("default"))) void ReleasePlugin(IPlugin* plugin)
{
    Record("released %p %p %p %zu", nullptr, nullptr, nullptr, 0);
    delete static_cast<Plugin*>(plugin);
}

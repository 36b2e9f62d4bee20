#pragma once

// Programs, kernels and samplers through the context module: contexts that
// record their error notifications, programs built over the back-end double
// and registered through the module, and a module of its own whose contexts
// hand build requests to a recording build service.

#include "ProgramOverDouble.h"

#include "IProgramService.h"
#include "Sampler.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ProgramContextTests
{
using namespace ProgramOverDouble;

inline ContextModule& GlobalModule()
{
    return *FrameworkProxy::Instance()->GetContextModule();
}

/// The error notifications a context sent: text, the code behind the
/// private pointer and the size.
struct Notifications
{
    struct Entry
    {
        std::string text;
        cl_int code;
        size_t size;
    };
    std::mutex mutex;
    std::vector<Entry> entries;

    static void CL_CALLBACK Record(const char* text, const void* info, size_t size, void* self)
    {
        auto* notifications = static_cast<Notifications*>(self);
        cl_int code = 0;
        if (info != nullptr && size == sizeof(code))
            std::memcpy(&code, info, sizeof(code));
        std::lock_guard<std::mutex> lock(notifications->mutex);
        notifications->entries.push_back({text ? text : "", code, size});
    }
    std::vector<Entry> Take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::move(entries);
    }
};

/// A context over the CPU device, made through `module` with a notification
/// recorder; released at the end of the scope.
struct NotifyingContext
{
    explicit NotifyingContext(ContextModule& owner = GlobalModule()) : module(owner)
    {
        cl_device_id device = CpuDevice()->GetHandle();
        cl_int error = 1;
        handle = module.CreateContext(nullptr, 1, &device, Notifications::Record, &notifications,
                                      &error);
        EXPECT_EQ(CL_SUCCESS, error);
        context = module.GetContext(handle);
    }
    ~NotifyingContext()
    {
        context.Reset();
        if (handle)
            module.ReleaseContext(handle);
    }
    NotifyingContext(const NotifyingContext&) = delete;
    NotifyingContext& operator=(const NotifyingContext&) = delete;

    ContextModule& module;
    Notifications notifications;
    cl_context handle = nullptr;
    SharedPtr<Context> context;
};

/// A source program of the context made through the module, not built;
/// null (with a failure) when refused.
inline cl_program SourceProgram(ContextModule& module, cl_context context)
{
    const char* source = "kernel void k() {}";
    cl_int error = 1;
    cl_program handle = module.CreateProgramWithSource(context, 1, &source, nullptr, &error);
    EXPECT_EQ(CL_SUCCESS, error);
    return handle;
}

/// A source program of the context made through the module and built over
/// the double from the script; null (with a failure) when refused.
inline cl_program BuiltProgram(ContextModule& module, cl_context context,
                               BackendDouble::ScriptedProgram script, const std::string& ir = {})
{
    cl_program handle = SourceProgram(module, context);
    if (handle == nullptr)
        return nullptr;
    BuildOverDouble(*module.GetProgram(handle), Script(std::move(script)), ir);
    return handle;
}

/// A script of one kernel per (name, records) pair.
inline BackendDouble::ScriptedProgram
KernelsScript(std::vector<std::pair<std::string, std::vector<llvm::KernelArgument>>> kernels)
{
    BackendDouble::ScriptedProgram script;
    for (auto& [name, arguments] : kernels)
        script.kernels.push_back(ScriptKernel(name, std::move(arguments)));
    return script;
}

/// What a recording build service was asked.
struct BuildRequest
{
    std::string operation; // "compile", "link", "build" or "spec"
    cl_program program = nullptr;
    cl_uint numDevices = 0;
    const cl_device_id* deviceList = nullptr;
    /// Header or input programs, in the order the service received them.
    std::vector<cl_program> programs;
    const char** includeNames = nullptr;
    const char* options = nullptr;
    ProgramNotifyFn notify = nullptr;
    void* userData = nullptr;
    cl_uint specId = 0;
    size_t specSize = 0;
    const void* specValue = nullptr;
};

/// The requests every context of a RecordingModule sent, and the code they
/// all answer.
struct BuildLog
{
    std::mutex mutex;
    std::vector<BuildRequest> requests;
    cl_int answer = CL_SUCCESS;

    cl_int Record(BuildRequest request)
    {
        std::lock_guard<std::mutex> lock(mutex);
        requests.push_back(std::move(request));
        return answer;
    }
    std::vector<BuildRequest> Take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::move(requests);
    }
};

/// A build service that records each request and answers the log's code.
class RecordingProgramService : public IProgramService
{
public:
    explicit RecordingProgramService(BuildLog& log) : m_log(log) {}

    cl_int CompileProgram(const SharedPtr<Program>& program, cl_uint numDevices,
                          const cl_device_id* deviceList, cl_uint numInputHeaders,
                          SharedPtr<Program>* headers, const char** headerIncludeNames,
                          const char* options, ProgramNotifyFn notify, void* userData) override
    {
        BuildRequest request =
            Common("compile", program, numDevices, deviceList, options, notify, userData);
        Collect(request, numInputHeaders, headers);
        request.includeNames = headerIncludeNames;
        return m_log.Record(std::move(request));
    }
    cl_int LinkProgram(const SharedPtr<Program>& program, cl_uint numDevices,
                       const cl_device_id* deviceList, cl_uint numInputPrograms,
                       SharedPtr<Program>* inputs, const char* options, ProgramNotifyFn notify,
                       void* userData) override
    {
        BuildRequest request =
            Common("link", program, numDevices, deviceList, options, notify, userData);
        Collect(request, numInputPrograms, inputs);
        return m_log.Record(std::move(request));
    }
    cl_int BuildProgram(SharedPtr<Program>& program, cl_uint numDevices,
                        const cl_device_id* deviceList, const char* options, ProgramNotifyFn notify,
                        void* userData) override
    {
        return m_log.Record(
            Common("build", program, numDevices, deviceList, options, notify, userData));
    }
    cl_int SetSpecializationConstant(const SharedPtr<Program>& program, cl_uint specId,
                                     size_t specSize, const void* specValue) override
    {
        BuildRequest request = Common("spec", program, 0, nullptr, nullptr, nullptr, nullptr);
        request.specId = specId;
        request.specSize = specSize;
        request.specValue = specValue;
        return m_log.Record(std::move(request));
    }

private:
    static BuildRequest Common(const char* operation, const SharedPtr<Program>& program,
                               cl_uint numDevices, const cl_device_id* deviceList,
                               const char* options, ProgramNotifyFn notify, void* userData)
    {
        BuildRequest request;
        request.operation = operation;
        request.program = program ? program->GetHandle() : nullptr;
        request.numDevices = numDevices;
        request.deviceList = deviceList;
        request.options = options;
        request.notify = notify;
        request.userData = userData;
        return request;
    }
    static void Collect(BuildRequest& request, cl_uint count, SharedPtr<Program>* programs)
    {
        for (cl_uint i = 0; programs != nullptr && i < count; ++i)
            request.programs.push_back(programs[i] ? programs[i]->GetHandle() : nullptr);
    }

    BuildLog& m_log;
};

/// A context module of its own (not the framework's), whose contexts get a
/// recording build service. Its destructor takes every object out as the
/// module's teardown does, so nothing it made outlives the test.
struct RecordingModule
{
    RecordingModule()
        : module(FrameworkProxy::Instance()->GetPlatformModule(),
                 [this](Context&) { return std::make_unique<RecordingProgramService>(log); })
    {
    }
    ~RecordingModule()
    {
        module.RemoveAllMemObjects(false);
        module.RemoveAllSamplers(false);
        module.RemoveAllKernels(false);
        module.RemoveAllPrograms(false);
        module.GetContextsMap().CloseForAdding();
        module.GetContextsMap().ReleaseAllObjects(false);
    }

    /// A context over the given devices, which need no instance opened,
    /// registered in this module's contexts map as CreateContext would.
    cl_context AddContext(std::vector<SharedPtr<FissionableDevice>> devices)
    {
        SharedPtr<Context> context(new Context(&module, std::move(devices)));
        return reinterpret_cast<cl_context>(module.GetContextsMap().AddObject(context));
    }

    BuildLog log;
    ContextModule module;
};

/// The number of entries of a map that belong to one context.
template <class Map> size_t CountOf(Map& map, cl_context context)
{
    size_t count = 0;
    map.ForEach(
        [&](const auto& object)
        {
            if (reinterpret_cast<cl_context>(object->GetParentHandle()) == context)
                ++count;
            return true;
        });
    return count;
}

} // namespace ProgramContextTests

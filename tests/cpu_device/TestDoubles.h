#pragma once

#include "TracingApi.h"
#include "ocl_prof_data.h"

// Fakes of the framework side of the device interface: status callbacks that
// record every report, a log descriptor that can refuse a client, and a
// framework memory object with its backing store.

#include "BackendDouble.h"
#include "ITaskExecutor.h"
#include "cl_device_api.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace CPUDeviceTests
{

/// Yields until `pred` holds; false only when the hang guard (60 s, never
/// what a test measures) ran out.
template <class Pred> bool WaitFor(Pred pred)
{
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!pred())
    {
        if (std::chrono::steady_clock::now() > guard)
            return false;
        std::this_thread::yield();
    }
    return true;
}

/// True when the process's executor has workers besides the application
/// thread: work handed to a list runs without anybody waiting for it.
bool ExecutorHasWorkers();

/// The process-wide executor, initialised once as the framework does.
Zemyx::OpenCL::TaskExecutor::ITaskExecutor* TestTaskExecutor();
/// The profiler record of the profiling variant: tracing on, the device domain
/// enabled, one named string handle per name and key the device uses.
ocl_prof_data* TestProfData();

struct StatusReport
{
    cl_dev_cmd_id id;
    void* data;
    cl_uint status;
    cl_int error;
    cl_ulong time;
};

class FakeCallbacks : public IOCLFrameworkCallbacks
{
public:
    void clDevCmdStatusChanged(cl_dev_cmd_id id, void* data, cl_uint status, cl_int error,
                               cl_ulong time) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reports.push_back({id, data, status, error, time});
        if (onReport)
            onReport(m_reports.back());
    }
    Zemyx::OpenCL::TaskExecutor::ITaskExecutor* clDevGetTaskExecutor() override
    {
        return TestTaskExecutor();
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reports.clear();
    }
    std::vector<StatusReport> Reports()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reports;
    }
    ~FakeCallbacks() override = default;

    /// Called under the recording lock with every report.
    std::function<void(const StatusReport&)> onReport;

private:
    std::mutex m_mutex;
    std::vector<StatusReport> m_reports;
};

class FakeLog : public IOCLDevLogDescriptor
{
public:
    explicit FakeLog(std::string refused = "") : m_refused(std::move(refused)) {}
    cl_int clLogCreateClient(cl_uint, const char* name, cl_uint* id) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!id)
            return -30;
        if (m_refused == name)
            return -1;
        created.push_back(name);
        *id = static_cast<cl_uint>(created.size());
        return 0;
    }
    cl_int clLogReleaseClient(cl_uint id) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        released.push_back(id);
        return 0;
    }
    cl_int clLogAddLine(cl_uint, cl_int, const char*, const char*, cl_int, const char*, ...) override
    {
        return 0;
    }
    std::vector<std::string> created;
    std::vector<cl_uint> released;

private:
    std::mutex m_mutex;
    std::string m_refused;
};

/// A framework memory object: host storage with dimensions, pitches and
/// element size, counting the device's pendencies.
class FakeMemObject : public IOCLDevRTMemObjectService, public IOCLDevBackingStore
{
public:
    FakeMemObject(cl_mem_object_type type, size_t elementSize, size_t width, size_t height = 1,
                  size_t depth = 1, size_t rowPadding = 0)
        : m_type(type), m_elementSize(elementSize)
    {
        m_dims[0] = width;
        m_dims[1] = height;
        m_dims[2] = depth;
        m_pitch[0] = width * elementSize + rowPadding;
        m_pitch[1] = m_pitch[0] * height;
        m_size = m_pitch[1] * depth;
        m_data = std::calloc(1, m_size);
    }
    /// A view of another store at a byte offset (a sub-buffer's own object).
    FakeMemObject(FakeMemObject& parent, size_t offset, size_t size)
        : m_type(parent.m_type), m_elementSize(1), m_size(size)
    {
        m_dims[0] = size;
        m_dims[1] = m_dims[2] = 1;
        m_pitch[0] = size;
        m_pitch[1] = size;
        m_view = static_cast<char*>(parent.m_data) + offset;
    }
    ~FakeMemObject() override { std::free(m_data); }

    cl_dev_err_code GetBackingStore(cl_dev_bs_flags flags, IOCLDevBackingStore** store) override
    {
        lastFlags = flags;
        if (refuseBackingStore)
            return CL_DEV_ERROR_FAIL;
        *store = this;
        return CL_DEV_SUCCESS;
    }
    cl_mem_object_type GetMemObjectType() const override { return m_type; }

    void* GetRawData() const override { return m_view ? m_view : m_data; }
    size_t GetRawDataSize() const override { return m_size; }
    const size_t* GetDimentions() const override { return m_dims; }
    const size_t* GetPitch() const override { return m_pitch; }
    size_t GetElementSize() const override { return m_elementSize; }
    long AddPendency() override { return ++pendencies; }
    long RemovePendency() override { return --pendencies; }

    long pendencies = 0;
    cl_dev_bs_flags lastFlags = 0;
    bool refuseBackingStore = false;

private:
    cl_mem_object_type m_type;
    size_t m_elementSize;
    size_t m_dims[3];
    size_t m_pitch[2];
    size_t m_size = 0;
    void* m_data = nullptr;
    void* m_view = nullptr;
};

/// Resets the double's knobs to their defaults.
inline void ResetBackendDouble()
{
    BackendDouble::State* state = BackendDoubleGetState();
    state->initResult = CL_DEV_SUCCESS;
    state->compilationServiceResult = CL_DEV_SUCCESS;
    state->imageServiceResult = CL_DEV_SUCCESS;
    state->properties = BackendDouble::PropertiesValues();
    state->explicitArgSize = 40;
}

/// An executor that answers the thread questions (device user data, master
/// flag, position) as a test sets them; nothing else runs on it.
class ScriptedExecutor : public Zemyx::OpenCL::TaskExecutor::ITaskExecutor
{
public:
    using ITEDevice = Zemyx::OpenCL::TaskExecutor::ITEDevice;
    unsigned int Init(unsigned int, ocl_prof_data*, size_t) override { return 1; }
    void Finalize() override {}
    unsigned int GetMaxNumOfConcurrentThreads() const override { return 4; }
    Zemyx::OpenCL::Utils::SharedPtr<ITEDevice>
    CreateRootDevice(const Zemyx::OpenCL::TaskExecutor::RootDeviceCreationParam&, void*,
                     Zemyx::OpenCL::TaskExecutor::ITaskExecutorObserver*) override
    {
        return nullptr;
    }
    ocl_prof_data* GetProfData() const override { return nullptr; }
    std::pair<void*, void*> GetCurrentDevice() const override { return {nullptr, userData}; }
    bool IsMaster() const override { return master; }
    unsigned int GetPosition(unsigned int) const override { return position; }
    bool IsTBBNumaEnabled() const override { return false; }
    size_t GetTBBNumaNodesCount() const override { return 0; }
    const std::vector<int>& GetTBBNumaNodes() const override { return m_nodes; }
    Zemyx::OpenCL::Utils::SharedPtr<Zemyx::OpenCL::TaskExecutor::IThreadLibTaskGroup>
    CreateTaskGroup(const Zemyx::OpenCL::Utils::SharedPtr<ITEDevice>&) override
    {
        return nullptr;
    }
    int GetErrorCode() const override { return 0; }

    void* userData = nullptr;
    bool master = false;
    unsigned int position = 0;

private:
    std::vector<int> m_nodes;
};

/// Framework callbacks that hand out a ScriptedExecutor and ignore reports.
class ScriptedCallbacks : public IOCLFrameworkCallbacks
{
public:
    void clDevCmdStatusChanged(cl_dev_cmd_id, void*, cl_uint, cl_int, cl_ulong) override {}
    Zemyx::OpenCL::TaskExecutor::ITaskExecutor* clDevGetTaskExecutor() override { return &executor; }
    ScriptedExecutor executor;
};

} // namespace CPUDeviceTests

#pragma once

// Buffers and queues on the CPU device for the transfer, fill, map and launch
// tests; and a device that is the CPU device in every respect except that it
// holds the descriptors it is handed until a test lets them go.

#include "ExecutionTestSupport.h"
#include "OpenCpuDevice.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <thread>

namespace ExecutionTests
{

/// Runs body(0) … body(count - 1) on threads of their own and joins them.
inline void RunOnThreads(int count, const std::function<void(int)>& body)
{
    std::vector<std::thread> threads;
    for (int id = 0; id < count; ++id)
        threads.emplace_back(body, id);
    for (std::thread& thread : threads)
        thread.join();
}

using FrameworkTests::OpenCpuDevice;

/// An agent that passes everything to the CPU device's agent, counts the
/// descriptor types it is handed and, while `holding`, keeps descriptors
/// back until Release hands them on.
class HoldingAgent : public IOCLDeviceAgent
{
public:
    explicit HoldingAgent(IOCLDeviceAgent* real) : m_real(real) {}

    std::atomic<bool> holding{true};
    /// Every descriptor is refused with a device failure.
    std::atomic<bool> refuse{false};
    /// Descriptors of this device type are taken and at once reported failed
    /// with CL_OUT_OF_RESOURCES, as a device reports a command it could not
    /// run; -1 for none.
    std::atomic<int> failType{-1};

    /// Descriptors of each device type handed over so far.
    int TypeCount(cl_dev_cmd_type type) const { return m_typeCounts[type].load(); }
    void ResetTypeCounts()
    {
        for (auto& count : m_typeCounts)
            count = 0;
    }
    /// Waits (hang guard: 30 s) until at least `count` descriptors are held.
    bool WaitForHeld(size_t count)
    {
        std::unique_lock<std::recursive_mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30),
                                  [&] { return m_held.size() >= count; });
    }
    /// The held descriptors, oldest first.
    std::vector<cl_dev_cmd_desc*> Held()
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        std::vector<cl_dev_cmd_desc*> out;
        for (const auto& entry : m_held)
            out.push_back(entry.second);
        return out;
    }
    size_t HeldCount()
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        return m_held.size();
    }
    /// Hands every held descriptor to the CPU device, oldest first. The lock
    /// is held meanwhile: a thread that helps the device with a descriptor
    /// reads what the CPU device writes into it here.
    void Release()
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        std::vector<std::pair<cl_dev_cmd_list, cl_dev_cmd_desc*>> held;
        held.swap(m_held);
        // The queue flushed its list when it submitted; these arrive later.
        for (auto& [list, desc] : held)
        {
            m_real->clDevCommandListExecute(list, &desc, 1);
            if (list != nullptr)
                m_real->clDevFlushCommandList(list);
        }
    }
    /// A held descriptor has no device task yet: the waiter waits for its
    /// event, as for a descriptor a device could not start.
    cl_dev_err_code clDevCommandListWaitCompletion(cl_dev_cmd_list l, cl_dev_cmd_desc* d) override
    {
        {
            std::lock_guard<std::recursive_mutex> lock(m_mutex);
            for (const auto& entry : m_held)
                if (entry.second == d)
                    return CL_DEV_NOT_POSSIBLE_IN_STATE;
        }
        return m_real->clDevCommandListWaitCompletion(l, d);
    }

    cl_dev_err_code clDevCommandListExecute(cl_dev_cmd_list list, cl_dev_cmd_desc** cmds,
                                            cl_uint count) override
    {
        for (cl_uint i = 0; i < count; ++i)
            if (cmds[i]->type < CL_DEV_CMD_MAX_COMMAND_TYPE)
                ++m_typeCounts[cmds[i]->type];
        if (refuse)
            return CL_DEV_ERROR_FAIL;
        if (count == 1 && static_cast<int>(cmds[0]->type) == failType.load())
        {
            static_cast<ICommandStatusTarget*>(cmds[0]->data)
                ->NotifyCmdStatusChanged(CL_DEV_CMD_COMPLETE, CL_OUT_OF_RESOURCES, 0);
            return CL_DEV_SUCCESS;
        }
        if (!holding)
            return m_real->clDevCommandListExecute(list, cmds, count);
        {
            std::lock_guard<std::recursive_mutex> lock(m_mutex);
            for (cl_uint i = 0; i < count; ++i)
                m_held.emplace_back(list, cmds[i]);
        }
        m_changed.notify_all();
        return CL_DEV_SUCCESS;
    }

    // Everything else is the CPU device's.
    cl_dev_err_code clDevPartition(cl_dev_partition_prop p, cl_uint n, cl_dev_subdevice_id parent, cl_uint* c, void* param, cl_dev_subdevice_id* s) override { return m_real->clDevPartition(p, n, parent, c, param, s); }
    cl_dev_err_code clDevSetDefaultCommandList(cl_dev_cmd_list l) override { return m_real->clDevSetDefaultCommandList(l); }
    cl_dev_err_code clDevReleaseSubdevice(cl_dev_subdevice_id s) override { return m_real->clDevReleaseSubdevice(s); }
    cl_dev_err_code clDevCreateCommandList(cl_dev_cmd_list_props p, cl_dev_subdevice_id s, cl_dev_cmd_list* l) override { return m_real->clDevCreateCommandList(p, s, l); }
    Zemyx::OpenCL::TaskExecutor::ITaskList* clDevGetCommandListPtr(cl_dev_cmd_list l) override { return m_real->clDevGetCommandListPtr(l); }
    cl_dev_err_code clDevFlushCommandList(cl_dev_cmd_list l) override { return m_real->clDevFlushCommandList(l); }
    cl_dev_err_code clDevReleaseCommandList(cl_dev_cmd_list l) override { return m_real->clDevReleaseCommandList(l); }
    cl_dev_err_code clDevCommandListCancel(cl_dev_cmd_list l) override { return m_real->clDevCommandListCancel(l); }
    cl_dev_err_code clDevReleaseCommand(cl_dev_cmd_desc* d) override { return m_real->clDevReleaseCommand(d); }
    cl_dev_err_code clDevGetSupportedImageFormats(cl_mem_flags f, cl_mem_object_type t, cl_uint n, cl_image_format* fm, cl_uint* r) override { return m_real->clDevGetSupportedImageFormats(f, t, n, fm, r); }
    cl_dev_err_code clDevGetMemoryAllocProperties(cl_mem_object_type t, cl_dev_alloc_prop* p) override { return m_real->clDevGetMemoryAllocProperties(t, p); }
    cl_dev_err_code clDevCreateMemoryObject(cl_dev_subdevice_id n, cl_mem_flags f, const cl_image_format* fm, size_t d, const size_t* dims, IOCLDevRTMemObjectService* s, IOCLDevMemoryObject** o) override { return m_real->clDevCreateMemoryObject(n, f, fm, d, dims, s, o); }
    cl_dev_err_code clDevCheckProgramBinary(size_t s, const void* b) override { return m_real->clDevCheckProgramBinary(s, b); }
    cl_dev_err_code clDevCreateProgram(size_t s, const void* b, cl_dev_binary_prop p, cl_dev_program* o) override { return m_real->clDevCreateProgram(s, b, p, o); }
    cl_dev_err_code clDevCreateBuiltInKernelProgram(const char* n, cl_dev_program* o) override { return m_real->clDevCreateBuiltInKernelProgram(n, o); }
    cl_dev_err_code clDevCreateLibraryKernelProgram(cl_dev_program* o, const char** n) override { return m_real->clDevCreateLibraryKernelProgram(o, n); }
    cl_dev_err_code clDevBuildProgram(cl_dev_program p, const char* o, cl_build_status* s) override { return m_real->clDevBuildProgram(p, o, s); }
    cl_dev_err_code clDevFinalizeProgram(cl_dev_program p) override { return m_real->clDevFinalizeProgram(p); }
    cl_dev_err_code clDevReleaseProgram(cl_dev_program p) override { return m_real->clDevReleaseProgram(p); }
    cl_dev_err_code clDevUnloadCompiler() override { return m_real->clDevUnloadCompiler(); }
    cl_dev_err_code clDevGetProgramBinary(cl_dev_program p, size_t s, void* b, size_t* r) override { return m_real->clDevGetProgramBinary(p, s, b, r); }
    cl_dev_err_code clDevGetBuildLog(cl_dev_program p, size_t s, char* l, size_t* r) override { return m_real->clDevGetBuildLog(p, s, l, r); }
    cl_dev_err_code clDevGetSupportedBinaries(size_t s, void* t, size_t* r) override { return m_real->clDevGetSupportedBinaries(s, t, r); }
    cl_dev_err_code clDevGetKernelId(cl_dev_program p, const char* n, cl_dev_kernel* k) override { return m_real->clDevGetKernelId(p, n, k); }
    cl_dev_err_code clDevGetProgramKernels(cl_dev_program p, cl_uint n, cl_dev_kernel* k, cl_uint* r) override { return m_real->clDevGetProgramKernels(p, n, k, r); }
    cl_dev_err_code clDevGetGlobalVariableTotalSize(cl_dev_program p, size_t* s) override { return m_real->clDevGetGlobalVariableTotalSize(p, s); }
    cl_dev_err_code clDevGetKernelInfo(cl_dev_kernel k, cl_dev_kernel_info p, size_t is, const void* i, size_t vs, void* v, size_t* r) override { return m_real->clDevGetKernelInfo(k, p, is, i, vs, v, r); }
    cl_dev_err_code clDevGetKernelSuggestedLocalWorkSizeKHR(cl_dev_kernel k, cl_uint d, const size_t* o, const size_t* g, size_t* l) override { return m_real->clDevGetKernelSuggestedLocalWorkSizeKHR(k, d, o, g, l); }
    cl_ulong clDevGetPerformanceCounter() override { return m_real->clDevGetPerformanceCounter(); }
    cl_dev_err_code clDevSetLogger(IOCLDevLogDescriptor* l) override { return m_real->clDevSetLogger(l); }
    void clDevCloseDevice() override {}
    const IOCLDeviceFECompilerDescription& clDevGetFECompilerDecription() const override { return m_real->clDevGetFECompilerDecription(); }
    IOCLDevRawMemoryAllocator* clDevGetRawMemoryAllocator() override { return m_real->clDevGetRawMemoryAllocator(); }
    cl_dev_err_code clDevGetFunctionPointerFor(cl_dev_program p, const char* n, cl_ulong* a) override { return m_real->clDevGetFunctionPointerFor(p, n, a); }
    cl_dev_err_code clDevGetGlobalVariablePointers(cl_dev_program p, const cl_prog_gv** g, size_t* c) override { return m_real->clDevGetGlobalVariablePointers(p, g, c); }
    void clDevGetComputeUnitMap(const cl_uint** m, size_t* c) override { m_real->clDevGetComputeUnitMap(m, c); }

private:
    IOCLDeviceAgent* m_real;
    std::array<std::atomic<int>, CL_DEV_CMD_MAX_COMMAND_TYPE> m_typeCounts{};
    /// Recursive: the CPU device may complete a command inside Release, and
    /// the queue then hands over the next one.
    std::recursive_mutex m_mutex;
    std::condition_variable_any m_changed;
    std::vector<std::pair<cl_dev_cmd_list, cl_dev_cmd_desc*>> m_held;
};

/// The CPU device behind a HoldingAgent: every query, and the root device
/// (whose instance contexts open and close), is the CPU device's.
class HoldingDevice : public FissionableDevice
{
public:
    explicit HoldingDevice(SharedPtr<FissionableDevice> real)
        : FissionableDevice(FrameworkProxy::OclEntryPoints, nullptr), m_real(std::move(real)),
          agent(m_real->GetDeviceAgent())
    {
    }

    /// Set before use: the device claims device-side enqueue (with on-device
    /// queues of 16 KiB to 256 KiB), which the CPU device does not.
    bool claimsDeviceEnqueue = false;
    cl_int GetInfo(cl_int name, size_t size, void* value, size_t* sizeRet) const override
    {
        if (claimsDeviceEnqueue)
        {
            const cl_device_device_enqueue_capabilities enqueue =
                CL_DEVICE_QUEUE_SUPPORTED | CL_DEVICE_QUEUE_REPLACEABLE_DEFAULT;
            const cl_command_queue_properties onDevice =
                CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE | CL_QUEUE_PROFILING_ENABLE;
            const cl_uint preferred = 16 * 1024, maximum = 256 * 1024, many = 64;
            auto answer = [&](const void* data, size_t bytes)
            {
                if (value != nullptr && size < bytes)
                    return CL_INVALID_VALUE;
                if (value != nullptr)
                    std::memcpy(value, data, bytes);
                if (sizeRet != nullptr)
                    *sizeRet = bytes;
                return CL_SUCCESS;
            };
            switch (name)
            {
            case CL_DEVICE_DEVICE_ENQUEUE_CAPABILITIES:
                return answer(&enqueue, sizeof(enqueue));
            case CL_DEVICE_QUEUE_ON_DEVICE_PROPERTIES:
                return answer(&onDevice, sizeof(onDevice));
            case CL_DEVICE_QUEUE_ON_DEVICE_PREFERRED_SIZE:
                return answer(&preferred, sizeof(preferred));
            case CL_DEVICE_QUEUE_ON_DEVICE_MAX_SIZE:
                return answer(&maximum, sizeof(maximum));
            case CL_DEVICE_MAX_ON_DEVICE_QUEUES:
            case CL_DEVICE_MAX_ON_DEVICE_EVENTS:
                return answer(&many, sizeof(many));
            default:
                break;
            }
        }
        return m_real->GetInfo(name, size, value, sizeRet);
    }
    const char* GetTypeName() const override { return "HoldingDevice"; }
    SharedPtr<Device> GetRootDevice() override { return m_real->GetRootDevice(); }
    ConstSharedPtr<Device> GetRootDevice() const override
    {
        return static_cast<const FissionableDevice&>(*m_real).GetRootDevice();
    }
    bool IsRootLevelDevice() const override { return true; }
    cl_dev_subdevice_id GetSubdeviceId() override { return nullptr; }
    cl_dev_subdevice_id GetSubdeviceId() const override { return nullptr; }
    IOCLDeviceAgent* GetDeviceAgent() override { return &agent; }
    const IOCLDeviceAgent* GetDeviceAgent() const override { return &agent; }
    cl_ulong GetMaxLocalMemorySize() const override { return m_real->GetMaxLocalMemorySize(); }
    size_t GetMaxWorkGroupSize() const override { return m_real->GetMaxWorkGroupSize(); }
    cl_uint GetMaxWorkItemDimensions() const override
    {
        return m_real->GetMaxWorkItemDimensions();
    }
    const size_t* GetMaxWorkItemSizes() const override { return m_real->GetMaxWorkItemSizes(); }
    /// Set before use: replaces the CPU device's SVM capabilities.
    std::optional<cl_ulong> svmCapabilities;
    bool GetSVMCapabilities(cl_ulong* caps) const override
    {
        if (svmCapabilities)
        {
            *caps = *svmCapabilities;
            return true;
        }
        return m_real->GetSVMCapabilities(caps);
    }
    /// Set before use: answers that replace the CPU device's, by query.
    std::map<cl_uint, cl_ulong> usmCapabilities;
    cl_ulong GetUSMCapabilities(cl_uint name) const override
    {
        auto it = usmCapabilities.find(name);
        return it != usmCapabilities.end() ? it->second : m_real->GetUSMCapabilities(name);
    }
    cl_ulong GetDeviceTimer() const override { return m_real->GetDeviceTimer(); }

private:
    SharedPtr<FissionableDevice> m_real;

public:
    HoldingAgent agent;
};

/// One context over the CPU device (or over a HoldingDevice in front of it),
/// an initialised execution module and an in-order queue.
class TransferFixture : public ::testing::Test
{
protected:
    /// Set before SetUp runs to put a HoldingDevice in front of the CPU.
    bool useHoldingDevice = false;

    void SetUp() override
    {
        FrameworkProxy* proxy = FrameworkProxy::Instance();
        PlatformModule& platform = *proxy->GetPlatformModule();
        contextModule = std::make_unique<ContextModule>(&platform);
        SharedPtr<FissionableDevice> device;
        if (useHoldingDevice)
        {
            holdingDevice = SharedPtr<HoldingDevice>(new HoldingDevice(OpenCpuDevice()));
            device = holdingDevice;
        }
        else
        {
            device = OpenCpuDevice();
        }
        deviceHandle = device->GetHandle();
        cl_int outcome = CL_SUCCESS;
        context = SharedPtr<Context>(new Context(nullptr, 1, &device, nullptr, nullptr, &outcome,
                                                 nullptr, nullptr, *contextModule));
        ASSERT_EQ(CL_SUCCESS, outcome);
        ASSERT_EQ(CL_SUCCESS, contextModule->GetContextsMap().AddObject(context, true));
        module = std::make_unique<ExecutionModule>(&platform, contextModule.get());
        ASSERT_EQ(CL_SUCCESS, module->Initialize(nullptr, proxy->GetConfig(), nullptr));
        queue = NewQueue(CL_QUEUE_PROFILING_ENABLE);
        ASSERT_NE(nullptr, queue);
    }
    void TearDown() override
    {
        if (holdingDevice)
        {
            holdingDevice->agent.holding = false;
            holdingDevice->agent.Release();
        }
        module->ReleaseAllUserEvents(false);
        module->FinishAllActiveQueues();
        for (cl_mem buffer : buffers)
            contextModule->ReleaseMemObject(buffer);
        module->DeleteAllActiveQueues(false);
        // What the queues set off may still be completing on a worker, which
        // reads the context module: not while the fixture deletes it.
        ExecutionModule::WaitForCompletionsInFlight();
        module.reset();
        contextModule->GetContextsMap().RemoveObject(
            reinterpret_cast<const _cl_context_int*>(context->GetHandle()));
        context.Reset();
        contextModule.reset();
        holdingDevice.Reset();
    }

    cl_command_queue NewQueue(cl_command_queue_properties bits)
    {
        cl_int error = 1;
        const cl_queue_properties properties[] = {CL_QUEUE_PROPERTIES, bits, 0};
        cl_command_queue handle = module->CreateCommandQueue(context->GetHandle(), deviceHandle,
                                                             properties, true, &error);
        EXPECT_EQ(CL_SUCCESS, error);
        return handle;
    }
    /// A buffer released at tear-down.
    cl_mem NewBuffer(size_t size, cl_mem_flags flags = CL_MEM_READ_WRITE, void* hostPtr = nullptr)
    {
        cl_int error = 1;
        cl_mem buffer =
            contextModule->CreateBuffer(context->GetHandle(), flags, size, hostPtr, &error);
        EXPECT_EQ(CL_SUCCESS, error);
        if (buffer != nullptr)
            buffers.push_back(buffer);
        return buffer;
    }
    cl_mem NewSubBuffer(cl_mem parent, size_t origin, size_t size)
    {
        cl_int error = 1;
        const cl_buffer_region region{origin, size};
        cl_mem buffer = contextModule->CreateSubBuffer(parent, 0, CL_BUFFER_CREATE_TYPE_REGION,
                                                       &region, &error);
        EXPECT_EQ(CL_SUCCESS, error);
        if (buffer != nullptr)
            buffers.push_back(buffer);
        return buffer;
    }
    SharedPtr<MemoryObject> Object(cl_mem buffer) { return contextModule->GetMemoryObject(buffer); }
    /// The buffer's bytes straight from its store.
    std::vector<unsigned char> Contents(cl_mem buffer)
    {
        SharedPtr<MemoryObject> object = Object(buffer);
        const auto* data = static_cast<const unsigned char*>(object->GetBackingStoreData(nullptr));
        return std::vector<unsigned char>(data, data + object->GetSize());
    }
    /// Writes straight into the buffer's store.
    void Fill(cl_mem buffer, const std::function<unsigned char(size_t)>& byteAt)
    {
        SharedPtr<MemoryObject> object = Object(buffer);
        auto* data = static_cast<unsigned char*>(object->GetBackingStoreData(nullptr));
        for (size_t i = 0; i < object->GetSize(); ++i)
            data[i] = byteAt(i);
    }
    /// Waits for the event, checks it ended with `code`, releases it.
    ::testing::AssertionResult WaitAndRelease(cl_event event, cl_int code = CL_SUCCESS)
    {
        if (event == nullptr)
            return ::testing::AssertionFailure() << "no event";
        module->WaitForEvents(1, &event);
        cl_int status = 1;
        module->GetEventInfo(event, CL_EVENT_COMMAND_EXECUTION_STATUS, sizeof(status), &status,
                             nullptr);
        module->ReleaseEvent(event);
        if (status != code)
            return ::testing::AssertionFailure() << "execution status " << status;
        return ::testing::AssertionSuccess();
    }
    cl_command_type CommandType(cl_event event)
    {
        cl_command_type type = 0;
        module->GetEventInfo(event, CL_EVENT_COMMAND_TYPE, sizeof(type), &type, nullptr);
        return type;
    }

    std::unique_ptr<ContextModule> contextModule;
    SharedPtr<HoldingDevice> holdingDevice;
    SharedPtr<Context> context;
    std::unique_ptr<ExecutionModule> module;
    cl_device_id deviceHandle = nullptr;
    cl_command_queue queue = nullptr;
    std::vector<cl_mem> buffers;
};

/// The same over a HoldingDevice: descriptors wait for the test.
class HoldingTransferFixture : public TransferFixture
{
protected:
    void SetUp() override
    {
        useHoldingDevice = true;
        TransferFixture::SetUp();
    }
    HoldingAgent& Agent() { return holdingDevice->agent; }
};

/// A TransferFixture whose device passes everything on to the CPU device but
/// claims device-side enqueue, so on-device queues can be made.
class DeviceQueueTransferFixture : public TransferFixture
{
protected:
    void SetUp() override
    {
        useHoldingDevice = true;
        TransferFixture::SetUp();
        holdingDevice->agent.holding = false;
        holdingDevice->claimsDeviceEnqueue = true;
    }
};

} // namespace ExecutionTests

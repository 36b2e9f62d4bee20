#pragma once

// A compiled kernel and its runner for the command tests: the runner fills
// the uniform record like the back end (local size min(global, 4) when none
// was given), counts what it is asked to do and hands every work-group to a
// hook, which may call the launch's command manager from slot 16.

#include "ThreadUtils.h"
#include "cl_dev_backend_api.h"

#include "kernel_abi/KernelArgument.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace CPUDeviceTests
{

using Zemyx::OpenCL::DeviceBackend::ICLDevBackendKernel_;
using Zemyx::OpenCL::DeviceBackend::ICLDevBackendKernelProporties;
using Zemyx::OpenCL::DeviceBackend::ICLDevBackendKernelRunner;
using Zemyx::OpenCL::DeviceBackend::UniformKernelArgs;

class KernelPropertiesDouble : public ICLDevBackendKernelProporties
{
public:
    unsigned int GetKernelPackCount() const override { return 1; }
    const size_t* GetRequiredWorkGroupSize() const override { return required[0] ? required : nullptr; }
    const size_t* GetHintWorkGroupSize() const override { return hint[0] ? hint : nullptr; }
    size_t GetBarrierBufferSize() const override { return 0; }
    size_t GetPrivateMemorySize() const override { return 0; }
    size_t GetMaxSubGroupSize() const override { return 1; }
    size_t GetNumberOfSubGroups(size_t, const size_t*) const override { return 1; }
    size_t GetMaxNumSubGroups(size_t) const override { return 1; }
    void GetLocalSizeForSubGroupCount(size_t, size_t, size_t, size_t*, size_t) const override {}
    size_t GetRequiredNumSubGroups() const override { return 0; }
    size_t GetMaxWorkGroupSize(size_t upperBound, size_t) const override
    {
        return maxGroup < upperBound ? maxGroup : upperBound;
    }
    size_t GetDeviceMaxWGSize() const override { return 8192; }
    size_t GetImplicitLocalMemoryBufferSize() const override { return 0; }
    size_t GetKernelExecutionLength() const override { return 0; }
    const char* GetKernelAttributes() const override { return ""; }
    bool HasPrintOperation() const override { return false; }
    bool HasNoBarrierPath() const override { return true; }
    bool HasMatrixCall() const override { return false; }
    bool HasDebugInfo() const override { return false; }
    bool HasKernelCallOperation() const override { return false; }
    unsigned int GetMinGroupSizeFactorial() const override { return vectorWidth; }
    bool IsBlock() const override { return false; }
    bool IsTask() const override { return false; }
    bool CanUseGlobalWorkOffset() const override { return true; }
    bool NeedSerializeWGs() const override { return serialize; }
    bool IsNonUniformWGSizeSupported() const override { return nonUniform; }
    size_t GetRequiredSubGroupSize() const override { return 0; }
    bool HasRootGroupBarrier() const override { return rootGroupBarrier; }
    void Print() const override {}
    size_t GetMaxPrivateMemorySize() const override { return 0; }
    bool HasGlobalSyncOperation() const override { return globalSync; }
    void Serialize(Zemyx::OpenCL::DeviceBackend::IOutputStream&,
                   Zemyx::OpenCL::DeviceBackend::SerializationStatus*) const override
    {
    }
    void Deserialize(Zemyx::OpenCL::DeviceBackend::IInputStream&,
                     Zemyx::OpenCL::DeviceBackend::SerializationStatus*) override
    {
    }

    bool serialize = false;
    bool nonUniform = true;
    unsigned int vectorWidth = 1;
    /// The largest group the kernel takes (the private memory's bound).
    size_t maxGroup = 8192;
    bool globalSync = false;
    /// Groups may wait for one another at a device-wide barrier.
    bool rootGroupBarrier = false;
    /// A required work-group size and a work-group size hint: none at 0.
    size_t required[3] = {0, 1, 1};
    size_t hint[3] = {0, 1, 1};
};

/// Stands for the thread state a runner sets up (its control word): the
/// token of the kernel whose PrepareThreadState set it last on this thread,
/// 0 as a thread starts. RestoreThreadState sets what Prepare found.
inline thread_local uint32_t t_doubleThreadState = 0;
/// The thread states set up and not yet put back on this thread: a launch
/// run inside another's (a wait that takes other tasks meanwhile) finds the
/// outer one's state, which is no leak.
inline thread_local int t_doubleStatesUp = 0;

class KernelDouble : public ICLDevBackendKernel_, public ICLDevBackendKernelRunner
{
public:
    using GroupHook = std::function<cl_dev_err_code(const void* args, const size_t* groupId, void* runtimeHandle)>;

    explicit KernelDouble(size_t explicitSize = 64) : m_explicitSize(explicitSize) {}

    unsigned long long GetKernelID() const override { return 1; }
    const char* GetKernelName() const override { return "kernel_double"; }
    int GetKernelParamsCount() const override { return static_cast<int>(arguments.size()); }
    const llvm::KernelArgument* GetKernelParams() const override { return arguments.data(); }
    const cl_kernel_argument_info* GetKernelArgInfo() const override { return nullptr; }
    const ICLDevBackendKernelProporties* GetKernelProporties() const override { return &properties; }
    int GetLineNumber(void*) const override { return -1; }
    size_t GetExplicitArgumentBufferSize() const override { return m_explicitSize; }
    size_t GetArgumentBufferRequiredAlignment() const override { return alignment; }
    unsigned int GetMemoryObjectArgumentCount() const override { return static_cast<unsigned>(memoryObjectIndexes.size()); }
    const unsigned int* GetMemoryObjectArgumentIndexes() const override { return memoryObjectIndexes.data(); }
    const ICLDevBackendKernelRunner* GetKernelRunner() const override { return this; }
    void SetKernelArgInfo(std::vector<cl_kernel_argument_info>) override {}
    const void* CreateEntryPointHandle(const void* entry) const override { return entry; }
    const void* ResolveEntryPointHandle(const void* handle) const override { return handle; }

    const ICLDevBackendKernel_* GetKernel() const override { return this; }
    cl_dev_err_code InitRunner(void*) const override { return CL_DEV_SUCCESS; }
    cl_dev_err_code PrepareKernelArguments(void* buffer, const _cl_mem_obj_descriptor**, unsigned, size_t,
                                           bool createWorkDescription) const override
    {
        prepareCalls.fetch_add(1);
        auto* args = Uniform(buffer);
        for (int i = 0; i < 3; ++i)
        {
            const size_t global = args->GlobalSize_[i];
            size_t local = createWorkDescription ? (global < 4 ? global : 4) : args->LocalSize_[0][i];
            if (local == 0)
                local = 1;
            args->InternalLocalSize_[0][i] = local;
            args->InternalLocalSize_[1][i] = global % local ? global % local : local;
            args->InternalNumGroups_[i] = (global + local - 1) / local;
        }
        return CL_DEV_SUCCESS;
    }
    /// The launch's groups run in turn on one thread: the whole range as one
    /// group, as the back end's runner makes it where the kernel allows.
    cl_dev_err_code PrepareKernelArgumentsInTurn(void* buffer) const override
    {
        inTurnCalls.fetch_add(1);
        auto* args = Uniform(buffer);
        for (int i = 0; i < 3; ++i)
            args->LocalSize_[0][i] = args->GlobalSize_[i];
        return PrepareKernelArguments(buffer, nullptr, 0, 1, false);
    }
    cl_dev_err_code PrepareThreadState(ICLDevExecutionState& state) const override
    {
        threadStates.fetch_add(1);
        if (t_doubleThreadState != 0 && t_doubleStatesUp == 0)
            preparedOverAnotherState.fetch_add(1);
        ++t_doubleStatesUp;
        state.mxcsrState = t_doubleThreadState;
        t_doubleThreadState = m_stateToken;
        // As the runner does: the stack of the frame that runs the chunk.
        const ThreadStackBounds stack = clStackBoundsAt(reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
        state.stackLow = stack.low;
        state.stackHigh = stack.high;
        return CL_DEV_SUCCESS;
    }
    cl_dev_err_code RunGroup(const void* args, const size_t* groupId, void* runtimeHandle,
                             const ICLDevExecutionState* chunk) const override
    {
        const uintptr_t frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
        if (!chunk || !ThreadStackBounds{chunk->stackLow, chunk->stackHigh}.Holds(frame))
            groupsOffTheirChunksStack.fetch_add(1);
        if (!groups.empty())
        {
            const auto* uniform = Uniform(const_cast<void*>(args));
            const size_t index = (groupId[2] * uniform->InternalNumGroups_[1] + groupId[1]) *
                                     uniform->InternalNumGroups_[0] + groupId[0];
            if (index < groups.size())
            {
                groups[index].fetch_add(1);
                std::lock_guard<std::mutex> guard(m_lock);
                threads[index] = std::this_thread::get_id();
            }
        }
        runs.fetch_add(1);
        return hook ? hook(args, groupId, runtimeHandle) : CL_DEV_SUCCESS;
    }
    cl_dev_err_code RestoreThreadState(ICLDevExecutionState& state) const override
    {
        threadRestores.fetch_add(1);
        t_doubleThreadState = state.mxcsrState;
        // A chunk may end on another thread than it began on.
        if (t_doubleStatesUp > 0)
            --t_doubleStatesUp;
        return CL_DEV_SUCCESS;
    }
    /// The thread state this kernel's PrepareThreadState sets.
    uint32_t StateToken() const { return m_stateToken; }

    UniformKernelArgs* Uniform(void* buffer) const
    {
        return reinterpret_cast<UniformKernelArgs*>(static_cast<char*>(buffer) + m_explicitSize);
    }
    /// Counts runs per group of a space of `count` groups.
    void TrackGroups(size_t count)
    {
        groups = std::vector<std::atomic<int>>(count);
        threads = std::vector<std::thread::id>(count);
    }

    KernelPropertiesDouble properties;
    size_t alignment = 64;
    std::vector<llvm::KernelArgument> arguments;
    std::vector<unsigned int> memoryObjectIndexes;
    GroupHook hook;
    mutable std::atomic<int> prepareCalls{0};
    mutable std::atomic<int> inTurnCalls{0};
    mutable std::atomic<int> threadStates{0};
    mutable std::atomic<int> threadRestores{0};
    /// PrepareThreadState calls that found a state on the thread that no
    /// launch running there set up: one that outlived its launch.
    mutable std::atomic<int> preparedOverAnotherState{0};
    mutable std::atomic<int> runs{0};
    /// Groups run without their chunk's record, or off the stack it names.
    mutable std::atomic<int> groupsOffTheirChunksStack{0};
    mutable std::vector<std::atomic<int>> groups;
    mutable std::vector<std::thread::id> threads;

private:
    static uint32_t NextStateToken()
    {
        static std::atomic<uint32_t> next{1};
        return next.fetch_add(1);
    }
    size_t m_explicitSize;
    const uint32_t m_stateToken = NextStateToken();
    mutable std::mutex m_lock;
};

/// One kernel launch as the execution module hands it to the device.
struct LaunchDouble
{
    LaunchDouble(const KernelDouble& kernel, cl_uint workDim, std::vector<size_t> global,
                 std::vector<size_t> local = {}, size_t explicitSize = 64)
        : args(static_cast<char*>(std::aligned_alloc(64, 4096)))
    {
        std::memset(args.get(), 0, 4096);
        record.kernel = &kernel;
        params.kernel = &record;
        params.work_dim = workDim;
        for (cl_uint d = 0; d < workDim; ++d)
        {
            params.glb_wrk_size[d] = global[d];
            params.lcl_wrk_size[d] = local.empty() ? 0 : local[d];
            if (!local.empty())
                params.last_lcl_wrk_size[d] = global[d] % local[d] ? global[d] % local[d] : local[d];
        }
        params.arg_values = args.get();
        params.arg_size = explicitSize + sizeof(UniformKernelArgs);
        desc.type = CL_DEV_CMD_EXEC_KERNEL;
        desc.id = (uint64_t(1) << 63) | 77;
        desc.data = this;
        desc.params = &params;
        desc.param_size = sizeof(params);
    }

    struct Free
    {
        void operator()(char* p) const { std::free(p); }
    };
    std::unique_ptr<char, Free> args;
    cl_dev_kernel_record record{};
    cl_dev_cmd_param_kernel params{};
    cl_dev_cmd_desc desc{};
};

} // namespace CPUDeviceTests

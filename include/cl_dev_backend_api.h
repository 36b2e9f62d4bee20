#pragma once

// The back end as the device agent reaches it: three C entry points, the
// service factory and its services, programs, kernels, kernel runners, kernel
// properties, the options object the device implements and the uniform
// argument record compiled kernels read. Slot orders are the interface.

#include "cl_device_api.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace llvm
{
struct KernelArgument;
}

namespace Zemyx::OpenCL::DeviceBackend
{

class IOutputStream;
class IInputStream;
class SerializationStatus;

/// Option ids the back end asks the device for. Every implementation answers
/// the default for an id it does not know.
enum BackendOptionId : int
{
    CL_DEV_BACKEND_OPTION_CPU_ARCH = 0,
    CL_DEV_BACKEND_OPTION_CPU_FEATURES = 1,
    /// The vectoriser mode.
    CL_DEV_BACKEND_OPTION_TRANSPOSE_SIZE = 2,
    CL_DEV_BACKEND_OPTION_RT_LOOP_UNROLL_FACTOR = 3,
    CL_DEV_BACKEND_OPTION_USE_TESKO = 4,
    CL_DEV_BACKEND_OPTION_TIME_PASSES = 8,
    CL_DEV_BACKEND_OPTION_LLVM_OPTIONS = 9,
    CL_DEV_BACKEND_OPTION_DUMP_HEURISTIC_IR = 11,
    CL_DEV_BACKEND_OPTION_DUMPFILE = 13,
    CL_DEV_BACKEND_OPTION_CHANNEL_DEPTH_EMULATION_MODE = 16,
    CL_DEV_BACKEND_OPTION_SUBGROUP_EMULATION = 17,
    CL_DEV_BACKEND_OPTION_SERIALIZE_WORK_GROUPS = 18,
    CL_DEV_BACKEND_OPTION_DEVICE_MAX_WG_SIZE = 19,
    CL_DEV_BACKEND_OPTION_STREAMING_ALWAYS = 20,
    CL_DEV_BACKEND_OPTION_EXPENSIVE_MEM_OPTS = 21,
    CL_DEV_BACKEND_OPTION_PASS_MANAGER_TYPE = 22,
    CL_DEV_BACKEND_OPTION_SUB_GROUP_CONSTRUCTION = 23,
};

/// The options object the CPU device hands to the back end, queried by id.
class ICLDevBackendOptions
{
public:
    virtual ~ICLDevBackendOptions() = default;
    virtual bool GetBooleanValue(int id, bool defaultValue) const = 0;
    virtual int GetIntValue(int id, int defaultValue) const = 0;
    virtual const char* GetStringValue(int id, const char* defaultValue) const = 0;
    virtual bool GetValue(int id, void* value, size_t* size) const = 0;
};

/// The 33 eight-byte slots that follow a kernel's explicit arguments in its
/// argument buffer (which is aligned to 64 bytes). Slots 0 to 29 are the
/// work-info record compiled kernels read; 30 to 32 are used by the runner
/// only. Row 0 of the local sizes is the regular work-group, row 1 the last
/// group of each dimension.
struct UniformKernelArgs
{
    size_t WorkDim;                       // slot 0
    size_t GlobalOffset_[3];              // slots 1-3
    size_t GlobalSize_[3];                // slots 4-6
    size_t LocalSize_[2][3];              // slots 7-12
    size_t NumGroups_[3];                 // slots 13-15
    void* RuntimeInterface;               // slot 16: IDeviceCommandManager
    void* Block2KernelMapper;             // slot 17
    size_t InternalGlobalSize_[3];        // slots 18-20
    size_t InternalLocalSize_[2][3];      // slots 21-26
    size_t InternalNumGroups_[3];         // slots 27-29
    size_t DeviceConcurrency;             // slot 30: worker threads (32-bit value)
    const void* pUniformJITEntryPoint;    // slot 31: regular groups
    const void* pNonUniformJITEntryPoint; // slot 32: last group
};
static_assert(sizeof(UniformKernelArgs) == 264, "33 slots of 64 bits");
static_assert(offsetof(UniformKernelArgs, RuntimeInterface) == 16 * 8);
static_assert(offsetof(UniformKernelArgs, InternalLocalSize_) == 21 * 8);
static_assert(offsetof(UniformKernelArgs, InternalNumGroups_) == 27 * 8);
static_assert(offsetof(UniformKernelArgs, DeviceConcurrency) == 30 * 8);

/// Compiled code of a program.
class ICLDevBackendCodeContainer
{
public:
    virtual const void* GetCode() const = 0;
    virtual size_t GetCodeSize() const = 0;

protected:
    virtual ~ICLDevBackendCodeContainer() = default;
};

class ICLDevBackendKernelRunner;

/// What a compiled kernel needs and allows. The back end's KernelProperties
/// implements it.
class ICLDevBackendKernelProporties
{
public:
    virtual ~ICLDevBackendKernelProporties() = default;
    virtual unsigned int GetKernelPackCount() const = 0;
    /// Three sizes, or null when the kernel requires none.
    virtual const size_t* GetRequiredWorkGroupSize() const = 0;
    /// The sizes of the kernel's work-group size hint, or null when it has
    /// none.
    virtual const size_t* GetHintWorkGroupSize() const { return nullptr; }
    virtual size_t GetBarrierBufferSize() const = 0;
    virtual size_t GetPrivateMemorySize() const = 0;
    virtual size_t GetMaxSubGroupSize() const = 0;
    virtual size_t GetNumberOfSubGroups(size_t dims, const size_t* localSize) const = 0;
    virtual size_t GetMaxNumSubGroups(size_t maxWorkGroupSize) const = 0;
    virtual void GetLocalSizeForSubGroupCount(size_t count, size_t deviceMaxWGSize,
                                              size_t stackBudget, size_t* localSizeOut,
                                              size_t dims) const = 0;
    virtual size_t GetRequiredNumSubGroups() const = 0;
    virtual size_t GetMaxWorkGroupSize(size_t upperBound, size_t stackBudget) const = 0;
    /// The device's work-group size limit the kernel was built for.
    virtual size_t GetDeviceMaxWGSize() const = 0;
    virtual size_t GetImplicitLocalMemoryBufferSize() const = 0;
    virtual size_t GetKernelExecutionLength() const = 0;
    virtual const char* GetKernelAttributes() const = 0;
    virtual bool HasPrintOperation() const = 0;
    virtual bool HasNoBarrierPath() const = 0;
    virtual bool HasMatrixCall() const = 0;
    virtual bool HasDebugInfo() const = 0;
    virtual bool HasKernelCallOperation() const = 0;
    virtual unsigned int GetMinGroupSizeFactorial() const = 0;
    virtual bool IsBlock() const = 0;
    virtual bool IsTask() const = 0;
    virtual bool CanUseGlobalWorkOffset() const = 0;
    /// The work-groups must run one after another on a thread.
    virtual bool NeedSerializeWGs() const = 0;
    virtual bool IsNonUniformWGSizeSupported() const = 0;
    virtual size_t GetRequiredSubGroupSize() const = 0;
    virtual bool HasRootGroupBarrier() const = 0;
    virtual void Print() const = 0;
    virtual size_t GetMaxPrivateMemorySize() const = 0;
    virtual bool HasGlobalSyncOperation() const = 0;
    virtual void Serialize(IOutputStream& stream, SerializationStatus* status) const = 0;
    virtual void Deserialize(IInputStream& stream, SerializationStatus* status) = 0;
};

/// What a compiled kernel is.
class ICLDevBackendKernel_
{
public:
    virtual ~ICLDevBackendKernel_() = default;
    virtual unsigned long long GetKernelID() const = 0;
    virtual const char* GetKernelName() const = 0;
    virtual int GetKernelParamsCount() const = 0;
    /// 16-byte argument records, each with its offset in the argument buffer.
    virtual const llvm::KernelArgument* GetKernelParams() const = 0;
    virtual const cl_kernel_argument_info* GetKernelArgInfo() const = 0;
    virtual const ICLDevBackendKernelProporties* GetKernelProporties() const = 0;
    virtual int GetLineNumber(void* address) const = 0;
    /// Bytes of explicit arguments; UniformKernelArgs follows them.
    virtual size_t GetExplicitArgumentBufferSize() const = 0;
    virtual size_t GetArgumentBufferRequiredAlignment() const = 0;
    virtual unsigned int GetMemoryObjectArgumentCount() const = 0;
    virtual const unsigned int* GetMemoryObjectArgumentIndexes() const = 0;
    virtual const ICLDevBackendKernelRunner* GetKernelRunner() const = 0;
    virtual void SetKernelArgInfo(std::vector<cl_kernel_argument_info> info) = 0;
    virtual const void* CreateEntryPointHandle(const void* entry) const = 0;
    virtual const void* ResolveEntryPointHandle(const void* handle) const = 0;
};

/// How a compiled kernel runs.
class ICLDevBackendKernelRunner
{
public:
    /// The state record of one chunk of groups, in the frame of the caller
    /// that runs them; the runner keeps the worker's saved floating-point
    /// control word in its first 32-bit field, and the stack that frame lies
    /// on in the two after it.
    struct ICLDevExecutionState
    {
        uint32_t mxcsrState = 0;
        uint32_t reserved = 0;
        /// [stackLow, stackHigh), both 0 where none was found. The groups of
        /// a chunk run on the stack of the frame that runs the chunk: a group
        /// suspended at a device-wide barrier takes that whole stack with it.
        uintptr_t stackLow = 0;
        uintptr_t stackHigh = 0;
        /// The runner's record of the thread that filled the state; a group
        /// uses it only where it finds itself on that thread, and looks its
        /// thread up otherwise.
        void* runnerThread = nullptr;
    };

    virtual const ICLDevBackendKernel_* GetKernel() const = 0;
    virtual ~ICLDevBackendKernelRunner() = default;
    virtual cl_dev_err_code InitRunner(void* argumentBuffer) const = 0;
    /// Completes UniformKernelArgs behind the explicit arguments, choosing the
    /// local sizes when createWorkDescription is set.
    virtual cl_dev_err_code PrepareKernelArguments(void* argumentBuffer,
                                                   const _cl_mem_obj_descriptor** memoryObjects,
                                                   unsigned int memoryObjectCount, size_t threads,
                                                   bool createWorkDescription) const = 0;
    /// As PrepareKernelArguments choosing the local sizes, with no memory
    /// objects, for a launch whose work-groups all run one after another on
    /// one thread (a child sized for one worker): the runner may then make
    /// fewer, larger groups.
    virtual cl_dev_err_code PrepareKernelArgumentsInTurn(void* argumentBuffer) const
    {
        return PrepareKernelArguments(argumentBuffer, nullptr, 0, 1, true);
    }
    /// Completes the uniform arguments of `argumentBuffer` as those of
    /// `prepared`, a launch of this kernel over the same ranges and local
    /// sizes that PrepareKernelArguments (or this) prepared, all but the
    /// run-time interface (slot 16), which the caller sets.
    virtual cl_dev_err_code PrepareKernelArgumentsLike(void* argumentBuffer, const void* prepared) const
    {
        const size_t offset = GetKernel()->GetExplicitArgumentBufferSize();
        auto* args = reinterpret_cast<UniformKernelArgs*>(static_cast<char*>(argumentBuffer) + offset);
        void* runtimeInterface = args->RuntimeInterface;
        *args = *reinterpret_cast<const UniformKernelArgs*>(static_cast<const char*>(prepared) + offset);
        args->RuntimeInterface = runtimeInterface;
        return CL_DEV_SUCCESS;
    }
    /// Called on the frame that then runs the chunk's groups.
    virtual cl_dev_err_code PrepareThreadState(ICLDevExecutionState& state) const = 0;
    /// Runs one work-group; 0 on success. `chunk` is the record
    /// PrepareThreadState filled for the chunk the group belongs to, or null
    /// for a group run on its own.
    virtual cl_dev_err_code RunGroup(const void* argumentBuffer, const size_t* groupId,
                                     void* runtimeHandle, const ICLDevExecutionState* chunk) const = 0;
    virtual cl_dev_err_code RestoreThreadState(ICLDevExecutionState& state) const = 0;

    /// A word of the caller's that a run of groups reads, whatever pointer
    /// type the caller keeps in it.
    typedef const void* __attribute__((__may_alias__)) ICLDevWatchedWord;
    /// Groups of one chunk that RunGroups runs one after another, x
    /// innermost, and how far it got.
    struct ICLDevGroupRange
    {
        /// The box of groups, [first, end) in each dimension.
        size_t first[3] = {0, 0, 0};
        size_t end[3] = {1, 1, 1};
        /// In: the group to run first, inside the box. Out: the group after
        /// the last one run; next[2] is end[2] once the box is done.
        size_t next[3] = {0, 0, 0};
        /// Every group's run-time handle.
        void* runtimeHandle = nullptr;
        /// `watchedCount` words the groups may fill through their run-time
        /// handle: the run stops after a group that leaves one of them
        /// non-null, so that the caller deals with it before the next group.
        const ICLDevWatchedWord* watched = nullptr;
        size_t watchedCount = 0;
    };
    /// Runs the groups of `range` from its next one, as RunGroup would with
    /// `chunk` one after another, up to the end of the box, a group that
    /// fails (its code is answered and the run ends after it) or a group that
    /// leaves a watched word set (0 then). The runner may prepare what every
    /// group of the run shares once.
    virtual cl_dev_err_code RunGroups(const void* argumentBuffer, ICLDevGroupRange& range,
                                      const ICLDevExecutionState* chunk) const
    {
        size_t* next = range.next;
        if (range.first[0] >= range.end[0] || range.first[1] >= range.end[1])
            return 0;
        while (next[2] < range.end[2])
        {
            const cl_dev_err_code result = RunGroup(argumentBuffer, next, range.runtimeHandle, chunk);
            if (++next[0] == range.end[0])
            {
                next[0] = range.first[0];
                if (++next[1] == range.end[1])
                {
                    next[1] = range.first[1];
                    ++next[2];
                }
            }
            if (result != 0)
                return result;
            for (size_t i = 0; i < range.watchedCount; ++i)
                if (range.watched[i] != nullptr)
                    return 0;
        }
        return 0;
    }
};

/// A program of the back end.
class ICLDevBackendProgram_
{
public:
    virtual ~ICLDevBackendProgram_() = default;
    virtual unsigned long long GetProgramID() const = 0;
    /// Null or the log text.
    virtual const char* GetBuildLog() const = 0;
    virtual cl_dev_err_code Finalize() = 0;
    virtual const ICLDevBackendCodeContainer* GetProgramCodeContainer() const = 0;
    virtual const ICLDevBackendCodeContainer* GetProgramIRCodeContainer() const = 0;
    virtual cl_dev_err_code GetKernelByName(const char* name,
                                            const ICLDevBackendKernel_** kernel) const = 0;
    virtual int GetNonBlockKernelsCount() const = 0;
    virtual int GetKernelsCount() const = 0;
    virtual cl_dev_err_code GetKernel(int index, const ICLDevBackendKernel_** kernel) const = 0;
    virtual const void* GetProgramJITCodeProperties() const = 0;
    virtual size_t GetGlobalVariableTotalSize() const = 0;
    virtual cl_ulong GetFunctionPointerFor(const char* name) const = 0;
    virtual void GetGlobalVariablePointers(const cl_prog_gv** gvs, size_t* count) const = 0;
};

/// Builds programs.
class ICLDevBackendCompilationService
{
public:
    virtual ~ICLDevBackendCompilationService() = default;
    virtual cl_dev_err_code CheckProgramBinary(const void* binary, size_t size) = 0;
    virtual cl_dev_err_code CreateProgram(const void* binary, size_t size,
                                          ICLDevBackendProgram_** program) = 0;
    virtual void ReleaseProgram(ICLDevBackendProgram_* program) const = 0;
    /// Negative when the build fails; the messages go to the build log.
    virtual cl_dev_err_code BuildProgram(ICLDevBackendProgram_* program,
                                         const ICLDevBackendOptions* options,
                                         const char* buildOptions) = 0;
    virtual cl_dev_err_code FinalizeProgram(ICLDevBackendProgram_* program) = 0;
    virtual cl_dev_err_code GetLibraryProgram(ICLDevBackendProgram_** program,
                                              const char** kernelNames) = 0;
    virtual cl_dev_err_code DumpCodeContainer(const ICLDevBackendCodeContainer* container,
                                              const ICLDevBackendOptions* options) const = 0;
    virtual void Release() = 0;
    /// As assembly when `asAssembly`, else as a disassembly.
    virtual cl_dev_err_code DumpJITCodeContainer(ICLDevBackendProgram_* program,
                                                 const ICLDevBackendOptions* options,
                                                 bool asAssembly) const = 0;
};

/// Image objects and formats.
class ICLDevBackendImageService
{
public:
    virtual ~ICLDevBackendImageService() = default;
    /// Bytes of the per-image auxiliary block.
    virtual size_t GetAuxilarySize() const = 0;
    /// Fills `auxiliary` and stores its address in the descriptor.
    virtual cl_dev_err_code CreateImageObject(_cl_mem_obj_descriptor* descriptor,
                                              void* auxiliary) const = 0;
    /// Gives back the descriptor's auxiliary block.
    virtual cl_dev_err_code DeleteImageObject(_cl_mem_obj_descriptor* descriptor,
                                              void** auxiliary) const = 0;
    virtual const cl_image_format* GetSupportedImageFormats(unsigned int* count,
                                                            unsigned int imageType,
                                                            size_t flags) = 0;
    virtual void Release() = 0;
};

class ICLDevBackendSerializationService;

/// Source-level debugger service. No implementation exists in this system;
/// the run-time debugger hooks forward to its first six operations when a
/// service is installed.
class ICLDebuggingService
{
public:
    virtual void Stoppoint(uint64_t a) = 0;
    virtual void EnterFunction(uint64_t a) = 0;
    virtual void ExitFunction(uint64_t a) = 0;
    virtual void DeclareLocal(void* address, uint64_t a, uint64_t b) = 0;
    virtual void DeclareGlobal(void* address, uint64_t a) = 0;
    virtual bool IsSelected(uint32_t x, uint32_t y, uint32_t z) = 0;

protected:
    ~ICLDebuggingService() = default;
};

/// The back end's services; each is ended with its Release.
class ICLDevBackendServiceFactory
{
public:
    virtual ~ICLDevBackendServiceFactory() = default;
    virtual cl_dev_err_code GetCompilationService(const ICLDevBackendOptions* options,
                                                  ICLDevBackendCompilationService** service) = 0;
    virtual cl_dev_err_code GetSerializationService(const ICLDevBackendOptions* options,
                                                    ICLDevBackendSerializationService** service) = 0;
    virtual cl_dev_err_code GetImageService(const ICLDevBackendOptions* options,
                                            ICLDevBackendImageService** service) = 0;
    virtual cl_dev_err_code GetDebuggingService(ICLDebuggingService** service) = 0;
};

} // namespace Zemyx::OpenCL::DeviceBackend

extern "C"
{
    /// Initialises the back end on the first call and counts later ones.
    cl_dev_err_code InitDeviceBackend(const Zemyx::OpenCL::DeviceBackend::ICLDevBackendOptions* options);
    /// Valid between InitDeviceBackend and the matching TerminateDeviceBackend.
    Zemyx::OpenCL::DeviceBackend::ICLDevBackendServiceFactory* GetDeviceBackendFactory();
    /// Ends one initialisation; the last one tears the back end down.
    void TerminateDeviceBackend();
}

#pragma once

#include "CPUDeviceConfig.h"
#include "ITaskExecutor.h"
#include "OpenCLBackendWrapper.h"
#include "SubdeviceDesc.h"
#include "cl_device_api.h"

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace Zemyx::OpenCL::CPUDevice
{

class IDeviceHostInfo;
class MemoryAllocator;
class ProgramService;
class TaskDispatcher;

/// What the framework holds for a device command list.
struct CommandListHandle
{
    Utils::SharedPtr<TaskExecutor::ITaskList> list;
    /// Null for the root device.
    SubdeviceDesc* subdevice = nullptr;
};

/// The device's configuration, loaded on first use from the configuration
/// file path; shared by every instance of the process.
CPUDeviceConfig& GetCPUDeviceConfig();

/// Memory sizes, each computed at first use and kept for the process.
uint64_t GetGlobalMemorySize();
uint64_t GetMaxMemAllocSize();
uint64_t GetLocalMemorySize();
/// The largest allocation for a global memory size: 128 MiB up to 256 MiB,
/// half of it above; never more than the global size.
uint64_t DeriveMaxMemAllocSize(uint64_t globalMemSize);
/// The largest allocation: the forced size when one is configured (0 when
/// not), else the derived one; never more than the global size.
uint64_t ChooseMaxMemAllocSize(uint64_t forcedMaxMemAllocSize, uint64_t globalMemSize);

/// The front end's device description, built once per process.
ClangFE::CLANG_DEV_INFO& GetCPUDevInfo();

extern const char* const VENDOR_STRING;

/// The one CPU device of the process.
class CPUDevice : public IOCLDeviceAgent,
                  public IOCLDeviceFECompilerDescription,
                  public IAffinityChangeObserver
{
public:
    /// The live instance (its count raised), or a new one. Null on failure,
    /// with the reason in `error`.
    static CPUDevice* clDevGetInstance(cl_uint devId, IOCLFrameworkCallbacks* callbacks,
                                       IOCLDevLogDescriptor* logDesc, cl_dev_err_code* error);
    /// The live instance or null; for tests and the device's own services.
    static CPUDevice* GetInstance();

    static cl_dev_err_code clDevGetDeviceInfo(cl_uint devId, cl_uint param, size_t valueSize,
                                              void* value, size_t* valueSizeRet);
    /// The same answers for the processor `host` describes.
    static cl_dev_err_code GetDeviceInfo(const IDeviceHostInfo& host, cl_uint devId, cl_uint param,
                                         size_t valueSize, void* value, size_t* valueSizeRet);

    // IOCLDeviceAgent
    cl_dev_err_code clDevPartition(cl_dev_partition_prop props, cl_uint num_entries,
                                   cl_dev_subdevice_id parent, cl_uint* count, void* param,
                                   cl_dev_subdevice_id* subdevices) override;
    cl_dev_err_code clDevSetDefaultCommandList(cl_dev_cmd_list list) override;
    cl_dev_err_code clDevReleaseSubdevice(cl_dev_subdevice_id subdevice) override;
    cl_dev_err_code clDevCreateCommandList(cl_dev_cmd_list_props props, cl_dev_subdevice_id subdevice,
                                           cl_dev_cmd_list* list) override;
    TaskExecutor::ITaskList* clDevGetCommandListPtr(cl_dev_cmd_list list) override;
    cl_dev_err_code clDevFlushCommandList(cl_dev_cmd_list list) override;
    cl_dev_err_code clDevReleaseCommandList(cl_dev_cmd_list list) override;
    cl_dev_err_code clDevCommandListExecute(cl_dev_cmd_list list, cl_dev_cmd_desc** cmds,
                                            cl_uint count) override;
    cl_dev_err_code clDevCommandListWaitCompletion(cl_dev_cmd_list list, cl_dev_cmd_desc* cmd) override;
    cl_dev_err_code clDevCommandListCancel(cl_dev_cmd_list list) override;
    cl_dev_err_code clDevReleaseCommand(cl_dev_cmd_desc* cmd) override;
    cl_dev_err_code clDevGetSupportedImageFormats(cl_mem_flags flags, cl_mem_object_type imageType,
                                                  cl_uint numEntries, cl_image_format* formats,
                                                  cl_uint* numEntriesRet) override;
    cl_dev_err_code clDevGetMemoryAllocProperties(cl_mem_object_type memObjType,
                                                  cl_dev_alloc_prop* props) override;
    cl_dev_err_code clDevCreateMemoryObject(cl_dev_subdevice_id node, cl_mem_flags flags,
                                            const cl_image_format* format, size_t dimCount,
                                            const size_t* dims, IOCLDevRTMemObjectService* service,
                                            IOCLDevMemoryObject** memObj) override;
    cl_dev_err_code clDevCheckProgramBinary(size_t binSize, const void* bin) override;
    cl_dev_err_code clDevCreateProgram(size_t binSize, const void* bin, cl_dev_binary_prop prop,
                                       cl_dev_program* prog) override;
    cl_dev_err_code clDevCreateBuiltInKernelProgram(const char* kernelNames,
                                                    cl_dev_program* prog) override;
    cl_dev_err_code clDevCreateLibraryKernelProgram(cl_dev_program* prog,
                                                    const char** kernelNames) override;
    cl_dev_err_code clDevBuildProgram(cl_dev_program prog, const char* options,
                                      cl_build_status* buildStatus) override;
    cl_dev_err_code clDevFinalizeProgram(cl_dev_program prog) override;
    cl_dev_err_code clDevReleaseProgram(cl_dev_program prog) override;
    cl_dev_err_code clDevUnloadCompiler() override;
    cl_dev_err_code clDevGetProgramBinary(cl_dev_program prog, size_t size, void* binary,
                                          size_t* sizeRet) override;
    cl_dev_err_code clDevGetBuildLog(cl_dev_program prog, size_t size, char* log,
                                     size_t* sizeRet) override;
    cl_dev_err_code clDevGetSupportedBinaries(size_t size, void* types, size_t* sizeRet) override;
    cl_dev_err_code clDevGetKernelId(cl_dev_program prog, const char* name,
                                     cl_dev_kernel* kernelId) override;
    cl_dev_err_code clDevGetProgramKernels(cl_dev_program prog, cl_uint numKernels,
                                           cl_dev_kernel* kernels, cl_uint* numKernelsRet) override;
    cl_dev_err_code clDevGetGlobalVariableTotalSize(cl_dev_program prog, size_t* size) override;
    cl_dev_err_code clDevGetKernelInfo(cl_dev_kernel kernel, cl_dev_kernel_info param,
                                       size_t inputSize, const void* input, size_t valueSize,
                                       void* value, size_t* valueSizeRet) override;
    cl_dev_err_code clDevGetKernelSuggestedLocalWorkSizeKHR(cl_dev_kernel kernel, cl_uint workDim,
                                                            const size_t* globalOffset,
                                                            const size_t* globalSize,
                                                            size_t* localSize) override;
    cl_ulong clDevGetPerformanceCounter() override;
    cl_dev_err_code clDevSetLogger(IOCLDevLogDescriptor* logDescriptor) override;
    void clDevCloseDevice() override;
    const IOCLDeviceFECompilerDescription& clDevGetFECompilerDecription() const override
    {
        return *this;
    }
    IOCLDevRawMemoryAllocator* clDevGetRawMemoryAllocator() override { return nullptr; }
    cl_dev_err_code clDevGetFunctionPointerFor(cl_dev_program prog, const char* name,
                                               cl_ulong* address) override;
    cl_dev_err_code clDevGetGlobalVariablePointers(cl_dev_program prog, const cl_prog_gv** gvs,
                                                   size_t* count) override;
    void clDevGetComputeUnitMap(const cl_uint** map, size_t* count) override;

    // IOCLDeviceFECompilerDescription
    const void* clDevFEDeviceInfo() const override { return &GetCPUDevInfo(); }
    size_t clDevFEDeviceInfoSize() const override { return sizeof(ClangFE::CLANG_DEV_INFO); }

    // IAffinityChangeObserver
    void NotifyAffinity(int threadId, uint32_t computeUnit, bool relocate, bool lock) override;
    bool IsPinMasterAllowed() const override { return m_bPinMasterAllowed.load(); }

    TaskDispatcher* GetTaskDispatcher() const { return m_pTaskDispatcher; }
    /// The processor the initialising thread ran on; workers are not pinned to
    /// it unless the master flag allows.
    cl_uint GetMasterCpuId() const { return m_uiMasterCPUId.load(); }
    /// The compute unit each thread is pinned to (by kernel thread id).
    int GetComputeUnitOfThread(int threadId) const;

private:
    CPUDevice(cl_uint devId, IOCLFrameworkCallbacks* callbacks, IOCLDevLogDescriptor* logDesc);
    ~CPUDevice() override;

    cl_dev_err_code Init();
    /// Releases what Init made, in the Close order.
    void Teardown();
    cl_dev_err_code QueryHWInfo();
    /// Marks the sub-device's units in use; false when one is taken already.
    bool ReserveComputeUnits(SubdeviceDesc* desc);
    void ReleaseComputeUnits(SubdeviceDesc* desc);

    std::atomic<int32_t> m_refCount{0};
    ProgramService* m_pProgramService = nullptr;
    MemoryAllocator* m_pMemoryAllocator = nullptr;
    TaskDispatcher* m_pTaskDispatcher = nullptr;
    IOCLFrameworkCallbacks* m_pFrameworkCallBacks;
    cl_uint m_uiCpuId;
    IOCLDevLogDescriptor* m_pLogDescriptor;
    cl_uint m_iLogHandle = 0;
    CommandListHandle* m_defaultCommandList = nullptr;
    OpenCLBackendWrapper m_backendWrapper;
    std::atomic<cl_uint> m_uiMasterCPUId{0};
    /// Set by partitioning while workers may be reading it.
    std::atomic<bool> m_bPinMasterAllowed{false};
    size_t m_numCores = 0;
    std::vector<cl_uint> m_pComputeUnitMap;
    std::unordered_map<int, int> m_threadToCore;
    std::vector<int> m_coreToThread;
    std::vector<bool> m_coreInUse;
    bool m_bUseTrapping = false;
    mutable std::mutex m_ComputeUnitScoreboardMutex;
};

} // namespace Zemyx::OpenCL::CPUDevice

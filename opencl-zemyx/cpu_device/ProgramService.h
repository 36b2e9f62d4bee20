/*
 * Declares the CPU device's interface for creating, building and querying programs and kernels.
 * Callers hold opaque handles that are really addresses: a program handle points at a
 * ProgramEntry, and a kernel id points at a KernelMapEntry inside that program's kernelMap. The
 * map is node based, so adding further kernels leaves the ids already handed out valid, while
 * releasing the program ends them all. Most calls return a device error code and pass their
 * results through output pointers.
 */
#pragma once

#include "cl_dev_backend_api.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace Zemyx::OpenCL::CPUDevice
{

class CPUDeviceConfig;

/// The CPU device's side of program building and kernel queries, over the
/// back end's compilation and image services.
class ProgramService
{
public:
    /// One kernel handed out; the entry's address is the kernel id.
    struct KernelMapEntry
    {
        // GetKernel reads this through the kernel id without taking mapMutex, so a change made
        // after the id is handed out would race with readers.
        const DeviceBackend::ICLDevBackendKernel_* pBEKernel = nullptr;
        /// Tracing string handle of the kernel name; null without a collector.
        void* pTracingName = nullptr;
    };

    /// One device program; its address is the program handle.
    struct ProgramEntry
    {
        enum Kind : int32_t
        {
            FROM_BINARY = 0,
            BUILT_IN_KERNELS = 1,
            LIBRARY_KERNELS = 2,
        };
        /// -1 not built, -3 build in progress, 0 built, -2 build failed.
        enum Status : int32_t
        {
            // Success is the one state that is not negative, so compare with BUILD_SUCCESS and do
            // not treat a nonzero value as built.
            BUILD_NONE = -1,
            BUILD_ERROR = -2,
            BUILD_IN_PROGRESS = -3,
            BUILD_SUCCESS = 0,
        };
        // Null in a new entry, whose kind and status also start at defaults: from a binary, not
        // built.
        DeviceBackend::ICLDevBackendProgram_* pProgram = nullptr;
        int32_t kind = FROM_BINARY;
        int32_t buildStatus = BUILD_NONE;
        /// Guarded by mapMutex. Entries stay until the program is released.
        std::map<std::string, KernelMapEntry> kernelMap;
        // The mutex makes the entry neither copyable nor movable, which suits a struct whose
        // address serves as its handle.
        std::mutex mapMutex;
    };

    // The pointers are kept as plain members, so the objects behind them have to outlive their use
    // here. Both service pointers start out null.
    ProgramService(uint32_t devId, IOCLFrameworkCallbacks* callbacks,
                   IOCLDevLogDescriptor* logDesc, CPUDeviceConfig* config,
                   DeviceBackend::ICLDevBackendServiceFactory* factory);
    virtual ~ProgramService();

    // Kept apart from the constructor so that a failure can be returned as an error code.
    cl_dev_err_code Init();

    cl_dev_err_code CheckProgramBinary(size_t binSize, const void* bin);
    cl_dev_err_code CreateProgram(size_t binSize, const void* bin, cl_dev_binary_prop prop,
                                  cl_dev_program* prog);
    cl_dev_err_code CreateBuiltInKernelProgram(const char* names, cl_dev_program* prog);
    cl_dev_err_code CreateLibraryKernelProgram(cl_dev_program* prog, const char** names);
    cl_dev_err_code BuildProgram(cl_dev_program prog, const char* options,
                                 cl_build_status* status);
    cl_dev_err_code FinalizeProgram(cl_dev_program prog);
    cl_dev_err_code GetFunctionPointerFor(cl_dev_program prog, const char* name,
                                          cl_ulong* address);
    cl_dev_err_code GetGlobalVariablePointers(cl_dev_program prog, const cl_prog_gv** gvs,
                                              size_t* count);
    cl_dev_err_code GetGlobalVariableTotalSize(cl_dev_program prog, size_t* size);
    cl_dev_err_code ReleaseProgram(cl_dev_program prog);
    // Does nothing and reports success, so programs and back end services stay as they were.
    cl_dev_err_code UnloadCompiler() { return CL_DEV_SUCCESS; }
    cl_dev_err_code GetProgramBinary(cl_dev_program prog, size_t size, void* binary,
                                     size_t* sizeRet);
    cl_dev_err_code GetBuildLog(cl_dev_program prog, size_t size, char* log, size_t* sizeRet);
    cl_dev_err_code GetSupportedBinaries(size_t size, void* types, size_t* sizeRet);
    cl_dev_err_code GetKernelId(cl_dev_program prog, const char* name, cl_dev_kernel* kernelId);
    cl_dev_err_code GetProgramKernels(cl_dev_program prog, cl_uint numKernels,
                                      cl_dev_kernel* kernels, cl_uint* numKernelsRet);
    cl_dev_err_code GetKernelInfo(cl_dev_kernel kernel, cl_dev_kernel_info param,
                                  size_t inputSize, const void* input, size_t valueSize,
                                  void* value, size_t* valueSizeRet);
    cl_dev_err_code GetKernelSuggestedLocalWorkSizeKHR(cl_dev_kernel kernel, cl_uint workDim,
                                                       const size_t* globalOffset,
                                                       const size_t* globalSize,
                                                       size_t* localSize);
    cl_dev_err_code GetSupportedImageFormats(cl_mem_flags flags, cl_mem_object_type imageType,
                                             cl_uint numEntries, cl_image_format* formats,
                                             cl_uint* numEntriesRet);

    // Gives null as long as no image service has been stored.
    DeviceBackend::ICLDevBackendImageService* GetImageService() const { return m_pImageService; }

    /// The kernel behind a kernel id.
    static const DeviceBackend::ICLDevBackendKernel_* GetKernel(cl_dev_kernel kernelId)
    {
        // The id is dereferenced unchecked, and the cast cannot detect a handle of another kind:
        // it must be the address of a KernelMapEntry whose program has not been released.
        return static_cast<const KernelMapEntry*>(kernelId)->pBEKernel;
    }

private:
    [[maybe_unused]] int m_devId;
    IOCLDevLogDescriptor* m_pLogDescriptor;
    cl_uint m_logClientId = 0;
    IOCLFrameworkCallbacks* m_pCallbacks;
    DeviceBackend::ICLDevBackendServiceFactory* m_pFactory;
    DeviceBackend::ICLDevBackendCompilationService* m_pCompilationService = nullptr;
    DeviceBackend::ICLDevBackendImageService* m_pImageService = nullptr;
    CPUDeviceConfig* m_pConfig;
};

} // namespace Zemyx::OpenCL::CPUDevice

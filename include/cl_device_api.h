#pragma once

// The framework-device interface: what the framework hands to the device agent
// and what it gets back. The layouts here are shared by the framework, the
// device agent, the back end and compiled kernels; the static_asserts below
// pin the ones that cross a compiled-code boundary.

#include <CL/cl.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Result codes
// ---------------------------------------------------------------------------

/// Result of every device and back-end operation: 0 is success, every failure
/// has bit 31 set.
using cl_dev_err_code = int32_t;

#define CL_DEV_SUCCESS ((cl_dev_err_code)0)
/// General failure: initialisation, resource reservation, list creation, a
/// failed command.
#define CL_DEV_ERROR_FAIL ((cl_dev_err_code)0x80000000u)
/// Null or out-of-range argument, buffer too small, unsupported query.
#define CL_DEV_INVALID_VALUE ((cl_dev_err_code)0x80000001u)
/// A partition kind the device knows but does not support.
#define CL_DEV_INVALID_PROPERTIES ((cl_dev_err_code)0x80000002u)
#define CL_DEV_OUT_OF_MEMORY ((cl_dev_err_code)0x80000003u)
/// A copy between element sizes that cannot be converted.
#define CL_DEV_IMAGE_FORMAT_MISMATCH ((cl_dev_err_code)0x80000007u)
#define CL_DEV_INVALID_OPERATION ((cl_dev_err_code)0x8000000Au)
/// Also a failed compile.
#define CL_DEV_INVALID_BINARY ((cl_dev_err_code)0x80000012u)
/// The configured vectoriser mode cannot be applied.
#define CL_DEV_UNSUPPORTED_VECTORIZER_MODE ((cl_dev_err_code)0x80000013u)
/// The program has no executable (kernel and global-variable queries).
#define CL_DEV_INVALID_PROGRAM_EXECUTABLE ((cl_dev_err_code)0x80000014u)
/// The program has no executable (finalisation and function pointers).
#define CL_DEV_PROGRAM_NOT_BUILT ((cl_dev_err_code)0x80000015u)
#define CL_DEV_BUILD_IN_PROGRESS ((cl_dev_err_code)0x80000016u)
#define CL_DEV_BUILD_ALREADY_COMPLETE ((cl_dev_err_code)0x80000017u)
#define CL_DEV_INVALID_KERNEL_NAME ((cl_dev_err_code)0x80000019u)
/// A back-end service the factory does not offer.
#define CL_DEV_SERVICE_NOT_OFFERED ((cl_dev_err_code)0x8000001Bu)
/// The JIT could not run a program's initialisers.
#define CL_DEV_JIT_INIT_FAILED ((cl_dev_err_code)0x8000001Du)
/// The framework turns it into CL_DEVICE_NOT_AVAILABLE's neighbour -2.
#define CL_DEV_COMMAND_CANCELLED ((cl_dev_err_code)0x8000001Cu)
/// Not possible in this state: partitioning a named or NUMA sub-device, waiting
/// on a command without a device task, a wait result the device does not know.
#define CL_DEV_NOT_POSSIBLE_IN_STATE ((cl_dev_err_code)0x8000001Eu)

inline bool CL_DEV_FAILED(cl_dev_err_code code) { return code < 0; }
inline bool CL_DEV_SUCCEEDED(cl_dev_err_code code) { return code >= 0; }

// ---------------------------------------------------------------------------
// Handles and small enumerations
// ---------------------------------------------------------------------------

/// The device's command-list handle (a CommandListHandle inside the device).
using cl_dev_cmd_list = void*;
/// The device's sub-device handle (a SubdeviceDesc inside the device).
using cl_dev_subdevice_id = void*;
/// The device's program handle (a ProgramEntry inside the device).
using cl_dev_program = void*;
/// The device's kernel id: stable for the life of its program.
using cl_dev_kernel = const void*;
using cl_dev_cmd_id = uint64_t;

/// Command types of cl_dev_cmd_desc.
enum cl_dev_cmd_type : uint32_t
{
    CL_DEV_CMD_INVALID = 0,
    CL_DEV_CMD_READ = 1,
    CL_DEV_CMD_WRITE = 2,
    CL_DEV_CMD_COPY = 3,
    CL_DEV_CMD_MAP = 4,
    CL_DEV_CMD_UNMAP = 5,
    CL_DEV_CMD_EXEC_KERNEL = 6,
    CL_DEV_CMD_EXEC_TASK = 7,
    CL_DEV_CMD_EXEC_NATIVE = 8,
    CL_DEV_CMD_FILL_BUFFER = 9,
    CL_DEV_CMD_FILL_IMAGE = 10,
    CL_DEV_CMD_MIGRATE = 11,
    CL_DEV_CMD_SVM_MIGRATE = 12,
    CL_DEV_CMD_USM_MIGRATE = 13,
    CL_DEV_CMD_USM_ADVISE = 14,
    CL_DEV_CMD_READ_GV = 15,
    CL_DEV_CMD_WRITE_GV = 16,
    CL_DEV_CMD_MAX_COMMAND_TYPE = 17,
};

/// Status values of clDevCmdStatusChanged.
enum cl_dev_cmd_status : uint32_t
{
    CL_DEV_CMD_COMPLETE = 0,
    CL_DEV_CMD_RUNNING = 1,
    CL_DEV_CMD_SUBMITTED = 2,
    /// Execution finished, device-side children still pending (ND-range only).
    CL_DEV_CMD_ENDED = 4,
};

/// Bits of cl_dev_cmd_list_props.
enum : uint32_t
{
    CL_DEV_LIST_OUT_OF_ORDER = 1,
    /// Tasks run on the thread that enqueues them.
    CL_DEV_LIST_IN_PLACE = 2,
    CL_DEV_LIST_PROFILING = 4,
    /// The list becomes the device's default (device-side enqueue) queue.
    CL_DEV_LIST_DEFAULT_QUEUE = 8,
    /// Bits 16 to 31 of a device queue's list: its size in KiB, rounded up;
    /// 0 for a list without a size.
    CL_DEV_LIST_QUEUE_SIZE_SHIFT = 16,
};
using cl_dev_cmd_list_props = uint32_t;

/// Partition kinds of clDevPartition.
enum cl_dev_partition_prop : uint32_t
{
    CL_DEV_PARTITION_EQUALLY = 1,
    CL_DEV_PARTITION_BY_COUNTS = 2,
    CL_DEV_PARTITION_BY_NAMES = 3,
    CL_DEV_PARTITION_AFFINITY_L4 = 4,
    CL_DEV_PARTITION_AFFINITY_L3 = 5,
    CL_DEV_PARTITION_AFFINITY_L2 = 6,
    CL_DEV_PARTITION_AFFINITY_L1 = 7,
    CL_DEV_PARTITION_AFFINITY_NUMA = 8,
    CL_DEV_PARTITION_AFFINITY_NEXT = 9,
};

/// Flags of IOCLDevRTMemObjectService::GetBackingStore; the device passes 2.
using cl_dev_bs_flags = uint32_t;
#define CL_DEV_BS_GET_ALWAYS ((cl_dev_bs_flags)2)

/// Update state answered by the backing-store update operations.
using cl_dev_bs_update_state = uint32_t;
#define CL_DEV_BS_UPDATE_COMPLETED ((cl_dev_bs_update_state)0)

using cl_dev_binary_prop = uint32_t;
/// The binary is checked by the back end before a program is made of it.
#define CL_DEV_BINARY_USER_CHECKED ((cl_dev_binary_prop)2)

/// Queries of clDevGetKernelInfo (1 to 22).
enum cl_dev_kernel_info : uint32_t
{
    CL_DEV_KERNEL_NAME = 1,
    CL_DEV_KERNEL_PROTOTYPE = 2,
    CL_DEV_KERNEL_MAX_WG_SIZE = 3,
    CL_DEV_KERNEL_WG_SIZE_MULTIPLE = 4,
    CL_DEV_KERNEL_WG_SIZE_REQUIRED = 5,
    CL_DEV_KERNEL_IMPLICIT_LOCAL_SIZE = 6,
    CL_DEV_KERNEL_PRIVATE_SIZE = 7,
    CL_DEV_KERNEL_MAX_NUM_SUB_GROUPS = 8,
    CL_DEV_KERNEL_COMPILE_NUM_SUB_GROUPS = 9,
    CL_DEV_KERNEL_ARG_INFO = 10,
    CL_DEV_KERNEL_MEMORY_OBJECT_INDEXES = 11,
    CL_DEV_KERNEL_DISPATCH_BUFFER_PROPERTIES = 12,
    CL_DEV_KERNEL_ATTRIBUTES = 13,
    CL_DEV_KERNEL_NON_UNIFORM_WG_SIZE_SUPPORT = 14,
    CL_DEV_KERNEL_MAX_SUB_GROUP_SIZE = 15,
    CL_DEV_KERNEL_SUB_GROUP_COUNT_FOR_NDRANGE = 16,
    CL_DEV_KERNEL_LOCAL_SIZE_FOR_SUB_GROUP_COUNT = 17,
    CL_DEV_KERNEL_IS_TASK = 18,
    CL_DEV_KERNEL_CAN_USE_GLOBAL_WORK_OFFSET = 19,
    CL_DEV_KERNEL_NEED_SERIALIZE_WGS = 20,
    CL_DEV_KERNEL_SPILL_MEM_SIZE = 21,
    CL_DEV_KERNEL_REQUIRED_SUB_GROUP_SIZE = 22,
};

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

/// A device command as the execution module hands it to the device.
struct cl_dev_cmd_desc
{
    cl_dev_cmd_type type;
    /// Bit 63 is set only for commands that kernels enqueue on the device.
    cl_dev_cmd_id id;
    /// The framework command; passed back in every status report.
    void* data;
    /// The per-type parameter record below.
    void* params;
    uint64_t param_size;
    bool profiling;
    /// Owned by the device: the task made for the command (one counted
    /// reference), null until submitted; dropped by clDevReleaseCommand.
    void* device_agent_data;
};
static_assert(sizeof(cl_dev_cmd_desc) == 56);

class IOCLDevMemoryObject;

/// Types 1 and 2: read and write between host memory and a memory object.
struct cl_dev_cmd_param_rw
{
    IOCLDevMemoryObject* memObj;
    cl_uint dim_count;
    /// In the object; the first coordinate in elements.
    size_t origin[3];
    /// The first coordinate in elements.
    size_t region[3];
    /// Row and slice pitch; a row pitch of 0 means the object's own.
    size_t memobj_pitch[2];
    void* ptr;
    size_t pitch[2];
    /// On the host side; the first coordinate in bytes.
    size_t ptr_origin[3];
};

/// Type 3: region copy between two memory objects.
struct cl_dev_cmd_param_copy
{
    IOCLDevMemoryObject* srcMemObj;
    IOCLDevMemoryObject* dstMemObj;
    cl_uint src_dim_count;
    cl_uint dst_dim_count;
    size_t src_origin[3];
    size_t dst_origin[3];
    size_t region[3];
    size_t src_pitch[2];
    size_t dst_pitch[2];
};

/// Types 4 and 5, and the record of clDevMemObjCreateMappedRegion.
struct cl_dev_cmd_param_map
{
    /// Set by the device to its memory object.
    IOCLDevMemoryObject* memObj;
    /// Set by the device.
    void* ptr;
    cl_uint dim_count;
    cl_map_flags flags;
    /// Read by the device; the first coordinate in elements.
    size_t origin[3];
    size_t region[3];
    /// Row and slice pitch, set by the device.
    size_t pitch[2];
};

namespace Zemyx::OpenCL::DeviceBackend
{
class ICLDevBackendKernel_;
}

/// One kernel and its profiler name handle.
struct cl_dev_kernel_record
{
    const Zemyx::OpenCL::DeviceBackend::ICLDevBackendKernel_* kernel;
    const void* profilerName;
};

/// Types 6 and 7: an ND-range kernel run.
struct cl_dev_cmd_param_kernel
{
    const cl_dev_kernel_record* kernel;
    cl_uint work_dim;
    size_t glb_wrk_offs[3];
    size_t glb_wrk_size[3];
    /// 0 in every dimension when the application gave none.
    size_t lcl_wrk_size[3];
    /// global mod local, or local when that is 0; 0 without a local size.
    size_t last_lcl_wrk_size[3];
    /// Explicit arguments, then UniformKernelArgs.
    void* arg_values;
    size_t arg_size;
    IOCLDevMemoryObject** ppMemObjList1;
    cl_uint uiMemObjCount1;
    IOCLDevMemoryObject** ppMemObjList2;
    cl_uint uiMemObjCount2;
    /// 1, 2, 3: read, write, copy profiler names; 9, 10: the fill name; any
    /// other: the kernel record's name.
    cl_uint profilerNameKind;
};

/// Type 8: a native (host) function.
struct cl_dev_cmd_param_native
{
    void (*func_ptr)(void*);
    uint64_t args;
    void* argv;
    cl_uint mem_num;
    /// Byte offsets into argv, each the place of a device memory-object pointer.
    const uint64_t* mem_offset;
};
static_assert(sizeof(cl_dev_cmd_param_native) == 40);

/// Types 9 and 10: pattern fill.
struct cl_dev_cmd_param_fill
{
    IOCLDevMemoryObject* memObj;
    cl_uint dim_count;
    size_t offset[3];
    /// The first coordinate in elements.
    size_t region[3];
    cl_uchar pattern[128];
    /// 1 to 128.
    size_t pattern_size;
};

/// Types 11 and 12: migrate memory objects or SVM ranges.
struct cl_dev_cmd_param_migrate
{
    cl_uint mem_num;
    IOCLDevMemoryObject** memObjs;
    const void* const* svm_ptrs;
    const size_t* sizes;
    cl_mem_migration_flags flags;
};

/// Type 13: migrate a unified-shared-memory range.
struct cl_dev_cmd_param_migrate_usm
{
    const void* ptr;
    size_t size;
    cl_mem_migration_flags flags;
};

/// Type 14: advise on a unified-shared-memory range.
struct cl_dev_cmd_param_advise_usm
{
    const void* ptr;
    size_t size;
    cl_uint advice;
};

/// Types 15 and 16: read or write a device global variable.
struct cl_dev_cmd_param_gv_rw
{
    void* dst;
    const void* src;
    uint64_t size;
};

/// What clDevGetMemoryAllocProperties answers.
struct cl_dev_alloc_prop
{
    uint64_t memObjType;
    size_t alignment;
    size_t preferred_alignment;
    size_t maxAllocSize;
    uint32_t imagesSupported;
};

/// The memory-object descriptor kernels, the kernel runner, the image service
/// and the device commands read. Little-endian, 80 bytes, fixed offsets.
struct _cl_mem_obj_descriptor
{
    cl_uint dim_count;
    union
    {
        /// dim_count 1: the size in bytes (buffers, pipes, 1D images).
        uint64_t buffer_size;
        /// dim_count 2 or 3: width, height, depth or array size.
        cl_uint dim[3];
    } dimensions;
    uint64_t pitch[2];
    struct
    {
        cl_uint image_channel_order;
        cl_uint image_channel_data_type;
    } format;
    void* pData;
    cl_uint uiElementSize;
    /// The image service's block for images; null for buffers and pipes.
    void* imageAuxData;
    /// The OpenCL memory-object type: 0x10F0 buffer, 0x10F7 pipe, images.
    cl_mem_object_type memObjType;
};
static_assert(sizeof(_cl_mem_obj_descriptor) == 80);
static_assert(offsetof(_cl_mem_obj_descriptor, dim_count) == 0);
static_assert(offsetof(_cl_mem_obj_descriptor, dimensions) == 8);
static_assert(offsetof(_cl_mem_obj_descriptor, pitch) == 24);
static_assert(offsetof(_cl_mem_obj_descriptor, format) == 40);
static_assert(offsetof(_cl_mem_obj_descriptor, pData) == 48);
static_assert(offsetof(_cl_mem_obj_descriptor, uiElementSize) == 56);
static_assert(offsetof(_cl_mem_obj_descriptor, imageAuxData) == 64);
static_assert(offsetof(_cl_mem_obj_descriptor, memObjType) == 72);

/// A program-scope global variable of a built program.
struct cl_prog_gv
{
    const char* name;
    /// Empty text when the variable has no host-access name.
    const char* host_access_name;
    cl_uint host_access_mode;
    uint8_t flags;
    size_t size;
    void* pointer;
};

/// Argument names and qualifiers of one kernel argument.
struct cl_kernel_argument_info
{
    const char* name;
    const char* typeName;
    cl_uint addressQualifier;
    cl_uint accessQualifier;
    uint64_t typeQualifier;
    bool hostAccessible;
    cl_uint localMemSize;
};
static_assert(sizeof(cl_kernel_argument_info) == 40);

static_assert(sizeof(cl_name_version) == 68);

namespace Zemyx::OpenCL::ClangFE
{
/// The front end's description of the device: the space-separated extension
/// and OpenCL C feature texts, then images, fp16 and fp64 support and whether
/// source-level profiling is on.
struct CLANG_DEV_INFO
{
    const char* sExtensionStrings;
    const char* sOpenCLCFeatureStrings;
    bool bImageSupport;
    bool bHalfSupport;
    bool bDoubleSupport;
    bool bEnableSourceLevelProfiling;
};
static_assert(sizeof(CLANG_DEV_INFO) == 24);
} // namespace Zemyx::OpenCL::ClangFE

// ---------------------------------------------------------------------------
// Interfaces the framework gives the device
// ---------------------------------------------------------------------------

namespace Zemyx::OpenCL::TaskExecutor
{
class ITaskExecutor;
class ITaskList;
} // namespace Zemyx::OpenCL::TaskExecutor

/// Status reports and the process-wide task executor.
class IOCLFrameworkCallbacks
{
public:
    /// `id` is not used; `data` is the framework command. `time` is the host
    /// time in nanoseconds, 0 when the command is not profiled.
    virtual void clDevCmdStatusChanged(cl_dev_cmd_id id, void* data, cl_uint status, cl_int error,
                                       cl_ulong time) = 0;
    /// Never null after framework start-up.
    virtual Zemyx::OpenCL::TaskExecutor::ITaskExecutor* clDevGetTaskExecutor() = 0;

protected:
    virtual ~IOCLFrameworkCallbacks() = default;
};

/// The framework's logging for devices. Clients are created at level DEBUG.
class IOCLDevLogDescriptor
{
public:
    virtual ~IOCLDevLogDescriptor() = default;
    /// 0 on success.
    virtual cl_int clLogCreateClient(cl_uint deviceId, const char* clientName, cl_uint* clientId) = 0;
    virtual cl_int clLogReleaseClient(cl_uint clientId) = 0;
    virtual cl_int clLogAddLine(cl_uint clientId, cl_int logLevel, const char* sourceFile,
                                const char* functionName, cl_int sourceLine, const char* format,
                                ...) = 0;
};

/// The host storage of a framework memory object.
class IOCLDevBackingStore
{
public:
    virtual void* GetRawData() const = 0;
    virtual size_t GetRawDataSize() const = 0;
    /// Three sizes.
    virtual const size_t* GetDimentions() const = 0;
    /// Row and slice pitch.
    virtual const size_t* GetPitch() const = 0;
    virtual size_t GetElementSize() const = 0;
    /// The store and its memory stay alive while pendencies remain.
    virtual long AddPendency() = 0;
    virtual long RemovePendency() = 0;

protected:
    virtual ~IOCLDevBackingStore() = default;
};

/// The framework memory object as a device object sees it.
class IOCLDevRTMemObjectService
{
public:
    virtual cl_dev_err_code GetBackingStore(cl_dev_bs_flags flags, IOCLDevBackingStore** ppBS) = 0;
    virtual cl_mem_object_type GetMemObjectType() const = 0;

protected:
    virtual ~IOCLDevRTMemObjectService() = default;
};

/// A device's view of one framework memory object.
class IOCLDevMemoryObject
{
public:
    virtual ~IOCLDevMemoryObject() = default;
    virtual cl_dev_err_code clDevMemObjCreateMappedRegion(cl_dev_cmd_param_map* pMapParams) = 0;
    virtual cl_dev_err_code clDevMemObjUnmapAndReleaseMappedRegion(cl_dev_cmd_param_map* pMapParams) = 0;
    virtual cl_dev_err_code clDevMemObjReleaseMappedRegion(cl_dev_cmd_param_map* pMapParams) = 0;
    virtual cl_dev_err_code clDevMemObjGetDescriptor(cl_device_type deviceType, cl_uint deviceId,
                                                     _cl_mem_obj_descriptor** ppDescriptor) = 0;
    virtual cl_dev_err_code clDevMemObjCreateSubObject(cl_mem_flags flags, const size_t* origin,
                                                       const size_t* size,
                                                       IOCLDevRTMemObjectService* pService,
                                                       IOCLDevMemoryObject** ppSubObject) = 0;
    virtual cl_dev_err_code clDevMemObjUpdateBackingStore(void* context,
                                                          cl_dev_bs_update_state* pState) = 0;
    virtual cl_dev_err_code clDevMemObjUpdateFromBackingStore(void* context,
                                                              cl_dev_bs_update_state* pState) = 0;
    virtual cl_dev_err_code clDevMemObjInvalidateData() = 0;
    /// Destroys the object.
    virtual cl_dev_err_code clDevMemObjRelease() = 0;
};

/// What the front end asks of the device.
class IOCLDeviceFECompilerDescription
{
public:
    virtual ~IOCLDeviceFECompilerDescription() = default;
    virtual const void* clDevFEDeviceInfo() const = 0;
    virtual size_t clDevFEDeviceInfoSize() const = 0;
};

/// The device's raw allocator; the CPU device offers none.
class IOCLDevRawMemoryAllocator;

/// The device agent, as the framework's device object reaches it once an
/// instance exists. The slot order is the interface.
class IOCLDeviceAgent
{
public:
    virtual ~IOCLDeviceAgent() = default;

    /// `count` is the number of entries in `param` for by-counts and by-names
    /// and receives the number of sub-devices; `param` is a size_t value
    /// (equally), size_t arrays (by counts, by names) or the per-node unit
    /// count output (NUMA).
    virtual cl_dev_err_code clDevPartition(cl_dev_partition_prop props, cl_uint num_entries,
                                           cl_dev_subdevice_id parent, cl_uint* count,
                                           void* param, cl_dev_subdevice_id* subdevices) = 0;
    virtual cl_dev_err_code clDevSetDefaultCommandList(cl_dev_cmd_list list) = 0;
    virtual cl_dev_err_code clDevReleaseSubdevice(cl_dev_subdevice_id subdevice) = 0;
    virtual cl_dev_err_code clDevCreateCommandList(cl_dev_cmd_list_props props,
                                                   cl_dev_subdevice_id subdevice,
                                                   cl_dev_cmd_list* list) = 0;
    virtual Zemyx::OpenCL::TaskExecutor::ITaskList* clDevGetCommandListPtr(cl_dev_cmd_list list) = 0;
    virtual cl_dev_err_code clDevFlushCommandList(cl_dev_cmd_list list) = 0;
    virtual cl_dev_err_code clDevReleaseCommandList(cl_dev_cmd_list list) = 0;
    virtual cl_dev_err_code clDevCommandListExecute(cl_dev_cmd_list list, cl_dev_cmd_desc** cmds,
                                                    cl_uint count) = 0;
    /// 0 finished, 1 another thread waits on the list already.
    virtual cl_dev_err_code clDevCommandListWaitCompletion(cl_dev_cmd_list list,
                                                           cl_dev_cmd_desc* cmd) = 0;
    virtual cl_dev_err_code clDevCommandListCancel(cl_dev_cmd_list list) = 0;
    virtual cl_dev_err_code clDevReleaseCommand(cl_dev_cmd_desc* cmd) = 0;
    virtual cl_dev_err_code clDevGetSupportedImageFormats(cl_mem_flags flags,
                                                          cl_mem_object_type imageType,
                                                          cl_uint numEntries,
                                                          cl_image_format* formats,
                                                          cl_uint* numEntriesRet) = 0;
    virtual cl_dev_err_code clDevGetMemoryAllocProperties(cl_mem_object_type memObjType,
                                                          cl_dev_alloc_prop* props) = 0;
    virtual cl_dev_err_code clDevCreateMemoryObject(cl_dev_subdevice_id node, cl_mem_flags flags,
                                                    const cl_image_format* format, size_t dimCount,
                                                    const size_t* dims,
                                                    IOCLDevRTMemObjectService* service,
                                                    IOCLDevMemoryObject** memObj) = 0;
    virtual cl_dev_err_code clDevCheckProgramBinary(size_t binSize, const void* bin) = 0;
    virtual cl_dev_err_code clDevCreateProgram(size_t binSize, const void* bin,
                                               cl_dev_binary_prop prop, cl_dev_program* prog) = 0;
    virtual cl_dev_err_code clDevCreateBuiltInKernelProgram(const char* kernelNames,
                                                            cl_dev_program* prog) = 0;
    virtual cl_dev_err_code clDevCreateLibraryKernelProgram(cl_dev_program* prog,
                                                            const char** kernelNames) = 0;
    virtual cl_dev_err_code clDevBuildProgram(cl_dev_program prog, const char* options,
                                              cl_build_status* buildStatus) = 0;
    virtual cl_dev_err_code clDevFinalizeProgram(cl_dev_program prog) = 0;
    virtual cl_dev_err_code clDevReleaseProgram(cl_dev_program prog) = 0;
    virtual cl_dev_err_code clDevUnloadCompiler() = 0;
    virtual cl_dev_err_code clDevGetProgramBinary(cl_dev_program prog, size_t size, void* binary,
                                                  size_t* sizeRet) = 0;
    virtual cl_dev_err_code clDevGetBuildLog(cl_dev_program prog, size_t size, char* log,
                                             size_t* sizeRet) = 0;
    virtual cl_dev_err_code clDevGetSupportedBinaries(size_t size, void* types,
                                                      size_t* sizeRet) = 0;
    virtual cl_dev_err_code clDevGetKernelId(cl_dev_program prog, const char* name,
                                             cl_dev_kernel* kernelId) = 0;
    virtual cl_dev_err_code clDevGetProgramKernels(cl_dev_program prog, cl_uint numKernels,
                                                   cl_dev_kernel* kernels,
                                                   cl_uint* numKernelsRet) = 0;
    virtual cl_dev_err_code clDevGetGlobalVariableTotalSize(cl_dev_program prog,
                                                            size_t* size) = 0;
    virtual cl_dev_err_code clDevGetKernelInfo(cl_dev_kernel kernel, cl_dev_kernel_info param,
                                               size_t inputSize, const void* input,
                                               size_t valueSize, void* value,
                                               size_t* valueSizeRet) = 0;
    virtual cl_dev_err_code clDevGetKernelSuggestedLocalWorkSizeKHR(cl_dev_kernel kernel,
                                                                    cl_uint workDim,
                                                                    const size_t* globalOffset,
                                                                    const size_t* globalSize,
                                                                    size_t* localSize) = 0;
    virtual cl_ulong clDevGetPerformanceCounter() = 0;
    virtual cl_dev_err_code clDevSetLogger(IOCLDevLogDescriptor* logDescriptor) = 0;
    virtual void clDevCloseDevice() = 0;
    virtual const IOCLDeviceFECompilerDescription& clDevGetFECompilerDecription() const = 0;
    virtual IOCLDevRawMemoryAllocator* clDevGetRawMemoryAllocator() = 0;
    virtual cl_dev_err_code clDevGetFunctionPointerFor(cl_dev_program prog, const char* name,
                                                       cl_ulong* address) = 0;
    virtual cl_dev_err_code clDevGetGlobalVariablePointers(cl_dev_program prog,
                                                           const cl_prog_gv** gvs,
                                                           size_t* count) = 0;
    virtual void clDevGetComputeUnitMap(const cl_uint** map, size_t* count) = 0;
};

// ---------------------------------------------------------------------------
// Device-side enqueue: what a running kernel calls through slot 16 of its
// uniform argument record.
// ---------------------------------------------------------------------------

/// The kernel's ND-range argument.
struct _ndrange_t
{
    cl_uint workDimension;
    size_t globalWorkOffset[3];
    size_t globalWorkSize[3];
    /// 0 when none was given.
    size_t localWorkSize[3];
};

using clk_profiling_info = cl_int;

/// Results are OpenCL codes. Queues are task lists, events device commands.
class IDeviceCommandManager
{
public:
    virtual int EnqueueKernel(void* queue, int flags, cl_uint numEvents, void* const* waitList,
                              void** retEvent,
                              const Zemyx::OpenCL::DeviceBackend::ICLDevBackendKernel_* kernel,
                              const void* blockLiteral, size_t blockLiteralSize,
                              const size_t* localSizes, size_t numLocalSizes,
                              const _ndrange_t* ndrange, const void* runtimeHandle) = 0;
    virtual int EnqueueMarker(void* queue, cl_uint numEvents, void* const* waitList,
                              void** retEvent) = 0;
    virtual int RetainEvent(void* event) = 0;
    virtual int ReleaseEvent(void* event) = 0;
    virtual bool IsValidEvent(void* event) = 0;
    virtual void* CreateUserEvent(int* errcode) = 0;
    virtual int SetEventStatus(void* event, int status) = 0;
    virtual int WaitForEvents(cl_uint numEvents, void* const* eventList) = 0;
    virtual void CaptureEventProfilingInfo(void* event, clk_profiling_info name,
                                           volatile void* value) = 0;
    virtual void* GetDefaultQueueForDevice() = 0;
    virtual void* GetTaskSeqQueueForDevice() = 0;
    virtual ~IDeviceCommandManager() = default;
};

// ---------------------------------------------------------------------------
// Entry points of the device agent (C linkage)
// ---------------------------------------------------------------------------

extern "C"
{
    cl_dev_err_code clDevInitDeviceAgent();
    cl_dev_err_code clDevGetAvailableDeviceList(size_t capacity, cl_uint* ids, size_t* count);
    cl_dev_err_code clDevCreateDeviceInstance(cl_uint devId, IOCLFrameworkCallbacks* callbacks,
                                              IOCLDevLogDescriptor* logDesc,
                                              IOCLDeviceAgent** device);
    cl_dev_err_code clDevGetDeviceInfo(cl_uint devId, cl_uint param, size_t valueSize,
                                       void* value, size_t* valueSizeRet);
    cl_ulong clDevGetDeviceTimer();
}

#include "cl_dev_backend_api.h"

#pragma once

#include "AddressRegistry.h"
#include "ClHeap.h"
#include "FissionableDevice.h"
#include "IProgramService.h"
#include "Logger.h"
#include "OCLObject.h"
#include "OCLObjectsMap.h"
#include "OclOsDependentEvent.h"
#include "OclReaderWriterLock.h"
#include "ReferenceCountedObject.h"
#include "SharedPtr.h"
#include "ocl_entry_points.h"
#include "ocl_prof_data.h"

#include <CL/cl.h>
#include <CL/cl_ext_zemyx.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

/// The API handle record of a context; the cl_context given to applications is
/// the address of this record inside the context.
struct _cl_context_int
{
    ocl_entry_points entryPoints;
    void* object;
};

namespace Zemyx::OpenCL::Framework
{

class ContextModule;
class Device;
class Kernel;
class Program;
class Sampler;
class SVMBuffer;
class USMBuffer;

using ContextNotifyFn = void(CL_CALLBACK*)(const char* errinfo, const void* privateInfo,
                                           size_t size, void* userData);
using ContextDestructorFn = void(CL_CALLBACK*)(cl_context context, void* userData);

/// A set of devices with the objects made for them: it opens the devices'
/// instances, owns the heap its memory objects allocate from, keeps its memory
/// objects in its own map and its OS events in a pool.
///
/// Its internal count is held by the maps, its memory objects and commands;
/// the API count (OCLObject) only takes it out of the module's map at 0.
class Context final : public OCLObject<_cl_context_int, _cl_context_int>
{
public:
    /// Opens the devices and writes the outcome through `outcome` (never null;
    /// the caller presets it). A negative outcome leaves nothing open and the
    /// device map empty; the caller releases the context.
    Context(const cl_context_properties* properties, cl_uint deviceCount,
            SharedPtr<FissionableDevice>* devices, ContextNotifyFn notify, void* userData,
            cl_int* outcome, const ocl_entry_points* entryPoints, ocl_prof_data* profData,
            ContextModule& module);

    /// A context over devices whose instances are already open, not registered
    /// anywhere and keeping the list as given (duplicates too); a heap limit of
    /// 0 means none. For memory-object tests and benchmarks.
    Context(ContextModule* module, std::vector<SharedPtr<FissionableDevice>> devices,
            size_t heapLimit = 0);

    cl_int GetInfo(cl_int name, size_t valueSize, void* value, size_t* sizeRet) const override;
    /// Closes the device instances and destroys the context, keeping its
    /// storage when marked; does nothing while the library terminates.
    void Cleanup(bool bIsTerminate) override;

    cl_context GetHandle() const { return reinterpret_cast<cl_context>(GetHandleRecord()); }
    ContextModule* GetContextModule() const { return m_pModule; }

    /// The context's distinct devices in first-appearance order; the count is
    /// written when asked for.
    SharedPtr<FissionableDevice>* GetDevices(cl_uint* count);
    cl_device_id* GetDeviceIds(cl_uint* count);
    const std::set<SharedPtr<Device>>& GetAllRootDevices() const { return m_rootDevices; }
    /// The context's device with that handle, or empty; the handle is only
    /// compared.
    SharedPtr<FissionableDevice> GetDevice(cl_device_id device);
    /// Resolves every handle into `out`; false at the first that is not a
    /// device of this context (its entry left empty), or for no handles.
    bool GetDevicesFromList(cl_uint count, const cl_device_id* handles,
                            SharedPtr<FissionableDevice>* out);
    /// The agent's sub-device id of one of the context's devices, for command
    /// lists; null for an unknown handle or a root-level device.
    cl_dev_subdevice_id GetSubdeviceId(cl_device_id device);
    /// OR of the root devices' CL_DEVICE_TYPE values.
    cl_device_type GetDeviceTypes() const { return m_deviceTypes; }

    /// The seven image limits, each the smallest over the devices.
    void GetMaxImageDimensions(size_t* image2dMaxWidth, size_t* image2dMaxHeight,
                               size_t* image3dMaxWidth, size_t* image3dMaxHeight,
                               size_t* image3dMaxDepth, size_t* imageMaxArraySize,
                               size_t* imageMaxBufferSize);
    /// Fills the maximum-allocation cache (smallest CL_DEVICE_MAX_MEM_ALLOC_SIZE
    /// of the devices) once; a failed device query is returned.
    cl_int QueryMaxMemAllocSize();
    cl_ulong GetMaxMemAllocSize() const { return m_maxMemAllocSize.load(); }

    /// Calls the application's notify function, when it gave one, on the
    /// calling thread.
    void NotifyError(const char* text, const void* privateInfo, size_t size);
    /// Appends a destructor callback; they run last-registered first when the
    /// context is destroyed. Always 0.
    cl_int setDestructorCallback(cl_context handle, ContextDestructorFn fn, void* userData);

    ocl_prof_data* GetProfData() const { return m_pProfData; }
    Utils::ClHeap GetMemoryHeap() const { return m_heap; }
    /// Empty, or at least three entries; 4294967295 entries mean the
    /// configured text did not parse.
    const std::vector<uint64_t>& GetForcedWGSize() const { return m_forcedWGSize; }
    /// Parses a CL_CONFIG_CPU_FORCE_WORK_GROUP_SIZE text into `sizes`.
    static bool ParseForcedWGSize(const std::string& text, std::vector<uint64_t>& sizes);

    /// True when the address is not null and lies in an SVM allocation of the
    /// context.
    bool IsSVMPointer(const void* ptr) const;

    // Memory objects of this context.
    /// Makes, initialises and registers a buffer.
    cl_int CreateBuffer(cl_mem_flags flags, size_t size, void* hostPtr,
                        SharedPtr<MemoryObject>* out);
    /// Makes, initialises and registers a pipe, in `hostPtr` when given; a
    /// pipe larger than the maximum allocation is
    /// CL_MEM_OBJECT_ALLOCATION_FAILURE.
    cl_int CreatePipe(cl_mem_flags flags, cl_uint packetSize, cl_uint maxPackets,
                      SharedPtr<MemoryObject>* out, void* hostPtr);
    /// Makes and registers a sub-buffer of `parent` over a region.
    cl_int CreateSubBuffer(const SharedPtr<MemoryObject>& parent, cl_mem_flags flags,
                           cl_buffer_create_type createType, const void* createInfo,
                           SharedPtr<MemoryObject>* out, bool checkAlignment);
    /// Makes, initialises and registers an image of `Dims` dimensions and
    /// type `Type` (2/IMAGE2D, 3/IMAGE3D, 1/IMAGE1D, 1/IMAGE1D_BUFFER).
    /// `dims` holds width, height, depth (0 beyond Dims), `pitches` the row
    /// and slice pitch (may be null for one dimension). Over existing memory
    /// the host pointer is the image's storage (a buffer's or an image's).
    template <cl_uint Dims, cl_mem_object_type Type>
    cl_int CreateImage(cl_mem_flags flags, const cl_image_format* format, void* hostPtr,
                       const size_t* dims, const size_t* pitches, SharedPtr<MemoryObject>* out,
                       bool overExistingMemory);
    /// Makes, initialises and registers a 1D or 2D image array.
    cl_int CreateImageArray(cl_mem_flags flags, const cl_image_format* format, void* hostPtr,
                            const cl_image_desc* desc, SharedPtr<MemoryObject>* out);
    /// The format must be in the read-only list unless the flags hold
    /// CL_MEM_WRITE_ONLY, and in the read-write list unless they hold
    /// CL_MEM_READ_ONLY: 0, -39 or -10.
    cl_int CheckSupportedImageFormatByMemFlags(cl_mem_flags flags, const cl_image_format* format,
                                               cl_mem_object_type imageType);
    /// 0 when the format is in the cached list of (access, type); -39 for a
    /// null format or one without pixel size, -10 otherwise.
    cl_int CheckSupportedImageFormat(const cl_image_format* format, cl_mem_flags access,
                                     cl_mem_object_type imageType);
    /// Fills the cache entry of (access, type) from the root devices, once;
    /// returns its length.
    size_t CalculateSupportedImageFormats(cl_mem_flags access, cl_mem_object_type imageType);
    /// clGetSupportedImageFormats: the flag and type checks (-30), then every
    /// device writes into `formats`; `numFormats` gets the number of formats
    /// supported, which may exceed `numEntries`.
    cl_int GetSupportedImageFormats(cl_mem_flags flags, cl_mem_object_type imageType,
                                    cl_uint numEntries, cl_image_format* formats,
                                    cl_uint* numFormats);
    /// The smallest image limits of the devices, fixed at creation.
    size_t GetImageMaxBufferSize() const { return m_imageLimits[0]; }
    size_t GetImage2DMaxWidth() const { return m_imageLimits[1]; }
    size_t GetImage2DMaxHeight() const { return m_imageLimits[2]; }
    size_t GetImage3DMaxWidth() const { return m_imageLimits[3]; }
    size_t GetImage3DMaxHeight() const { return m_imageLimits[4]; }
    size_t GetImage3DMaxDepth() const { return m_imageLimits[5]; }
    size_t GetImageMaxArraySize() const { return m_imageLimits[6]; }
    /// The largest answer of a cl_uint device query over the root devices; 0
    /// without root devices or answers.
    size_t GetLargestRootDeviceValue(cl_device_info name) const;
    /// 0, or -2809 when the handle is not in the context's map.
    cl_int RemoveMemObject(cl_mem handle);
    SharedPtr<MemoryObject> GetMemObject(cl_mem handle);
    OCLObjectsMap<_cl_mem_int, _cl_context_int>& GetMemObjectsMap() { return m_mapMemObjects; }

    // Programs of this context. Each create operation returns the program
    // constructor's code; once the constructor ran, the program is in `*out`
    // and in the context's map whatever that code is, and the caller takes
    // it back when the code is negative. Only the arguments are checked here
    // (CL_INVALID_VALUE, then CL_INVALID_DEVICE for a device list naming a
    // device that is not the context's).
    cl_int CreateProgramWithSource(cl_uint count, const char** strings, const size_t* lengths,
                                   SharedPtr<Program>* out);
    cl_int CreateProgramWithIL(const void* il, size_t length, SharedPtr<Program>* out);
    /// A zero length or a null binary writes CL_INVALID_VALUE into that
    /// device's status entry (only the first such entry) and returns it.
    cl_int CreateProgramWithBinary(cl_uint count, const cl_device_id* devices,
                                   const size_t* lengths, const unsigned char** binaries,
                                   cl_int* binaryStatus, SharedPtr<Program>* out);
    cl_int CreateProgramWithBuiltInKernels(cl_uint count, const cl_device_id* devices,
                                           const char* names, SharedPtr<Program>* out);
    /// The empty program a link fills.
    cl_int CreateProgramForLink(cl_uint count, const cl_device_id* devices,
                                SharedPtr<Program>* out);
    /// 0, or -2809 when the handle is not in the context's map.
    cl_int RemoveProgram(cl_program handle);
    /// The context's program of that handle, or empty; the handle is only
    /// compared.
    SharedPtr<Program> GetProgram(cl_program handle);
    OCLObjectsMap<_cl_program_int, _cl_context_int>& GetProgramsMap() { return m_mapPrograms; }

    // Build requests: every program handle of a request (target, headers,
    // inputs) must be one of this context's (CL_INVALID_PROGRAM); then the
    // build service's result is returned unchanged.
    cl_int CompileProgram(cl_program program, cl_uint numDevices, const cl_device_id* deviceList,
                          cl_uint numInputHeaders, const cl_program* headers,
                          const char** headerIncludeNames, const char* options,
                          ProgramNotifyFn notify, void* userData);
    cl_int LinkProgram(cl_program program, cl_uint numDevices, const cl_device_id* deviceList,
                       cl_uint numInputPrograms, const cl_program* inputs, const char* options,
                       ProgramNotifyFn notify, void* userData);
    cl_int BuildProgram(cl_program program, cl_uint numDevices, const cl_device_id* deviceList,
                        const char* options, ProgramNotifyFn notify, void* userData);
    cl_int SetSpecializationConstant(const SharedPtr<Program>& program, cl_uint specId,
                                     size_t specSize, const void* specValue);

    // Samplers.
    /// Makes, initialises and registers a sampler; the sampler's code
    /// (CL_INVALID_VALUE for a mode out of range) leaves nothing behind.
    cl_int CreateSampler(cl_bool normalizedCoords, cl_addressing_mode addressingMode,
                         cl_filter_mode filterMode, SharedPtr<Sampler>* out);
    /// 0, or -2809 when the handle is not in the context's map.
    cl_int RemoveSampler(cl_sampler handle);
    /// The context's sampler of that handle, or empty; the handle is only
    /// compared.
    SharedPtr<Sampler> GetSampler(cl_sampler handle);
    OCLObjectsMap<_cl_sampler_int, _cl_context_int>& GetSamplersMap() { return m_mapSamplers; }

    // Shared allocations. Each family has a registry from start address to
    // allocation; a lookup takes a counted reference under the family's
    // lock, so the allocation outlives its free while a user holds it.
    /// An SVM allocation of `size` bytes (1 up to the maximum allocation
    /// size) aligned to `alignment` (0 means 128); null when the access part
    /// of the flags is not 0, 1, 2 or 4, a device lacks the fine-grain
    /// capability asked for, or the memory cannot be had.
    void* SVMAlloc(cl_svm_mem_flags flags, size_t size, cl_uint alignment);
    /// Drops the allocation that starts at the address; other addresses
    /// change nothing.
    void SVMFree(void* address);
    /// The SVM allocation whose range holds the address (its end excluded),
    /// or empty.
    SharedPtr<SVMBuffer> GetSVMBufferContainingAddr(const void* address) const;
    /// The USM allocation whose range holds the address, or empty.
    SharedPtr<USMBuffer> GetUSMBufferContainingAddr(const void* address) const;

    /// A USM allocation of `type` (host, device or shared); with `adopt` the
    /// allocation is that memory (an address already registered answers
    /// itself). The code goes to `errcodeRet` when given; null on failure,
    /// with every registry as it was.
    void* USMAlloc(cl_unified_shared_memory_type_zemyx type, cl_device_id device,
                   const cl_mem_properties_zemyx* properties, size_t size, void* adopt,
                   cl_uint alignment, cl_int* errcodeRet);
    /// The allocation flags of a property list: 0 or
    /// CL_MEM_ALLOC_WRITE_COMBINED_ZEMYX; a key other than
    /// CL_MEM_ALLOC_FLAGS_ZEMYX, that key twice or a value other than 1 is
    /// CL_INVALID_PROPERTY.
    static cl_mem_alloc_flags_zemyx ParseUSMAllocProperties(
        const cl_mem_properties_zemyx* properties, cl_int* errcodeRet);
    void* USMHostAlloc(const cl_mem_properties_zemyx* properties, size_t size, cl_uint alignment,
                       cl_int* errcodeRet);
    void* USMDeviceAlloc(cl_device_id device, const cl_mem_properties_zemyx* properties,
                         size_t size, cl_uint alignment, cl_int* errcodeRet);
    void* USMSharedAlloc(cl_device_id device, const cl_mem_properties_zemyx* properties,
                         size_t size, cl_uint alignment, cl_int* errcodeRet);
    /// Registers a program's global variable (existing storage) as a device
    /// USM allocation; an address registered before stays as it is.
    cl_int USMDeviceAllocGlobalVariable(cl_device_id device, size_t size, void* address);
    /// Drops the USM allocation that starts at the address: 0, or
    /// CL_INVALID_VALUE for any other address.
    cl_int USMFree(void* address);
    /// clGetMemAllocInfo of any address: an address outside every USM
    /// allocation answers the unknown type, null, 0.
    cl_int GetMemAllocInfoZEMYX(const void* address, cl_mem_info_zemyx name, size_t valueSize,
                                void* value, size_t* sizeRet) const;
    /// clSetKernelExecInfo on a kernel of this context (`value` not null). A
    /// refused call leaves the kernel as it was.
    cl_int SetKernelExecInfo(const SharedPtr<Kernel>& kernel, cl_kernel_exec_info name,
                             size_t valueSize, const void* value);
    /// Every registered start address of each family (teardown and tests).
    std::vector<void*> GetSVMAddresses() const;
    std::vector<void*> GetUSMAddresses() const;

    /// An idle OS event from the context's pool, oldest first, or a new one
    /// in manual-reset mode when the pool is empty; never null.
    Utils::OclOsDependentEvent* GetOSEvent();
    /// Resets the event and appends it to the pool.
    void RecycleOSEvent(Utils::OclOsDependentEvent* event);

private:
    ~Context() override;

    /// Closes the instances of the root-level devices among the first `count`
    /// entries of the device list, removing each from the device map.
    void CloseDevices(size_t count);
    /// Runs `make(self, &code)`, a program constructor, registers what it
    /// made (a new id; a closed map leaves it out) and hands it to `out`;
    /// returns the constructor's code, or CL_OUT_OF_HOST_MEMORY when nothing
    /// could be made.
    template <class Make> cl_int ConstructProgram(SharedPtr<Program>* out, Make make);
    /// The same for the kinds made for a device list: `make(self, resolved
    /// devices, &code)` runs only when every handle is a device of this
    /// context (else CL_INVALID_DEVICE).
    template <class Make>
    cl_int ConstructProgramForDevices(cl_uint count, const cl_device_id* devices,
                                      SharedPtr<Program>* out, Make make);

    struct DestructorCallback
    {
        cl_context handle;
        ContextDestructorFn fn;
        void* userData;
    };

    /// Set by the API constructor, which opens the root devices' instances;
    /// only then does clean-up close them.
    bool m_bOwnsInstances = false;

    OCLObjectsMap<_cl_device_id_int, _cl_platform_id_int> m_mapDevices;
    std::vector<SharedPtr<FissionableDevice>> m_devices;
    std::set<SharedPtr<Device>> m_rootDevices;
    std::vector<cl_device_id> m_deviceIds;
    std::vector<cl_device_id> m_reportedDeviceIds;
    cl_uint m_uiNumDevices = 0;
    cl_device_type m_deviceTypes = 0;
    OCLObjectsMap<_cl_program_int, _cl_context_int> m_mapPrograms;
    OCLObjectsMap<_cl_mem_int, _cl_context_int> m_mapMemObjects;
    OCLObjectsMap<_cl_sampler_int, _cl_context_int> m_mapSamplers;
    std::vector<cl_context_properties> m_properties;
    cl_uint m_uiPropertyCount = 0;
    ContextNotifyFn m_notify = nullptr;
    void* m_userData = nullptr;
    ocl_prof_data* m_pProfData = nullptr;
    /// 0 until computed; concurrent first queries store the same minimum.
    std::atomic<cl_ulong> m_maxMemAllocSize{0};
    /// Largest image buffer, 2D width and height, 3D width, height and depth,
    /// image array size.
    size_t m_imageLimits[7] = {};
    /// Supported image formats by (access flags | image type << 16), each
    /// list sorted by channel data type, then channel order; an entry once
    /// made never changes.
    std::mutex m_formatCacheMutex;
    std::map<uint64_t, std::vector<cl_image_format>> m_formatCache;
    Utils::ClHeap m_heap = nullptr;
    ContextModule* m_pModule = nullptr;
    bool m_bFineGrainSystemSVM = false;
    bool m_usmCapabilities[5] = {};

    std::mutex m_osEventPoolMutex;
    std::deque<Utils::OclOsDependentEvent*> m_osEventPool;

    /// The shared allocations by start address. Lock order: the USM lock may
    /// be taken under the module's allocation mutex, never the other way.
    mutable Utils::OclReaderWriterLock m_svmLock;
    AddressRegistry<SVMBuffer> m_svmBuffers;
    mutable Utils::OclReaderWriterLock m_usmLock;
    AddressRegistry<USMBuffer> m_usmBuffers;

    /// The build service of this context's programs, bound to it.
    std::unique_ptr<IProgramService> m_pProgramService;

    std::vector<uint64_t> m_forcedWGSize;
    /// Guards the append and the walk of m_destructorCallbacks only.
    std::mutex m_destructorCallbacksMutex;
    std::vector<DestructorCallback> m_destructorCallbacks;
};

} // namespace Zemyx::OpenCL::Framework

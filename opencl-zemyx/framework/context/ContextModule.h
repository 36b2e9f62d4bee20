#pragma once

#include "Context.h"
#include "IProgramService.h"
#include "Logger.h"
#include "OCLObjectsMap.h"
#include "SharedPtr.h"
#include "ocl_entry_points.h"
#include "ocl_prof_data.h"

#include <CL/cl.h>

#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct _cl_event;
struct cl_prog_gv;

namespace Zemyx::OpenCL::Framework
{

class EventsManager;
class Kernel;
class MemoryObject;
class PlatformModule;
class Program;
class Sampler;

/// Carries out the API operations on contexts, programs, kernels, memory
/// objects and samplers. One map per handle kind is the registry of the live
/// handles of that kind: every operation looks its handle up there first and
/// never reads through a handle the map does not hold. There is no
/// module-wide lock; each map has its own, held only to find an entry and
/// take its reference.
///
/// Programs and kernels are registered twice: in their owner's map (the
/// context's program map, the program's kernel map) and in the module's map
/// of their kind; samplers in their context's map and the module's. A
/// creation that fails takes both registrations back, and the release that
/// brings the API count to 0 removes both, the owner's first.
class ProgramLibraries;

class ContextModule
{
public:
    /// `programServiceFactory` makes the build service of every context the
    /// module creates; empty, each context gets a ProgramService.
    explicit ContextModule(PlatformModule* platformModule,
                           ProgramServiceFactory programServiceFactory = {});
    virtual ~ContextModule();

    ContextModule(const ContextModule&) = delete;
    ContextModule& operator=(const ContextModule&) = delete;

    cl_int Initialize(ocl_entry_points* entryPoints, ocl_prof_data* profData);
    /// Library unload: removes every object of every kind, closes the maps to
    /// additions and releases the contexts and the platform's devices.
    void ShutDown(bool wait);
    /// Stores the terminating state: from then on a context whose last
    /// reference goes is left as it is. Process-wide; never cleared.
    cl_int Release(bool terminating);
    /// Read by contexts when their last internal reference goes, possibly
    /// after the module is gone, so it is not a member.
    static bool IsTerminating();

    // Contexts.
    virtual cl_context CreateContext(const cl_context_properties* properties, cl_uint numDevices,
                                     const cl_device_id* devices, ContextNotifyFn notify,
                                     void* userData, cl_int* errcodeRet);
    virtual cl_context CreateContextFromType(const cl_context_properties* properties,
                                             cl_device_type deviceType, ContextNotifyFn notify,
                                             void* userData, cl_int* errcodeRet);
    virtual cl_int RetainContext(cl_context context);
    virtual cl_int ReleaseContext(cl_context context);
    virtual cl_int GetContextInfo(cl_context context, cl_context_info name, size_t valueSize,
                                  void* value, size_t* sizeRet);
    virtual cl_int SetContextDestructorCallback(cl_context context, ContextDestructorFn fn,
                                                void* userData);

    // Programs. A failed creation notifies the context ("clCreateProgramWith...
    // failed", the 4-byte code) and leaves no program registered.
    virtual cl_program CreateProgramWithSource(cl_context context, cl_uint count,
                                               const char** strings, const size_t* lengths,
                                               cl_int* errcodeRet);
    virtual cl_program CreateProgramWithIL(cl_context context, const void* il, size_t length,
                                           cl_int* errcodeRet);
    virtual cl_program CreateProgramWithBinary(cl_context context, cl_uint numDevices,
                                               const cl_device_id* deviceList,
                                               const size_t* lengths,
                                               const unsigned char** binaries, cl_int* binaryStatus,
                                               cl_int* errcodeRet);
    virtual cl_program CreateProgramWithBuiltInKernels(cl_context context, cl_uint numDevices,
                                                       const cl_device_id* deviceList,
                                                       const char* kernelNames, cl_int* errcodeRet);
    virtual cl_int RetainProgram(cl_program program);
    virtual cl_int ReleaseProgram(cl_program program);
    /// Build requests: the checks that need no program state, the look-ups,
    /// then the context's build service, whose result passes unchanged.
    virtual cl_int CompileProgram(cl_program program, cl_uint numDevices,
                                  const cl_device_id* deviceList, const char* options,
                                  cl_uint numInputHeaders, const cl_program* inputHeaders,
                                  const char** headerIncludeNames, ProgramNotifyFn notify,
                                  void* userData);
    /// Makes and registers the program the link fills, for every device of
    /// the context when `numDevices` is 0. A link that began (0, or
    /// CL_LINK_PROGRAM_FAILURE) returns that program; any other answer of
    /// the build service unregisters and releases it and returns null.
    virtual cl_program LinkProgram(cl_context context, cl_uint numDevices,
                                   const cl_device_id* deviceList, const char* options,
                                   cl_uint numInputPrograms, const cl_program* inputPrograms,
                                   ProgramNotifyFn notify, void* userData, cl_int* errcodeRet);
    virtual cl_int clSetProgramSpecializationConstant(cl_program program, cl_uint specId,
                                                      size_t specSize, const void* specValue);
    virtual cl_int BuildProgram(cl_program program, cl_uint numDevices,
                                const cl_device_id* deviceList, const char* options,
                                ProgramNotifyFn notify, void* userData);
    virtual cl_int GetProgramInfo(cl_program program, cl_program_info name, size_t valueSize,
                                  void* value, size_t* sizeRet);
    virtual cl_int GetProgramBuildInfo(cl_program program, cl_device_id device,
                                       cl_program_build_info name, size_t valueSize, void* value,
                                       size_t* sizeRet);

    // Kernels. Codes of -2800 and below reach the caller as -2800 where the
    // operation creates, retains, releases or sets; queries pass theirs on.
    virtual cl_kernel CreateKernel(cl_program program, const char* kernelName, cl_int* errcodeRet);
    /// A new kernel of the same program and name holding the set arguments
    /// and the execution information of the source; independent afterwards.
    virtual cl_kernel CloneKernel(cl_kernel sourceKernel, cl_int* errcodeRet);
    virtual cl_int CreateKernelsInProgram(cl_program program, cl_uint numKernels,
                                          cl_kernel* kernels, cl_uint* numKernelsRet);
    virtual cl_int RetainKernel(cl_kernel kernel);
    virtual cl_int ReleaseKernel(cl_kernel kernel);
    virtual cl_int SetKernelArg(cl_kernel kernel, cl_uint argIndex, size_t argSize,
                                const void* argValue);
    virtual cl_int GetKernelInfo(cl_kernel kernel, cl_kernel_info name, size_t valueSize,
                                 void* value, size_t* sizeRet);
    /// A non-null device must be a device of the platform (sub-devices
    /// included), else CL_INVALID_DEVICE; null asks for the kernel's only
    /// device.
    virtual cl_int GetKernelWorkGroupInfo(cl_kernel kernel, cl_device_id device,
                                          cl_kernel_work_group_info name, size_t valueSize,
                                          void* value, size_t* sizeRet);
    virtual cl_int GetKernelMaxConcurrentWorkGroupCount(cl_command_queue queue, cl_kernel kernel,
                                                        cl_uint workDim,
                                                        const size_t* globalWorkOffset,
                                                        const size_t* localWorkSize,
                                                        size_t* maxWorkGroupCount);
    virtual cl_int GetKernelSuggestedLocalWorkSizeKHR(cl_command_queue queue, cl_kernel kernel,
                                                      cl_uint workDim,
                                                      const size_t* globalWorkOffset,
                                                      const size_t* globalWorkSize,
                                                      size_t* suggestedLocalWorkSize);

    // Buffers and memory objects.
    virtual cl_mem CreateBuffer(cl_context context, cl_mem_flags flags, size_t size, void* hostPtr,
                                cl_int* errcodeRet);
    virtual cl_mem CreateSubBuffer(cl_mem buffer, cl_mem_flags flags,
                                   cl_buffer_create_type createType, const void* createInfo,
                                   cl_int* errcodeRet);
    virtual cl_int RetainMemObject(cl_mem memObj);
    virtual cl_int ReleaseMemObject(cl_mem memObj);
    virtual cl_int GetMemObjectInfo(cl_mem memObj, cl_mem_info name, size_t valueSize, void* value,
                                    size_t* sizeRet);
    virtual cl_int SetMemObjectDestructorCallback(cl_mem memObj,
                                                  void(CL_CALLBACK* fn)(cl_mem, void*),
                                                  void* userData);

    // Samplers.
    virtual cl_sampler CreateSampler(cl_context context, cl_bool normalizedCoords,
                                     cl_addressing_mode addressingMode, cl_filter_mode filterMode,
                                     cl_int* errcodeRet);
    /// Reads (key, value) pairs up to the key 0 over the defaults normalized,
    /// CL_ADDRESS_CLAMP and CL_FILTER_NEAREST; a repeated or unknown key or a
    /// value out of range is CL_INVALID_VALUE. The list, with its 0, is what
    /// CL_SAMPLER_PROPERTIES answers.
    virtual cl_sampler CreateSamplerWithProperties(cl_context context,
                                                   const cl_sampler_properties* properties,
                                                   cl_int* errcodeRet);
    virtual cl_int RetainSampler(cl_sampler sampler);
    virtual cl_int ReleaseSampler(cl_sampler sampler);
    virtual cl_int GetSamplerInfo(cl_sampler sampler, cl_sampler_info name, size_t valueSize,
                                  void* value, size_t* sizeRet);

    virtual cl_int GetKernelArgInfo(cl_kernel kernel, cl_uint argIndex, cl_kernel_arg_info name,
                                    size_t valueSize, void* value, size_t* sizeRet);
    virtual cl_mem CreateBufferWithProperties(cl_context context,
                                              const cl_mem_properties* properties,
                                              cl_mem_flags flags, size_t size, void* hostPtr,
                                              cl_int* errcodeRet);

    // Images and pipes. The queries look their handle up and ask the object.
    virtual cl_mem CreateImage(cl_context context, cl_mem_flags flags,
                               const cl_image_format* format, const cl_image_desc* desc,
                               void* hostPtr, cl_int* errcodeRet);
    virtual cl_mem CreateImage2D(cl_context context, cl_mem_flags flags,
                                 const cl_image_format* format, size_t width, size_t height,
                                 size_t rowPitch, void* hostPtr, cl_int* errcodeRet);
    virtual cl_mem CreateImage3D(cl_context context, cl_mem_flags flags,
                                 const cl_image_format* format, size_t width, size_t height,
                                 size_t depth, size_t rowPitch, size_t slicePitch, void* hostPtr,
                                 cl_int* errcodeRet);
    virtual cl_mem CreateImageWithProperties(cl_context context,
                                             const cl_mem_properties* properties,
                                             cl_mem_flags flags, const cl_image_format* format,
                                             const cl_image_desc* desc, void* hostPtr,
                                             cl_int* errcodeRet);
    virtual cl_int GetSupportedImageFormats(cl_context context, cl_mem_flags flags,
                                            cl_mem_object_type imageType, cl_uint numEntries,
                                            cl_image_format* formats, cl_uint* numFormats);
    /// CL_INVALID_MEM_OBJECT for a handle the module does not hold.
    virtual cl_int GetImageInfo(cl_mem image, cl_image_info name, size_t valueSize, void* value,
                                size_t* sizeRet);
    /// With `sizeRet` and no `hostPtr`: stores the storage size the pipe
    /// needs and returns null with 0. With both: the pipe lives in the
    /// caller's storage, which must be of that size (else CL_OUT_OF_RESOURCES).
    /// Storage without a size: CL_INVALID_VALUE.
    cl_mem CreatePipe(cl_context context, cl_mem_flags flags, cl_uint packetSize,
                      cl_uint maxPackets, const cl_pipe_properties* properties, void* hostPtr,
                      size_t* sizeRet, cl_int* errcodeRet);
    /// CL_INVALID_MEM_OBJECT for a handle the module does not hold or that is
    /// no pipe.
    cl_int GetPipeInfo(cl_mem pipe, cl_pipe_info name, size_t valueSize, void* value,
                       size_t* sizeRet);

    /// As GetKernelWorkGroupInfo, for the sub-group queries.
    cl_int GetKernelSubGroupInfo(cl_kernel kernel, cl_device_id device,
                                 cl_kernel_sub_group_info name, size_t inputValueSize,
                                 const void* inputValue, size_t valueSize, void* value,
                                 size_t* sizeRet);
    /// CL_INVALID_VALUE for a null name or output before any look-up; then
    /// the program's answer for that device.
    cl_int GetDeviceFunctionPointer(cl_device_id device, cl_program program, const char* funcName,
                                    cl_ulong* funcPointerRet);
    /// CL_INVALID_VALUE for a null name, or for neither an address nor a
    /// record output, before any look-up. With a record output the whole
    /// record is copied there and nothing else is written; otherwise the size
    /// (when asked for) and the address.
    cl_int GetDeviceGlobalVariablePointer(cl_device_id device, cl_program program,
                                          const char* gvName, size_t* gvSizeRet,
                                          void** gvPointerRet, cl_prog_gv* gvRecord);

    // Shared virtual memory and unified shared memory. The module files every
    // address it hands out with its context; the context keeps the
    // allocation itself.
    /// Null for an unknown context, flags outside 0xC07, atomics without
    /// fine grain, size 0, or an alignment that is not 0 or a power of two
    /// up to 128; otherwise the context's answer.
    void* SVMAlloc(cl_context context, cl_svm_mem_flags flags, size_t size, cl_uint alignment);
    /// Nothing for an unknown context or null; frees only a start address.
    void SVMFree(cl_context context, void* address);
    /// The free of SVMFree once the context is known (an enqueued SVM free).
    void FreeSVMOfContext(Context& context, void* address);
    void* USMHostAlloc(cl_context context, const cl_mem_properties_zemyx* properties, size_t size,
                       cl_uint alignment, cl_int* errcodeRet);
    void* USMDeviceAlloc(cl_context context, cl_device_id device,
                         const cl_mem_properties_zemyx* properties, size_t size,
                         cl_uint alignment, cl_int* errcodeRet);
    void* USMSharedAlloc(cl_context context, cl_device_id device,
                         const cl_mem_properties_zemyx* properties, size_t size,
                         cl_uint alignment, cl_int* errcodeRet);
    /// Frees any start address of the context's USM registry at once.
    cl_int USMFree(cl_context context, void* address);
    /// Waits for the commands still using the allocation, then frees it;
    /// only addresses this module's allocation calls returned.
    cl_int USMBlockingFree(cl_context context, void* address);
    cl_int GetMemAllocInfoZEMYX(cl_context context, const void* address, cl_mem_info_zemyx name,
                                size_t valueSize, void* value, size_t* sizeRet);
    /// A command using the USM allocation at `address` was enqueued, or
    /// completed: blocking frees wait for the registered events.
    void RegisterUSMFreeWaitEvent(const void* address, std::shared_ptr<_cl_event> event);
    void UnregisterUSMFreeWaitEvent(const void* address, cl_event event);
    /// The events manager that knows the free-wait events: the execution
    /// module's over this module. Clearing names the manager that goes, so a
    /// later module's stays.
    void SetFreeWaitEventsManager(EventsManager* manager, EventsManager* leaving = nullptr);

    cl_int SetKernelExecInfo(cl_kernel kernel, cl_kernel_exec_info name, size_t valueSize,
                             const void* value);
    cl_int SetKernelArgSVMPointer(cl_kernel kernel, cl_uint argIndex, const void* argValue);
    cl_int SetKernelArgUSMPointer(cl_kernel kernel, cl_uint argIndex, const void* argValue);

    /// The build service of a context being constructed.
    std::unique_ptr<IProgramService> MakeProgramService(Context& context);

    /// Resolves each handle through the platform; -2809 at the first unknown
    /// one, 0 otherwise (also for a count of 0).
    cl_int GetDevices(cl_uint count, const cl_device_id* handles,
                      SharedPtr<FissionableDevice>* out);

    // Typed look-ups: empty when the handle is unknown or of another class.
    SharedPtr<Context> GetContext(cl_context context);
    SharedPtr<MemoryObject> GetMemoryObject(cl_mem memObj);
    SharedPtr<Program> GetProgram(cl_program program);
    SharedPtr<Kernel> GetKernel(cl_kernel kernel);
    SharedPtr<Sampler> GetSampler(cl_sampler sampler);
    /// The calling thread's instance of the kernel `name` of the context's
    /// library-kernel program; null when the context has none or the kernel
    /// cannot be made.
    SharedPtr<Kernel> GetLibraryKernel(Context* context, const std::string& name);

    // Teardown steps; `keepStorage` marks every object they take out.
    void RemoveAllMemObjects(bool keepStorage = false);
    void RemoveAllSamplers(bool keepStorage);
    void RemoveAllKernels(bool keepStorage);
    void RemoveAllPrograms(bool keepStorage);

    /// The registry of mapped objects, which shutdown unmaps: an object is in
    /// it while at least one of its mappings lives. The memory object keeps
    /// its own entry in line as mappings come and go (registering an object
    /// again changes nothing); nothing else calls these two.
    void RegisterMappedMemoryObject(MemoryObject* memObj);
    void UnRegisterMappedMemoryObject(MemoryObject* memObj);
    bool IsMappedMemoryObjectRegistered(const MemoryObject* memObj);

    /// The memory-flag rules shared by buffer and image creation: 0 or -30.
    static cl_int CheckMemFlags(cl_mem_flags flags);
    /// The property list of a memory-object creation, with its 0, into
    /// `list` (empty for null); CL_INVALID_PROPERTY for any name in it.
    static cl_int CopyMemProperties(const cl_mem_properties* properties,
                                    std::vector<cl_mem_properties>& list);

    PlatformModule* GetPlatformModule() const { return m_pPlatformModule; }
    const ocl_entry_points* GetEntryPoints() const { return m_pOclEntryPoints; }
    ocl_prof_data* GetProfData() const { return m_pProfData; }

    OCLObjectsMap<_cl_context_int, _cl_context_int>& GetContextsMap() { return m_mapContexts; }
    OCLObjectsMap<_cl_mem_int, _cl_context_int>& GetMemObjectsMap() { return m_mapMemObjects; }
    OCLObjectsMap<_cl_program_int, _cl_context_int>& GetProgramsMap() { return m_mapPrograms; }
    /// The registry of the application's kernels, which launches look their
    /// handles up in.
    OCLObjectsMap<_cl_kernel_int, _cl_context_int>& GetKernelsMap() { return m_mapKernels; }
    OCLObjectsMap<_cl_sampler_int, _cl_context_int>& GetSamplersMap() { return m_mapSamplers; }

private:
    /// Registers a kernel the program just made; when the module refuses it
    /// (shutdown) the program gives it back and the caller gets -2800.
    cl_kernel RegisterKernel(Program& program, const SharedPtr<Kernel>& kernel, cl_int* errcodeRet);
    /// The common road of the four program creations: the context lookup,
    /// `create` on the context, registration, and on failure the
    /// notification with `notifyText` and both registrations taken back. A
    /// refused registration reaches the caller as the map's code, or as
    /// CL_OUT_OF_HOST_MEMORY with `registrationIsOutOfMemory`.
    template <class Create>
    cl_program CreateProgram(cl_context context, const char* notifyText,
                             bool registrationIsOutOfMemory, cl_int* errcodeRet, Create create);
    /// The registered program of a handle and its context; false when either
    /// is missing.
    bool FindProgramWithContext(cl_program handle, SharedPtr<Program>& program,
                                SharedPtr<Context>& context);
    /// Takes a program out of the context's and the module's maps and drops
    /// the application's reference.
    void DiscardProgram(Context& context, const SharedPtr<Program>& program);
    /// Creates the sampler and registers it; `properties`, when given, is
    /// stored with it before its handle exists anywhere.
    cl_sampler CreateSamplerImpl(cl_context context, cl_bool normalizedCoords,
                                 cl_addressing_mode addressingMode, cl_filter_mode filterMode,
                                 std::vector<cl_sampler_properties>* properties,
                                 cl_int* errcodeRet);

    cl_mem CreateBufferImpl(cl_context context, cl_mem_flags flags, size_t size, void* hostPtr,
                            cl_int* errcodeRet);

    /// clCreateImage: the descriptor's type chooses the creation.
    cl_mem CreateImageImpl(cl_context context, cl_mem_flags flags, const cl_image_format* format,
                           const cl_image_desc* desc, void* hostPtr, cl_int* errcodeRet);
    /// The checks, the context's creation and the module's registration of
    /// an image without array; `parent` (an image over existing memory) is
    /// set before the handle is registered.
    template <cl_uint Dims, cl_mem_object_type Type>
    cl_mem CreateScalarImage(cl_context context, cl_mem_flags flags,
                             const cl_image_format* format, size_t width, size_t height,
                             size_t depth, size_t rowPitch, size_t slicePitch, void* hostPtr,
                             cl_int* errcodeRet, bool overExistingMemory,
                             const SharedPtr<MemoryObject>& parent = SharedPtr<MemoryObject>());
    /// A 1D image or a 2D image over the buffer `buffer`, sharing its memory.
    template <cl_uint Dims, cl_mem_object_type Type>
    cl_mem CreateImageBuffer(cl_context context, cl_mem_flags flags,
                             const cl_image_format* format, const cl_image_desc* desc,
                             cl_mem buffer, cl_int* errcodeRet);
    /// A 2D image over a 2D image of the context whose channel order is the
    /// sRGB partner of the new one, sharing its memory.
    cl_mem Create2DImageFromImage(cl_context context, cl_mem_flags flags,
                                  const cl_image_format* format, const cl_image_desc* desc,
                                  cl_mem image, cl_int* errcodeRet);
    cl_mem CreateImageArray(cl_context context, cl_mem_flags flags, const cl_image_format* format,
                            const cl_image_desc* desc, void* hostPtr, cl_int* errcodeRet);
    /// Flags, host pointer, format and host pitches: 0 or the error code.
    /// Over existing memory the host pointer is the storage of the object
    /// the image is made over, whatever the flags.
    static cl_int CheckMemObjectParameters(cl_mem_flags flags, const cl_image_format* format,
                                           cl_mem_object_type type, size_t width, size_t height,
                                           size_t rowPitch, size_t slicePitch, void* hostPtr,
                                           bool overExistingMemory);
    /// The context's image limits (-40), and for a 2D image over a buffer
    /// using host memory the base-address alignment (-39).
    static cl_int CheckContextSpecificParameters(Context& context, cl_mem_object_type type,
                                                 size_t width, size_t height, size_t depth,
                                                 size_t arraySize, const void* bufferHostPtr,
                                                 cl_mem_flags bufferFlags);
    /// The row pitch of a 2D image over a buffer is a multiple of the
    /// largest pitch alignment of the buffer's devices.
    static bool Check2DImageFromBufferPitch(Context& bufferContext, const cl_image_desc* desc,
                                            const cl_image_format* format);

    PlatformModule* m_pPlatformModule = nullptr;
    OCLObjectsMap<_cl_context_int, _cl_context_int> m_mapContexts;
    OCLObjectsMap<_cl_program_int, _cl_context_int> m_mapPrograms;
    OCLObjectsMap<_cl_kernel_int, _cl_context_int> m_mapKernels;
    OCLObjectsMap<_cl_mem_int, _cl_context_int> m_mapMemObjects;
    OCLObjectsMap<_cl_sampler_int, _cl_context_int> m_mapSamplers;
    /// SVM and USM allocations made through the module, with their contexts,
    /// and the events a blocking USM free waits for; guarded by
    /// m_allocationMutex.
    std::map<void*, SharedPtr<Context>> m_svmAllocations;
    std::map<void*, SharedPtr<Context>> m_usmAllocations;
    std::map<const void*, std::list<std::shared_ptr<_cl_event>>> m_usmFreeWaitEvents;
    std::mutex m_allocationMutex;
    /// Guarded by m_allocationMutex.
    EventsManager* m_pFreeWaitEventsManager = nullptr;
    /// Lock order: this mutex, then a memory object's mapped-region lock
    /// (objects register after leaving their own lock).
    std::mutex m_mappedMutex;
    std::map<const MemoryObject*, SharedPtr<MemoryObject>> m_mappedObjects;
    ocl_entry_points* m_pOclEntryPoints = nullptr;
    ocl_prof_data* m_pProfData = nullptr;
    std::shared_ptr<Utils::LoggerClient> m_pLoggerClient;
    ProgramServiceFactory m_programServiceFactory;
    /// The library kernels of the contexts made with parallel copies on.
    std::unique_ptr<ProgramLibraries> m_pProgramLibraries;
};

} // namespace Zemyx::OpenCL::Framework

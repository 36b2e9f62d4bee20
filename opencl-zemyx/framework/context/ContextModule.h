#pragma once

#include "Context.h"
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

struct _cl_event;

namespace Zemyx::OpenCL::Framework
{

class Kernel;
class MemoryObject;
class PlatformModule;

/// Carries out the API operations on contexts and memory objects. One map per
/// handle kind is the registry of the live handles of that kind: every
/// operation looks its handle up there first and never reads through a handle
/// the map does not hold. There is no module-wide lock; each map has its own.
class ContextModule
{
public:
    explicit ContextModule(PlatformModule* platformModule);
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

    // Buffers and memory objects.
    virtual cl_mem CreateBuffer(cl_context context, cl_mem_flags flags, size_t size,
                                void* hostPtr, cl_int* errcodeRet);
    virtual cl_mem CreateSubBuffer(cl_mem buffer, cl_mem_flags flags,
                                   cl_buffer_create_type createType, const void* createInfo,
                                   cl_int* errcodeRet);
    virtual cl_int RetainMemObject(cl_mem memObj);
    virtual cl_int ReleaseMemObject(cl_mem memObj);
    virtual cl_int GetMemObjectInfo(cl_mem memObj, cl_mem_info name, size_t valueSize,
                                    void* value, size_t* sizeRet);
    virtual cl_int SetMemObjectDestructorCallback(cl_mem memObj,
                                                  void(CL_CALLBACK* fn)(cl_mem, void*),
                                                  void* userData);
    virtual cl_mem CreateBufferWithProperties(cl_context context,
                                              const cl_mem_properties* properties,
                                              cl_mem_flags flags, size_t size, void* hostPtr,
                                              cl_int* errcodeRet);

    // Images and pipes. Their creation and the list of image formats are not
    // built yet: they answer CL_INVALID_OPERATION, a creation with null and the
    // code in errcodeRet. The queries look their handle up and ask the object.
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
    cl_mem CreatePipe(cl_context context, cl_mem_flags flags, cl_uint packetSize,
                      cl_uint maxPackets, const cl_pipe_properties* properties, void* hostPtr,
                      size_t* sizeRet, cl_int* errcodeRet);
    /// CL_INVALID_MEM_OBJECT for a handle the module does not hold or that is
    /// no pipe.
    cl_int GetPipeInfo(cl_mem pipe, cl_pipe_info name, size_t valueSize, void* value,
                       size_t* sizeRet);

    /// Resolves each handle through the platform; -2809 at the first unknown
    /// one, 0 otherwise (also for a count of 0).
    cl_int GetDevices(cl_uint count, const cl_device_id* handles,
                      SharedPtr<FissionableDevice>* out);

    // Typed look-ups: empty when the handle is unknown or of another class.
    SharedPtr<Context> GetContext(cl_context context);
    SharedPtr<MemoryObject> GetMemoryObject(cl_mem memObj);
    SharedPtr<Kernel> GetKernel(cl_kernel kernel);
    /// The calling thread's instance of the kernel `name` of the context's
    /// library-kernel program; null when the context has none. No context
    /// has a library-kernel program yet, so the answer is always null.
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

    PlatformModule* GetPlatformModule() const { return m_pPlatformModule; }
    const ocl_entry_points* GetEntryPoints() const { return m_pOclEntryPoints; }
    ocl_prof_data* GetProfData() const { return m_pProfData; }

    OCLObjectsMap<_cl_context_int, _cl_context_int>& GetContextsMap() { return m_mapContexts; }
    OCLObjectsMap<_cl_mem_int, _cl_context_int>& GetMemObjectsMap() { return m_mapMemObjects; }
    /// The registry of the application's kernels, which launches look their
    /// handles up in.
    OCLObjectsMap<_cl_kernel_int, _cl_context_int>& GetKernelsMap() { return m_mapKernels; }

private:
    cl_mem CreateBufferImpl(cl_context context, cl_mem_flags flags, size_t size, void* hostPtr,
                            cl_int* errcodeRet);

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
    /// Lock order: this mutex, then a memory object's mapped-region lock
    /// (objects register after leaving their own lock).
    std::mutex m_mappedMutex;
    std::map<const MemoryObject*, SharedPtr<MemoryObject>> m_mappedObjects;
    ocl_entry_points* m_pOclEntryPoints = nullptr;
    ocl_prof_data* m_pProfData = nullptr;
    std::shared_ptr<Utils::LoggerClient> m_pLoggerClient;
};

} // namespace Zemyx::OpenCL::Framework

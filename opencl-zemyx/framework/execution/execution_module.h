#pragma once

#include "Logger.h"
#include "OCLObjectsMap.h"
#include "SharedPtr.h"
#include "ocl_command_queue.h"
#include "ocl_entry_points.h"
#include "ocl_prof_data.h"

#include <CL/cl.h>
#include <CL/cl_ext_zemyx.h>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Zemyx::OpenCL::Utils
{
class ApiLogger;
}

namespace Zemyx::OpenCL::Framework
{

class Command;
class CommandBuffer;
class Context;
class ContextModule;
class MemoryObject;
class SVMBuffer;
class USMBuffer;
class EventsManager;
class FissionableDevice;
class IOclCommandQueueBase;
class OCLConfig;
class PlatformModule;

/// The execution operations the API entry points call.
class IExecution
{
public:
    virtual ~IExecution() = default;

    virtual cl_command_queue CreateCommandQueue(cl_context context, cl_device_id device,
                                                const cl_queue_properties* properties,
                                                bool withProperties, cl_int* errcodeRet) = 0;
    virtual cl_int RetainCommandQueue(cl_command_queue queue) = 0;
    virtual cl_int ReleaseCommandQueue(cl_command_queue queue) = 0;
    virtual cl_int GetCommandQueueInfo(cl_command_queue queue, cl_command_queue_info name,
                                       size_t valueSize, void* value, size_t* sizeRet) = 0;
    virtual cl_int WaitForEvents(cl_uint count, const cl_event* list) = 0;
    virtual cl_int GetEventInfo(cl_event event, cl_event_info name, size_t valueSize,
                                void* value, size_t* sizeRet) = 0;
    virtual cl_int RetainEvent(cl_event event) = 0;
    virtual cl_int ReleaseEvent(cl_event event) = 0;
    virtual cl_int EnqueueMarker(cl_command_queue queue, cl_event* event,
                                 Utils::ApiLogger* logger) = 0;
    virtual cl_int EnqueueWaitForEvents(cl_command_queue queue, cl_uint count,
                                        const cl_event* list, Utils::ApiLogger* logger) = 0;
    virtual cl_int EnqueueBarrier(cl_command_queue queue, Utils::ApiLogger* logger) = 0;
    virtual cl_int Flush(cl_command_queue queue) = 0;
    virtual cl_int Finish(cl_command_queue queue) = 0;
    virtual cl_int GetEventProfilingInfo(cl_event event, cl_profiling_info name,
                                         size_t valueSize, void* value, size_t* sizeRet) = 0;
};

/// The framework module behind every queue, enqueue and event operation. The
/// framework proxy constructs it, calls Initialize once, and Release once
/// before deleting it.
class ExecutionModule : public IExecution
{
public:
    ExecutionModule(PlatformModule* platformModule, ContextModule* contextModule);
    ~ExecutionModule() override;

    ExecutionModule(const ExecutionModule&) = delete;
    ExecutionModule& operator=(const ExecutionModule&) = delete;

    cl_int Initialize(ocl_entry_points* entryPoints, OCLConfig* config, ocl_prof_data* profData);
    cl_int Release();

    // ---- command queues ---------------------------------------------------

    /// withProperties: the caller's list is a properties list (stored and
    /// answered by CL_QUEUE_PROPERTIES_ARRAY); otherwise the legacy form's
    /// {CL_QUEUE_PROPERTIES, bits, 0}.
    cl_command_queue CreateCommandQueue(cl_context context, cl_device_id device,
                                        const cl_queue_properties* properties,
                                        bool withProperties, cl_int* errcodeRet) override;
    cl_int CheckCreateCommandQueueParams(cl_context context, cl_device_id device,
                                         const cl_queue_properties* properties,
                                         SharedPtr<Context>& contextOut,
                                         std::vector<cl_queue_properties>& propertyArray,
                                         cl_command_queue_properties& queueProperties,
                                         cl_uint& queueSize, bool withProperties);
    /// Walks a queue property list against the device's limits: the bits, the
    /// size (0 when none was given), the list as stored (with withProperties)
    /// followed by one 0.
    static cl_int ParseQueueProperties(FissionableDevice& device,
                                       const cl_queue_properties* properties,
                                       bool withProperties,
                                       std::vector<cl_queue_properties>& propertyArray,
                                       cl_command_queue_properties& queueProperties,
                                       cl_uint& queueSize);

    SharedPtr<OclCommandQueue> GetCommandQueue(cl_command_queue queue);
    /// The registered host queue of the handle, or empty (device queues too).
    SharedPtr<IOclCommandQueueBase> GetHostCommandQueue(cl_command_queue queue);
    bool IsValidQueueHandle(cl_command_queue queue) { return bool(GetCommandQueue(queue)); }
    cl_int RetainCommandQueue(cl_command_queue queue) override;
    cl_int ReleaseCommandQueue(cl_command_queue queue) override;
    cl_int GetCommandQueueInfo(cl_command_queue queue, cl_command_queue_info name,
                               size_t valueSize, void* value, size_t* sizeRet) override;
    cl_int SetDefaultDeviceCommandQueue(cl_context context, cl_device_id device,
                                        cl_command_queue queue);
    cl_int Flush(cl_command_queue queue) override;
    cl_int Finish(cl_command_queue queue) override;
    /// Returns after every command enqueued on the queue before the call.
    cl_int Finish(const SharedPtr<IOclCommandQueueBase>& queue);
    void FinishAllActiveQueues();
    void DeleteAllActiveQueues(bool terminate);
    /// Returns once no other thread is still completing a command handed to
    /// a device, released queues' commands included (see
    /// Command::WaitForCompletionsInFlight).
    static void WaitForCompletionsInFlight();

    // ---- markers, barriers, waits ------------------------------------------

    cl_int EnqueueMarkerWithWaitList(cl_command_queue queue, cl_uint count, const cl_event* list,
                                     cl_event* event, Utils::ApiLogger* logger);
    cl_int EnqueueMarkerWithWaitList(const SharedPtr<IOclCommandQueueBase>& queue, cl_uint count,
                                     const cl_event* list, cl_event* event,
                                     Utils::ApiLogger* logger);
    cl_int EnqueueBarrierWithWaitList(cl_command_queue queue, cl_uint count, const cl_event* list,
                                      cl_event* event, Utils::ApiLogger* logger);
    cl_int EnqueueMarker(cl_command_queue queue, cl_event* event,
                         Utils::ApiLogger* logger) override;
    cl_int EnqueueBarrier(cl_command_queue queue, Utils::ApiLogger* logger) override;
    cl_int EnqueueWaitForEvents(cl_command_queue queue, cl_uint count, const cl_event* list,
                                Utils::ApiLogger* logger) override;

    // ---- events --------------------------------------------------------------

    cl_int WaitForEvents(cl_uint count, const cl_event* list) override;
    cl_int GetEventInfo(cl_event event, cl_event_info name, size_t valueSize, void* value,
                        size_t* sizeRet) override;
    cl_int GetEventProfilingInfo(cl_event event, cl_profiling_info name, size_t valueSize,
                                 void* value, size_t* sizeRet) override;
    cl_int SetEventCallback(cl_event event, cl_int type,
                            void(CL_CALLBACK* callback)(cl_event, cl_int, void*),
                            void* userData);
    cl_int RetainEvent(cl_event event) override;
    cl_int ReleaseEvent(cl_event event) override;
    cl_event CreateUserEvent(cl_context context, cl_int* errcodeRet);
    cl_int SetUserEventStatus(cl_event event, cl_int status);
    /// Shutdown: completes every unset user event with -2 (so whatever waits
    /// on it ends with an error) and drops the registry's reference.
    void ReleaseAllUserEvents(bool terminate);

    // ---- buffer transfers, fills, copies, maps -------------------------------

    cl_int EnqueueReadBuffer(cl_command_queue queue, cl_mem buffer, cl_bool blocking,
                             size_t offset, size_t size, void* ptr, cl_uint numEvents,
                             const cl_event* waitList, cl_event* event,
                             Utils::ApiLogger* logger);
    cl_int EnqueueWriteBuffer(cl_command_queue queue, cl_mem buffer, cl_bool blocking,
                              size_t offset, size_t size, const void* ptr, cl_uint numEvents,
                              const cl_event* waitList, cl_event* event,
                              Utils::ApiLogger* logger);
    cl_int EnqueueReadBufferRect(cl_command_queue queue, cl_mem buffer, cl_bool blocking,
                                 const size_t* bufferOrigin, const size_t* hostOrigin,
                                 const size_t* region, size_t bufferRowPitch,
                                 size_t bufferSlicePitch, size_t hostRowPitch,
                                 size_t hostSlicePitch, void* ptr, cl_uint numEvents,
                                 const cl_event* waitList, cl_event* event,
                                 Utils::ApiLogger* logger);
    cl_int EnqueueWriteBufferRect(cl_command_queue queue, cl_mem buffer, cl_bool blocking,
                                  const size_t* bufferOrigin, const size_t* hostOrigin,
                                  const size_t* region, size_t bufferRowPitch,
                                  size_t bufferSlicePitch, size_t hostRowPitch,
                                  size_t hostSlicePitch, const void* ptr, cl_uint numEvents,
                                  const cl_event* waitList, cl_event* event,
                                  Utils::ApiLogger* logger);
    cl_int EnqueueFillBuffer(cl_command_queue queue, cl_mem buffer, const void* pattern,
                             size_t patternSize, size_t offset, size_t size, cl_uint numEvents,
                             const cl_event* waitList, cl_event* event,
                             Utils::ApiLogger* logger);
    cl_int EnqueueCopyBuffer(cl_command_queue queue, cl_mem srcBuffer, cl_mem dstBuffer,
                             size_t srcOffset, size_t dstOffset, size_t size, cl_uint numEvents,
                             const cl_event* waitList, cl_event* event,
                             Utils::ApiLogger* logger);
    cl_int EnqueueCopyBufferRect(cl_command_queue queue, cl_mem srcBuffer, cl_mem dstBuffer,
                                 const size_t* srcOrigin, const size_t* dstOrigin,
                                 const size_t* region, size_t srcRowPitch, size_t srcSlicePitch,
                                 size_t dstRowPitch, size_t dstSlicePitch, cl_uint numEvents,
                                 const cl_event* waitList, cl_event* event,
                                 Utils::ApiLogger* logger);
    /// The mapped host pointer, or null with the code in `errcodeRet`.
    void* EnqueueMapBuffer(cl_command_queue queue, cl_mem buffer, cl_bool blocking,
                           cl_map_flags mapFlags, size_t offset, size_t size, cl_uint numEvents,
                           const cl_event* waitList, cl_event* event, cl_int* errcodeRet,
                           Utils::ApiLogger* logger);
    cl_int EnqueueUnmapMemObject(cl_command_queue queue, cl_mem memObj, void* mappedPtr,
                                 cl_uint numEvents, const cl_event* waitList, cl_event* event,
                                 Utils::ApiLogger* logger);
    // ---- image transfers, copies, maps and fills ----------------------------

    cl_int EnqueueReadImage(cl_command_queue queue, cl_mem image, cl_bool blocking,
                            const size_t* origin, const size_t* region, size_t rowPitch,
                            size_t slicePitch, void* ptr, cl_uint numEvents,
                            const cl_event* waitList, cl_event* event, Utils::ApiLogger* logger);
    /// A blocking write stages the host data and returns before the device
    /// runs; the host block may be reused at once.
    cl_int EnqueueWriteImage(cl_command_queue queue, cl_mem image, cl_bool blocking,
                             const size_t* origin, const size_t* region, size_t rowPitch,
                             size_t slicePitch, const void* ptr, cl_uint numEvents,
                             const cl_event* waitList, cl_event* event,
                             Utils::ApiLogger* logger);
    cl_int EnqueueCopyImage(cl_command_queue queue, cl_mem srcImage, cl_mem dstImage,
                            const size_t* srcOrigin, const size_t* dstOrigin,
                            const size_t* region, cl_uint numEvents, const cl_event* waitList,
                            cl_event* event, Utils::ApiLogger* logger);
    cl_int EnqueueCopyImageToBuffer(cl_command_queue queue, cl_mem srcImage, cl_mem dstBuffer,
                                    const size_t* srcOrigin, const size_t* region,
                                    size_t dstOffset, cl_uint numEvents,
                                    const cl_event* waitList, cl_event* event,
                                    Utils::ApiLogger* logger);
    cl_int EnqueueCopyBufferToImage(cl_command_queue queue, cl_mem srcBuffer, cl_mem dstImage,
                                    size_t srcOffset, const size_t* dstOrigin,
                                    const size_t* region, cl_uint numEvents,
                                    const cl_event* waitList, cl_event* event,
                                    Utils::ApiLogger* logger);
    /// The mapped host pointer, or null with the code in `errcodeRet`; the
    /// pitches of the mapping go to the two pitch pointers.
    void* EnqueueMapImage(cl_command_queue queue, cl_mem image, cl_bool blocking,
                          cl_map_flags mapFlags, const size_t* origin, const size_t* region,
                          size_t* imageRowPitch, size_t* imageSlicePitch, cl_uint numEvents,
                          const cl_event* waitList, cl_event* event, cl_int* errcodeRet,
                          Utils::ApiLogger* logger);
    /// The colour is four floats, or four signed or unsigned integers, by the
    /// image's data type; it is converted into one element of the format.
    cl_int EnqueueFillImage(cl_command_queue queue, cl_mem image, const void* fillColor,
                            const size_t* origin, const size_t* region, cl_uint numEvents,
                            const cl_event* waitList, cl_event* event, Utils::ApiLogger* logger);
    /// The argument checks of the image copies and the fill, shared with
    /// their command-buffer recording forms: 0 or the code. Each hands back
    /// the queue and objects it resolved, for the command it admits.
    cl_int CheckCopyImageParams(cl_command_queue queue, cl_mem srcImage, cl_mem dstImage,
                                const size_t* srcOrigin, const size_t* dstOrigin,
                                const size_t* region, SharedPtr<IOclCommandQueueBase>& queueOut,
                                SharedPtr<MemoryObject>& srcOut, SharedPtr<MemoryObject>& dstOut);
    /// `imageIsSource`: the image is `src` and the buffer `dst`; else the
    /// reverse.
    cl_int CheckCopyBetweenBufferAndImageParams(cl_command_queue queue, cl_mem src, cl_mem dst,
                                                size_t bufferOffset, const size_t* imageOrigin,
                                                const size_t* region, bool imageIsSource,
                                                SharedPtr<IOclCommandQueueBase>& queueOut,
                                                SharedPtr<MemoryObject>& bufferOut,
                                                SharedPtr<MemoryObject>& imageOut);
    cl_int CheckFillImageParams(cl_command_queue queue, cl_mem image, const void* fillColor,
                                const size_t* origin, const size_t* region,
                                SharedPtr<IOclCommandQueueBase>& queueOut,
                                SharedPtr<MemoryObject>& imageOut);
    /// The fill element of a colour for `image` (at most 16 bytes), its size
    /// and the image's dimension count: -38, -30 for a null colour, -39 for
    /// a data type no converter takes.
    static cl_int MakeFillImageElement(const MemoryObject& image, const void* fillColor,
                                       unsigned char* element, size_t& elementSize,
                                       cl_uint& dimCount);

    /// All memory is the host's: once the objects are checked (-38 unknown,
    /// -34 of another context) the migration is a command without work.
    cl_int EnqueueMigrateMemObjects(cl_command_queue queue, cl_uint numMemObjects,
                                    const cl_mem* memObjects, cl_mem_migration_flags flags,
                                    cl_uint numEvents, const cl_event* waitList,
                                    cl_event* event, Utils::ApiLogger* logger);

    /// The argument checks a fill, a copy and a rectangular copy share with
    /// their command-buffer recording forms. The rectangle checker writes the
    /// defaulted pitches back.
    cl_int CheckFillBufferParams(cl_command_queue queue, cl_mem buffer, const void* pattern,
                                 size_t patternSize, size_t offset, size_t size);
    cl_int CheckCopyBufferParams(cl_command_queue queue, cl_mem srcBuffer, cl_mem dstBuffer,
                                 size_t srcOffset, size_t dstOffset, size_t size);
    cl_int CheckCopyBufferRectParams(cl_command_queue queue, cl_mem srcBuffer, cl_mem dstBuffer,
                                     const size_t* srcOrigin, const size_t* dstOrigin,
                                     const size_t* region, size_t& srcRowPitch,
                                     size_t& srcSlicePitch, size_t& dstRowPitch,
                                     size_t& dstSlicePitch);
    /// True when a copy from `srcOrigin` to `dstOrigin` of `region` within
    /// one object of type `type` touches an element twice.
    static bool CopyRegionsOverlap(cl_mem_object_type type, const size_t* srcOrigin,
                                   const size_t* dstOrigin, const size_t* region);

    /// Runs a copy of `size` bytes as a one-dimensional ND-range of the
    /// context's library kernel "copy" (one work-item per byte) reporting
    /// `commandType`. `dst` and `src` are kernel-argument values: the address
    /// of a cl_mem, or with the SVM or USM flag the pointer itself. 0 when the
    /// copy was enqueued; anything else sends the caller to its own command.
    cl_int EnqueueLibraryCopy(const SharedPtr<IOclCommandQueueBase>& queue, const void* dst,
                              const void* src, size_t size, bool dstIsSvm, bool dstIsUsm,
                              bool srcIsSvm, bool srcIsUsm, cl_bool blocking, cl_uint numEvents,
                              const cl_event* waitList, cl_event* event, Utils::ApiLogger* logger,
                              cl_command_type commandType);

    // ---- SVM and USM -------------------------------------------------------------

    using SVMFreeCallback = void(CL_CALLBACK*)(cl_command_queue, cl_uint, void**, void*);
    cl_int EnqueueSVMFree(cl_command_queue queue, cl_uint numPointers, void** pointers,
                          SVMFreeCallback callback, void* userData, cl_uint numEvents,
                          const cl_event* waitList, cl_event* event, Utils::ApiLogger* logger);
    /// The argument checks of an SVM copy shared with its recording form:
    /// -30 null pointer, -36 no queue, -8 overlap, -30 a range that leaves its
    /// allocation. The allocations the pointers lie in come back (empty for
    /// system memory, which includes another context's allocations).
    cl_int CheckSVMMemcpyParams(const SharedPtr<IOclCommandQueueBase>& queue, void* dst,
                                const void* src, size_t size, SharedPtr<SVMBuffer>& dstAlloc,
                                SharedPtr<SVMBuffer>& srcAlloc);
    cl_int EnqueueSVMMemcpy(cl_command_queue queue, cl_bool blocking, void* dst, const void* src,
                            size_t size, cl_uint numEvents, const cl_event* waitList,
                            cl_event* event, Utils::ApiLogger* logger);
    /// The pointer, pattern and range checks of an SVM fill shared with its
    /// recording form (all -30); the allocation the pointer lies in comes back
    /// (empty for system memory).
    cl_int CheckSVMMemFillParams(const SharedPtr<IOclCommandQueueBase>& queue, void* ptr,
                                 const void* pattern, size_t patternSize, size_t size,
                                 SharedPtr<SVMBuffer>& alloc);
    cl_int EnqueueSVMMemFill(cl_command_queue queue, void* ptr, const void* pattern,
                             size_t patternSize, size_t size, cl_uint numEvents,
                             const cl_event* waitList, cl_event* event, Utils::ApiLogger* logger);
    cl_int EnqueueSVMMap(cl_command_queue queue, cl_bool blocking, cl_map_flags flags, void* ptr,
                         size_t size, cl_uint numEvents, const cl_event* waitList,
                         cl_event* event, Utils::ApiLogger* logger);
    cl_int EnqueueSVMUnmap(cl_command_queue queue, void* ptr, cl_uint numEvents,
                           const cl_event* waitList, cl_event* event, Utils::ApiLogger* logger);
    cl_int EnqueueSVMMigrateMem(cl_command_queue queue, cl_uint numPointers,
                                const void** pointers, const size_t* sizes,
                                cl_mem_migration_flags flags, cl_uint numEvents,
                                const cl_event* waitList, cl_event* event,
                                Utils::ApiLogger* logger);
    /// A byte-uniform fill of at least 512 bytes as the library kernel "set"
    /// or "set_zero" reporting `type`; 0 when enqueued, anything else sends
    /// the caller to its own command.
    cl_int EnqueueLibrarySet(const SharedPtr<IOclCommandQueueBase>& queue, void* ptr,
                             const void* pattern, size_t patternSize, size_t size, bool isSvm,
                             bool isUsm, cl_uint numEvents, const cl_event* waitList,
                             cl_event* event, Utils::ApiLogger* logger, cl_command_type type);
    /// Whether the queue's device may reach the allocation (empty: system
    /// memory).
    static bool CanAccessUSM(const SharedPtr<IOclCommandQueueBase>& queue,
                             const SharedPtr<USMBuffer>& alloc);
    cl_int EnqueueUSMMemset(cl_command_queue queue, void* dst, cl_int value, size_t size,
                            cl_uint numEvents, const cl_event* waitList, cl_event* event,
                            Utils::ApiLogger* logger);
    cl_int EnqueueUSMMemFill(cl_command_queue queue, void* dst, const void* pattern,
                             size_t patternSize, size_t size, cl_uint numEvents,
                             const cl_event* waitList, cl_event* event, Utils::ApiLogger* logger);
    cl_int EnqueueUSMMemcpy(cl_command_queue queue, cl_bool blocking, void* dst, const void* src,
                            size_t size, cl_uint numEvents, const cl_event* waitList,
                            cl_event* event, Utils::ApiLogger* logger);
    cl_int EnqueueUSMMigrateMem(cl_command_queue queue, const void* ptr, size_t size,
                                cl_mem_migration_flags flags, cl_uint numEvents,
                                const cl_event* waitList, cl_event* event,
                                Utils::ApiLogger* logger);
    cl_int EnqueueUSMMemAdvise(cl_command_queue queue, const void* ptr, size_t size,
                               cl_mem_advice_zemyx advice, cl_uint numEvents,
                               const cl_event* waitList, cl_event* event,
                               Utils::ApiLogger* logger);

    /// Copies between host memory and a global variable of a program built
    /// for the queue's device, within the variable and as its host access
    /// allows (-59 otherwise).
    cl_int EnqueueReadGlobalVariable(cl_command_queue queue, cl_program program,
                                     const char* name, bool blocking, size_t size, size_t offset,
                                     void* ptr, cl_uint numEvents, const cl_event* waitList,
                                     cl_event* event, Utils::ApiLogger* logger);
    cl_int EnqueueWriteGlobalVariable(cl_command_queue queue, cl_program program,
                                      const char* name, bool blocking, size_t size, size_t offset,
                                      const void* ptr, cl_uint numEvents,
                                      const cl_event* waitList, cl_event* event,
                                      Utils::ApiLogger* logger);

    // ---- kernels ---------------------------------------------------------------

    /// The launch checks shared with the command-buffer recording form. A
    /// null global size becomes ZeroSize; a forced work-group size of the
    /// context replaces the local size.
    /// The queue and kernel objects it looked up are handed out when asked
    /// for, so a launch looks each handle up once.
    cl_int CheckNDRangeKernelParams(cl_command_queue queue, cl_kernel kernel, cl_uint workDim,
                                    const size_t* globalWorkOffset,
                                    const size_t*& globalWorkSize, const size_t*& localWorkSize,
                                    SharedPtr<OclCommandQueue>* queueOut = nullptr,
                                    SharedPtr<Kernel>* kernelOut = nullptr);
    cl_int EnqueueNDRangeKernel(cl_command_queue queue, cl_kernel kernel, cl_uint workDim,
                                const size_t* globalWorkOffset, const size_t* globalWorkSize,
                                const size_t* localWorkSize, cl_uint numEvents,
                                const cl_event* waitList, cl_event* event,
                                Utils::ApiLogger* logger);
    cl_int EnqueueTask(cl_command_queue queue, cl_kernel kernel, cl_uint numEvents,
                       const cl_event* waitList, cl_event* event, Utils::ApiLogger* logger);
    cl_int EnqueueNativeKernel(cl_command_queue queue, void(CL_CALLBACK* function)(void*),
                               void* args, size_t argsSize, cl_uint numMemObjects,
                               const cl_mem* memObjects, const void** memLocations,
                               cl_uint numEvents, const cl_event* waitList, cl_event* event,
                               Utils::ApiLogger* logger);

    /// A zero-terminated list of (name, value) pairs into `out`: every name
    /// among `allowedNames`, none twice, and no value bit at or above twice
    /// the name's entry of `highestBits` (0: any value). On failure `error`
    /// (when given) receives `errorValue`; `out` keeps the pairs taken.
    template <class T>
    static bool parseProperties(const T* list, std::unordered_map<T, T>& out,
                                const std::vector<T>& allowedNames,
                                const std::vector<T>& highestBits, cl_int* error,
                                cl_int errorValue)
    {
        auto fail = [&] {
            if (error != nullptr)
                *error = errorValue;
            return false;
        };
        for (const T* pair = list; pair != nullptr && pair[0] != 0; pair += 2)
        {
            const auto allowed = std::find(allowedNames.begin(), allowedNames.end(), pair[0]);
            if (allowed == allowedNames.end() || out.count(pair[0]) != 0)
                return fail();
            const T highest = highestBits[allowed - allowedNames.begin()];
            if (highest != 0 && (pair[1] & ~((highest << 1) - 1)) != 0)
                return fail();
            out.emplace(pair[0], pair[1]);
        }
        return true;
    }

    // ---- command buffers ------------------------------------------------------

    /// Null with -30 (errcode_ret) unless exactly one queue is given.
    cl_command_buffer_khr CreateCommandBufferKHR(cl_uint numQueues, const cl_command_queue* queues,
                                                 const cl_command_buffer_properties_khr* properties,
                                                 cl_int* errcodeRet);
    cl_int RetainCommandBufferKHR(cl_command_buffer_khr buffer);
    cl_int ReleaseCommandBufferKHR(cl_command_buffer_khr buffer);
    cl_int FinalizeCommandBufferKHR(cl_command_buffer_khr buffer);
    cl_int GetCommandBufferInfoKHR(cl_command_buffer_khr buffer, cl_command_buffer_info_khr name,
                                   size_t valueSize, void* value, size_t* sizeRet);
    /// Without queues the buffer's own queues replay it.
    cl_int EnqueueCommandBufferKHR(cl_uint numQueues, cl_command_queue* queues,
                                   cl_command_buffer_khr buffer, cl_uint numEvents,
                                   const cl_event* waitList, cl_event* event);
    cl_int CommandBarrierWithWaitListKHR(cl_command_buffer_khr buffer, cl_command_queue queue,
                                         const cl_command_properties_khr* properties,
                                         cl_uint numSyncPoints,
                                         const cl_sync_point_khr* syncPointList,
                                         cl_sync_point_khr* syncPoint,
                                         cl_mutable_command_khr* mutableHandle);
    cl_int CommandFillBufferKHR(cl_command_buffer_khr commandBuffer, cl_command_queue queue,
                                const cl_command_properties_khr* properties, cl_mem buffer,
                                const void* pattern, size_t patternSize, size_t offset,
                                size_t size, cl_uint numSyncPoints,
                                const cl_sync_point_khr* syncPointList,
                                cl_sync_point_khr* syncPoint,
                                cl_mutable_command_khr* mutableHandle);
    cl_int CommandCopyBufferKHR(cl_command_buffer_khr commandBuffer, cl_command_queue queue,
                                const cl_command_properties_khr* properties, cl_mem srcBuffer,
                                cl_mem dstBuffer, size_t srcOffset, size_t dstOffset, size_t size,
                                cl_uint numSyncPoints, const cl_sync_point_khr* syncPointList,
                                cl_sync_point_khr* syncPoint,
                                cl_mutable_command_khr* mutableHandle);
    cl_int CommandCopyBufferRectKHR(cl_command_buffer_khr commandBuffer, cl_command_queue queue,
                                    const cl_command_properties_khr* properties,
                                    cl_mem srcBuffer, cl_mem dstBuffer, const size_t* srcOrigin,
                                    const size_t* dstOrigin, const size_t* region,
                                    size_t srcRowPitch, size_t srcSlicePitch, size_t dstRowPitch,
                                    size_t dstSlicePitch, cl_uint numSyncPoints,
                                    const cl_sync_point_khr* syncPointList,
                                    cl_sync_point_khr* syncPoint,
                                    cl_mutable_command_khr* mutableHandle);
    cl_int CommandCopyImageKHR(cl_command_buffer_khr commandBuffer, cl_command_queue queue,
                               const cl_command_properties_khr* properties, cl_mem srcImage,
                               cl_mem dstImage, const size_t* srcOrigin, const size_t* dstOrigin,
                               const size_t* region, cl_uint numSyncPoints,
                               const cl_sync_point_khr* syncPointList,
                               cl_sync_point_khr* syncPoint,
                               cl_mutable_command_khr* mutableHandle);
    cl_int CommandCopyImageToBufferKHR(cl_command_buffer_khr commandBuffer,
                                       cl_command_queue queue,
                                       const cl_command_properties_khr* properties,
                                       cl_mem srcImage, cl_mem dstBuffer,
                                       const size_t* srcOrigin, const size_t* region,
                                       size_t dstOffset, cl_uint numSyncPoints,
                                       const cl_sync_point_khr* syncPointList,
                                       cl_sync_point_khr* syncPoint,
                                       cl_mutable_command_khr* mutableHandle);
    cl_int CommandCopyBufferToImageKHR(cl_command_buffer_khr commandBuffer,
                                       cl_command_queue queue,
                                       const cl_command_properties_khr* properties,
                                       cl_mem srcBuffer, cl_mem dstImage, size_t srcOffset,
                                       const size_t* dstOrigin, const size_t* region,
                                       cl_uint numSyncPoints,
                                       const cl_sync_point_khr* syncPointList,
                                       cl_sync_point_khr* syncPoint,
                                       cl_mutable_command_khr* mutableHandle);
    cl_int CommandFillImageKHR(cl_command_buffer_khr commandBuffer, cl_command_queue queue,
                               const cl_command_properties_khr* properties, cl_mem image,
                               const void* fillColor, const size_t* origin, const size_t* region,
                               cl_uint numSyncPoints, const cl_sync_point_khr* syncPointList,
                               cl_sync_point_khr* syncPoint,
                               cl_mutable_command_khr* mutableHandle);
    cl_int CommandSVMMemcpyKHR(cl_command_buffer_khr commandBuffer, cl_command_queue queue,
                               const cl_command_properties_khr* properties, void* dst,
                               const void* src, size_t size, cl_uint numSyncPoints,
                               const cl_sync_point_khr* syncPointList,
                               cl_sync_point_khr* syncPoint,
                               cl_mutable_command_khr* mutableHandle);
    cl_int CommandSVMMemFillKHR(cl_command_buffer_khr commandBuffer, cl_command_queue queue,
                                const cl_command_properties_khr* properties, void* ptr,
                                const void* pattern, size_t patternSize, size_t size,
                                cl_uint numSyncPoints, const cl_sync_point_khr* syncPointList,
                                cl_sync_point_khr* syncPoint,
                                cl_mutable_command_khr* mutableHandle);
    cl_int CommandNDRangeKernelKHR(cl_command_buffer_khr commandBuffer, cl_command_queue queue,
                                   const cl_command_properties_khr* properties, cl_kernel kernel,
                                   cl_uint workDim, const size_t* globalWorkOffset,
                                   const size_t* globalWorkSize, const size_t* localWorkSize,
                                   cl_uint numSyncPoints, const cl_sync_point_khr* syncPointList,
                                   cl_sync_point_khr* syncPoint,
                                   cl_mutable_command_khr* mutableHandle);
    /// The checks every recording starts with: -1138, a queue given (-36),
    /// not recording (-59), a mutable handle asked for (-30). On success
    /// `queue` names the buffer's queue.
    cl_int CheckCommandBufferBeforeRecord(cl_command_buffer_khr buffer, cl_command_queue& queue,
                                          cl_mutable_command_khr* mutableHandle);
    /// The registered buffer of the handle, or empty; the handle is only
    /// compared.
    SharedPtr<CommandBuffer> getCommandBuffer(cl_command_buffer_khr buffer);

    /// The global size of a launch that gives none.
    static const size_t ZeroSize[3];

    EventsManager* GetEventsManager() const { return m_pEventsManager; }
    int GetOpenCLVersion() const { return m_iOpenCLVersion; }

private:
    using QueueMap = OCLObjectsMap<_cl_command_queue_int, _cl_context_int>;
    using CommandBufferMap = OCLObjectsMap<_cl_object, _cl_context_int>;

    /// Hands a recorded command to the buffer; deletes it when refused.
    cl_int RecordCommand(cl_command_buffer_khr buffer, std::unique_ptr<Command> command,
                         cl_uint numSyncPoints, const cl_sync_point_khr* syncPointList,
                         cl_sync_point_khr* syncPoint);

    /// Builds, initialises and enqueues a marker, barrier or wait command.
    template <class CommandClass>
    cl_int EnqueueRuntimeCommand(const SharedPtr<IOclCommandQueueBase>& queue, int kind,
                                 CommandClass* command, cl_uint count, const cl_event* list,
                                 cl_event* event, Utils::ApiLogger* logger);

    /// The queue, memory-object and context steps every buffer operation
    /// starts with: -36, -38 (also for an object that is not a buffer), -34.
    cl_int ResolveQueueAndBuffer(cl_command_queue queue, cl_mem buffer,
                                 SharedPtr<IOclCommandQueueBase>& queueOut,
                                 SharedPtr<MemoryObject>& bufferOut);
    /// The steps of a flat read or write before its command: host pointer
    /// and size, queue, object, context, host access, bounds, wait list.
    cl_int CheckHostTransfer(cl_command_queue queue, cl_mem buffer, size_t offset, size_t size,
                             const void* ptr, cl_mem_flags refusedFlags, cl_uint numEvents,
                             const cl_event* waitList, SharedPtr<IOclCommandQueueBase>& queueOut,
                             SharedPtr<MemoryObject>& bufferOut);
    /// The steps of a rectangular read or write before its command; the
    /// pitches are defaulted in place.
    cl_int CheckHostRectTransfer(cl_command_queue queue, cl_mem buffer,
                                 const size_t* bufferOrigin, const size_t* hostOrigin,
                                 const size_t* region, size_t& bufferRowPitch,
                                 size_t& bufferSlicePitch, size_t& hostRowPitch,
                                 size_t& hostSlicePitch, const void* ptr,
                                 cl_mem_flags refusedFlags,
                                 SharedPtr<IOclCommandQueueBase>& queueOut,
                                 SharedPtr<MemoryObject>& bufferOut);
    /// The queue, memory-object and context steps of the image operations:
    /// -36, -38 (also for an object that is no image), -34.
    cl_int ResolveQueueAndImage(cl_command_queue queue, cl_mem image,
                                SharedPtr<IOclCommandQueueBase>& queueOut,
                                SharedPtr<MemoryObject>& imageOut);
    /// -30 for a null origin or region, a region with an empty extent or
    /// whose bytes do not fit in size_t, or one outside the image.
    static cl_int CheckImageRegion(const MemoryObject& image, const size_t* origin,
                                   const size_t* region);
    /// The steps of an image read or write before its command: host pointer,
    /// queue, object, context, host access, region, host pitches, format.
    cl_int CheckImageTransfer(cl_command_queue queue, cl_mem image, const size_t* origin,
                              const size_t* region, size_t rowPitch, size_t slicePitch,
                              const void* ptr, cl_mem_flags refusedFlags,
                              SharedPtr<IOclCommandQueueBase>& queueOut,
                              SharedPtr<MemoryObject>& imageOut);
    /// Attaches, initialises and enqueues the command; destroys it when the
    /// queue did not take it.
    /// -57 unless the queue's events manager accepts the wait list.
    cl_int CheckEventList(const SharedPtr<IOclCommandQueueBase>& queue, cl_uint numEvents,
                          const cl_event* waitList);
    cl_int EnqueueGlobalVariableCopy(cl_command_queue queue, cl_program program,
                                     const char* name, bool blocking, size_t size, size_t offset,
                                     void* hostPtr, bool read, cl_uint numEvents,
                                     const cl_event* waitList, cl_event* event,
                                     Utils::ApiLogger* logger);
    /// The USM fill behind memset and fill, once the pattern passed.
    cl_int EnqueueUSMFillCommon(cl_command_queue queue, void* dst, const void* pattern,
                                size_t patternSize, size_t size, cl_uint numEvents,
                                const cl_event* waitList, cl_event* event,
                                Utils::ApiLogger* logger);
    static cl_int SubmitCommand(const SharedPtr<IOclCommandQueueBase>& queue, Command* command,
                                cl_bool blocking, cl_uint numEvents, const cl_event* waitList,
                                cl_event* event, Utils::ApiLogger* logger);
    /// -30 for a size of 0 before OpenCL 2.1.
    cl_int CheckZeroSize(size_t size) const;

    ContextModule* m_pContextModule;
    QueueMap* m_pOclCommandQueueMap = nullptr;
    CommandBufferMap* m_pOclCommandBufferMap = nullptr;
    EventsManager* m_pEventsManager = nullptr;
    ocl_entry_points* m_pOclEntryPoints = nullptr;
    ocl_prof_data* m_pProfData = nullptr;
    int m_iOpenCLVersion = 0;
    /// The configured largest work-group size, the bound of forced sizes.
    uint64_t m_deviceMaxWGSize = 8192;
    bool m_bEnableParallelCopy = true;
    std::shared_ptr<Utils::LoggerClient> m_pLoggerClient;
};

} // namespace Zemyx::OpenCL::Framework

#pragma once

// The commands that move data between host memory and memory objects, copy
// and fill memory objects, and map and unmap them. Each keeps its geometry,
// lists its memory objects with their access intent, creates the objects'
// device resources in Init and, in Execute, locks the objects on the device,
// fills its parameter block and submits one device command descriptor.

#include "enqueue_commands.h"

#include <array>
#include <atomic>

namespace Zemyx::OpenCL::Framework
{

/// The common base of reads, writes and copies.
class MemoryCommand : public Command
{
};

/// Reads a region of a memory object into host memory (device type 1).
class ReadMemObjCommand : public MemoryCommand
{
public:
    /// `hostOrigin` may be null (all 0). For an object that is not a buffer a
    /// zero host row pitch becomes region[0] × pixel size and a zero host
    /// slice pitch region[1] × host row pitch.
    ReadMemObjCommand(ocl_entry_points* entryPoints, const SharedPtr<MemoryObject>& object,
                      const size_t* origin, const size_t* region, size_t rowPitch,
                      size_t slicePitch, void* hostPtr, const size_t* hostOrigin,
                      size_t hostRowPitch, size_t hostSlicePitch,
                      cl_command_type type = CL_COMMAND_READ_MEM_OBJECT);

    /// A read with the same stored type, object, geometry and host memory.
    Command* clone() const override { return new ReadMemObjCommand(*this); }
    cl_int Init() override;
    cl_int Execute() override;
    cl_int CommandDone() override;
    int GetExecutionType() const override;

protected:
    cl_dev_cmd_param_rw m_rwParams{};
    SharedPtr<MemoryObject> m_pMemObj;
    size_t m_origin[3] = {};
    size_t m_region[3] = {};
    size_t m_rowPitch = 0;
    size_t m_slicePitch = 0;
    void* m_hostPtr = nullptr;
    size_t m_hostOrigin[3] = {};
    size_t m_hostRowPitch = 0;
    size_t m_hostSlicePitch = 0;
};

class ReadBufferCommand : public ReadMemObjCommand
{
public:
    ReadBufferCommand(ocl_entry_points* entryPoints, const SharedPtr<MemoryObject>& object,
                      const size_t* origin, const size_t* region, void* hostPtr);
};

class ReadBufferRectCommand : public ReadMemObjCommand
{
public:
    ReadBufferRectCommand(ocl_entry_points* entryPoints, const SharedPtr<MemoryObject>& object,
                          const size_t* bufferOrigin, const size_t* hostOrigin,
                          const size_t* region, size_t bufferRowPitch, size_t bufferSlicePitch,
                          size_t hostRowPitch, size_t hostSlicePitch, void* hostPtr);
};

class ReadImageCommand : public ReadMemObjCommand
{
public:
    /// The pitches are the host's; the image's own are used on the device.
    ReadImageCommand(ocl_entry_points* entryPoints, const SharedPtr<MemoryObject>& object,
                     const size_t* origin, const size_t* region, size_t rowPitch,
                     size_t slicePitch, void* hostPtr);
};

/// Writes host memory into a region of a memory object (device type 2).
///
/// With staging the host data is copied into a buffer of the command's own in
/// Init, so the application's memory is not read after the enqueue returns.
class WriteMemObjCommand : public MemoryCommand
{
public:
    /// For a buffer a zero host row pitch and a zero host slice pitch each
    /// become region[0]; otherwise as for reads.
    WriteMemObjCommand(ocl_entry_points* entryPoints, bool staging,
                       const SharedPtr<MemoryObject>& object, const size_t* origin,
                       const size_t* region, size_t rowPitch, size_t slicePitch,
                       const void* hostPtr, const size_t* hostOrigin, size_t hostRowPitch,
                       size_t hostSlicePitch, cl_command_type type = CL_COMMAND_WRITE_MEM_OBJECT);
    /// Copies all but a staging buffer: the copy stages its own in Init.
    WriteMemObjCommand(const WriteMemObjCommand& other);
    ~WriteMemObjCommand() override;

    /// A write with the same stored type, object, geometry and host memory.
    Command* clone() const override { return new WriteMemObjCommand(*this); }

    /// -6 when the staging buffer cannot be had; -30 when its size does not
    /// fit in size_t.
    cl_int Init() override;
    cl_int Execute() override;
    cl_int CommandDone() override;
    int GetExecutionType() const override { return 1; }

protected:
    /// The dimension count the device copies with.
    cl_uint TransferDimCount() const;
    void FreeStagingBuffer();

    cl_dev_cmd_param_rw m_rwParams{};
    SharedPtr<MemoryObject> m_pMemObj;
    size_t m_origin[3] = {};
    size_t m_region[3] = {};
    size_t m_rowPitch = 0;
    size_t m_slicePitch = 0;
    const void* m_hostPtr = nullptr;
    size_t m_hostOrigin[3] = {};
    size_t m_hostRowPitch = 0;
    size_t m_hostSlicePitch = 0;
    cl_uint m_staging = 0;
    /// 128-byte aligned, owned; freed once and cleared.
    void* m_stagingBuffer = nullptr;
    /// The size it was allocated with (its release depends on it).
    size_t m_stagingBytes = 0;
};

class WriteBufferCommand : public WriteMemObjCommand
{
public:
    WriteBufferCommand(ocl_entry_points* entryPoints, bool staging,
                       const SharedPtr<MemoryObject>& object, const size_t* origin,
                       const size_t* region, const void* hostPtr);
};

class WriteBufferRectCommand : public WriteMemObjCommand
{
public:
    WriteBufferRectCommand(ocl_entry_points* entryPoints, bool staging,
                           const SharedPtr<MemoryObject>& object, const size_t* bufferOrigin,
                           const size_t* hostOrigin, const size_t* region,
                           size_t bufferRowPitch, size_t bufferSlicePitch, size_t hostRowPitch,
                           size_t hostSlicePitch, const void* hostPtr);
};

class WriteImageCommand : public WriteMemObjCommand
{
public:
    /// The pitches are the host's.
    WriteImageCommand(ocl_entry_points* entryPoints, bool staging,
                      const SharedPtr<MemoryObject>& object, const size_t* origin,
                      const size_t* region, size_t rowPitch, size_t slicePitch,
                      const void* hostPtr);
};

/// Copies a region between two memory objects, or within one (device type 3).
/// The objects join the argument list in Init.
class CopyMemObjCommand : public MemoryCommand
{
public:
    CopyMemObjCommand(ocl_entry_points* entryPoints, const SharedPtr<MemoryObject>& source,
                      const SharedPtr<MemoryObject>& destination, const size_t* sourceOrigin,
                      const size_t* destinationOrigin, const size_t* region,
                      size_t sourceRowPitch, size_t sourceSlicePitch, size_t destinationRowPitch,
                      size_t destinationSlicePitch, cl_uint sourceDimCount,
                      cl_uint destinationDimCount, cl_command_type type);
    CopyMemObjCommand(const CopyMemObjCommand& other);

    /// A copy with the same stored type, objects and geometry.
    Command* clone() const override;
    cl_int Init() override;
    cl_int Execute() override;
    cl_int CommandDone() override;
    int GetExecutionType() const override;

    /// Fills the copy block with both objects' descriptors for `device` and
    /// submits it to the command's device.
    cl_int CopyOnDevice(const SharedPtr<FissionableDevice>& device);

protected:
    cl_dev_cmd_param_copy m_copyParams{};
    SharedPtr<MemoryObject> m_pSrcMemObj;
    SharedPtr<MemoryObject> m_pDstMemObj;
    size_t m_srcOrigin[3] = {};
    size_t m_dstOrigin[3] = {};
    size_t m_region[3] = {};
    size_t m_srcRowPitch = 0;
    size_t m_srcSlicePitch = 0;
    size_t m_dstRowPitch = 0;
    size_t m_dstSlicePitch = 0;
    cl_uint m_srcDimCount = 0;
    cl_uint m_dstDimCount = 0;
};

class CopyBufferCommand : public CopyMemObjCommand
{
public:
    CopyBufferCommand(ocl_entry_points* entryPoints, const SharedPtr<MemoryObject>& source,
                      const SharedPtr<MemoryObject>& destination, const size_t* sourceOrigin,
                      const size_t* destinationOrigin, const size_t* region);
};

class CopyBufferRectCommand : public CopyMemObjCommand
{
public:
    CopyBufferRectCommand(ocl_entry_points* entryPoints, const SharedPtr<MemoryObject>& source,
                          const SharedPtr<MemoryObject>& destination,
                          const size_t* sourceOrigin, const size_t* destinationOrigin,
                          const size_t* region, size_t sourceRowPitch, size_t sourceSlicePitch,
                          size_t destinationRowPitch, size_t destinationSlicePitch);
};

class CopyImageCommand : public CopyMemObjCommand
{
public:
    CopyImageCommand(ocl_entry_points* entryPoints, const SharedPtr<MemoryObject>& source,
                     const SharedPtr<MemoryObject>& destination, const size_t* sourceOrigin,
                     const size_t* destinationOrigin, const size_t* region);
};

class CopyBufferToImageCommand : public CopyMemObjCommand
{
public:
    CopyBufferToImageCommand(ocl_entry_points* entryPoints, const SharedPtr<MemoryObject>& buffer,
                             const SharedPtr<MemoryObject>& image, const size_t* sourceOrigin,
                             const size_t* destinationOrigin, const size_t* region);
};

class CopyImageToBufferCommand : public CopyMemObjCommand
{
public:
    /// Note the order: the region comes before the destination origin.
    CopyImageToBufferCommand(ocl_entry_points* entryPoints, const SharedPtr<MemoryObject>& image,
                             const SharedPtr<MemoryObject>& buffer, const size_t* sourceOrigin,
                             const size_t* region, const size_t* destinationOrigin);
};

/// Fills a region of a memory object with a pattern of up to 128 bytes
/// (device type 10).
class FillMemObjCommand : public Command
{
public:
    /// Copies the pattern (`patternSize` bytes, at most 128).
    FillMemObjCommand(ocl_entry_points* entryPoints, const SharedPtr<MemoryObject>& object,
                      const void* pattern, size_t patternSize, cl_uint dimCount,
                      const size_t* origin, const size_t* region, cl_command_type type);

    /// A failed device-resource creation is remembered: later Init and
    /// Execute calls answer it again.
    cl_int Init() override;
    cl_int Execute() override;
    cl_int CommandDone() override;
    int GetExecutionType() const override { return 1; }

protected:
    cl_dev_cmd_param_fill m_fillParams{};
    SharedPtr<MemoryObject> m_pMemObj;
    unsigned char m_pattern[128] = {};
    size_t m_patternSize = 0;
    cl_uint m_dimCount = 0;
    size_t m_origin[3] = {};
    size_t m_region[3] = {};
    cl_int m_storedError = CL_SUCCESS;
};

class FillBufferCommand : public FillMemObjCommand
{
public:
    /// One dimension: origin {offset, 0, 0}, region {size, 0, 0}.
    FillBufferCommand(ocl_entry_points* entryPoints, const SharedPtr<MemoryObject>& object,
                      const void* pattern, size_t patternSize, size_t offset, size_t size);
    Command* clone() const override { return new FillBufferCommand(*this); }
};

class FillImageCommand : public FillMemObjCommand
{
public:
    /// `element` is already in the image's format.
    FillImageCommand(ocl_entry_points* entryPoints, const SharedPtr<MemoryObject>& object,
                     const void* element, size_t elementSize, cl_uint dimCount,
                     const size_t* origin, const size_t* region);
    Command* clone() const override { return new FillImageCommand(*this); }
};

/// What maps and unmaps share: the object's mapped-region record, the device
/// that holds the mapping, and the hand-over of the record to that device.
class MappingCommand : public Command
{
public:
    /// 1 on the queue's device; 0 once the work went to another device.
    int GetExecutionType() const override { return m_executionKind.load(); }

protected:
    MappingCommand(const SharedPtr<MemoryObject>& object, cl_command_type type);
    /// The descriptor is released at the agent that received it.
    ~MappingCommand() override;

    /// Locks the object on the mapping device and hands it the record as
    /// device type `type`. When another device than the queue's holds the
    /// mapping, the command waits for that device's report as a runtime
    /// command: CL_COMMAND_NOT_READY, now and on every later Execute.
    cl_int ExecuteOnMappingDevice(cl_dev_cmd_type type);
    /// The device the object is locked on: the mapping's, else the queue's.
    const SharedPtr<FissionableDevice>& LockDevice() const
    {
        return m_pMappingDevice ? m_pMappingDevice : m_pDevice;
    }
    void SetMappingDevice(const ConstSharedPtr<FissionableDevice>& device);
    /// Completes and destroys a prefix or postfix this command still holds
    /// (it was never enqueued).
    static void DiscardHeldCommand(PrePostFixRuntimeCommand*& command);

    SharedPtr<MemoryObject> m_pMemObj;
    cl_dev_cmd_param_map* m_pMappedRegion = nullptr;
    SharedPtr<FissionableDevice> m_pMappingDevice;
    std::atomic<int> m_executionKind{1};
    /// Init succeeded and completion has not run: destruction undoes Init.
    bool m_bInitialized = false;
};

/// Maps a region of a memory object into host memory (device type 4). When
/// the host memory of the mapping is not the object's own storage, a postfix
/// runtime command copies the data to the host after the map.
class MapMemObjCommand : public MappingCommand
{
public:
    /// A null origin is 0 and a null region 1 in every dimension.
    MapMemObjCommand(ocl_entry_points* entryPoints, const SharedPtr<MemoryObject>& object,
                     cl_map_flags mapFlags, const size_t* origin, const size_t* region,
                     size_t* imageRowPitch, size_t* imageSlicePitch, cl_command_type type);
    ~MapMemObjCommand() override;

    /// -4 when the mapping cannot be made.
    cl_int Init() override;
    /// With a postfix: this command goes first, unblocking, and the postfix
    /// after it carries the caller's blocking flag and event. When the
    /// postfix cannot follow, the enqueue answers the failure, no event is
    /// handed out, and the mapping is released once this command is done;
    /// so is it after any other failure. The caller holds a reference to the
    /// command's event across the call (Command::EnqueueOrDestroy does).
    cl_int EnqueueSelf(cl_bool blocking, cl_uint numEvents, const cl_event* waitList,
                       cl_event* event, Utils::ApiLogger* logger) override;
    cl_int Execute() override { return ExecuteOnMappingDevice(CL_DEV_CMD_MAP); }
    cl_int CommandDone() override;
    /// Copies the mapped data to the host.
    cl_int PostfixExecute() override;

    /// The host address of the mapping; known after Init.
    void* GetMappedPtr() const { return m_hostPtr; }

protected:
    /// The mapping goes when this command is done; exactly one of the
    /// completion and the caller releases it.
    void ReleaseMappingWhenDone();

    /// EnqueueSelf without the hand-over of the object at its end.
    cl_int EnqueueWithPostfix(cl_bool blocking, cl_uint numEvents, const cl_event* waitList,
                              cl_event* event, Utils::ApiLogger* logger);

    /// Lets the object go once the enqueue, the completion and the postfix
    /// (when there is one) are all over; `stage` is the one now over.
    void DropObjectWhenOver(int stage);

    enum : int
    {
        kDone = 1,
        kReleaseWhenDone = 2,
        kEnqueueOver = 4,
        kCompletionOver = 8,
        kPostfixOver = 16,
    };

    cl_map_flags m_mapFlags = 0;
    size_t m_origin[3] = {};
    size_t m_region[3] = {1, 1, 1};
    size_t* m_pImageRowPitch = nullptr;
    size_t* m_pImageSlicePitch = nullptr;
    void* m_hostPtr = nullptr;
    PrePostFixRuntimeCommand* m_pPostfixCommand = nullptr;
    /// Init made a postfix: it copies from the object after the completion.
    bool m_bHasPostfix = false;
    std::atomic<int> m_releaseState{0};
};

class MapBufferCommand : public MapMemObjCommand
{
public:
    /// Origin {offset, 0, 0}, region {size, 1, 1}.
    MapBufferCommand(ocl_entry_points* entryPoints, const SharedPtr<MemoryObject>& object,
                     cl_map_flags mapFlags, size_t offset, size_t size);
};

class MapImageCommand : public MapMemObjCommand
{
public:
    MapImageCommand(ocl_entry_points* entryPoints, const SharedPtr<MemoryObject>& object,
                    cl_map_flags mapFlags, const size_t* origin, const size_t* region,
                    size_t* imageRowPitch, size_t* imageSlicePitch);
};

/// Unmaps a mapping (device type 5). When the host memory of the mapping is
/// not the object's own storage and the mapping could write, a prefix runtime
/// command copies the data back before the unmap.
class UnmapMemObjectCommand : public MappingCommand
{
public:
    UnmapMemObjectCommand(ocl_entry_points* entryPoints, const SharedPtr<MemoryObject>& object,
                          void* mappedPtr);
    ~UnmapMemObjectCommand() override;

    /// The object's error when the pointer is no live mapping of it.
    cl_int Init() override;
    /// With a prefix: the prefix goes first with the caller's wait list, this
    /// command after it with the caller's blocking flag and event. A refused
    /// unmap leaves the mapping as it was.
    cl_int EnqueueSelf(cl_bool blocking, cl_uint numEvents, const cl_event* waitList,
                       cl_event* event, Utils::ApiLogger* logger) override;
    cl_int Execute() override { return ExecuteOnMappingDevice(CL_DEV_CMD_UNMAP); }
    cl_int CommandDone() override;
    /// Copies the host data back into the object.
    cl_int PrefixExecute() override;

protected:
    void* m_mappedPtr = nullptr;
    PrePostFixRuntimeCommand* m_pPrefixCommand = nullptr;
    /// The unmap was refused: completion gives the mapping back instead of
    /// releasing it.
    bool m_bUndoWhenDone = false;
};

} // namespace Zemyx::OpenCL::Framework

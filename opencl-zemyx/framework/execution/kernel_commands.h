#pragma once

// The commands that run code on the device: kernels over an ND-range, tasks,
// and application-supplied native functions.

#include "enqueue_commands.h"

#include <vector>

namespace Zemyx::OpenCL::Framework
{

class DeviceKernel;
class Kernel;

/// Runs a compiled kernel over an ND-range (device type 6). Init checks the
/// launch against the kernel and the device and builds everything the device
/// reads: a copy of the kernel's argument buffer, as it is at enqueue time,
/// with the device descriptor of every memory-object argument in its slot,
/// and the kernel parameter block. With no local size the block carries
/// zeros and the device chooses.
class NDRangeKernelCommand : public Command
{
public:
    /// Each array may be null (then 0); the first `workDim` values count.
    NDRangeKernelCommand(ocl_entry_points* entryPoints, const SharedPtr<Kernel>& kernel,
                         cl_uint workDim, const size_t* globalWorkOffset,
                         const size_t* globalWorkSize, const size_t* localWorkSize);
    /// A copy for a command buffer: the geometry, the kernel and the block;
    /// never an argument buffer or descriptors of the source (they are made
    /// by Init and belong to the command that made them).
    NDRangeKernelCommand(const NDRangeKernelCommand& other);
    ~NDRangeKernelCommand() override;

    /// A command and its argument buffer in one allocation: room for the
    /// kernel's argument buffer, at the kernel's alignment, behind the object.
    static NDRangeKernelCommand* Create(ocl_entry_points* entryPoints,
                                        const SharedPtr<Kernel>& kernel, cl_uint workDim,
                                        const size_t* globalWorkOffset,
                                        const size_t* globalWorkSize,
                                        const size_t* localWorkSize);
    /// Every command of this family lives in an aligned block of this
    /// file's own (malloc's address kept before it), freed only by this
    /// delete; one made by plain new has no room behind it, and Init
    /// allocates its argument buffer apart.
    static void* operator new(size_t size);
    static void operator delete(void* block);

    Command* clone() const override { return new NDRangeKernelCommand(*this); }
    /// In order: -45, -59, -54, -55, -56, -5, -6, -52, and the errors of the
    /// memory objects' device resources and descriptors.
    cl_int Init() override;
    cl_int Execute() override;
    cl_int CommandDone() override;
    int GetExecutionType() const override { return 1; }
    /// The kernel's name for an ND-range; the type's tracing name otherwise.
    const char* PROF_GetCommandName() const override;

    /// What the device receives; filled by Init.
    const cl_dev_cmd_param_kernel& GetKernelParams() const { return m_kernelParams; }

    /// The memory objects that `kernel`'s memory-object arguments name now, in
    /// the order of the prototype's list (null where the slot holds a pointer
    /// argument or no object). -52 when an argument names no memory object of
    /// the kernel's context; -6 without memory.
    static cl_int ResolveMemoryArguments(const Kernel& kernel,
                                         std::vector<SharedPtr<MemoryObject>>& objects);
    /// Keeps `objects` (resolved from this command's kernel, or from the
    /// kernel it is a copy of) for a launch that runs later than the
    /// application may keep its handles, a recorded launch: Init and the
    /// copies' Init use them instead of looking the handles up again.
    void HoldMemoryArguments(std::vector<SharedPtr<MemoryObject>> objects)
    {
        m_heldArguments = std::move(objects);
    }

protected:
    /// The room a command block holds behind the object.
    struct InlineRoom
    {
        char* arguments = nullptr;
        size_t argumentCapacity = 0;
        char* views = nullptr;
        size_t viewCapacity = 0;
    };
    /// A block of `objectSize` bytes followed by the kernel's argument buffer
    /// and room for the device view of each pointer argument the kernel has
    /// now; `room` says where they go. Null when the sizes do not fit in
    /// size_t or memory is short.
    static void* AllocateWithArguments(size_t objectSize, const Kernel& kernel, InlineRoom* room);
    void AdoptInlineRoom(const InlineRoom& room) { m_inline = room; }
    void FreeLaunchResources();
    /// Room for `count` pointer-argument views: the block's, or one
    /// allocation of its own when the block has too little.
    bool ReserveViews(size_t count);

    cl_dev_cmd_param_kernel m_kernelParams{};
    SharedPtr<Kernel> m_pKernel;
    const DeviceKernel* m_pDeviceKernel = nullptr;
    cl_uint m_workDim = 0;
    size_t m_globalOffset[3] = {};
    size_t m_globalSize[3] = {};
    size_t m_localSize[3] = {};
    std::vector<IOCLDevMemoryObject*> m_svmDescriptors;
    std::vector<IOCLDevMemoryObject*> m_usmDescriptors;
    /// From Init until CommandDone: the room behind the object, or a block of
    /// its own (posix_memalign) when that does not fit.
    void* m_argumentBuffer = nullptr;
    /// The device views of the SVM and USM pointer arguments, built by Init
    /// one after another in m_viewStorage (the block's room, or a block of
    /// its own) and ended by FreeLaunchResources.
    char* m_viewStorage = nullptr;
    size_t m_viewCount = 0;
    InlineRoom m_inline;
    /// Set by HoldMemoryArguments, as ResolveMemoryArguments gives them: one
    /// per memory-object argument, so empty exactly when nothing is held or
    /// there is nothing to hold.
    std::vector<SharedPtr<MemoryObject>> m_heldArguments;
};

/// A kernel run as one work-item: work dimension 1, global and local size 1.
class TaskCommand : public NDRangeKernelCommand
{
public:
    TaskCommand(ocl_entry_points* entryPoints, const SharedPtr<Kernel>& kernel);
    /// A task and its argument buffer in one allocation.
    static TaskCommand* Create(ocl_entry_points* entryPoints, const SharedPtr<Kernel>& kernel);
};

/// Runs an application's host function on the device (device type 8). Init
/// copies the application's argument block, so the application may reuse it
/// once the enqueue returns; each memory object's slot in the copy holds the
/// address of the object's device descriptor.
class NativeKernelCommand : public Command
{
public:
    /// Takes over `memObjects` (allocated with new[]): freed in CommandDone,
    /// or with the command when it never completed.
    /// `memLocations[i]` is where handle i stands in the application's block.
    NativeKernelCommand(ocl_entry_points* entryPoints, void(CL_CALLBACK* function)(void*),
                        void* args, size_t argsSize, cl_uint numMemObjects,
                        SharedPtr<MemoryObject>* memObjects, const void** memLocations);
    ~NativeKernelCommand() override;

    /// -30 when a memory object's location does not leave a whole pointer
    /// inside the block; -6 without memory for the copy.
    cl_int Init() override;
    cl_int Execute() override;
    cl_int CommandDone() override;
    int GetExecutionType() const override { return 1; }

private:
    void FreeArgumentCopy();

    cl_dev_cmd_param_native m_nativeParams{};
    void(CL_CALLBACK* m_function)(void*);
    void* m_args;
    size_t m_argsSize;
    cl_uint m_numMemObjects;
    SharedPtr<MemoryObject>* m_memObjects;
    const void** m_memLocations;
    char* m_argsCopy = nullptr;
    uint64_t* m_memOffsets = nullptr;
};

} // namespace Zemyx::OpenCL::Framework

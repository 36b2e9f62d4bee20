#pragma once

// The commands that run code on the device: application-supplied native
// functions.

#include "enqueue_commands.h"

namespace Zemyx::OpenCL::Framework
{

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

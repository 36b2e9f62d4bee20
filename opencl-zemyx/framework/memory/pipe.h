#pragma once

#include "GenericMemObj.h"
#include "kernel_abi/pipe_header.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace Zemyx::OpenCL::Framework
{

/// A pipe: a one-dimensional memory object holding a 128-byte control header
/// (pipe_header.h: maximum packets + 1 in its first 32-bit word, then the
/// packet size, the period of the positions and the address of the slot
/// words, for readers and again for writers; positions 0, no slot seen
/// ready) followed by the packet storage. The slot words (one per packet)
/// live beside the storage, which may be the application's, for the pipe's
/// whole life.
class Pipe : public GenericMemObject
{
public:
    static constexpr size_t kHeaderSize = ZEMYX_PIPE_HEADER_SIZE;

    Pipe(SharedPtr<Context> context, cl_mem_object_type type) : GenericMemObject(context, type) {}
    const char* GetTypeName() const override { return "Pipe"; }

    /// The bytes of a pipe's storage: packet size × maximum packets + the
    /// header. Two 32-bit factors and the header always fit in 64 bits.
    static uint64_t StorageSize(cl_uint packetSize, cl_uint maxPackets)
    {
        return uint64_t{packetSize} * maxPackets + kHeaderSize;
    }

    /// Storage of StorageSize bytes, in `hostPtr` when given.
    cl_int Initialize(cl_mem_flags flags, cl_uint packetSize, cl_uint maxPackets, void* hostPtr);
    cl_int GetPipeInfo(cl_pipe_info name, size_t valueSize, void* value, size_t* sizeRet) const;

private:
    using GenericMemObject::Initialize;

    cl_uint m_uiPacketSize = 0;
    cl_uint m_uiMaxPackets = 0;
    struct FreeSlots
    {
        void operator()(uint64_t* slots) const { std::free(slots); }
    };
    /// Zeroed by the allocator (every slot free for lap 0): a large table
    /// takes no pages until the kernels use its slots.
    std::unique_ptr<uint64_t[], FreeSlots> m_slots;
};

} // namespace Zemyx::OpenCL::Framework

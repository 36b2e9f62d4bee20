#include "pipe.h"

#include "CheckedArithmetic.h"
#include "InfoAnswer.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace Zemyx::OpenCL::Framework
{

cl_int Pipe::Initialize(cl_mem_flags flags, cl_uint packetSize, cl_uint maxPackets, void* hostPtr)
{
    m_uiPacketSize = packetSize;
    m_uiMaxPackets = maxPackets;
    if ((flags & CL_MEM_WRITE_ONLY) && (flags & CL_MEM_HOST_WRITE_ONLY))
        return CL_INVALID_VALUE;
    if ((flags & CL_MEM_READ_ONLY) && (flags & CL_MEM_HOST_READ_ONLY))
        return CL_INVALID_VALUE;
    // The header's first word holds the capacity plus one in 32 bits.
    if (maxPackets == std::numeric_limits<uint32_t>::max())
        return CL_INVALID_PIPE_SIZE;

    const size_t size = static_cast<size_t>(StorageSize(packetSize, maxPackets));
    if (hostPtr)
        flags |= CL_MEM_USE_HOST_PTR;
    const cl_int result =
        GenericMemObject::Initialize(flags, nullptr, 1, &size, nullptr, hostPtr, 0, 0);
    if (result < 0)
        return result;

    // The kernel-side functions keep the state of every slot in a word of
    // its own.
    m_slots.reset(static_cast<uint64_t*>(std::calloc(maxPackets, sizeof(uint64_t))));
    if (!m_slots)
        return CL_OUT_OF_HOST_MEMORY;

    IOCLDevBackingStore* store = nullptr;
    GetBackingStore(CL_DEV_BS_GET_ALWAYS, &store);
    // The packet size goes with the capacity: the kernel-side functions
    // refuse a packet type larger than the slots.
    zemyx_pipe_header header = {};
    header.end = maxPackets + 1;
    header.packet_size = header.write_packet_size = packetSize;
    header.write_capacity = maxPackets;
    header.period = header.write_period = ZEMYX_PIPE_PERIOD(maxPackets);
    header.slots = header.write_slots = reinterpret_cast<uintptr_t>(m_slots.get());
    std::memcpy(store->GetRawData(), &header, sizeof(header));
    return CL_SUCCESS;
}

cl_int Pipe::GetPipeInfo(cl_pipe_info name, size_t valueSize, void* value, size_t* sizeRet) const
{
    cl_uint answer = 0;
    size_t size = sizeof(cl_uint);
    switch (name)
    {
    case CL_PIPE_PACKET_SIZE:
        answer = m_uiPacketSize;
        break;
    case CL_PIPE_MAX_PACKETS:
        answer = m_uiMaxPackets;
        break;
    case CL_PIPE_PROPERTIES:
        size = 0;
        break;
    default:
        return CL_INVALID_VALUE;
    }
    return AnswerInfoValue(&answer, size, valueSize, value, sizeRet);
}

} // namespace Zemyx::OpenCL::Framework

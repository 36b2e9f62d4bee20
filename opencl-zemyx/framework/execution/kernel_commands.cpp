/*
 * Turns kernel launches, single-task launches and native function calls into parameter records
 * that a device agent can run. Create tries to place a kernel command, its argument buffer and its
 * pointer views in one block, and falls back to separate allocations when that fails. Init then
 * checks the launch against the device, snapshots the arguments and replaces memory handles with
 * device descriptors. Execute acquires the memory objects and submits the record, and CommandDone
 * relinquishes them and frees the launch storage. Init has to succeed before Execute, because
 * Execute submits what Init stored in the members.
 */
#include "kernel_commands.h"

#include "BlockRecycler.h"
#include "CheckedArithmetic.h"
#include "Kernel.h"
#include "SharedPointerArg.h"
#include "ocl_command_queue_base.h"

#include <CL/cl_ext_zemyx.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Zemyx::OpenCL::Framework
{

namespace
{
// Copies at most three entries, so a larger count cannot write past a three-entry array. A null
// source stands for zeros: count 2 with null sets to[0] and to[1] to 0 and leaves to[2] untouched.
void CopyFirst(size_t* to, const size_t* from, cl_uint count)
{
    for (cl_uint i = 0; i < count && i < 3; ++i)
        to[i] = from != nullptr ? from[i] : 0;
}
} // namespace

// ---------------------------------------------------------------------------
// ND-range and task
// ---------------------------------------------------------------------------

NDRangeKernelCommand::NDRangeKernelCommand(ocl_entry_points*, const SharedPtr<Kernel>& kernel,
                                           cl_uint workDim, const size_t* globalWorkOffset,
                                           const size_t* globalWorkSize,
                                           const size_t* localWorkSize)
    : m_pKernel(kernel), m_workDim(workDim)
{
    m_commandType = CL_COMMAND_NDRANGE_KERNEL;
    CopyFirst(m_globalOffset, globalWorkOffset, workDim);
    CopyFirst(m_globalSize, globalWorkSize, workDim);
    CopyFirst(m_localSize, localWorkSize, workDim);
}

// Copies the launch description but none of the launch storage. arg_values has to be cleared
// because it points into a buffer that the other command owns and frees; sharing it would leave
// the copy with a dangling pointer.
NDRangeKernelCommand::NDRangeKernelCommand(const NDRangeKernelCommand& other)
    : Command(other), m_kernelParams(other.m_kernelParams), m_pKernel(other.m_pKernel),
      m_pDeviceKernel(other.m_pDeviceKernel), m_workDim(other.m_workDim),
      m_svmDescriptors(other.m_svmDescriptors), m_usmDescriptors(other.m_usmDescriptors),
      m_heldArguments(other.m_heldArguments)
{
    // The copy has no room of its own behind it; Init allocates.
    std::memcpy(m_globalOffset, other.m_globalOffset, sizeof(m_globalOffset));
    std::memcpy(m_globalSize, other.m_globalSize, sizeof(m_globalSize));
    std::memcpy(m_localSize, other.m_localSize, sizeof(m_localSize));
    m_kernelParams.arg_values = nullptr;
    m_kernelParams.arg_size = 0;
}

// Covers commands that never reached CommandDone. After CommandDone the pointers are null and the
// view count is 0, so this second call does nothing.
NDRangeKernelCommand::~NDRangeKernelCommand() { FreeLaunchResources(); }

namespace
{
/// The alignment of a command block: the object's, and the argument
/// buffer's behind it.
size_t BlockAlignment(size_t argumentAlignment)
{
    // An argument alignment of 0 or 4 gives the plain maximum alignment, while 64 gives 64. The
    // object at the start of the block needs the first, the argument buffer the second.
    return std::max<size_t>(alignof(std::max_align_t), argumentAlignment);
}

/// Command blocks up to these sizes, padding included, are recycled: a
/// launch of a few arguments fits the smaller, one with a wide argument
/// buffer or many pointer views the larger.
constexpr size_t kSmallBlockSize = 1024;
constexpr size_t kLargeBlockSize = 2048;
using SmallCommandBlocks = Utils::BlockRecycler<kSmallBlockSize>;
using LargeCommandBlocks = Utils::BlockRecycler<kLargeBlockSize>;

/// A block of `size` bytes at `alignment` (a power of two of at least
/// malloc's), with the plain allocation's address in the word before it and
/// that allocation's size in the word before that. A command block is made
/// on the enqueuing thread and usually freed on a worker: small ones go
/// round through a recycler, larger ones are plain allocations (the C
/// library's aligned allocation splits a larger block on every call).
void* AlignedBlock(size_t alignment, size_t size)
{
    static_assert(alignof(std::max_align_t) >= 2 * sizeof(void*),
                  "room for the plain allocation's address and size");
    // The padding is one full alignment because the block start may move that far. With size 900
    // and alignment 16, padded is 916.
    size_t padded = 0;
    if (!CheckedAdd(size, alignment, padded))
        return nullptr;
    char* raw = nullptr;
    // padded is replaced by the recycler's block size, since FreeAlignedBlock picks the way back
    // by that number alone. A need of 916 is recorded as 1024 and one of 1116 as 2048, while 2056
    // stays 2056 and goes to operator new. Plain allocations are therefore above kLargeBlockSize
    // and cannot be mistaken for recycled ones.
    if (padded <= kLargeBlockSize)
    {
        try
        {
            if (padded <= kSmallBlockSize)
            {
                raw = static_cast<char*>(SmallCommandBlocks::Instance().Take());
                padded = kSmallBlockSize;
            }
            else
            {
                raw = static_cast<char*>(LargeCommandBlocks::Instance().Take());
                padded = kLargeBlockSize;
            }
        }
        catch (const std::bad_alloc&)
        {
            // Reports exhaustion the same way as the nothrow allocation below, so callers have one
            // failure to test for.
            return nullptr;
        }
    }
    else
    {
        raw = static_cast<char*>(::operator new(padded, std::nothrow));
    }
    if (raw == nullptr)
        return nullptr;
    // At least 16 bytes past `raw` (the plain alignment), at most `alignment`.
    char* block = raw + (alignment - reinterpret_cast<uintptr_t>(raw) % alignment);
    // Example with 8-byte pointers: raw at 0x1010 and alignment 64 give a remainder of 16, a shift
    // of 48 and a block at 0x1040, with raw stored at 0x1038 and padded at 0x1030. A raw already
    // on the boundary still moves by a full 64, which keeps room for the two words.
    std::memcpy(block - sizeof(void*), &raw, sizeof(void*));
    std::memcpy(block - 2 * sizeof(void*), &padded, sizeof(padded));
    return block;
}

// Accepts only pointers that AlignedBlock returned, because it reads the two words in front of the
// block. The object must already be destroyed.
void FreeAlignedBlock(void* block)
{
    if (block == nullptr)
        return;
    void* raw = nullptr;
    size_t padded = 0;
    std::memcpy(&raw, static_cast<char*>(block) - sizeof(void*), sizeof(void*));
    std::memcpy(&padded, static_cast<char*>(block) - 2 * sizeof(void*), sizeof(padded));
    if (padded == kSmallBlockSize)
        SmallCommandBlocks::Instance().Give(raw);
    else if (padded == kLargeBlockSize)
        LargeCommandBlocks::Instance().Give(raw);
    else
        ::operator delete(raw);
}
} // namespace

// Serves the plain new expressions that Create falls back to. It writes the same two words as
// AllocateWithArguments, so one operator delete frees a command whichever way it was made,
// TaskCommand included.
void* NDRangeKernelCommand::operator new(size_t size)
{
    if (void* block = AlignedBlock(BlockAlignment(0), size))
        return block;
    throw std::bad_alloc();
}

void NDRangeKernelCommand::operator delete(void* block) { FreeAlignedBlock(block); }

namespace
{
constexpr size_t kViewSize = SharedPointerArg::kDeviceViewSize;
static_assert(SharedPointerArg::kDeviceViewAlignment <= alignof(std::max_align_t),
              "a view slot of a command block or of malloc is aligned for a view");
// View i lies at i * kViewSize, so a size that is not a multiple of the alignment would misalign
// each odd view at least.
static_assert(kViewSize % SharedPointerArg::kDeviceViewAlignment == 0,
              "views placed one after another stay aligned");

// Counts the memory arguments that are set as pointers and so need a view slot. The index is
// checked against the argument count before GetKernelArg is called with it.
size_t CountPointerArguments(const Kernel& kernel)
{
    const std::vector<unsigned>& indexes = kernel.GetPrototype().memoryObjectArgumentIndices;
    return static_cast<size_t>(std::count_if(indexes.begin(), indexes.end(), [&](unsigned index) {
        return index < kernel.GetKernelArgsCount() &&
               kernel.GetKernelArg(index).GetPointerArg() != nullptr;
    }));
}

/// `value` rounded up to the power of two `alignment`; false on overflow.
bool AlignUp(size_t value, size_t alignment, size_t& out)
{
    // Adding alignment - 1 and masking rounds up: 13 at alignment 8 becomes 20, then 16, while 16
    // becomes 23 and stays 16. Only the addition can overflow.
    if (!CheckedAdd(value, alignment - 1, out))
        return false;
    out &= ~(alignment - 1);
    return true;
}
} // namespace

// Lays out object, argument buffer and view slots in one allocation and reports the two rooms
// through `room`. For an object of 600 bytes, alignment 64, 100 argument bytes, two pointer
// arguments and a 16-byte maximum alignment, the arguments start at 640, their end at 740 is
// rounded to 752 for the views, and the total is 752 + 2 * kViewSize. On failure it returns null
// and leaves `room` untouched.
void* NDRangeKernelCommand::AllocateWithArguments(size_t objectSize, const Kernel& kernel,
                                                  InlineRoom* room)
{
    const size_t alignment = BlockAlignment(kernel.GetArgumentBufferAlignment());
    const size_t bytes = kernel.GetArgumentBufferSize();
    const size_t views = CountPointerArguments(kernel);
    size_t argumentsAt = 0;
    size_t viewsAt = 0;
    size_t viewBytes = 0;
    size_t total = 0;
    // AlignUp masks with alignment - 1, which is only meaningful for a power of two, so that test
    // comes first. Each later sum uses the result of the one before it, and any overflow ends the
    // chain.
    if ((alignment & (alignment - 1)) != 0 || !AlignUp(objectSize, alignment, argumentsAt) ||
        !CheckedAdd(argumentsAt, bytes, viewsAt) ||
        !AlignUp(viewsAt, alignof(std::max_align_t), viewsAt) ||
        !CheckedMul(views, kViewSize, viewBytes) || !CheckedAdd(viewsAt, viewBytes, total))
        return nullptr;
    void* block = AlignedBlock(alignment, total);
    if (block == nullptr)
        return nullptr;
    room->arguments = static_cast<char*>(block) + argumentsAt;
    // The capacities record what the kernel needed at this moment. Init compares them with what it
    // needs then and allocates separately if the room is too small.
    room->argumentCapacity = bytes;
    room->views = views != 0 ? static_cast<char*>(block) + viewsAt : nullptr;
    room->viewCapacity = views;
    return block;
}

NDRangeKernelCommand* NDRangeKernelCommand::Create(ocl_entry_points* entryPoints,
                                                   const SharedPtr<Kernel>& kernel,
                                                   cl_uint workDim,
                                                   const size_t* globalWorkOffset,
                                                   const size_t* globalWorkSize,
                                                   const size_t* localWorkSize)
{
    InlineRoom room;
    void* block = AllocateWithArguments(sizeof(NDRangeKernelCommand), *kernel, &room);
    // Without a block the command is still usable: its room stays unset and Init takes the buffers
    // from the heap. If this allocation fails as well, operator new throws std::bad_alloc.
    if (block == nullptr)
        return new NDRangeKernelCommand(entryPoints, kernel, workDim, globalWorkOffset,
                                        globalWorkSize, localWorkSize);
    // The global placement form has to be named with ::, since the class's own operator new hides
    // it.
    auto* command = ::new (block) NDRangeKernelCommand(entryPoints, kernel, workDim,
                                                       globalWorkOffset, globalWorkSize,
                                                       localWorkSize);
    command->AdoptInlineRoom(room);
    return command;
}

// Frees the argument buffer and the pointer views and resets the members, so it can be called
// repeatedly: from a failing Init, from CommandDone and from the destructor. Storage inside the
// command block must not go to free(), as it is released together with the object; hence the
// comparisons with m_inline.
void NDRangeKernelCommand::FreeLaunchResources()
{
    if (m_argumentBuffer != m_inline.arguments)
        std::free(m_argumentBuffer);
    m_argumentBuffer = nullptr;
    // Views were constructed in raw storage, so they need explicit destruction before that storage
    // goes. Only the first m_viewCount slots hold a view; after a failure part way through Init,
    // the slots behind them were never constructed.
    for (size_t i = 0; i < m_viewCount; ++i)
        SharedPointerArg::DestroyDeviceView(
            std::launder(reinterpret_cast<SharedPointerArg::PointerArgDevMemoryObject*>(
                m_viewStorage + i * kViewSize)));
    m_viewCount = 0;
    if (m_viewStorage != m_inline.views)
        std::free(m_viewStorage);
    m_viewStorage = nullptr;
}

// Picks the storage for `count` views: none for 0, the room in the command block if it is large
// enough, otherwise the heap. The heap case arises for a command without a block, or when more
// arguments are pointers than when the block was sized.
bool NDRangeKernelCommand::ReserveViews(size_t count)
{
    if (count == 0)
        return true;
    if (count <= m_inline.viewCapacity)
    {
        m_viewStorage = m_inline.views;
        return true;
    }
    size_t bytes = 0;
    if (!CheckedMul(count, kViewSize, bytes))
        return false;
    // malloc's alignment is enough for a view, which the static_assert on kDeviceViewAlignment
    // guarantees.
    m_viewStorage = static_cast<char*>(std::malloc(bytes));
    return m_viewStorage != nullptr;
}

// Looks up the memory objects behind the kernel's current arguments. The result has one entry per
// index in memoryObjectArgumentIndices, in that order, with an empty entry for a pointer argument
// or a null handle. Leaving those out would shift later entries, and Init reads m_heldArguments by
// position.
cl_int NDRangeKernelCommand::ResolveMemoryArguments(const Kernel& kernel,
                                                    std::vector<SharedPtr<MemoryObject>>& objects)
{
    const SharedPtr<Context>& context = kernel.GetContext();
    const std::vector<unsigned>& memoryArguments = kernel.GetPrototype().memoryObjectArgumentIndices;
    const char* arguments = static_cast<const char*>(kernel.GetArgumentBuffer());
    std::vector<SharedPtr<MemoryObject>> resolved;
    try
    {
        // With the full capacity reserved, the push_back calls below do not reallocate, so this is
        // the only step on the list that can run out of memory.
        resolved.reserve(memoryArguments.size());
    }
    catch (const std::bad_alloc&)
    {
        return CL_OUT_OF_HOST_MEMORY;
    }
    for (unsigned index : memoryArguments)
    {
        const KernelArg& argument = kernel.GetKernelArg(index);
        SharedPtr<MemoryObject> object;
        if (argument.GetPointerArg() == nullptr)
        {
            cl_mem handle = nullptr;
            // The argument buffer is raw bytes and the offset need not suit a pointer, so the
            // handle is copied out instead of read through a cast.
            std::memcpy(&handle, arguments + argument.GetOffset(), sizeof(handle));
            if (handle != nullptr)
            {
                object = context ? context->GetMemObject(handle) : SharedPtr<MemoryObject>();
                if (!object)
                    return CL_INVALID_KERNEL_ARGS;
            }
        }
        resolved.push_back(std::move(object));
    }
    // `objects` changes only here, so a failed call leaves the caller's list as it was.
    objects = std::move(resolved);
    return CL_SUCCESS;
}

// Only ND-range commands show the kernel's name; a TaskCommand has another command type and takes
// the base class's name.
const char* NDRangeKernelCommand::PROF_GetCommandName() const
{
    if (m_commandType == CL_COMMAND_NDRANGE_KERNEL && m_pKernel)
        return m_pKernel->GetName().c_str();
    return Command::PROF_GetCommandName();
}

// Validates the launch first and builds the argument buffer last. Returns before the buffer exists
// have no launch storage to undo, while the failures after it go through FreeLaunchResources.
cl_int NDRangeKernelCommand::Init()
{
    m_pDeviceKernel = m_pKernel->GetDeviceKernel(m_pDevice.GetPtr());
    if (m_pDeviceKernel == nullptr)
        return CL_INVALID_PROGRAM_EXECUTABLE;

    cl_ulong svmCapabilities = 0;
    if (m_pDevice->GetSVMCapabilities(&svmCapabilities))
    {
        if (m_pKernel->IsSvmFineGrainSystem() &&
            (svmCapabilities & CL_DEVICE_SVM_FINE_GRAIN_SYSTEM) == 0)
            return CL_INVALID_OPERATION;
        std::vector<SharedPtr<SVMBuffer>> buffers;
        m_pKernel->GetNonArgSvmBuffers(buffers);
        // The list gets its full size before descriptors are written into it, because
        // m_kernelParams later points straight at its elements. Resizing it after that would leave
        // the record with a stale pointer.
        m_svmDescriptors.assign(buffers.size(), nullptr);
        for (size_t i = 0; i < buffers.size(); ++i)
        {
            AddToMemoryObjectArgList(m_MemOclObjects, buffers[i].GetPtr(),
                                     MemoryObject::MEMOBJ_READ_WRITE);
            const cl_int result = GetMemObjectDescriptor(buffers[i], &m_svmDescriptors[i]);
            if (result < 0)
                return result;
        }
    }

    const cl_ulong crossDevice =
        m_pDevice->GetUSMCapabilities(CL_DEVICE_CROSS_DEVICE_SHARED_MEM_CAPABILITIES_ZEMYX);
    const uint32_t queueContextId = m_pCommandQueue->GetContextId();
    std::vector<SharedPtr<USMBuffer>> usmBuffers;
    m_pKernel->GetNonArgUsmBuffers(usmBuffers);
    // An allocation the kernel reaches indirectly needs the kernel's
    // indirect-access flag of its type and the device's capability for it,
    // and one tied to another device cross-device sharing.
    m_usmDescriptors.clear();
    for (const SharedPtr<USMBuffer>& allocation : usmBuffers)
    {
        // Starts as refused, so an allocation type that none of the cases names ends in
        // CL_INVALID_OPERATION.
        bool allowed = false;
        switch (allocation->GetAllocType())
        {
        case CL_MEM_TYPE_HOST_ZEMYX:
            allowed = m_pKernel->IsUsmIndirectHost() &&
                      m_pDevice->GetUSMCapabilities(CL_DEVICE_HOST_MEM_CAPABILITIES_ZEMYX) != 0;
            break;
        case CL_MEM_TYPE_DEVICE_ZEMYX:
            allowed = m_pKernel->IsUsmIndirectDevice() &&
                      m_pDevice->GetUSMCapabilities(CL_DEVICE_DEVICE_MEM_CAPABILITIES_ZEMYX) != 0;
            break;
        case CL_MEM_TYPE_SHARED_ZEMYX:
            allowed = m_pKernel->IsUsmIndirectShared() &&
                      m_pDevice->GetUSMCapabilities(
                          CL_DEVICE_SINGLE_DEVICE_SHARED_MEM_CAPABILITIES_ZEMYX) != 0;
            break;
        default:
            break;
        }
        // An allocation tied to no device, or to this one, passes. One tied to another device
        // passes only if crossDevice is nonzero.
        const cl_device_id tiedTo = allocation->GetDevice();
        if (tiedTo != nullptr && tiedTo != m_pDevice->GetHandle() && crossDevice == 0)
            allowed = false;
        if (!allowed)
            return CL_INVALID_OPERATION;
        AddToMemoryObjectArgList(m_MemOclObjects, allocation.GetPtr(),
                                 MemoryObject::MEMOBJ_READ_WRITE);
        IOCLDevMemoryObject* descriptor = nullptr;
        const cl_int result = GetMemObjectDescriptor(allocation, &descriptor);
        if (result < 0)
            return result;
        m_usmDescriptors.push_back(descriptor);
    }
    // Allocations set directly as arguments need no indirect-access flag. Without cross-device
    // sharing they must belong to the queue's context; one with no context at all is refused too.
    for (const auto& [index, allocation] : m_pKernel->GetUsmArgs())
        if (allocation != nullptr && crossDevice == 0 &&
            (!allocation->GetContext() || allocation->GetContext()->GetId() != queueContextId))
            return CL_INVALID_OPERATION;

    // All three being 0 means the kernel requires no size. With {8, 4, 1} required and two
    // dimensions, an omitted local size becomes 8 by 4, and a given 8 by 8 is refused.
    const size_t* required = m_pDeviceKernel->GetRequiredWorkGroupSize();
    if (required[0] != 0 || required[1] != 0 || required[2] != 0)
    {
        // No local size given: the kernel's required one is it.
        if (m_localSize[0] == 0)
            for (cl_uint i = 0; i < m_workDim; ++i)
                m_localSize[i] = required[i];
        for (cl_uint i = 0; i < m_workDim; ++i)
            if (m_localSize[i] != required[i])
                return CL_INVALID_WORK_GROUP_SIZE;
    }
    // Read after the required size was filled in, so a kernel with a required size counts as
    // having a local size from here on. The first dimension alone decides.
    const bool localGiven = m_localSize[0] != 0;
    // A global size of 100 with a local size of 16 leaves 4 items over and is refused here, unless
    // the device kernel supports non-uniform groups. In that case the remainder is reported
    // further down as the last group's size.
    if (localGiven && !m_pDeviceKernel->IsNonUniformWorkGroupSupported())
        for (cl_uint i = 0; i < m_workDim; ++i)
            if (m_localSize[i] == 0 || m_globalSize[i] % m_localSize[i] != 0)
                return CL_INVALID_WORK_GROUP_SIZE;
    if (localGiven)
    {
        // The product is checked for overflow because a wrapped value could look small enough to
        // pass the device limit below.
        size_t groupSize = 1;
        for (cl_uint i = 0; i < m_workDim; ++i)
            if (!CheckedMul(groupSize, m_localSize[i], groupSize))
                return CL_INVALID_WORK_GROUP_SIZE;
        if (groupSize > m_pDevice->GetMaxWorkGroupSize())
            return CL_INVALID_WORK_GROUP_SIZE;
        if (m_pDevice->GetMaxWorkItemDimensions() == 0)
            return CL_INVALID_WORK_ITEM_SIZE;
        if (const size_t* maxSizes = m_pDevice->GetMaxWorkItemSizes())
            for (cl_uint i = 0; i < m_workDim; ++i)
                if (m_localSize[i] > maxSizes[i])
                    return CL_INVALID_WORK_ITEM_SIZE;
    }
    // A concurrent dispatch runs all its work-groups at once: whole groups
    // only, and no more than can run side by side.
    if (m_pKernel->GetDispatchType() == CL_KERNEL_EXEC_INFO_DISPATCH_TYPE_CONCURRENT_ZEMYX)
    {
        // The local size is needed to count groups. A global size of 32 by 32 with groups of 8 by
        // 8 makes 4 * 4 = 16 groups, which must not exceed MaxConcurrentWorkGroups.
        if (!localGiven)
            return CL_INVALID_WORK_GROUP_SIZE;
        size_t groups = 1;
        for (cl_uint i = 0; i < m_workDim; ++i)
        {
            if (m_globalSize[i] % m_localSize[i] != 0)
                return CL_INVALID_WORK_GROUP_SIZE;
            if (!CheckedMul(groups, m_globalSize[i] / m_localSize[i], groups))
                return CL_INVALID_VALUE;
        }
        if (groups > m_pKernel->MaxConcurrentWorkGroups())
            return CL_INVALID_VALUE;
    }
    if (!m_pDeviceKernel->CanUseGlobalWorkOffset())
        for (cl_uint i = 0; i < m_workDim; ++i)
            if (m_globalOffset[i] != 0)
                return CL_INVALID_GLOBAL_OFFSET;
    // Local memory the kernel uses by itself and local memory requested through its arguments
    // share one device limit, so their sum is compared.
    size_t localMemory = 0;
    if (!CheckedAdd(m_pDeviceKernel->GetImplicitLocalMemorySize(),
                    m_pKernel->GetTotalLocalArgsSize(), localMemory) ||
        localMemory > m_pDevice->GetMaxLocalMemorySize())
        return CL_OUT_OF_RESOURCES;

    // The layout comes from the device's kernel, whereas the room in the command block was sized
    // from the Kernel object. Size and alignment are therefore tested again before that room is
    // used.
    const SKernelArgumentBuffer& layout = m_pDeviceKernel->GetPrototype().argumentBuffer;
    const size_t bufferSize = layout.size;
    if (bufferSize != 0)
    {
        // posix_memalign accepts only powers of two that are multiples of a pointer's size, so an
        // alignment of 1 to 8 becomes 8 and larger ones stay.
        const size_t alignment = layout.alignment < 9 ? 8 : layout.alignment;
        if (m_inline.arguments != nullptr && bufferSize <= m_inline.argumentCapacity &&
            reinterpret_cast<uintptr_t>(m_inline.arguments) % alignment == 0)
            m_argumentBuffer = m_inline.arguments;
        else if (posix_memalign(&m_argumentBuffer, alignment, bufferSize) != 0)
        {
            // The pointer's value is not dependable after a failed posix_memalign. Without the
            // reset, FreeLaunchResources might free it.
            m_argumentBuffer = nullptr;
            return CL_OUT_OF_HOST_MEMORY;
        }
        char* arguments = static_cast<char*>(m_argumentBuffer);
        // The kernel's values as they are now: a later set changes this
        // launch no more.
        std::memset(arguments, 0, bufferSize);
        // Copies the smaller of the two sizes. If the device layout has 96 bytes and the kernel's
        // buffer 80, the last 16 keep the zeros from memset.
        std::memcpy(arguments, m_pKernel->GetArgumentBuffer(),
                    std::min(bufferSize, m_pKernel->GetArgumentBufferSize()));
        const SharedPtr<Context>& kernelContext = m_pKernel->GetContext();
        const std::vector<unsigned>& memoryArguments =
            m_pKernel->GetPrototype().memoryObjectArgumentIndices;
        // The list grows to its final size at once, and the pointer views go
        // to the room the block kept for them.
        try
        {
            m_MemOclObjects.reserve(m_MemOclObjects.size() + memoryArguments.size());
        }
        catch (const std::bad_alloc&)
        {
            FreeLaunchResources();
            return CL_OUT_OF_HOST_MEMORY;
        }
        const size_t views = CountPointerArguments(*m_pKernel);
        if (!ReserveViews(views))
        {
            FreeLaunchResources();
            return CL_OUT_OF_HOST_MEMORY;
        }
        // Each slot that held a handle or pointer argument receives the address of a device
        // descriptor. That happens in the command's copy only, so the kernel can be launched again
        // with its own values intact.
        for (size_t position = 0; position < memoryArguments.size(); ++position)
        {
            const KernelArg& argument = m_pKernel->GetKernelArg(memoryArguments[position]);
            IOCLDevMemoryObject* descriptor = nullptr;
            cl_int result = CL_SUCCESS;
            if (SharedPointerArg* pointerArg = argument.GetPointerArg())
            {
                AddToMemoryObjectArgList(m_MemOclObjects, pointerArg,
                                         MemoryObject::MEMOBJ_READ_WRITE);
                // An argument set by another thread since the count was
                // taken finds no room.
                result = m_viewCount < views ? pointerArg->CreateDeviceResource(m_pDevice)
                                             : CL_INVALID_KERNEL_ARGS;
                SharedPtr<OclEvent> event;
                // The view is built in the next free slot. Any result of 0 or more means that it
                // exists, including CL_COMMAND_NOT_READY, which makes this command wait for the
                // returned event instead of failing.
                if (result >= 0)
                    result = pointerArg->PlaceDeviceView(
                        m_pDevice, m_viewStorage + m_viewCount * kViewSize, &descriptor, &event);
                if (result >= 0)
                {
                    // Raised only once the view exists, because FreeLaunchResources destroys as
                    // many views as this counts.
                    ++m_viewCount;
                    if (result == CL_COMMAND_NOT_READY && event)
                        m_pEvent->AddDependentOn(event);
                }
            }
            else
            {
                cl_mem handle = nullptr;
                std::memcpy(&handle, arguments + argument.GetOffset(), sizeof(handle));
                // A null handle is a valid argument: its slot keeps the null and no object is
                // recorded.
                if (handle == nullptr)
                    continue;
                // A held object stays what was recorded, whatever the
                // application did with its handle since.
                SharedPtr<MemoryObject> object;
                if (!m_heldArguments.empty())
                    object = m_heldArguments[position];
                else if (kernelContext)
                    object = kernelContext->GetMemObject(handle);
                if (!object)
                {
                    FreeLaunchResources();
                    return CL_INVALID_KERNEL_ARGS;
                }
                AddToMemoryObjectArgList(m_MemOclObjects, object.GetPtr(),
                                         MemoryObject::MEMOBJ_READ_WRITE);
                // The device resource is created before its descriptor is asked for, the same
                // order as for pointer arguments.
                result = object->CreateDeviceResource(m_pDevice);
                if (result >= 0)
                    result = GetMemObjectDescriptor(object, &descriptor);
            }
            if (result < 0)
            {
                FreeLaunchResources();
                return result;
            }
            std::memcpy(arguments + argument.GetOffset(), &descriptor, sizeof(descriptor));
        }
    }

    m_kernelParams.arg_values = m_argumentBuffer;
    m_kernelParams.arg_size = m_argumentBuffer != nullptr ? bufferSize : 0;
    // The record borrows the vectors' storage, so the descriptor lists must stay unchanged while
    // the device may read it.
    m_kernelParams.ppMemObjList1 = m_svmDescriptors.empty() ? nullptr : m_svmDescriptors.data();
    m_kernelParams.uiMemObjCount1 = static_cast<cl_uint>(m_svmDescriptors.size());
    m_kernelParams.ppMemObjList2 = m_usmDescriptors.empty() ? nullptr : m_usmDescriptors.data();
    m_kernelParams.uiMemObjCount2 = static_cast<cl_uint>(m_usmDescriptors.size());
    m_kernelParams.work_dim = m_workDim;
    for (cl_uint i = 0; i < 3; ++i)
    {
        // Unused dimensions are written as 0, so a two-dimensional launch carries nothing in the
        // third entries. Without a local size all lcl_wrk_size entries are 0.
        const bool used = i < m_workDim;
        m_kernelParams.glb_wrk_offs[i] = used ? m_globalOffset[i] : 0;
        m_kernelParams.glb_wrk_size[i] = used ? m_globalSize[i] : 0;
        const size_t local = used && localGiven ? m_localSize[i] : 0;
        m_kernelParams.lcl_wrk_size[i] = local;
        // Size of the last group in this dimension: global 100 with local 16 gives 4, global 96
        // gives 16, and no local size gives 0.
        m_kernelParams.last_lcl_wrk_size[i] =
            local == 0 ? 0 : (m_globalSize[i] % local != 0 ? m_globalSize[i] % local : local);
    }
    m_kernelParams.profilerNameKind =
        static_cast<cl_uint>(GetCommandTypeDeviceType(m_commandType));
    PROF_InitCommand();
    return CL_SUCCESS;
}

// May run more than once: on CL_COMMAND_NOT_READY the in-order queue keeps the command at its
// front and calls this again later. Any result other than CL_SUCCESS from acquiring is passed on
// before anything is submitted.
cl_int NDRangeKernelCommand::Execute()
{
    cl_int result = AcquireMemoryObjects(m_MemOclObjects);
    if (result != CL_SUCCESS)
        return result;
    m_kernelParams.kernel = static_cast<const cl_dev_kernel_record*>(m_pDeviceKernel->GetId());
    // The device receives a pointer to a member, so the command has to outlive the device's use of
    // the record.
    return SubmitToDevice(CL_DEV_CMD_EXEC_KERNEL, &m_kernelParams, sizeof(m_kernelParams));
}

// The objects are relinquished while the list still names them, and only then is it cleared. The
// argument buffer and views can go at this point because the device has finished with them.
cl_int NDRangeKernelCommand::CommandDone()
{
    RelinquishMemoryObjects(m_MemOclObjects);
    m_MemOclObjects.clear();
    FreeLaunchResources();
    return CL_SUCCESS;
}

// A task is a one-dimensional launch of one item in one group. The temporary arrays last until the
// base constructor returns, which is enough because it copies their values.
TaskCommand::TaskCommand(ocl_entry_points* entryPoints, const SharedPtr<Kernel>& kernel)
    : NDRangeKernelCommand(entryPoints, kernel, 1, nullptr,
                           std::array<size_t, 3>{1, 1, 1}.data(),
                           std::array<size_t, 3>{1, 1, 1}.data())
{
    // Replaces the ND-range type that the base constructor has just set.
    m_commandType = CL_COMMAND_TASK;
}

TaskCommand* TaskCommand::Create(ocl_entry_points* entryPoints, const SharedPtr<Kernel>& kernel)
{
    InlineRoom room;
    // Takes the size of TaskCommand, not of its base, so the argument room starts behind the whole
    // object.
    void* block = AllocateWithArguments(sizeof(TaskCommand), *kernel, &room);
    if (block == nullptr)
        return new TaskCommand(entryPoints, kernel);
    auto* command = ::new (block) TaskCommand(entryPoints, kernel);
    command->AdoptInlineRoom(room);
    return command;
}

// ---------------------------------------------------------------------------
// Native functions
// ---------------------------------------------------------------------------

NativeKernelCommand::NativeKernelCommand(ocl_entry_points*, void(CL_CALLBACK* function)(void*),
                                         void* args, size_t argsSize, cl_uint numMemObjects,
                                         SharedPtr<MemoryObject>* memObjects,
                                         const void** memLocations)
    : m_function(function), m_args(args), m_argsSize(argsSize), m_numMemObjects(numMemObjects),
      m_memObjects(memObjects), m_memLocations(memLocations)
{
    m_commandType = CL_COMMAND_NATIVE_KERNEL;
}

// The command owns the m_memObjects array, which must come from new[]. After CommandDone the
// pointer is null and the delete has no effect.
NativeKernelCommand::~NativeKernelCommand()
{
    FreeArgumentCopy();
    delete[] m_memObjects;
}

// Resetting both pointers allows repeated calls, from a failing Init, CommandDone and the
// destructor.
void NativeKernelCommand::FreeArgumentCopy()
{
    delete[] m_argsCopy;
    m_argsCopy = nullptr;
    delete[] m_memOffsets;
    m_memOffsets = nullptr;
}

// Copies the caller's argument block and puts descriptor addresses where it held memory handles.
// m_memLocations point into the caller's block, so each is turned into an offset that also applies
// to the copy.
cl_int NativeKernelCommand::Init()
{
    if (m_argsSize != 0)
    {
        m_argsCopy = new (std::nothrow) char[m_argsSize];
        if (m_argsCopy == nullptr)
            return CL_OUT_OF_HOST_MEMORY;
        std::memcpy(m_argsCopy, m_args, m_argsSize);
    }
    if (m_numMemObjects != 0)
    {
        m_memOffsets = new (std::nothrow) uint64_t[m_numMemObjects];
        if (m_memOffsets == nullptr)
        {
            FreeArgumentCopy();
            return CL_OUT_OF_HOST_MEMORY;
        }
    }
    const uintptr_t blockStart = reinterpret_cast<uintptr_t>(m_args);
    for (cl_uint i = 0; i < m_numMemObjects; ++i)
    {
        // The descriptor's address replaces the handle in the copy: the whole
        // pointer has to lie inside the block.
        const uintptr_t location = reinterpret_cast<uintptr_t>(m_memLocations[i]);
        // The size test comes first so that the subtraction cannot wrap. With 8-byte pointers, a
        // block of 24 bytes at 0x1000 accepts location 0x1010 (offset 16), while 0x1014 (offset
        // 20) would run past the end. An empty block refuses every location.
        if (m_argsSize < sizeof(void*) || location < blockStart ||
            location - blockStart > m_argsSize - sizeof(void*))
        {
            FreeArgumentCopy();
            return CL_INVALID_VALUE;
        }
        const SharedPtr<MemoryObject>& object = m_memObjects[i];
        cl_int result = object->CreateDeviceResource(m_pDevice);
        IOCLDevMemoryObject* descriptor = nullptr;
        if (result >= 0)
        {
            SharedPtr<OclEvent> ignored;
            result = object->GetDeviceDescriptor(m_pDevice, &descriptor, &ignored);
        }
        if (result < 0)
        {
            FreeArgumentCopy();
            return result;
        }
        const uint64_t offset = location - blockStart;
        // Written bytewise, since the offset need not be aligned for a pointer.
        std::memcpy(m_argsCopy + offset, &descriptor, sizeof(descriptor));
        m_memOffsets[i] = offset;
        AddToMemoryObjectArgList(m_MemOclObjects, object.GetPtr(),
                                 MemoryObject::MEMOBJ_READ_WRITE);
    }
    m_nativeParams.func_ptr = m_function;
    m_nativeParams.args = m_argsSize;
    // The native function gets the copy, so the caller's block need not survive until the command
    // runs.
    m_nativeParams.argv = m_argsCopy;
    m_nativeParams.mem_num = m_numMemObjects;
    m_nativeParams.mem_offset = m_memOffsets;
    return CL_SUCCESS;
}

cl_int NativeKernelCommand::Execute()
{
    cl_int result = AcquireMemoryObjects(m_MemOclObjects);
    if (result != CL_SUCCESS)
        return result;
    return SubmitToDevice(CL_DEV_CMD_EXEC_NATIVE, &m_nativeParams, sizeof(m_nativeParams));
}

// Runs after the function has finished with the copy. The object array is released here too, so
// its references do not last as long as the command.
cl_int NativeKernelCommand::CommandDone()
{
    FreeArgumentCopy();
    RelinquishMemoryObjects(m_MemOclObjects);
    delete[] m_memObjects;
    m_memObjects = nullptr;
    return CL_SUCCESS;
}

} // namespace Zemyx::OpenCL::Framework

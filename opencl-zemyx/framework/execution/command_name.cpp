#include "command_name.h"

#include <algorithm>
#include <iterator>

namespace Zemyx::OpenCL::Framework
{

// The name is the type's own macro name.
#define ENTRY(type, tracingName, deviceType) {type, {#type, tracingName, deviceType}}

// Sorted by type: the look-up is a binary search.
constexpr CommandTypeEntry CommandTypeToNames[] = {
    ENTRY(CL_COMMAND_READ_MEM_OBJECT, "Read Mem Object", 1),
    ENTRY(CL_COMMAND_WRITE_MEM_OBJECT, "Write Mem Object", 2),
    ENTRY(CL_COMMAND_FILL_MEM_OBJECT, "Fill Mem Object", 9),
    ENTRY(CL_COMMAND_RUNTIME, "Runtime Command", 0),
    ENTRY(CL_COMMAND_WAIT_FOR_EVENTS, "Wait For Events", 0),
    ENTRY(CL_COMMAND_NDRANGE_KERNEL, nullptr, 6),
    ENTRY(CL_COMMAND_TASK, nullptr, 6),
    ENTRY(CL_COMMAND_NATIVE_KERNEL, "Native Kernel", 8),
    ENTRY(CL_COMMAND_READ_BUFFER, "Read Buffer", 1),
    ENTRY(CL_COMMAND_WRITE_BUFFER, "Write Buffer", 2),
    ENTRY(CL_COMMAND_COPY_BUFFER, "Copy Buffer", 3),
    ENTRY(CL_COMMAND_READ_IMAGE, "Read Image", 1),
    ENTRY(CL_COMMAND_WRITE_IMAGE, "Write Image", 2),
    ENTRY(CL_COMMAND_COPY_IMAGE, "Copy Image", 3),
    ENTRY(CL_COMMAND_COPY_IMAGE_TO_BUFFER, "Copy Image To Buffer", 3),
    ENTRY(CL_COMMAND_COPY_BUFFER_TO_IMAGE, "Copy Buffer To Image", 3),
    ENTRY(CL_COMMAND_MAP_BUFFER, "Map Buffer", 4),
    ENTRY(CL_COMMAND_MAP_IMAGE, "Map Image", 4),
    ENTRY(CL_COMMAND_UNMAP_MEM_OBJECT, "Unmap", 5),
    ENTRY(CL_COMMAND_MARKER, "Marker", 0),
    ENTRY(CL_COMMAND_READ_BUFFER_RECT, "Read Buffer Rect", 1),
    ENTRY(CL_COMMAND_WRITE_BUFFER_RECT, "Write Buffer Rect", 2),
    ENTRY(CL_COMMAND_COPY_BUFFER_RECT, "Copy Buffer Rect", 3),
    ENTRY(CL_COMMAND_BARRIER, "Barrier", 0),
    ENTRY(CL_COMMAND_MIGRATE_MEM_OBJECTS, "Migrate Memory Object", 11),
    ENTRY(CL_COMMAND_FILL_BUFFER, "Fill Buffer", 9),
    ENTRY(CL_COMMAND_FILL_IMAGE, "Fill Image", 10),
    ENTRY(CL_COMMAND_SVM_FREE, "SVM Free", 0),
    ENTRY(CL_COMMAND_SVM_MEMCPY, "SVM Memcpy", 3),
    ENTRY(CL_COMMAND_SVM_MEMFILL, "Fill SVM Buffer", 9),
    ENTRY(CL_COMMAND_SVM_MAP, "Map SVM Buffer", 4),
    ENTRY(CL_COMMAND_SVM_UNMAP, "Unmap SVM Buffer", 5),
    ENTRY(CL_COMMAND_SVM_MIGRATE_MEM, "Migrate SVM", 12),
    ENTRY(CL_COMMAND_READ_GLOBAL_VARIABLE_ZEMYX, "Read Device Global", 15),
    ENTRY(CL_COMMAND_WRITE_GLOBAL_VARIABLE_ZEMYX, "Write Device Global", 16),
    ENTRY(CL_COMMAND_MEMFILL_ZEMYX, "Fill USM", 9),
    ENTRY(CL_COMMAND_MEMCPY_ZEMYX, "USM Memcpy", 3),
    ENTRY(CL_COMMAND_MIGRATEMEM_ZEMYX, "Migrate USM", 13),
    ENTRY(CL_COMMAND_MEMADVISE_ZEMYX, "Advise USM", 14),
};

#undef ENTRY

const size_t CommandTypeToNamesCount = std::size(CommandTypeToNames);

namespace
{

constexpr bool IsSortedWithoutRepeats()
{
    for (size_t i = 1; i < std::size(CommandTypeToNames); ++i)
        if (CommandTypeToNames[i - 1].type >= CommandTypeToNames[i].type)
            return false;
    return true;
}
static_assert(IsSortedWithoutRepeats(), "the command-type table is searched by type");
static_assert(std::size(CommandTypeToNames) == 39);

} // namespace

const CommandNameDevType* FindCommandNameDevType(cl_command_type type)
{
    const CommandTypeEntry* end = CommandTypeToNames + std::size(CommandTypeToNames);
    const CommandTypeEntry* it = std::lower_bound(
        CommandTypeToNames, end, type,
        [](const CommandTypeEntry& entry, cl_command_type key) { return entry.type < key; });
    if (it == end || it->type != type)
        return nullptr;
    return &it->names;
}

const char* GetCommandTypeName(cl_command_type type)
{
    const CommandNameDevType* entry = FindCommandNameDevType(type);
    return entry ? entry->name : nullptr;
}

const char* GetCommandTypeTracingName(cl_command_type type)
{
    const CommandNameDevType* entry = FindCommandNameDevType(type);
    return entry ? entry->tracingName : nullptr;
}

uint64_t GetCommandTypeDeviceType(cl_command_type type)
{
    const CommandNameDevType* entry = FindCommandNameDevType(type);
    return entry ? entry->deviceType : 0;
}

} // namespace Zemyx::OpenCL::Framework

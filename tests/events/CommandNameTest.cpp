/*
 * Checks the command-type lookups against a hand-written table that pairs each type with its API
 * name, tracing name and device type number. One test walks the table through all three lookups
 * and then compares the table's size with the library's own count, so the two cannot drift apart
 * in length unnoticed. The other test asks for types that have no row and expects null or zero.
 */
#include "command_name.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace Zemyx::OpenCL::Framework;

// A null tracingName is an expected answer, not a gap: the first two table rows require the
// tracing lookup to return null although their API names exist.
struct NameCase
{
    cl_command_type type;
    const char* name;
    const char* tracingName;
    uint64_t deviceType;
};

// Row order carries no meaning here, since each row is looked up by its type; 1503 and 1504 stand
// before 1500, for instance.
const NameCase kTable[] = {
    {0x11F0, "CL_COMMAND_NDRANGE_KERNEL", nullptr, 6},
    {0x11F1, "CL_COMMAND_TASK", nullptr, 6},
    {0x11F2, "CL_COMMAND_NATIVE_KERNEL", "Native Kernel", 8},
    {0x11F3, "CL_COMMAND_READ_BUFFER", "Read Buffer", 1},
    {0x11F4, "CL_COMMAND_WRITE_BUFFER", "Write Buffer", 2},
    {0x11F5, "CL_COMMAND_COPY_BUFFER", "Copy Buffer", 3},
    {0x11F6, "CL_COMMAND_READ_IMAGE", "Read Image", 1},
    {0x11F7, "CL_COMMAND_WRITE_IMAGE", "Write Image", 2},
    {0x11F8, "CL_COMMAND_COPY_IMAGE", "Copy Image", 3},
    {0x11F9, "CL_COMMAND_COPY_IMAGE_TO_BUFFER", "Copy Image To Buffer", 3},
    {0x11FA, "CL_COMMAND_COPY_BUFFER_TO_IMAGE", "Copy Buffer To Image", 3},
    {0x11FB, "CL_COMMAND_MAP_BUFFER", "Map Buffer", 4},
    {0x11FC, "CL_COMMAND_MAP_IMAGE", "Map Image", 4},
    {0x11FD, "CL_COMMAND_UNMAP_MEM_OBJECT", "Unmap", 5},
    {0x11FE, "CL_COMMAND_MARKER", "Marker", 0},
    {0x1201, "CL_COMMAND_READ_BUFFER_RECT", "Read Buffer Rect", 1},
    {0x1202, "CL_COMMAND_WRITE_BUFFER_RECT", "Write Buffer Rect", 2},
    {0x1203, "CL_COMMAND_COPY_BUFFER_RECT", "Copy Buffer Rect", 3},
    {0x1205, "CL_COMMAND_BARRIER", "Barrier", 0},
    {0x1206, "CL_COMMAND_MIGRATE_MEM_OBJECTS", "Migrate Memory Object", 11},
    {0x1207, "CL_COMMAND_FILL_BUFFER", "Fill Buffer", 9},
    {0x1208, "CL_COMMAND_FILL_IMAGE", "Fill Image", 10},
    {0x1209, "CL_COMMAND_SVM_FREE", "SVM Free", 0},
    {0x120A, "CL_COMMAND_SVM_MEMCPY", "SVM Memcpy", 3},
    {0x120B, "CL_COMMAND_SVM_MEMFILL", "Fill SVM Buffer", 9},
    {0x120C, "CL_COMMAND_SVM_MAP", "Map SVM Buffer", 4},
    {0x120D, "CL_COMMAND_SVM_UNMAP", "Unmap SVM Buffer", 5},
    {0x120E, "CL_COMMAND_SVM_MIGRATE_MEM", "Migrate SVM", 12},
    {0x4204, "CL_COMMAND_MEMFILL_ZEMYX", "Fill USM", 9},
    {0x4205, "CL_COMMAND_MEMCPY_ZEMYX", "USM Memcpy", 3},
    {0x4206, "CL_COMMAND_MIGRATEMEM_ZEMYX", "Migrate USM", 13},
    {0x4207, "CL_COMMAND_MEMADVISE_ZEMYX", "Advise USM", 14},
    {0x418E, "CL_COMMAND_READ_GLOBAL_VARIABLE_ZEMYX", "Read Device Global", 15},
    {0x418F, "CL_COMMAND_WRITE_GLOBAL_VARIABLE_ZEMYX", "Write Device Global", 16},
    {1503, "CL_COMMAND_RUNTIME", "Runtime Command", 0},
    {1504, "CL_COMMAND_WAIT_FOR_EVENTS", "Wait For Events", 0},
    {1500, "CL_COMMAND_READ_MEM_OBJECT", "Read Mem Object", 1},
    {1501, "CL_COMMAND_WRITE_MEM_OBJECT", "Write Mem Object", 2},
    {1502, "CL_COMMAND_FILL_MEM_OBJECT", "Fill Mem Object", 9},
};

// Lets a null be compared as text: building a std::string from a null pointer is undefined, and
// EXPECT_EQ on two char pointers would compare addresses. A null on both sides becomes "(null)"
// twice and matches.
std::string OrNull(const char* text)
{
    return text ? text : "(null)";
}

TEST(CommandNames, EveryEntry)
{
    for (const NameCase& c : kTable)
    {
        EXPECT_EQ(OrNull(c.name), OrNull(GetCommandTypeName(c.type))) << std::hex << c.type;
        EXPECT_EQ(OrNull(c.tracingName), OrNull(GetCommandTypeTracingName(c.type)))
            << std::hex << c.type;
        EXPECT_EQ(c.deviceType, GetCommandTypeDeviceType(c.type)) << std::hex << c.type;
    }
    // The loop only proves that rows listed here are found. An entry added to the library without
    // a row here shows up only in this count.
    EXPECT_EQ(std::size(kTable), CommandTypeToNamesCount);
}

TEST(CommandNames, MissingTypesAnswerNullOrZero)
{
    // 1499 and 1505 sit just outside the 1500 to 1504 block of the table, and 0 and 0xFFFFFFFF are
    // the ends of the 32-bit range.
    const cl_command_type missing[] = {CL_COMMAND_USER, CL_COMMAND_ACQUIRE_GL_OBJECTS,
                                       CL_COMMAND_RELEASE_GL_OBJECTS, 0, 1499, 1505, 0xFFFFFFFF};
    for (cl_command_type type : missing)
    {
        EXPECT_EQ(nullptr, FindCommandNameDevType(type)) << type;
        EXPECT_EQ(nullptr, GetCommandTypeName(type));
        EXPECT_EQ(nullptr, GetCommandTypeTracingName(type));
        // Zero alone does not mean "missing", because rows such as CL_COMMAND_MARKER also have
        // device type 0; only the null from FindCommandNameDevType tells them apart.
        EXPECT_EQ(0u, GetCommandTypeDeviceType(type));
    }
}

} // namespace

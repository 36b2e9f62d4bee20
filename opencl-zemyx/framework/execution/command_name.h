#pragma once

// Command types and their names: the one table that maps every command type
// the execution module produces to its name, its tracing-task name and the
// device command type of its descriptor.

#include <CL/cl_ext_zemyx.h>

#include <CL/cl.h>

#include <cstddef>
#include <cstdint>

namespace Zemyx::OpenCL::Framework
{

/// What the table knows of one command type.
struct CommandNameDevType
{
    /// The command type's name, e.g. "CL_COMMAND_READ_BUFFER".
    const char* name;
    /// The tracing task's name; null when the command supplies its own.
    const char* tracingName;
    /// The device command type of the descriptor; 0 for commands that never
    /// reach the device.
    uint64_t deviceType;
};

struct CommandTypeEntry
{
    cl_command_type type;
    CommandNameDevType names;
};

/// Every command type with an entry, sorted by type. A constant: it is ready
/// before any static initialiser can look a type up.
extern const CommandTypeEntry CommandTypeToNames[];
extern const size_t CommandTypeToNamesCount;

/// The entry of a type, or null when the type has none.
const CommandNameDevType* FindCommandNameDevType(cl_command_type type);

/// The name of a type, or null when it has no entry.
const char* GetCommandTypeName(cl_command_type type);
/// The tracing name of a type, or null when it has none.
const char* GetCommandTypeTracingName(cl_command_type type);
/// The device command type of a type, or 0 when it has no entry.
uint64_t GetCommandTypeDeviceType(cl_command_type type);

} // namespace Zemyx::OpenCL::Framework

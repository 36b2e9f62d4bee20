#pragma once

#include <cstddef>

namespace Zemyx::OpenCL::Framework
{

/// How many memory-object creators the library registered at load. Referencing
/// it also keeps the registering file in executables that link the framework's
/// static archive.
size_t RegisteredMemoryObjectCreators();

} // namespace Zemyx::OpenCL::Framework

#pragma once

namespace Zemyx::OpenCL::Framework
{

/// The address handed out for an extension function name; null for a null or
/// unknown name.
void* GetExtensionFunctionAddress(const char* name);

} // namespace Zemyx::OpenCL::Framework

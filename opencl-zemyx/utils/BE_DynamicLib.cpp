/*
 * Passes loading and symbol lookup on to the base class under the back end's names.
 */
#include "BE_DynamicLib.h"

namespace Zemyx::OpenCL::DeviceBackend::Utils
{

void BE_DynamicLib::Load(const char* fileName) { OclDynamicLib::Load(fileName); }

void* BE_DynamicLib::GetFuncPtr(const char* name) const { return GetFunctionPtrByName(name); }

} // namespace Zemyx::OpenCL::DeviceBackend::Utils

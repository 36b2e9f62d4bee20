#pragma once

#include "OclDynamicLib.h"

#include <stdexcept>
#include <string>

namespace Zemyx::OpenCL::DeviceBackend::Exceptions
{

/// Thrown by the back end's plug-in loader when a library lacks an entry point;
/// the message names the library.
class DynamicLibException : public std::runtime_error
{
public:
    explicit DynamicLibException(const std::string& message) : std::runtime_error(message) {}
};

} // namespace Zemyx::OpenCL::DeviceBackend::Exceptions

namespace Zemyx::OpenCL::DeviceBackend::Utils
{

/// The back end's library handle, closed on destruction. A failed Load is not
/// reported here: the caller sees it when GetFuncPtr answers null.
class BE_DynamicLib : public Zemyx::OpenCL::Utils::OclDynamicLib
{
public:
    BE_DynamicLib() : OclDynamicLib(true) {}

    /// Loads as OclDynamicLib::Load does.
    void Load(const char* fileName);

    /// The address of symbol name, or null (also when Load failed).
    void* GetFuncPtr(const char* name) const;
};

} // namespace Zemyx::OpenCL::DeviceBackend::Utils

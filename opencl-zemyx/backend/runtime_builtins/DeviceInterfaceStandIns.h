#pragma once

// The back-end interfaces that the run-time built-ins forward to and that no
// shared header declares yet. Their owners will define them; until then these
// declarations stand in under the same names, and this header is replaced by
// includes of the real ones.

#include "cl_dev_backend_api.h"
#include "cl_device_api.h"

#include <cstdint>

namespace Zemyx::OpenCL::DeviceBackend
{

/// Maps a block's invoke address to the program's kernel for that block.
/// Map throws for a key that is not in the map.
class CPUBlockToKernelMapper
{
public:
    virtual ~CPUBlockToKernelMapper() = default;
    virtual const ICLDevBackendKernel_* Map(const void* key) const = 0;
};

/// Source-level debugger service; the hooks use its first six slots.
class ICLDebuggingService
{
public:
    virtual void Stoppoint(uint64_t a) = 0;
    virtual void EnterFunction(uint64_t a) = 0;
    virtual void ExitFunction(uint64_t a) = 0;
    virtual void DeclareLocal(void* address, uint64_t a, uint64_t b) = 0;
    virtual void DeclareGlobal(void* address, uint64_t a) = 0;
    virtual bool IsSelected(uint32_t x, uint32_t y, uint32_t z) = 0;

protected:
    ~ICLDebuggingService() = default;
};

/// The back end's service factory.
class ServiceFactory : public ICLDevBackendServiceFactory
{
public:
    /// The back end's factory; null before back-end initialisation. The
    /// stand-in definition is weak and answers null.
    static ServiceFactory* GetInstanceInternal();
};

} // namespace Zemyx::OpenCL::DeviceBackend

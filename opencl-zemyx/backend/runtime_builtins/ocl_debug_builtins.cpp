#include "RuntimeBuiltins.h"

#include <cstdarg>
#include <cstdio>

using namespace Zemyx::OpenCL::DeviceBackend;

// The back end's service factory when the back end is part of the program;
// the hooks do nothing without it, as whenever no debugging service is
// installed.
extern "C" __attribute__((weak)) ICLDevBackendServiceFactory* GetDeviceBackendFactory();

namespace
{
/// The debugging service when one is installed and selects the work-item
/// (x, y, z), else null. Looked up on every call: a service may come and go.
ICLDebuggingService* selectedService(uint64_t x, uint64_t y, uint64_t z)
{
    ICLDevBackendServiceFactory* factory =
        &GetDeviceBackendFactory ? GetDeviceBackendFactory() : nullptr;
    if (factory == nullptr)
        return nullptr;
    ICLDebuggingService* service = nullptr;
    if (factory->GetDebuggingService(&service) != 0 || service == nullptr)
        return nullptr;
    if (!service->IsSelected(uint32_t(x), uint32_t(y), uint32_t(z)))
        return nullptr;
    return service;
}
} // namespace

extern "C" void __opencl_dbg_declare_local(void* address, uint64_t a, uint64_t b, uint64_t x,
                                           uint64_t y, uint64_t z)
{
    if (ICLDebuggingService* service = selectedService(x, y, z))
        service->DeclareLocal(address, a, b);
}

extern "C" void __opencl_dbg_declare_global(void* address, uint64_t a, uint64_t x, uint64_t y,
                                            uint64_t z)
{
    if (ICLDebuggingService* service = selectedService(x, y, z))
        service->DeclareGlobal(address, a);
}

extern "C" void __opencl_dbg_enter_function(uint64_t a, uint64_t x, uint64_t y, uint64_t z)
{
    if (ICLDebuggingService* service = selectedService(x, y, z))
        service->EnterFunction(a);
}

extern "C" void __opencl_dbg_exit_function(uint64_t a, uint64_t x, uint64_t y, uint64_t z)
{
    if (ICLDebuggingService* service = selectedService(x, y, z))
        service->ExitFunction(a);
}

extern "C" void __opencl_dbg_stoppoint(uint64_t a, uint64_t x, uint64_t y, uint64_t z)
{
    if (ICLDebuggingService* service = selectedService(x, y, z))
        service->Stoppoint(a);
}

void __cpu_dbg_print(const char* format, ...)
{
    if (format == nullptr)
        return;
    va_list args;
    va_start(args, format);
    vfprintf(stdout, format, args);
    va_end(args);
}

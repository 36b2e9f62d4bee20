#include "ProgramWithBuiltInKernels.h"

#include <new>

namespace Zemyx::OpenCL::Framework
{

ProgramWithBuiltInKernels::ProgramWithBuiltInKernels(const SharedPtr<Context>& context,
                                                     cl_uint count,
                                                     const SharedPtr<FissionableDevice>* devices,
                                                     const char* names, cl_int* errcode)
    : Program(context)
{
    cl_int result = CL_SUCCESS;
    try
    {
        m_kernelNames = names ? names : "";
        // A name the device does not know refuses like any other answer: a
        // program that could make no kernel would otherwise report success.
        result = CreateAgentDevicePrograms(count, devices, DEVICE_PROGRAM_BUILTIN_KERNELS,
                                           [this](IOCLDeviceAgent& agent, cl_dev_program* handle) {
                                               return agent.clDevCreateBuiltInKernelProgram(
                                                   m_kernelNames.c_str(), handle);
                                           });
    }
    catch (const std::bad_alloc&)
    {
        result = CL_OUT_OF_HOST_MEMORY;
    }
    if (errcode)
        *errcode = result;
}

} // namespace Zemyx::OpenCL::Framework

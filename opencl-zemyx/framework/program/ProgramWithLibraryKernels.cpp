/*
 * Builds device programs from the kernels the devices themselves supply. CreateAgentDevicePrograms
 * drives the work and calls back with a device agent and the handle to fill.
 */
#include "ProgramWithLibraryKernels.h"

#include <new>

namespace Zemyx::OpenCL::Framework
{

ProgramWithLibraryKernels::ProgramWithLibraryKernels(const SharedPtr<Context>& context,
                                                     cl_uint count,
                                                     const SharedPtr<FissionableDevice>* devices,
                                                     std::string* names, cl_int* errcode)
    : Program(context)
{
    cl_int result = CL_SUCCESS;
    try
    {
        result = CreateAgentDevicePrograms(
            count, devices, DEVICE_PROGRAM_LIBRARY_KERNELS,
            [names](IOCLDeviceAgent& agent, cl_dev_program* handle) {
                const char* deviceNames = nullptr;
                const cl_dev_err_code status =
                    agent.clDevCreateLibraryKernelProgram(handle, &deviceNames);
                // A later success overwrites the names of an earlier one, while a refusal leaves
                // the string as it was. A null list becomes empty text, because std::string must
                // not be assigned a null pointer.
                if (CL_DEV_SUCCEEDED(status) && names)
                    *names = deviceNames ? deviceNames : "";
                return status;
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

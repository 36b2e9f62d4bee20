/*
 * Sets up a program with one device program per given device and no agent records yet, reporting
 * exhausted memory through errcode so that std::bad_alloc from this setup does not leave the
 * constructor.
 */
#include "ProgramForLink.h"

#include <new>

namespace Zemyx::OpenCL::Framework
{

ProgramForLink::ProgramForLink(const SharedPtr<Context>& context, cl_uint count,
                               const SharedPtr<FissionableDevice>* devices, cl_int* errcode)
    : Program(context)
{
    cl_int result = CL_SUCCESS;
    try
    {
        m_deviceCount = count;
        m_devicePrograms.reserve(count);
        for (cl_uint i = 0; i < count; ++i)
            AddDeviceProgram(devices[i]);
    }
    catch (const std::bad_alloc&)
    {
        result = CL_OUT_OF_HOST_MEMORY;
    }
    if (errcode)
        *errcode = result;
}

} // namespace Zemyx::OpenCL::Framework

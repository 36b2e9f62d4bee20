/*
 * Gives each device its own program from the caller's binaries in a single pass that ends at the
 * first refusal. Every binary goes through SetBinary first, and only an accepted one gets a start
 * state, chosen from the device's type and the recognised binary type.
 */
#include "ProgramWithBinary.h"

#include "Device.h"

#include <CL/cl_ext.h>

#include <new>

namespace Zemyx::OpenCL::Framework
{

namespace
{
/// Whether the device's root device is of type CL_DEVICE_TYPE_CUSTOM.
bool IsCustomDevice(const SharedPtr<FissionableDevice>& device)
{
    // A missing root device or a failed query counts as not custom. The mask test still matches
    // when other type bits are set as well.
    SharedPtr<Device> root = device->GetRootDevice();
    cl_device_type type = 0;
    return root && root->GetInfo(CL_DEVICE_TYPE, sizeof(type), &type, nullptr) == CL_SUCCESS &&
           (type & CL_DEVICE_TYPE_CUSTOM) != 0;
}
} // namespace

ProgramWithBinary::ProgramWithBinary(const SharedPtr<Context>& context, cl_uint count,
                                     const SharedPtr<FissionableDevice>* devices,
                                     const size_t* lengths, const unsigned char** binaries,
                                     cl_int* status, cl_int* errcode)
    : Program(context)
{
    cl_int result = CL_SUCCESS;
    try
    {
        m_deviceCount = count;
        m_devicePrograms.reserve(count);
        for (cl_uint i = 0; i < count && result == CL_SUCCESS; ++i)
        {
            DeviceProgram* program = AddDeviceProgram(devices[i]);
            // Null arrays turn into length 0 and a null binary, so SetBinary decides the outcome.
            result = program->SetBinary(lengths ? lengths[i] : 0, binaries ? binaries[i] : nullptr,
                                        status ? &status[i] : nullptr);
            if (result != CL_SUCCESS)
                break;
            // The custom test comes first, so a custom device's binary never reaches the
            // executable or IR states.
            if (IsCustomDevice(devices[i]))
                program->SetStateInternal(DEVICE_PROGRAM_CUSTOM_BINARY);
            else if (program->GetBinaryTypeInternal() == CL_PROGRAM_BINARY_TYPE_EXECUTABLE)
                program->SetStateInternal(DEVICE_PROGRAM_LINKED);
            else
                program->SetStateInternal(DEVICE_PROGRAM_LOADED_IR);
        }
    }
    catch (const std::bad_alloc&)
    {
        result = CL_OUT_OF_HOST_MEMORY;
    }
    if (errcode)
        *errcode = result;
}

} // namespace Zemyx::OpenCL::Framework

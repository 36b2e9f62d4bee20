/*
 * Keeps one copy of the IL bytes and has every device program of the context check that copy for
 * SPIR-V. Separately it holds specialization constants: a descriptor list must be stored first,
 * AddSpecConst then checks and widens values against it, and GetSpecConsts hands out a snapshot.
 * One mutex guards the descriptors, the loaded flag and the stored values.
 */
#include "ProgramWithIL.h"

#include "InfoAnswer.h"

#include <cstring>
#include <new>
#include <stdexcept>

namespace Zemyx::OpenCL::Framework
{

ProgramWithIL::ProgramWithIL(const SharedPtr<Context>& context, const void* il, size_t length,
                             cl_int* errcode)
    : Program(context)
{
    cl_int result = CL_SUCCESS;
    try
    {
        // Null or zero-length input leaves m_il empty, and the device check below still runs on
        // the empty bytes.
        if (il && length != 0)
            m_il.assign(static_cast<const char*>(il), static_cast<const char*>(il) + length);
        if (m_context)
        {
            SharedPtr<FissionableDevice>* devices = m_context->GetDevices(&m_deviceCount);
            for (cl_uint i = 0; i < m_deviceCount && result == CL_SUCCESS; ++i)
            {
                DeviceProgram* program = AddDeviceProgram(devices[i]);
                cl_prog_binary_type kind = CL_PROG_BIN_NONE;
                // Passing the check is not enough, because another accepted kind must also be
                // refused. The loop condition then stops at the first refusal.
                if (!program->CheckProgramBinary(m_il.size(), m_il.data(), &kind) ||
                    kind != CL_PROG_BIN_SPIRV)
                    result = CL_INVALID_VALUE;
                else
                    program->SetStateInternal(DEVICE_PROGRAM_SPIRV);
            }
        }
    }
    catch (const std::bad_alloc&)
    {
        result = CL_OUT_OF_HOST_MEMORY;
    }
    catch (const std::length_error&)
    {
        // The vector throws this when the requested length exceeds its max_size, before it tries
        // to allocate.
        result = CL_OUT_OF_HOST_MEMORY;
    }
    if (errcode)
        *errcode = result;
}

cl_int ProgramWithIL::GetInfo(cl_int param, size_t valueSize, void* value, size_t* sizeOut) const
{
    if (param == CL_PROGRAM_IL)
        return AnswerInfoValue(m_il.data(), m_il.size(), valueSize, value, sizeOut);
    return Program::GetInfo(param, valueSize, value, sizeOut);
}

void ProgramWithIL::SetSpecConstDescriptors(std::vector<std::pair<uint32_t, uint32_t>> descriptors)
{
    // List and flag change under one lock, so a reader that sees the flag set also finds the list
    // in place.
    std::lock_guard<std::mutex> lock(m_specConstMutex);
    m_specConstDescriptors = std::move(descriptors);
    m_specConstDescriptorsLoaded = true;
}

bool ProgramWithIL::AreSpecConstDescriptorsLoaded() const
{
    std::lock_guard<std::mutex> lock(m_specConstMutex);
    return m_specConstDescriptorsLoaded;
}

cl_int ProgramWithIL::AddSpecConst(cl_uint id, size_t size, const void* value)
{
    std::lock_guard<std::mutex> lock(m_specConstMutex);
    const std::pair<uint32_t, uint32_t>* descriptor = nullptr;
    for (const auto& entry : m_specConstDescriptors)
        if (entry.first == id)
        {
            descriptor = &entry;
            break;
        }
    if (!descriptor)
        return CL_INVALID_SPEC_ID;
    // The size must match exactly, since it decides how many bytes are read from value below.
    if (size != descriptor->second || !value)
        return CL_INVALID_VALUE;

    // Copying through an unsigned type of the exact width needs no alignment of value and fills
    // the upper bits with zeros: the single byte 0xFF is stored as 255.
    uint64_t widened = 0;
    switch (size)
    {
    case 1:
    {
        uint8_t v;
        std::memcpy(&v, value, sizeof(v));
        widened = v;
        break;
    }
    case 2:
    {
        uint16_t v;
        std::memcpy(&v, value, sizeof(v));
        widened = v;
        break;
    }
    case 4:
    {
        uint32_t v;
        std::memcpy(&v, value, sizeof(v));
        widened = v;
        break;
    }
    case 8:
        std::memcpy(&widened, value, sizeof(widened));
        break;
    default:
        break;
    }
    // Setting an id again replaces its value in place. Ids 7, 3 and then 7 again leave the order
    // 7, 3, with the newest value for 7.
    for (size_t i = 0; i < m_specConstIds.size(); ++i)
        if (m_specConstIds[i] == id)
        {
            m_specConstValues[i] = widened;
            return CL_SUCCESS;
        }
    m_specConstIds.push_back(id);
    m_specConstValues.push_back(widened);
    return CL_SUCCESS;
}

void ProgramWithIL::GetSpecConsts(std::vector<uint32_t>& ids, std::vector<uint64_t>& values) const
{
    std::lock_guard<std::mutex> lock(m_specConstMutex);
    ids = m_specConstIds;
    values = m_specConstValues;
}

} // namespace Zemyx::OpenCL::Framework

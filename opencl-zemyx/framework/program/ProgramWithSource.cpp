/*
 * Joins the caller's strings into one NUL-terminated text and then gives each device of the
 * context a program in the source state. The input is validated before copying, and the device
 * programs are added only after the copy succeeded.
 */
#include "ProgramWithSource.h"

#include "InfoAnswer.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>

namespace Zemyx::OpenCL::Framework
{

ProgramWithSource::ProgramWithSource(const SharedPtr<Context>& context, cl_uint count,
                                     const char** strings, const size_t* lengths, cl_int* errcode)
    : Program(context)
{
    cl_int result = CL_SUCCESS;
    try
    {
        // Every pointer is checked up front because CopySourceStrings may call strlen on it.
        bool valid = count != 0 && strings != nullptr;
        for (cl_uint i = 0; valid && i < count; ++i)
            valid = strings[i] != nullptr;
        if (!valid)
            result = CL_INVALID_VALUE;
        else if (!CopySourceStrings(count, strings, lengths))
            result = CL_OUT_OF_HOST_MEMORY;
        else if (m_context)
        {
            SharedPtr<FissionableDevice>* devices = m_context->GetDevices(&m_deviceCount);
            for (cl_uint i = 0; i < m_deviceCount; ++i)
                AddDeviceProgram(devices[i])->SetStateInternal(DEVICE_PROGRAM_SOURCE);
        }
    }
    catch (const std::bad_alloc&)
    {
        result = CL_OUT_OF_HOST_MEMORY;
    }
    catch (const std::length_error&)
    {
        result = CL_OUT_OF_HOST_MEMORY;
    }
    if (errcode)
        *errcode = result;
}

bool ProgramWithSource::CopySourceStrings(cl_uint count, const char** strings,
                                          const size_t* lengths)
{
    std::vector<size_t> sizes(count);
    // Starts at 1 to count the final NUL. For "ab" with length 0 and "cde" with length 2, the
    // sizes are 2 and 2, the total is 5 and the text is "abcd" plus NUL.
    size_t total = 1;
    for (cl_uint i = 0; i < count; ++i)
    {
        sizes[i] = lengths && lengths[i] != 0 ? lengths[i] : std::strlen(strings[i]);
        // Comparing with the remaining room avoids an addition that could itself wrap.
        if (sizes[i] > SIZE_MAX - total)
            return false;
        total += sizes[i];
    }
    std::string text;
    text.reserve(total - 1);
    for (cl_uint i = 0; i < count; ++i)
        text.append(strings[i], sizes[i]);
    // The explicit NUL makes size() include it, so the CL_PROGRAM_SOURCE answer does too.
    text.push_back('\0');
    m_source = std::move(text);
    return true;
}

cl_int ProgramWithSource::GetInfo(cl_int param, size_t valueSize, void* value,
                                  size_t* sizeOut) const
{
    if (param == CL_PROGRAM_SOURCE)
        return AnswerInfoValue(m_source.data(), m_source.size(), valueSize, value, sizeOut);
    return Program::GetInfo(param, valueSize, value, sizeOut);
}

} // namespace Zemyx::OpenCL::Framework

#pragma once

#include <CL/cl.h>

#include <cstddef>
#include <cstring>

namespace Zemyx::OpenCL::Framework
{

/// Hands an info-query answer to the application: a null value only reports
/// the size; a buffer shorter than the answer gives CL_INVALID_VALUE and
/// nothing is written, not even the size.
inline cl_int AnswerInfoValue(const void* answer, size_t answerSize, size_t valueSize, void* value,
                              size_t* sizeRet)
{
    if (value != nullptr && valueSize < answerSize)
        return CL_INVALID_VALUE;
    if (sizeRet != nullptr)
        *sizeRet = answerSize;
    if (value != nullptr && answerSize != 0)
        std::memcpy(value, answer, answerSize);
    return CL_SUCCESS;
}

} // namespace Zemyx::OpenCL::Framework

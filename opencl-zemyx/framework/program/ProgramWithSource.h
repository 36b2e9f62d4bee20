#pragma once

#include "Program.h"

#include <string>

namespace Zemyx::OpenCL::Framework
{

/// clCreateProgramWithSource: one device program per device of the context,
/// each in DEVICE_PROGRAM_SOURCE, and the concatenated source text.
class ProgramWithSource : public Program
{
public:
    /// `lengths` may be null; a length of 0 means the string's own length.
    /// `errcode` receives 0, CL_INVALID_VALUE (no strings or a null one) or
    /// CL_OUT_OF_HOST_MEMORY (also when the lengths add up past SIZE_MAX).
    ProgramWithSource(const SharedPtr<Context>& context, cl_uint count, const char** strings,
                      const size_t* lengths, cl_int* errcode);

    cl_int GetInfo(cl_int param, size_t valueSize, void* value, size_t* sizeOut) const override;
    const char* GetTypeName() const override { return "ProgramWithSource"; }
    /// The source text with its final NUL.
    const char* GetSourceInternal() const override { return m_source.c_str(); }

    /// Concatenates the strings, each exactly its length, and a NUL; false
    /// (nothing copied) when the total does not fit in size_t.
    bool CopySourceStrings(cl_uint count, const char** strings, const size_t* lengths);

private:
    /// The text and its final NUL (also counted by size()).
    std::string m_source;
};

} // namespace Zemyx::OpenCL::Framework

#pragma once

// The conversion of an image fill's colour into one element of the image's
// format: four floats for normalised and floating-point data, four signed or
// four unsigned 32-bit integers for integer data, arranged in the channel
// order and saturated to the channel width. Each converter writes at most 16
// bytes and returns 0, or CL_IMAGE_FORMAT_NOT_SUPPORTED (writing nothing) for
// a data type outside its family.

#include <CL/cl.h>

#include <cstddef>

namespace Zemyx::OpenCL::Framework
{

int norm_float_to_image(const cl_float4* color, cl_uint order, cl_uint type, void* out,
                        size_t elementSize);
int non_norm_signed_to_image(const cl_int4* color, cl_uint order, cl_uint type, void* out,
                             size_t elementSize);
int non_norm_unsigned_to_image(const cl_uint4* color, cl_uint order, cl_uint type, void* out,
                               size_t elementSize);

} // namespace Zemyx::OpenCL::Framework

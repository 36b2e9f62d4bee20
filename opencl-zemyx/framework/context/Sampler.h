#pragma once

#include "OCLObject.h"
#include "SharedPtr.h"
#include "ocl_entry_points.h"

#include <CL/cl.h>

#include <vector>

/// The API handle record of a sampler; the cl_sampler given to applications
/// is the address of this record inside the sampler.
struct _cl_sampler_int
{
    ocl_entry_points entryPoints;
    void* object;
};

struct _cl_context_int;

namespace Zemyx::OpenCL::Framework
{

class Context;
using Utils::SharedPtr;

/// The object behind a cl_sampler: the three modes it was created with and
/// the packed 32-bit value a kernel receives for a sampler argument
/// (normalized coordinates 1, addressing mode 0/2/4/6/8, filter mode
/// 0x10/0x20, as OpenCL C encodes samplers).
///
/// Immutable once its handle is handed out: creation writes every field
/// before the sampler is registered, so readers take no lock.
class Sampler : public OCLObject<_cl_sampler_int, _cl_context_int>
{
public:
    /// The dispatch words come from the context's handle record.
    explicit Sampler(_cl_context_int* contextHandle);

    /// Keeps the context and the three values and computes the packed value;
    /// CL_INVALID_VALUE for an addressing mode outside CL_ADDRESS_NONE ..
    /// CL_ADDRESS_MIRRORED_REPEAT or a filter mode other than
    /// CL_FILTER_NEAREST and CL_FILTER_LINEAR. Normalized coordinates are
    /// stored as given; any non-zero value sets bit 0.
    cl_int Initialize(const SharedPtr<Context>& context, cl_bool normalizedCoords,
                      cl_addressing_mode addressingMode, cl_filter_mode filterMode);
    /// The property list of clCreateSamplerWithProperties, with its final 0;
    /// CL_SAMPLER_PROPERTIES answers it.
    void SetProperties(std::vector<cl_sampler_properties> properties);

    cl_int GetInfo(cl_int param, size_t valueSize, void* value, size_t* sizeOut) const override;
    const char* GetTypeName() const override { return "Sampler"; }

    cl_sampler GetHandle() const { return reinterpret_cast<cl_sampler>(GetHandleRecord()); }
    const SharedPtr<Context>& GetContext() const { return m_context; }
    /// The value a sampler argument of a kernel receives.
    cl_uint GetValue() const { return m_packedValue; }

private:
    SharedPtr<Context> m_context;
    cl_addressing_mode m_addressingMode = 0;
    cl_filter_mode m_filterMode = 0;
    cl_bool m_normalizedCoords = CL_FALSE;
    cl_uint m_packedValue = 0;
    std::vector<cl_sampler_properties> m_properties;
};

} // namespace Zemyx::OpenCL::Framework

#pragma once

#include "Context.h"
#include "OCLObject.h"
#include "SharedPtr.h"
#include "ocl_entry_points.h"

#include <CL/cl.h>

/// The API handle record of a sampler; the cl_sampler given to applications
/// is the address of this record inside the sampler.
struct _cl_sampler_int
{
    ocl_entry_points entryPoints;
    void* object;
};

namespace Zemyx::OpenCL::Framework
{

/// Stand-in for the sampler object until samplers exist: an API object of a
/// context that carries the packed 32-bit value kernels receive. Nothing
/// creates one but tests, which register it in the context's sampler map.
class SamplerStandIn : public OCLObject<_cl_sampler_int, _cl_context_int>
{
public:
    /// The context's maps hold the sampler; it does not hold the context.
    SamplerStandIn(const SharedPtr<Context>& context, cl_uint packedValue)
        : OCLObject(context ? context->GetHandleRecord() : nullptr, "SamplerStandIn"),
          m_packedValue(packedValue)
    {
    }

    cl_int GetInfo(cl_int, size_t, void*, size_t*) const override { return CL_INVALID_VALUE; }
    cl_sampler GetHandle() const { return reinterpret_cast<cl_sampler>(GetHandleRecord()); }
    /// The value a sampler argument of a kernel receives.
    cl_uint GetValue() const { return m_packedValue; }

private:
    cl_uint m_packedValue;
};

} // namespace Zemyx::OpenCL::Framework

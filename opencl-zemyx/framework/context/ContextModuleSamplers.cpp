// The sampler operations of the context module.

#include "ContextModule.h"

#include "ClErrorCodes.h"
#include "ContextModuleResults.h"
#include "Sampler.h"

#include <utility>
#include <vector>

namespace Zemyx::OpenCL::Framework
{

// Creates, retains, releases and queries samplers on behalf of the application. Both creation
// calls meet in CreateSamplerImpl, which has the context build the sampler and then enters it in
// m_mapSamplers, the map that turns a handle back into an object. The later calls look the handle
// up there first and answer CL_INVALID_SAMPLER when it is unknown. A sampler is thus registered
// twice, with its context and with this module, and the release that drops the last application
// reference undoes both.
SharedPtr<Sampler> ContextModule::GetSampler(cl_sampler sampler)
{
    return m_mapSamplers.GetOCLObject(reinterpret_cast<_cl_sampler_int*>(sampler));
}

// Shared tail of both creation calls. The caller has already checked any property list; a null
// `properties` means there was none, and then nothing is recorded on the sampler. A non-null
// vector is moved from, so the caller must not read it afterwards.
cl_sampler ContextModule::CreateSamplerImpl(cl_context context, cl_bool normalizedCoords,
                                            cl_addressing_mode addressingMode,
                                            cl_filter_mode filterMode,
                                            std::vector<cl_sampler_properties>* properties,
                                            cl_int* errcodeRet)
{
    SharedPtr<Context> found = GetContext(context);
    if (!found)
        return FailWithCode<_cl_sampler>(errcodeRet, CL_INVALID_CONTEXT);
    SharedPtr<Sampler> sampler;
    const cl_int result =
        found->CreateSampler(normalizedCoords, addressingMode, filterMode, &sampler);
    // Codes at or below -2800 are folded into -2800: a -2805 from the context reaches the
    // application as -2800, while CL_INVALID_VALUE (-30) passes unchanged.
    if (result < 0)
        return FailWithCode<_cl_sampler>(errcodeRet, NarrowFrameworkCode(result));
    // Set before the sampler enters the map, so no other thread can find it by handle without its
    // properties.
    if (properties != nullptr)
        sampler->SetProperties(std::move(*properties));
    if (m_mapSamplers.AddObject(sampler, false) < 0)
    {
        // Shutting down: the context gives its registration back too, so no
        // handle the application never saw keeps the sampler alive.
        found->RemoveSampler(sampler->GetHandle());
        sampler->Release();
        return FailWithCode<_cl_sampler>(errcodeRet, CL_ERR_FAILURE);
    }
    return SucceedWith(errcodeRet, sampler->GetHandle());
}

cl_sampler ContextModule::CreateSampler(cl_context context, cl_bool normalizedCoords,
                                        cl_addressing_mode addressingMode,
                                        cl_filter_mode filterMode, cl_int* errcodeRet)
{
    return CreateSamplerImpl(context, normalizedCoords, addressingMode, filterMode, nullptr,
                             errcodeRet);
}

// Turns the zero-terminated key/value list into the three plain settings, starting from the
// defaults below for keys the list leaves out. The list is also copied as given:
// {CL_SAMPLER_FILTER_MODE, CL_FILTER_LINEAR, 0} yields a copy of three entries, normalized
// coordinates and clamp addressing.
cl_sampler ContextModule::CreateSamplerWithProperties(cl_context context,
                                                      const cl_sampler_properties* properties,
                                                      cl_int* errcodeRet)
{
    cl_sampler_properties normalizedCoords = CL_TRUE;
    cl_sampler_properties addressingMode = CL_ADDRESS_CLAMP;
    cl_sampler_properties filterMode = CL_FILTER_NEAREST;
    std::vector<cl_sampler_properties> copy;
    if (properties != nullptr)
    {
        bool seen[3] = {};
        // Only key positions are tested for the terminator, so a value of 0, such as CL_FALSE,
        // does not end the list.
        for (size_t i = 0; properties[i] != 0; i += 2)
        {
            const cl_sampler_properties key = properties[i];
            const cl_sampler_properties value = properties[i + 1];
            copy.push_back(key);
            copy.push_back(value);
            bool valid = false;
            size_t slot = 0;
            switch (key)
            {
            case CL_SAMPLER_NORMALIZED_COORDS:
                slot = 0;
                valid = value == CL_FALSE || value == CL_TRUE;
                normalizedCoords = value;
                break;
            case CL_SAMPLER_ADDRESSING_MODE:
                slot = 1;
                valid = value >= CL_ADDRESS_NONE && value <= CL_ADDRESS_MIRRORED_REPEAT;
                addressingMode = value;
                break;
            case CL_SAMPLER_FILTER_MODE:
                slot = 2;
                valid = value == CL_FILTER_NEAREST || value == CL_FILTER_LINEAR;
                filterMode = value;
                break;
            default:
                break;
            }
            // An unknown key leaves `valid` false and is refused here, before its placeholder slot
            // 0 counts. A key given twice is refused even when both values agree.
            if (!valid || seen[slot])
                return FailWithCode<_cl_sampler>(errcodeRet, CL_INVALID_VALUE);
            seen[slot] = true;
        }
        copy.push_back(0);
    }
    // A null list passes null on, whereas a list holding just the terminator passes a copy with
    // the single entry 0, so the two stay distinguishable.
    return CreateSamplerImpl(context, static_cast<cl_bool>(normalizedCoords),
                             static_cast<cl_addressing_mode>(addressingMode),
                             static_cast<cl_filter_mode>(filterMode),
                             properties != nullptr ? &copy : nullptr, errcodeRet);
}

cl_int ContextModule::RetainSampler(cl_sampler sampler)
{
    SharedPtr<Sampler> found = GetSampler(sampler);
    if (!found)
        return CL_INVALID_SAMPLER;
    found->Retain();
    return CL_SUCCESS;
}

// Drops one application reference and, on the last one, takes the sampler out of both registries.
// `found` keeps the object alive until the method returns, even after both have let go.
cl_int ContextModule::ReleaseSampler(cl_sampler sampler)
{
    SharedPtr<Sampler> found = GetSampler(sampler);
    if (!found)
        return CL_INVALID_SAMPLER;
    SharedPtr<Context> context = found->GetContext();
    if (!context)
        return CL_INVALID_SAMPLER;
    const long left = found->Release();
    if (left < 0)
        return CL_INVALID_SAMPLER;
    if (left > 0)
        return CL_SUCCESS;
    // Both removals run before either result is looked at, so a failure in the context cannot
    // leave the handle in the module's map. If both fail, the module's code is returned.
    const cl_int contextResult = context->RemoveSampler(sampler);
    const cl_int moduleResult =
        m_mapSamplers.RemoveObject(reinterpret_cast<_cl_sampler_int*>(sampler));
    if (moduleResult < 0)
        return NarrowFrameworkCode(moduleResult);
    if (contextResult < 0)
        return NarrowFrameworkCode(contextResult);
    return CL_SUCCESS;
}

cl_int ContextModule::GetSamplerInfo(cl_sampler sampler, cl_sampler_info name, size_t valueSize,
                                     void* value, size_t* sizeRet)
{
    SharedPtr<Sampler> found = GetSampler(sampler);
    if (!found)
        return CL_INVALID_SAMPLER;
    return NarrowFrameworkCode(
        found->GetInfo(static_cast<cl_int>(name), valueSize, value, sizeRet));
}

} // namespace Zemyx::OpenCL::Framework

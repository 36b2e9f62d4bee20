/*
 * Packs a sampler's modes into one integer for kernels and answers info queries from the stored
 * fields. Initialize must return CL_SUCCESS before the packed value is complete; SetProperties
 * only feeds the property query and does not affect the packing.
 */
#include "Sampler.h"

#include "Context.h"
#include "InfoAnswer.h"
#include "Logger.h"

#include <utility>

namespace Zemyx::OpenCL::Framework
{

namespace
{
/// The addressing modes CL_ADDRESS_NONE .. CL_ADDRESS_MIRRORED_REPEAT take
/// 0, 2, 4, 6 and 8 in the packed value, the filter modes 0x10 and 0x20.
constexpr cl_uint kAddressingStep = 2;
constexpr cl_uint kFilterNearestBits = 0x10;
constexpr cl_uint kFilterLinearBits = 0x20;
} // namespace

Sampler::Sampler(_cl_context_int* contextHandle) : OCLObject(contextHandle, "Sampler")
{
    // Tested once, at construction: logging enabled later creates no client here.
    if (Utils::IsAnyLoggingEnabled())
        m_pLoggerClient = std::make_shared<Utils::LoggerClient>("Sampler", Utils::LL_DEBUG);
}

cl_int Sampler::Initialize(const SharedPtr<Context>& context, cl_bool normalizedCoords,
                           cl_addressing_mode addressingMode, cl_filter_mode filterMode)
{
    m_context = context;
    m_normalizedCoords = normalizedCoords;
    // Assigned, not added, so a repeated call starts afresh. The parts share no bits: normalized,
    // CL_ADDRESS_REPEAT and linear give 1 + 3 * 2 + 0x20 = 0x27.
    m_packedValue = normalizedCoords != CL_FALSE ? 1 : 0;

    m_addressingMode = addressingMode;
    // The range check relies on the CL_ADDRESS_* constants being consecutive. On failure the
    // rejected mode stays stored and the packed value holds bit 0 alone.
    if (addressingMode < CL_ADDRESS_NONE || addressingMode > CL_ADDRESS_MIRRORED_REPEAT)
        return CL_INVALID_VALUE;
    m_packedValue += (addressingMode - CL_ADDRESS_NONE) * kAddressingStep;

    m_filterMode = filterMode;
    if (filterMode == CL_FILTER_NEAREST)
        m_packedValue += kFilterNearestBits;
    else if (filterMode == CL_FILTER_LINEAR)
        m_packedValue += kFilterLinearBits;
    else
        return CL_INVALID_VALUE;
    return CL_SUCCESS;
}

void Sampler::SetProperties(std::vector<cl_sampler_properties> properties)
{
    m_properties = std::move(properties);
}

cl_int Sampler::GetInfo(cl_int param, size_t valueSize, void* value, size_t* sizeOut) const
{
    union
    {
        cl_uint u32;
        cl_context context;
    } answer{};
    // Union members share one address, so this serves both the 32-bit answers and the context
    // handle; only the size differs.
    const void* source = &answer;
    size_t size = sizeof(cl_uint);
    switch (param)
    {
    case CL_SAMPLER_REFERENCE_COUNT:
        answer.u32 = static_cast<cl_uint>(GetApiRefCount());
        break;
    case CL_SAMPLER_CONTEXT:
        answer.context = reinterpret_cast<cl_context>(GetParentHandle());
        size = sizeof(cl_context);
        break;
    case CL_SAMPLER_NORMALIZED_COORDS:
        // The value as given: 5 is answered as 5, though it packs as 1.
        answer.u32 = m_normalizedCoords;
        break;
    case CL_SAMPLER_ADDRESSING_MODE:
        answer.u32 = m_addressingMode;
        break;
    case CL_SAMPLER_FILTER_MODE:
        answer.u32 = m_filterMode;
        break;
    case CL_SAMPLER_PROPERTIES:
        // Points into the vector itself; with no properties set, the size is 0.
        source = m_properties.data();
        size = m_properties.size() * sizeof(cl_sampler_properties);
        break;
    default:
        return CL_INVALID_VALUE;
    }
    return AnswerInfoValue(source, size, valueSize, value, sizeOut);
}

} // namespace Zemyx::OpenCL::Framework

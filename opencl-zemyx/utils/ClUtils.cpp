#include "ClUtils.h"

#include "ClErrorCodes.h"
#include "SafeString.h"

#include <CL/cl_ext.h>

#include <emmintrin.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using Zemyx::OpenCL::Utils::safeMemCpy;

namespace
{

struct ErrorName
{
    int code;
    const char* name;
};

// clang-format off
#define ZEMYX_CL_ERROR(name) {name, #name}
// clang-format on

// The OpenCL codes under their header names, then the framework codes. A code
// not listed (-20 to -29 and -63 among them) has no name.
constexpr ErrorName kErrorNames[] = {
    ZEMYX_CL_ERROR(CL_SUCCESS),
    ZEMYX_CL_ERROR(CL_DEVICE_NOT_FOUND),
    ZEMYX_CL_ERROR(CL_DEVICE_NOT_AVAILABLE),
    ZEMYX_CL_ERROR(CL_COMPILER_NOT_AVAILABLE),
    ZEMYX_CL_ERROR(CL_MEM_OBJECT_ALLOCATION_FAILURE),
    ZEMYX_CL_ERROR(CL_OUT_OF_RESOURCES),
    ZEMYX_CL_ERROR(CL_OUT_OF_HOST_MEMORY),
    ZEMYX_CL_ERROR(CL_PROFILING_INFO_NOT_AVAILABLE),
    ZEMYX_CL_ERROR(CL_MEM_COPY_OVERLAP),
    ZEMYX_CL_ERROR(CL_IMAGE_FORMAT_MISMATCH),
    ZEMYX_CL_ERROR(CL_IMAGE_FORMAT_NOT_SUPPORTED),
    ZEMYX_CL_ERROR(CL_BUILD_PROGRAM_FAILURE),
    ZEMYX_CL_ERROR(CL_MAP_FAILURE),
    ZEMYX_CL_ERROR(CL_MISALIGNED_SUB_BUFFER_OFFSET),
    ZEMYX_CL_ERROR(CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST),
    ZEMYX_CL_ERROR(CL_COMPILE_PROGRAM_FAILURE),
    ZEMYX_CL_ERROR(CL_LINKER_NOT_AVAILABLE),
    ZEMYX_CL_ERROR(CL_LINK_PROGRAM_FAILURE),
    ZEMYX_CL_ERROR(CL_DEVICE_PARTITION_FAILED),
    ZEMYX_CL_ERROR(CL_KERNEL_ARG_INFO_NOT_AVAILABLE),
    ZEMYX_CL_ERROR(CL_INVALID_VALUE),
    ZEMYX_CL_ERROR(CL_INVALID_DEVICE_TYPE),
    ZEMYX_CL_ERROR(CL_INVALID_PLATFORM),
    ZEMYX_CL_ERROR(CL_INVALID_DEVICE),
    ZEMYX_CL_ERROR(CL_INVALID_CONTEXT),
    ZEMYX_CL_ERROR(CL_INVALID_QUEUE_PROPERTIES),
    ZEMYX_CL_ERROR(CL_INVALID_COMMAND_QUEUE),
    ZEMYX_CL_ERROR(CL_INVALID_HOST_PTR),
    ZEMYX_CL_ERROR(CL_INVALID_MEM_OBJECT),
    ZEMYX_CL_ERROR(CL_INVALID_IMAGE_FORMAT_DESCRIPTOR),
    ZEMYX_CL_ERROR(CL_INVALID_IMAGE_SIZE),
    ZEMYX_CL_ERROR(CL_INVALID_SAMPLER),
    ZEMYX_CL_ERROR(CL_INVALID_BINARY),
    ZEMYX_CL_ERROR(CL_INVALID_BUILD_OPTIONS),
    ZEMYX_CL_ERROR(CL_INVALID_PROGRAM),
    ZEMYX_CL_ERROR(CL_INVALID_PROGRAM_EXECUTABLE),
    ZEMYX_CL_ERROR(CL_INVALID_KERNEL_NAME),
    ZEMYX_CL_ERROR(CL_INVALID_KERNEL_DEFINITION),
    ZEMYX_CL_ERROR(CL_INVALID_KERNEL),
    ZEMYX_CL_ERROR(CL_INVALID_ARG_INDEX),
    ZEMYX_CL_ERROR(CL_INVALID_ARG_VALUE),
    ZEMYX_CL_ERROR(CL_INVALID_ARG_SIZE),
    ZEMYX_CL_ERROR(CL_INVALID_KERNEL_ARGS),
    ZEMYX_CL_ERROR(CL_INVALID_WORK_DIMENSION),
    ZEMYX_CL_ERROR(CL_INVALID_WORK_GROUP_SIZE),
    ZEMYX_CL_ERROR(CL_INVALID_WORK_ITEM_SIZE),
    ZEMYX_CL_ERROR(CL_INVALID_GLOBAL_OFFSET),
    ZEMYX_CL_ERROR(CL_INVALID_EVENT_WAIT_LIST),
    ZEMYX_CL_ERROR(CL_INVALID_EVENT),
    ZEMYX_CL_ERROR(CL_INVALID_OPERATION),
    ZEMYX_CL_ERROR(CL_INVALID_GL_OBJECT),
    ZEMYX_CL_ERROR(CL_INVALID_BUFFER_SIZE),
    ZEMYX_CL_ERROR(CL_INVALID_MIP_LEVEL),
    ZEMYX_CL_ERROR(CL_INVALID_PROPERTY),
    ZEMYX_CL_ERROR(CL_INVALID_IMAGE_DESCRIPTOR),
    ZEMYX_CL_ERROR(CL_INVALID_COMPILER_OPTIONS),
    ZEMYX_CL_ERROR(CL_INVALID_LINKER_OPTIONS),
    ZEMYX_CL_ERROR(CL_INVALID_DEVICE_PARTITION_COUNT),
    ZEMYX_CL_ERROR(CL_INVALID_COMMAND_BUFFER_KHR),
    ZEMYX_CL_ERROR(CL_INVALID_SYNC_POINT_WAIT_LIST_KHR),
    ZEMYX_CL_ERROR(CL_INCOMPATIBLE_COMMAND_QUEUE_KHR),
    ZEMYX_CL_ERROR(CL_ERR_LOGGER_FAILED),
    ZEMYX_CL_ERROR(CL_ERR_NOT_IMPLEMENTED),
    ZEMYX_CL_ERROR(CL_ERR_NOT_SUPPORTED),
    ZEMYX_CL_ERROR(CL_ERR_INITILIZATION_FAILED),
    ZEMYX_CL_ERROR(CL_ERR_PLATFORM_FAILED),
    ZEMYX_CL_ERROR(CL_ERR_CONTEXT_FAILED),
    ZEMYX_CL_ERROR(CL_ERR_EXECUTION_FAILED),
    ZEMYX_CL_ERROR(CL_ERR_FILE_NOT_EXISTS),
    ZEMYX_CL_ERROR(CL_ERR_KEY_NOT_FOUND),
    ZEMYX_CL_ERROR(CL_ERR_KEY_ALLREADY_EXISTS),
    ZEMYX_CL_ERROR(CL_ERR_LIST_EMPTY),
    // These two messages are shorter than their macro names.
    {CL_ERR_DEVICE_INIT_FAIL, "CL_ERR_DEVICE_INIT_FAI"},
    {CL_ERR_FE_COMPILER_INIT_FAIL, "CL_ERR_FE_COMPILER_INIT_FAI"},
};

#undef ZEMYX_CL_ERROR

constexpr const char* kNotRecognized = "Not Recognized";

// Channel orders CL_R (0x10B0) to CL_ABGR (0x10C3), indexed by order - CL_R.
constexpr const char* kChannelOrderNames[] = {
    "CL_R",    "CL_A",     "CL_RG",    "CL_RA",        "CL_RGB",
    "CL_RGBA", "CL_BGRA",  "CL_ARGB",  "CL_INTENSITY", "CL_LUMINANCE",
    "CL_Rx",   "CL_RGx",   "CL_RGBx",  "CL_DEPTH",     "CL_DEPTH_STENCIL",
    "CL_sRGB", "CL_sRGBx", "CL_sRGBA", "CL_sBGRA",     "CL_ABGR",
};

// Channel types CL_SNORM_INT8 (0x10D0) to CL_UNORM_INT24 (0x10DF), indexed by
// type - CL_SNORM_INT8.
constexpr const char* kChannelTypeNames[] = {
    "CL_SNORM_INT8",       "CL_SNORM_INT16",     "CL_UNORM_INT8",
    "CL_UNORM_INT16",      "CL_UNORM_SHORT_565", "CL_UNORM_SHORT_555",
    "CL_UNORM_INT_101010", "CL_SIGNED_INT8",     "CL_SIGNED_INT16",
    "CL_SIGNED_INT32",     "CL_UNSIGNED_INT8",   "CL_UNSIGNED_INT16",
    "CL_UNSIGNED_INT32",   "CL_HALF_FLOAT",      "CL_FLOAT",
    "CL_UNORM_INT24",
};

static_assert(sizeof(kChannelOrderNames) / sizeof(kChannelOrderNames[0]) == CL_ABGR - CL_R + 1);
static_assert(sizeof(kChannelTypeNames) / sizeof(kChannelTypeNames[0]) ==
              CL_UNORM_INT24 - CL_SNORM_INT8 + 1);

// Bytes of one element per channel type (index type - CL_SNORM_INT8); for the
// packed types 565, 555 and 101010 the whole pixel. CL_UNORM_INT24 has none.
constexpr cl_ulong kElementSize[] = {1, 2, 1, 2, 2, 2, 4, 1, 2, 4, 1, 2, 4, 2, 4, 0};

// Channel factor of CL_BGRA, CL_ARGB and CL_ABGR per type index 0 to 10; 0 for
// later types.
constexpr cl_ulong kFourChannelPackedFactor[] = {4, 4, 4, 0, 0, 0, 0, 4, 0, 0, 4};

constexpr size_t kTypeCount = sizeof(kElementSize) / sizeof(kElementSize[0]);
constexpr size_t kPackedFactorCount =
    sizeof(kFourChannelPackedFactor) / sizeof(kFourChannelPackedFactor[0]);

cl_ulong ChannelFactor(cl_channel_order order, cl_channel_type type)
{
    size_t typeIndex = static_cast<size_t>(type) - CL_SNORM_INT8; // wraps below the range
    switch (order)
    {
    case CL_R:
    case CL_A:
    case CL_RGB:
    case CL_INTENSITY:
    case CL_LUMINANCE:
        return 1;
    case CL_RG:
    case CL_RA:
        return 2;
    case CL_RGBA:
        return 4;
    case CL_BGRA:
    case CL_ARGB:
    case CL_ABGR:
        return typeIndex < kPackedFactorCount ? kFourChannelPackedFactor[typeIndex] : 0;
    case CL_DEPTH:
        return type == CL_UNORM_INT16 || type == CL_FLOAT ? 1 : 0;
    case CL_sRGB:
    case CL_sRGBx:
        return type == CL_UNORM_INT8 ? 3 : 0;
    case CL_sRGBA:
    case CL_sBGRA:
        return type == CL_UNORM_INT8 ? 4 : 0;
    default:
        return 0;
    }
}

uint32_t FloatBits(float f)
{
    uint32_t bits;
    memcpy(&bits, &f, sizeof(bits));
    return bits;
}

float BitsToFloat(uint32_t bits)
{
    float f;
    memcpy(&f, &bits, sizeof(f));
    return f;
}

// The processors the process was allowed when the library was loaded (or,
// failing the capture then, at first use); clResetThreadAffinityMask returns a
// thread to this set.
const affinityMask_t& OriginalProcessMask()
{
    static const affinityMask_t mask = []
    {
        affinityMask_t m;
        CPU_ZERO(&m);
        if (sched_getaffinity(0, sizeof(m), &m) != 0 || CPU_COUNT(&m) == 0)
        {
            // Without a captured set, allow every processor the mask can name.
            for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
                CPU_SET(cpu, &m);
        }
        return m;
    }();
    return mask;
}

// Capture at load, before any worker thread has been pinned.
[[maybe_unused]] const affinityMask_t& g_originalMaskAtLoad = OriginalProcessMask();

} // namespace

const char* ClErrTxt(int code)
{
    for (const ErrorName& entry : kErrorNames)
    {
        if (entry.code == code)
            return entry.name;
    }
    return "Unknown Error Code";
}

std::string channelOrderToString(cl_channel_order order)
{
    if (order < CL_R || order > CL_ABGR)
        return kNotRecognized;
    return kChannelOrderNames[order - CL_R];
}

std::string channelTypeToString(cl_channel_type type)
{
    if (type < CL_SNORM_INT8 || type > CL_UNORM_INT24)
        return kNotRecognized;
    return kChannelTypeNames[type - CL_SNORM_INT8];
}

void reportWarning(const std::string& text)
{
    fprintf(stderr, "SYCL CPU RT Warning: %s\n", text.c_str());
}

cl_ulong clGetPixelBytesCount(const cl_image_format* format)
{
    if (format == nullptr)
        return 0;
    size_t typeIndex = static_cast<size_t>(format->image_channel_data_type) - CL_SNORM_INT8;
    if (typeIndex >= kTypeCount)
        return 0;
    return kElementSize[typeIndex] *
           ChannelFactor(format->image_channel_order, format->image_channel_data_type);
}

namespace
{
void CopyRows(const SMemCpyParams& params)
{
    if (params.uiDimCount <= 1)
    {
        safeMemCpy(params.pDst, params.vRegion[0], params.pSrc, params.vRegion[0]);
        return;
    }
    // Dimension d (2 or 3) is walked here: rows use pitch index 0, slices 1.
    const cl_uint dim = params.uiDimCount;
    SMemCpyParams inner = params;
    inner.uiDimCount = dim - 1;
    for (size_t i = 0; i < params.vRegion[dim - 1]; ++i)
    {
        CopyRows(inner);
        inner.pSrc += params.vSrcPitch[dim - 2];
        inner.pDst += params.vDstPitch[dim - 2];
    }
}
} // namespace

int clCopyMemoryRegion(SMemCpyParams* params)
{
    if (params->uiDimCount <= 1)
        return safeMemCpy(params->pDst, params->vRegion[0], params->pSrc, params->vRegion[0]);

    // Rows that follow one another without a gap on both sides are one longer
    // row, and so are such slices: a packed region is a single memcpy, which
    // the C library runs faster than many short ones.
    SMemCpyParams copy = *params;
    copy.uiDimCount = params->uiDimCount > 3 ? 3 : params->uiDimCount;
    while (copy.uiDimCount >= 2 && copy.vSrcPitch[0] == copy.vRegion[0] &&
           copy.vDstPitch[0] == copy.vRegion[0])
    {
        size_t merged = 0;
        if (__builtin_mul_overflow(copy.vRegion[0], copy.vRegion[1], &merged))
            break;
        copy.vRegion[0] = merged;
        copy.vRegion[1] = copy.vRegion[2];
        copy.vRegion[2] = 1;
        copy.vSrcPitch[0] = copy.vSrcPitch[1];
        copy.vDstPitch[0] = copy.vDstPitch[1];
        --copy.uiDimCount;
    }
    CopyRows(copy);
    return 0;
}

namespace
{

/// Past this size a fill streams to memory rather than through the caches.
constexpr size_t kStreamingFillBytes = size_t(4) << 20;
/// The largest pattern the block below repeats; longer ones are copied whole.
constexpr size_t kBlockPatternLimit = 128;

size_t GreatestCommonDivisor(size_t a, size_t b)
{
    while (b != 0)
    {
        const size_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

} // namespace

void CopyPattern(const void* pattern, size_t patternSize, void* dst, size_t dstSize)
{
    const auto* src = static_cast<const unsigned char*>(pattern);
    if (patternSize != 0 &&
        std::all_of(src + 1, src + patternSize, [&](unsigned char b) { return b == src[0]; }))
    {
        memset(dst, src[0], dstSize);
        return;
    }
    CopyPattern(pattern, patternSize, dst, dstSize, dstSize >= kStreamingFillBytes);
}

void CopyPattern(const void* pattern, size_t patternSize, void* dst, size_t dstSize, bool stream)
{
    const auto* src = static_cast<const unsigned char*>(pattern);
    auto* out = static_cast<unsigned char*>(dst);
    if (patternSize == 0 || dstSize == 0)
        return;
    if (patternSize > kBlockPatternLimit || dstSize <= patternSize)
    {
        for (size_t offset = 0; offset < dstSize; offset += patternSize)
            memcpy(out + offset, src, std::min(patternSize, dstSize - offset));
        return;
    }

    // The destination is written from a small block that holds whole
    // patterns and whole 16-byte vectors (at most 2 KiB, so it stays in the
    // first-level cache), in phase with the first aligned byte: the fill
    // allocates nothing whatever its size.
    const size_t head = std::min(dstSize, (16 - reinterpret_cast<uintptr_t>(out) % 16) % 16);
    for (size_t i = 0; i < head; ++i)
        out[i] = src[i % patternSize];
    size_t block = patternSize / GreatestCommonDivisor(patternSize, 16) * 16;
    block *= (512 + block - 1) / block;
    alignas(16) unsigned char repeated[2 * 16 * kBlockPatternLimit];
    for (size_t i = 0; i < block; ++i)
        repeated[i] = src[(head + i) % patternSize];

    unsigned char* body = out + head;
    const size_t bodySize = dstSize - head;
    const size_t whole = bodySize - bodySize % block;
    if (stream)
    {
        // Stores that bypass the caches: the fill does not read the lines it
        // overwrites, as a large memset does not.
        for (size_t offset = 0; offset < whole; offset += block)
            for (size_t i = 0; i < block; i += 16)
                _mm_stream_si128(reinterpret_cast<__m128i*>(body + offset + i),
                                 _mm_load_si128(reinterpret_cast<const __m128i*>(repeated + i)));
        _mm_sfence();
    }
    else
        for (size_t offset = 0; offset < whole; offset += block)
            memcpy(body + offset, repeated, block);
    memcpy(body + whole, repeated, bodySize - whole);
}

cl_ushort float2half_rte(float f)
{
    const uint32_t bits = FloatBits(f);
    const uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000);
    const float x = BitsToFloat(bits & 0x7FFFFFFF);

    if (std::isnan(x))
        return static_cast<cl_ushort>(sign | ((bits >> 13) & 0x7DFF) | 0x0200);
    if (x >= 65520.0f)
        return sign | 0x7C00;
    if (x <= 0x1p-25f)
        return sign;
    if (x < 0x1.8p-24f)
        return sign | 1;
    if (x < 0x1p-14f)
    {
        // The float x * 2^-125 is a float denormal whose bits are the half
        // denormal's mantissa, rounded by the multiplication.
        return static_cast<cl_ushort>(sign | FloatBits(x * 0x1p-125f));
    }
    // Adding and removing a power of two 13 binades above x rounds x to the
    // 10 mantissa bits of a half in the current (nearest-even) mode.
    const float e = BitsToFloat(FloatBits(f * 0x1p13f) & 0x7F800000);
    const float rounded = (x + e) - e;
    return static_cast<cl_ushort>(sign | (FloatBits(rounded * 0x1p-112f) >> 13));
}

void SplitString(const std::string& text, char delimiter, std::vector<std::string>& pieces)
{
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find(delimiter, start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            pieces.emplace_back(text, start, end - start);
        start = end + 1;
    }
}

void SplitStringAllowEmpty(const std::string& text, char delimiter,
                           std::vector<std::string>& pieces)
{
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find(delimiter, start);
        if (end == std::string::npos)
            end = text.size();
        pieces.emplace_back(text, start, end - start);
        start = end + 1;
    }
}

std::vector<std::string> SplitString(const std::string& text, char delimiter)
{
    std::vector<std::string> pieces;
    SplitString(text, delimiter, pieces);
    return pieces;
}

int clGetThreadAffinityMask(affinityMask_t* mask, pid_t threadId)
{
    OriginalProcessMask();
    return sched_getaffinity(threadId, sizeof(affinityMask_t), mask);
}

int clSetThreadAffinityToCore(unsigned processor, pid_t threadId)
{
    OriginalProcessMask();
    affinityMask_t mask;
    CPU_ZERO(&mask);
    if (processor < CPU_SETSIZE)
        CPU_SET(processor, &mask);
    return sched_setaffinity(threadId, sizeof(mask), &mask);
}

int clResetThreadAffinityMask(pid_t threadId)
{
    return sched_setaffinity(threadId, sizeof(affinityMask_t), &OriginalProcessMask());
}

bool clTranslateAffinityMask(const affinityMask_t* mask, unsigned* processors, size_t capacity)
{
    size_t written = 0;
    for (unsigned cpu = 0; cpu < CPU_SETSIZE && written < capacity; ++cpu)
    {
        if (CPU_ISSET(cpu, mask))
            processors[written++] = cpu;
    }
    return written == capacity;
}

bool clIsNumaAvailable()
{
    return false;
}

void clNUMASetLocalNodeAlloc() {}

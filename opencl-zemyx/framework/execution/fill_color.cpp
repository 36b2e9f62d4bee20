/*
 * Turns one fill colour into the bytes of one image element. The float converter first puts the
 * components in channel order, then scales, rounds and packs them as the data type asks; the
 * integer converters saturate at the narrower widths first and arrange while writing to the
 * output. Both routes share one reordering step, and sRGB encoding happens just on the float
 * route. Nothing is kept between calls, though the float converter switches the thread's rounding
 * mode while it works and puts it back on return.
 */
#include "fill_color.h"

#include "ClUtils.h"
#include "SafeString.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace Zemyx::OpenCL::Framework
{

namespace
{

/// The sRGB encoding of a linear value; values below 0 are left to the
/// conversion that follows, which clamps them.
float EncodeSRGB(float x)
{
    // NaN is caught first because it fails both comparisons below and would come out of pow as
    // NaN.
    if (std::isnan(x))
        return 0.0f;
    if (x > 1.0f)
        return 1.0f;
    const double value = x;
    // Negative input also takes this linear branch, so pow never gets a negative base, which would
    // yield NaN. For the curve below, 0.5 encodes to about 0.735, which later becomes 188 in 8
    // bits.
    if (value < 0.0031308)
        return static_cast<float>(12.92 * value);
    return static_cast<float>(1.055 * std::pow(value, 1.0 / 2.4) - 0.055);
}

/// Puts the components of `src` into the channel order of a format: the
/// element's leading channels are the order's. 0, or -10 for an order
/// outside the table (the components are then left in place).
template <class T4> int ArrangeComponents(T4* dst, const T4* src, cl_uint order)
{
    // The whole vector is copied first, so the cases below assign just the channels that move, and
    // the rest keep their source values. With CL_RA, (r, g, b, a) becomes (r, a, b, a), of which
    // the first two matter. The two vectors must not overlap: the BGRA swap would read a component
    // it had already replaced.
    Utils::safeMemCpy(dst, sizeof(T4), src, sizeof(T4));
    const auto& s = src->s;
    auto& d = dst->s;
    switch (order)
    {
    case CL_R:
    case CL_RG:
    case CL_RGB:
    case CL_RGBA:
    case CL_Rx:
    case CL_RGx:
    case CL_RGBx:
    case CL_INTENSITY:
    case CL_LUMINANCE:
    case CL_sRGB:
    case CL_sRGBx:
    case CL_sRGBA:
        return 0;
    case CL_A:
        d[0] = s[3];
        return 0;
    case CL_RA:
        d[1] = s[3];
        return 0;
    case CL_BGRA:
    case CL_sBGRA:
        d[0] = s[2];
        d[2] = s[0];
        return 0;
    case CL_ARGB:
        d[0] = s[3];
        d[1] = s[0];
        d[2] = s[1];
        d[3] = s[2];
        return 0;
    default:
        return CL_IMAGE_FORMAT_NOT_SUPPORTED;
    }
}

// Integer vectors use this primary template, so an sRGB order moves their channels without
// encoding them.
template <class T4> int __arrange_by_channel_order(T4* dst, const T4* src, cl_uint order)
{
    return ArrangeComponents(dst, src, order);
}

/// The float instance encodes the colour channels of the sRGB orders.
template <> int __arrange_by_channel_order<cl_float4>(cl_float4* dst, const cl_float4* src,
                                                      cl_uint order)
{
    const int result = ArrangeComponents(dst, src, order);
    // Encoding comes after arranging; in all four orders alpha sits at index 3 by then, so the
    // loop stops at 3 and alpha stays linear.
    if (order == CL_sRGB || order == CL_sRGBx || order == CL_sRGBA || order == CL_sBGRA)
        for (int i = 0; i < 3; ++i)
            dst->s[i] = EncodeSRGB(dst->s[i]);
    return result;
}

/// c × scale rounded to nearest even (in the current mode, which the
/// caller set) and clamped to [low, high]; NaN gives 0. The product is a
/// float's, as in a kernel's write: 0.5/255 × 255 is 0.5 there and rounds
/// to 0, where the exact product lies above one half.
int64_t ScaleAndSaturate(float c, float scale, int64_t low, int64_t high)
{
    if (std::isnan(c))
        return 0;
    const float product = c * scale;
    const double scaled = std::nearbyint(static_cast<double>(product));
    // Both limits are tested before the cast, since converting an infinity or an out-of-range
    // double to an integer is undefined. With scale 127, an input of -1 gives -127, while -2 gives
    // -254 and is clamped to -128.
    if (scaled <= static_cast<double>(low))
        return low;
    if (scaled >= static_cast<double>(high))
        return high;
    return static_cast<int64_t>(scaled);
}

/// Sets the rounding mode to nearest for its scope.
class NearestRounding
{
public:
    // The old mode is saved in the initialiser, before the body changes it; the destructor then
    // restores it on every return path.
    NearestRounding() : m_previous(std::fegetround()) { std::fesetround(FE_TONEAREST); }
    ~NearestRounding() { std::fesetround(m_previous); }
    NearestRounding(const NearestRounding&) = delete;
    NearestRounding& operator=(const NearestRounding&) = delete;

private:
    int m_previous;
};

// Taking the array by reference keeps its length, so sizeof covers all the elements and not a
// pointer. Copying bytes also means the destination needs no particular alignment.
template <class Out, size_t N>
void Store(void* out, const Out (&values)[N])
{
    std::memcpy(out, values, sizeof(values));
}

} // namespace

// The element size is ignored: unpacked types write four channels whatever the order, so even a
// CL_R fill with CL_FLOAT writes 16 bytes. The caller must provide that room and use just the
// leading channels.
int norm_float_to_image(const cl_float4* color, cl_uint order, cl_uint type, void* out,
                        size_t)
{
    cl_float4 c;
    __arrange_by_channel_order(&c, color, order);
    NearestRounding nearest;
    const float* s = c.s;
    switch (type)
    {
    case CL_SNORM_INT8:
    {
        int8_t v[4];
        for (int i = 0; i < 4; ++i)
            v[i] = static_cast<int8_t>(ScaleAndSaturate(s[i], 127.0f, -128, 127));
        Store(out, v);
        return 0;
    }
    case CL_SNORM_INT16:
    {
        int16_t v[4];
        for (int i = 0; i < 4; ++i)
            v[i] = static_cast<int16_t>(ScaleAndSaturate(s[i], 32767.0f, -32768, 32767));
        Store(out, v);
        return 0;
    }
    case CL_UNORM_INT8:
    {
        uint8_t v[4];
        for (int i = 0; i < 4; ++i)
            v[i] = static_cast<uint8_t>(ScaleAndSaturate(s[i], 255.0f, 0, 255));
        Store(out, v);
        return 0;
    }
    case CL_UNORM_INT16:
    {
        uint16_t v[4];
        for (int i = 0; i < 4; ++i)
            v[i] = static_cast<uint16_t>(ScaleAndSaturate(s[i], 65535.0f, 0, 65535));
        Store(out, v);
        return 0;
    }
    case CL_UNORM_SHORT_565:
    {
        // Each field is clamped to its own width before shifting, so none can spill into its
        // neighbour. For (1, 0.5, 0) the fields are 31, 32 (31.5 rounds to even) and 0, giving
        // 0xFC00. The fourth component is dropped.
        const uint16_t v[1] = {static_cast<uint16_t>(ScaleAndSaturate(s[0], 31.0f, 0, 31) << 11 |
                                                     ScaleAndSaturate(s[1], 63.0f, 0, 63) << 5 |
                                                     ScaleAndSaturate(s[2], 31.0f, 0, 31))};
        Store(out, v);
        return 0;
    }
    case CL_UNORM_SHORT_555:
    {
        // Three 5-bit fields leave bit 15 zero, so white is 0x7FFF.
        const uint16_t v[1] = {static_cast<uint16_t>(ScaleAndSaturate(s[0], 31.0f, 0, 31) << 10 |
                                                     ScaleAndSaturate(s[1], 31.0f, 0, 31) << 5 |
                                                     ScaleAndSaturate(s[2], 31.0f, 0, 31))};
        Store(out, v);
        return 0;
    }
    case CL_UNORM_INT_101010:
    {
        // The top two bits stay zero, so white is 0x3FFFFFFF.
        const uint32_t v[1] = {static_cast<uint32_t>(
            ScaleAndSaturate(s[0], 1023.0f, 0, 1023) << 20 |
            ScaleAndSaturate(s[1], 1023.0f, 0, 1023) << 10 | ScaleAndSaturate(s[2], 1023.0f, 0, 1023))};
        Store(out, v);
        return 0;
    }
    case CL_HALF_FLOAT:
    {
        uint16_t v[4];
        for (int i = 0; i < 4; ++i)
            v[i] = float2half_rte(s[i]);
        Store(out, v);
        return 0;
    }
    // Floats are stored without scaling or clamping, so values outside 0 to 1 survive unless an
    // sRGB order has already encoded them.
    case CL_FLOAT:
        std::memcpy(out, s, sizeof(c.s));
        return 0;
    default:
        return CL_IMAGE_FORMAT_NOT_SUPPORTED;
    }
}

int non_norm_signed_to_image(const cl_int4* color, cl_uint order, cl_uint type, void* out,
                             size_t)
{
    const cl_int* s = color->s;
    switch (type)
    {
    case CL_SIGNED_INT8:
    {
        cl_char4 v;
        for (int i = 0; i < 4; ++i)
            v.s[i] = static_cast<cl_char>(std::clamp<cl_int>(s[i], -128, 127));
        // The output is accessed as a vector here, so it must be aligned for that type, unlike in
        // the float converter. Saturating beforehand is harmless to the order, as every channel
        // has the same limits: 300 becomes 127 and -200 becomes -128 wherever they land.
        __arrange_by_channel_order(static_cast<cl_char4*>(out), &v, order);
        return 0;
    }
    case CL_SIGNED_INT16:
    {
        cl_short4 v;
        for (int i = 0; i < 4; ++i)
            v.s[i] = static_cast<cl_short>(std::clamp<cl_int>(s[i], -32768, 32767));
        __arrange_by_channel_order(static_cast<cl_short4*>(out), &v, order);
        return 0;
    }
    // Full width needs no saturation, so the colour is arranged straight into the output, which
    // therefore must not overlap it.
    case CL_SIGNED_INT32:
        __arrange_by_channel_order(static_cast<cl_int4*>(out), color, order);
        return 0;
    default:
        return CL_IMAGE_FORMAT_NOT_SUPPORTED;
    }
}

int non_norm_unsigned_to_image(const cl_uint4* color, cl_uint order, cl_uint type, void* out,
                               size_t)
{
    // Saturated as unsigned values: 2^31 and above are large, not negative.
    const cl_uint* s = color->s;
    switch (type)
    {
    case CL_UNSIGNED_INT8:
    {
        cl_uchar4 v;
        // An upper limit is enough for unsigned input: 0x80000000 becomes 255, where a signed
        // comparison would have taken it for a negative number.
        for (int i = 0; i < 4; ++i)
            v.s[i] = static_cast<cl_uchar>(std::min<cl_uint>(s[i], 255));
        __arrange_by_channel_order(static_cast<cl_uchar4*>(out), &v, order);
        return 0;
    }
    case CL_UNSIGNED_INT16:
    {
        cl_ushort4 v;
        for (int i = 0; i < 4; ++i)
            v.s[i] = static_cast<cl_ushort>(std::min<cl_uint>(s[i], 65535));
        __arrange_by_channel_order(static_cast<cl_ushort4*>(out), &v, order);
        return 0;
    }
    // As in the signed case, there is no local copy, so colour and output must be separate
    // storage.
    case CL_UNSIGNED_INT32:
        __arrange_by_channel_order(static_cast<cl_uint4*>(out), color, order);
        return 0;
    default:
        return CL_IMAGE_FORMAT_NOT_SUPPORTED;
    }
}

} // namespace Zemyx::OpenCL::Framework

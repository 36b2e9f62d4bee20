//===- MatrixLayoutTransformTest.cpp - Joint-matrix layout transforms -----===//
//
// The seven layout transforms the kernel compiler calls by name, under its
// names and signature (generic pointers, int shape, 64-bit byte stride),
// over tiles up to 16 rows x 64 bytes with user strides above the row
// length, against a host model of the layouts. Bytes the layout does not
// cover (stride gaps, past the end) stay as they were.
//
//===----------------------------------------------------------------------===//

#include "BuiltinHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace Zemyx::OpenCL::Tests
{
namespace
{

enum class Layout { RowMajor, ColMajor, Packed };

struct Transform
{
    const char* name;   ///< mangled name the compiler calls
    const char* type;   ///< OpenCL C element type
    unsigned bytes;     ///< element size
    Layout from, to;    ///< the user's side is the non-dense one
};

const Transform kTransforms[] = {
    {"_Z40matrix_layout_transform_rowmajor_to_vnniPU3AS4cS0_iii", "char", 1, Layout::RowMajor, Layout::Packed},
    {"_Z40matrix_layout_transform_rowmajor_to_vnniPU3AS4sS0_iii", "short", 2, Layout::RowMajor, Layout::Packed},
    {"_Z44matrix_layout_transform_colmajor_to_rowmajorPU3AS4cS0_iii", "char", 1, Layout::ColMajor, Layout::RowMajor},
    {"_Z44matrix_layout_transform_colmajor_to_rowmajorPU3AS4sS0_iii", "short", 2, Layout::ColMajor, Layout::RowMajor},
    {"_Z44matrix_layout_transform_colmajor_to_rowmajorPU3AS4fS0_iii", "float", 4, Layout::ColMajor, Layout::RowMajor},
    {"_Z44matrix_layout_transform_rowmajor_to_colmajorPU3AS4fS0_iii", "float", 4, Layout::RowMajor, Layout::ColMajor},
    {"_Z40matrix_layout_transform_vnni_to_rowmajorPU3AS4sS0_iii", "short", 2, Layout::Packed, Layout::RowMajor},
};

bool StoresToUser(const Transform& t) { return t.to == Layout::ColMajor || t.from == Layout::Packed; }

std::string EntryName(size_t i) { return "call_transform_" + std::to_string(i); }

std::string Source()
{
    std::ostringstream o;
    for (size_t i = 0; i < std::size(kTransforms); ++i)
    {
        const Transform& t = kTransforms[i];
        o << "void transform_" << i << "(__generic " << t.type << "*, __generic " << t.type
          << "*, int, int, long) __asm__(\"" << t.name << "\");\n"
          << "kernel void " << EntryName(i) << "(global " << t.type << "* src, global " << t.type
          << "* dst, int rows, int cols, long stride) { transform_" << i << "(src, dst, rows, cols, stride); }\n";
    }
    return o.str();
}

/// Rows one packed row interleaves.
unsigned Interleave(unsigned bytes) { return bytes == 1 ? 4 : 2; }

/// Byte offset of element (r, c) in a layout; the dense side has its
/// temporary stride, the user's side `stride` bytes per row or column.
size_t Offset(Layout layout, bool user, unsigned r, unsigned c, unsigned rows, unsigned cols, unsigned bytes,
              size_t stride)
{
    if (user)
        return layout == Layout::RowMajor ? r * stride + c * bytes : c * stride + r * bytes;
    if (layout == Layout::RowMajor)
        return (size_t(r) * cols + c) * bytes;
    const unsigned k = Interleave(bytes);
    return (size_t(r / k) * cols * k + c * k + r % k) * bytes;
}

size_t Footprint(Layout layout, bool user, unsigned rows, unsigned cols, unsigned bytes, size_t stride)
{
    if (user)
        return (layout == Layout::RowMajor ? rows : cols) * stride;
    if (layout == Layout::Packed)
    {
        const unsigned k = Interleave(bytes);
        return size_t((rows + k - 1) / k * k) * cols * bytes;
    }
    return size_t(rows) * cols * bytes;
}

} // namespace

TEST(MatrixLayoutTransforms, EachMovesTheTileBetweenItsLayouts)
{
    const BuiltinTier* tier = FirstRunnableTier();
    if (!tier)
        GTEST_SKIP() << "no tier runs on this host";
    std::string bc = CompileOpenCL(Source());
    ASSERT_FALSE(bc.empty());
    TierJIT jit(*tier, bc);
    ASSERT_TRUE(jit.Error().empty()) << jit.Error();
    using Entry = void(void*, void*, int32_t, int32_t, int64_t);
    std::mt19937 rng(97);
    constexpr size_t kGuard = 64;
    for (size_t i = 0; i < std::size(kTransforms); ++i)
    {
        const Transform& t = kTransforms[i];
        SCOPED_TRACE(t.name);
        auto* entry = reinterpret_cast<Entry*>(jit.Lookup(EntryName(i)));
        ASSERT_NE(entry, nullptr) << jit.Error();
        const bool userIsSource = !StoresToUser(t);
        // Whole 16-byte lines and register blocks (8 and 16 rows, full rows
        // of 64 bytes) and what they leave over: rows past the last block,
        // partial packed rows, columns past the last line.
        for (unsigned rows : {1u, 3u, 6u, 8u, 15u, 16u})
            for (unsigned cols : {1u, 5u, 64u / t.bytes - 3, 64u / t.bytes})
                for (unsigned gap : {0u, 1u, 4u, 24u})
                {
                    const Layout userLayout = userIsSource ? t.from : t.to;
                    const size_t line = (userLayout == Layout::RowMajor ? cols : rows) * t.bytes;
                    const size_t stride = line + gap * t.bytes;
                    const Layout srcLayout = t.from, dstLayout = t.to;
                    const size_t srcSize = Footprint(srcLayout, userIsSource, rows, cols, t.bytes, stride);
                    const size_t dstSize = Footprint(dstLayout, !userIsSource, rows, cols, t.bytes, stride);
                    std::vector<uint8_t> src(srcSize + kGuard), dst(dstSize + kGuard), expected;
                    for (size_t b = 0; b < src.size(); ++b)
                        src[b] = uint8_t(rng());
                    if (t.bytes == 4) // finite floats: any byte pattern but NaN survives a move as it is
                        for (size_t b = 3; b < src.size(); b += 4)
                            src[b] &= 0x3f;
                    for (size_t b = 0; b < dst.size(); ++b)
                        dst[b] = uint8_t(0xa5 ^ b);
                    expected = dst;
                    for (unsigned r = 0; r < rows; ++r)
                        for (unsigned c = 0; c < cols; ++c)
                            std::memcpy(&expected[Offset(dstLayout, !userIsSource, r, c, rows, cols, t.bytes, stride)],
                                        &src[Offset(srcLayout, userIsSource, r, c, rows, cols, t.bytes, stride)],
                                        t.bytes);
                    // The partial last packed row of a packed temporary is zero.
                    if (dstLayout == Layout::Packed)
                        for (unsigned r = rows; r % Interleave(t.bytes) != 0; ++r)
                            for (unsigned c = 0; c < cols; ++c)
                                std::memset(&expected[Offset(dstLayout, false, r, c, rows, cols, t.bytes, stride)], 0,
                                            t.bytes);
                    entry(src.data(), dst.data(), int32_t(rows), int32_t(cols), int64_t(stride));
                    ASSERT_EQ(dst, expected) << rows << " x " << cols << ", stride " << stride;
                }
    }
}

} // namespace Zemyx::OpenCL::Tests

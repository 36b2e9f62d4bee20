/*
 * Feeds the OpenCL helper functions with tables of inputs and expected results: naming codes,
 * sizing pixels, copying regions, filling with patterns, rounding floats to half, splitting
 * strings and handling affinity masks. Most tests loop over a local array of rows, so a new case
 * is usually one more row. The memory tests pre-fill their destinations with a marker value, which
 * turns a stray write into a failed comparison. Tests that change the thread's affinity do it in a
 * child process, so the test runner keeps its own mask. The disabled test is the second half of
 * the last one, which narrows a child to one processor and then starts this executable again to
 * run it.
 */
#include "ClUtils.h"

#include "ForkedChild.h"

#include <CL/cl_ext.h>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

struct ErrorNameCase
{
    int code;
    const char* name;
};

} // namespace

TEST(ClUtils, ErrTxtNamesOpenClAndFrameworkCodes)
{
    // Many rows sit at the edge of a range: -19 is the last named code before a gap, -20 the first
    // one inside it, -29 the last, and -30 is named again. The names are compared letter for
    // letter, so a change of spelling in the function has to be made here too.
    const ErrorNameCase cases[] = {
        {0, "CL_SUCCESS"},
        {-1, "CL_DEVICE_NOT_FOUND"},
        {-19, "CL_KERNEL_ARG_INFO_NOT_AVAILABLE"},
        {-20, "Unknown Error Code"},
        {-29, "Unknown Error Code"},
        {-30, "CL_INVALID_VALUE"},
        {-62, "CL_INVALID_MIP_LEVEL"},
        {-63, "Unknown Error Code"},
        {-64, "CL_INVALID_PROPERTY"},
        {-68, "CL_INVALID_DEVICE_PARTITION_COUNT"},
        {-69, "Unknown Error Code"},
        {-1138, "CL_INVALID_COMMAND_BUFFER_KHR"},
        {-1139, "CL_INVALID_SYNC_POINT_WAIT_LIST_KHR"},
        {-1140, "CL_INCOMPATIBLE_COMMAND_QUEUE_KHR"},
        {-1141, "Unknown Error Code"},
        {-2800, "Unknown Error Code"},
        {-2801, "CL_ERR_LOGGER_FAILED"},
        {-2804, "CL_ERR_INITILIZATION_FAILED"},
        {-2808, "CL_ERR_FILE_NOT_EXISTS"},
        {-2810, "CL_ERR_KEY_ALLREADY_EXISTS"},
        {-2811, "CL_ERR_LIST_EMPTY"},
        {-2812, "Unknown Error Code"},
        {-2850, "CL_ERR_DEVICE_INIT_FAI"},
        {-2851, "CL_ERR_FE_COMPILER_INIT_FAI"},
        {1, "Unknown Error Code"},
    };
    for (const ErrorNameCase& c : cases)
        EXPECT_STREQ(ClErrTxt(c.code), c.name) << "code " << c.code;

    // Every code of the named ranges has a name.
    for (int code = -1; code >= -68; --code)
    {
        // Both ends of the first gap belong to it. For -29 this is true and for -30 it is false;
        // -63 is a gap of one code.
        bool unnamed = (code <= -20 && code >= -29) || code == -63;
        // Comparing two booleans checks both directions at once: a named code that loses its name
        // fails, and so does a gap code that gains one.
        EXPECT_EQ(strcmp(ClErrTxt(code), "Unknown Error Code") == 0, unnamed) << code;
    }
}

TEST(ClUtils, ChannelNamesCoverTheirRanges)
{
    struct Case
    {
        // Each value goes to both functions. A channel order must not be taken for a channel type,
        // nor the other way round, so every row has at least one "Not Recognized".
        cl_uint value;
        const char* orderName;
        const char* typeName;
    } cases[] = {
        {CL_R, "CL_R", "Not Recognized"},
        {CL_LUMINANCE, "CL_LUMINANCE", "Not Recognized"},
        {CL_DEPTH_STENCIL, "CL_DEPTH_STENCIL", "Not Recognized"},
        {CL_sBGRA, "CL_sBGRA", "Not Recognized"},
        {CL_ABGR, "CL_ABGR", "Not Recognized"},
        {CL_R - 1, "Not Recognized", "Not Recognized"},
        {CL_ABGR + 1, "Not Recognized", "Not Recognized"},
        {CL_SNORM_INT8 - 1, "Not Recognized", "Not Recognized"},
        {CL_SNORM_INT8, "Not Recognized", "CL_SNORM_INT8"},
        {CL_UNORM_INT_101010, "Not Recognized", "CL_UNORM_INT_101010"},
        {CL_HALF_FLOAT, "Not Recognized", "CL_HALF_FLOAT"},
        {CL_UNORM_INT24, "Not Recognized", "CL_UNORM_INT24"},
        {CL_UNORM_INT24 + 1, "Not Recognized", "Not Recognized"},
    };
    for (const Case& c : cases)
    {
        // std::hex makes a failure print the value in the base in which the OpenCL headers define
        // these constants.
        EXPECT_EQ(channelOrderToString(c.value), c.orderName) << std::hex << c.value;
        EXPECT_EQ(channelTypeToString(c.value), c.typeName) << std::hex << c.value;
    }
}

TEST(ClUtils, ReportWarningWritesOneLineToStderr)
{
    // The capture has to start before the call and ends when the text is fetched. The comparison
    // is with the entire captured text, so the prefix and the line feed come from reportWarning
    // and the caller passes neither.
    testing::internal::CaptureStderr();
    reportWarning("value 7 ignored");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "SYCL CPU RT Warning: value 7 ignored\n");
}

TEST(ClUtils, PixelBytesFollowOrderAndType)
{
    struct Case
    {
        cl_channel_order order;
        cl_channel_type type;
        // Bytes of a whole pixel, 0 for a pair that is refused. Normally this is channels times
        // channel size: CL_RG with CL_SIGNED_INT32 is 2 x 4 = 8. Packed types hold all channels
        // together, so CL_RGB with CL_UNORM_SHORT_565 is 2, not 3 x 2. CL_sRGBx counts 3 bytes
        // with CL_UNORM_INT8.
        cl_ulong bytes;
    } cases[] = {
        {CL_RGBA, CL_FLOAT, 16},          {CL_RGBA, CL_UNORM_INT8, 4},
        {CL_R, CL_HALF_FLOAT, 2},         {CL_RG, CL_SIGNED_INT32, 8},
        {CL_RA, CL_UNSIGNED_INT16, 4},    {CL_RGB, CL_UNORM_SHORT_565, 2},
        {CL_RGB, CL_UNORM_INT_101010, 4}, {CL_INTENSITY, CL_FLOAT, 4},
        {CL_BGRA, CL_UNORM_INT8, 4},      {CL_BGRA, CL_UNORM_INT16, 0},
        {CL_BGRA, CL_SIGNED_INT8, 4},     {CL_ARGB, CL_UNSIGNED_INT8, 4},
        {CL_ABGR, CL_FLOAT, 0},           {CL_DEPTH, CL_FLOAT, 4},
        {CL_DEPTH, CL_UNORM_INT16, 2},    {CL_DEPTH, CL_UNORM_INT8, 0},
        {CL_sRGBx, CL_UNORM_INT8, 3},     {CL_sRGB, CL_UNORM_INT16, 0},
        {CL_sBGRA, CL_UNORM_INT8, 4},     {CL_Rx, CL_UNORM_INT8, 0},
        {CL_DEPTH_STENCIL, CL_FLOAT, 0},  {CL_R, CL_UNORM_INT24, 0},
        {CL_R, CL_SNORM_INT8 - 1, 0},     {0x1234, CL_FLOAT, 0},
    };
    for (const Case& c : cases)
    {
        cl_image_format format = {c.order, c.type};
        EXPECT_EQ(clGetPixelBytesCount(&format), c.bytes)
            << channelOrderToString(c.order) << " " << channelTypeToString(c.type);
    }
    // A null format gives the same 0 as a refused pair, so a caller cannot tell the two apart by
    // the result.
    EXPECT_EQ(clGetPixelBytesCount(nullptr), 0u);
}

TEST(ClUtils, CopyMemoryRegionWalksPitchesAndLeavesGaps)
{
    // A 3 x 2 x 2 region (bytes x rows x slices) out of a source with row
    // pitch 5 and slice pitch 12 into a destination with pitches 4 and 10.
    std::vector<cl_char> src(24);
    // Values start at 1, so no source byte looks like the zeros the destination is filled with,
    // and a byte written into a gap shows up.
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<cl_char>(i + 1);
    std::vector<cl_char> dst(20, 0);
    // The initializer goes by position: dimensions, source and its row and slice pitch,
    // destination and its pitches, then the region as bytes, rows and slices.
    SMemCpyParams params = {3, src.data(), {5, 12}, dst.data(), {4, 10}, {3, 2, 2}};
    EXPECT_EQ(clCopyMemoryRegion(&params), 0);

    std::vector<cl_char> expected(20, 0);
    // The expected bytes come from plain index arithmetic. The last one, x = 2, y = 1, z = 1, goes
    // from src[12 + 5 + 2] = src[19] to dst[10 + 4 + 2] = dst[16]. Bytes 3, 7 to 9, 13 and 17 to
    // 19 of the destination are gaps and must stay 0.
    for (size_t z = 0; z < 2; ++z)
        for (size_t y = 0; y < 2; ++y)
            for (size_t x = 0; x < 3; ++x)
                expected[z * 10 + y * 4 + x] = src[z * 12 + y * 5 + x];
    EXPECT_EQ(dst, expected);

    // Two dimensions take the row pitch only.
    std::vector<cl_char> dst2(8, 0);
    SMemCpyParams rows = {2, src.data(), {5, 0}, dst2.data(), {4, 0}, {2, 2, 1}};
    EXPECT_EQ(clCopyMemoryRegion(&rows), 0);
    // The second row starts at src[5], which holds 6, and lands at dst2[4]; the two bytes after
    // each row stay 0.
    EXPECT_EQ(dst2, (std::vector<cl_char>{1, 2, 0, 0, 6, 7, 0, 0}));

    // A width of 0 copies nothing; one dimension reports the refused row copy.
    std::vector<cl_char> untouched(20, 0);
    SMemCpyParams empty3 = {3, src.data(), {5, 12}, untouched.data(), {4, 10}, {0, 2, 2}};
    EXPECT_EQ(clCopyMemoryRegion(&empty3), 0);
    EXPECT_EQ(untouched, std::vector<cl_char>(20, 0));
    // Unlike the three-dimensional call above, which returns 0 for the same zero width, this one
    // hands an error code back to the caller.
    SMemCpyParams empty1 = {1, src.data(), {0, 0}, untouched.data(), {0, 0}, {0, 1, 1}};
    EXPECT_EQ(clCopyMemoryRegion(&empty1), ERANGE);
}

TEST(ClUtils, CopyMemoryRegionOfPackedRowsAndSlicesEqualsTheWalk)
{
    // Packed rows (pitch = width) are copied as longer rows; the bytes must be
    // those of the row-by-row walk, and nothing after the region is written.
    struct Case
    {
        cl_uint dims;
        size_t srcPitch[2];
        size_t dstPitch[2];
        size_t region[3];
    };
    // The rows differ in how far a copy can be merged. With pitches {4, 12} on both sides the
    // region of 4 x 3 x 2 is one run of 24 bytes; with a source slice pitch of 16 it is two runs
    // of 12; with a padded row pitch on either side every row is a run of its own.
    const Case cases[] = {
        {2, {4, 0}, {4, 0}, {4, 3, 1}},     // packed on both sides
        {3, {4, 12}, {4, 12}, {4, 3, 2}},   // rows and slices packed
        {3, {4, 16}, {4, 12}, {4, 3, 2}},   // rows packed, source slices padded
        {3, {4, 12}, {5, 15}, {4, 3, 2}},   // destination rows padded
        {3, {6, 18}, {4, 12}, {4, 3, 2}},   // source rows padded
        {2, {4, 0}, {4, 0}, {4, 0, 1}},     // no rows
        {3, {4, 12}, {4, 12}, {4, 3, 0}},   // no slices
        {3, {0, 0}, {0, 0}, {0, 3, 2}},     // empty rows, zero pitches
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.dims << "D " << c.srcPitch[0] << "/" << c.srcPitch[1] << " -> "
                                        << c.dstPitch[0] << "/" << c.dstPitch[1]);
        // The furthest byte any row reads is at index 18 + 12 + 3 = 33, and the furthest it writes
        // is at 15 + 10 + 3 = 28. So 64 bytes always leave a tail behind the region in which an
        // overrun can be seen.
        std::vector<cl_char> src(64);
        for (size_t i = 0; i < src.size(); ++i)
            src[i] = static_cast<cl_char>(i + 1);
        std::vector<cl_char> dst(64, 0), expected(64, 0);
        // In two dimensions the walk takes one slice whatever the third region entry says, and the
        // slice pitch is multiplied by 0.
        const size_t slices = c.dims == 3 ? c.region[2] : 1;
        for (size_t z = 0; z < slices; ++z)
            for (size_t y = 0; y < c.region[1]; ++y)
                for (size_t x = 0; x < c.region[0]; ++x)
                    expected[z * c.dstPitch[1] + y * c.dstPitch[0] + x] =
                        src[z * c.srcPitch[1] + y * c.srcPitch[0] + x];
        // An array member cannot be initialised from another array, hence the pitches and the
        // region are passed element by element.
        SMemCpyParams params = {c.dims, src.data(), {c.srcPitch[0], c.srcPitch[1]}, dst.data(),
                                {c.dstPitch[0], c.dstPitch[1]}, {c.region[0], c.region[1], c.region[2]}};
        EXPECT_EQ(clCopyMemoryRegion(&params), 0);
        // The whole buffers are compared, so gaps between rows, gaps between slices and the tail
        // are checked along with the copied bytes.
        EXPECT_EQ(dst, expected);
    }
}

TEST(ClUtils, CopyPatternRepeatsPatternExactlyOverDestination)
{
    struct Case
    {
        size_t patternSize;
        size_t dstSize;
    } cases[] = {
        {1, 3},
        {1, 17},
        {2, 6},
        {2, 16},
        {4, 4},
        {4, 20},
        {4, 28},
        {8, 8},
        {8, 24},
        {16, 32},
        {16, 16},
        {32, 96},
        // A destination that is not a multiple of the pattern is cut at its end.
        {16, 24},
        {4, 6},
    };
    // All 32 bytes differ from one another and from the fill value 0xE5, so a pattern that is
    // shifted, or restarted at the wrong place, cannot match by chance. The length also bounds
    // patternSize in the table.
    const unsigned char pattern[32] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88,
                                       0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xF0, 0x0F,
                                       0x1F, 0x2F, 0x3F, 0x4F, 0x5F, 0x6F, 0x7F, 0x8F,
                                       0x9F, 0xAF, 0xBF, 0xCF, 0xDF, 0xEF, 0xFE, 0xFD};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.patternSize << " into " << c.dstSize);
        // The 16 extra bytes behind the destination catch a fill that rounds its length up to a
        // whole pattern or block.
        std::vector<unsigned char> buffer(c.dstSize + 16, 0xE5);
        CopyPattern(pattern, c.patternSize, buffer.data(), c.dstSize);
        // The pattern repeats from the start of the destination: with 16 into 24, byte 20 must
        // equal pattern[4], and the second copy is cut after 8 bytes.
        for (size_t i = 0; i < c.dstSize; ++i)
            ASSERT_EQ(buffer[i], pattern[i % c.patternSize]) << "byte " << i;
        for (size_t i = c.dstSize; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], 0xE5) << "written past the end at " << i;
    }

    unsigned char untouched[4] = {1, 2, 3, 4};
    // A pattern size of 0 has to be tested apart from the table, because the check there takes the
    // index modulo the pattern size.
    CopyPattern(pattern, 0, untouched, sizeof(untouched));
    EXPECT_EQ(untouched[0], 1);
}

// Every pattern size a fill uses (and two that do not divide a block), from
// starts at every alignment within 16 bytes, over sizes below and above the
// size at which fills stream past the caches, and patterns whose bytes are
// all alike (a memset): each byte holds the pattern in phase from the start,
// and nothing past the end is written.
TEST(ClUtils, CopyPatternStaysInPhaseFromEveryStart)
{
    std::vector<unsigned char> pattern(128);
    // The cast keeps the value modulo 256. As 7 is odd, no two of the 128 bytes are equal, so any
    // phase error shows.
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<unsigned char>(i * 7 + 1);
    const std::vector<unsigned char> uniform(16, 0x6D);
    // The odd 77 bytes make the large fills end in the middle of a pattern, so the tail after the
    // big blocks is tested too.
    const size_t large = (size_t(5) << 20) + 77;
    // The 64 spare bytes cover the largest start offset, 15, plus the 32 bytes inspected behind
    // the end.
    std::vector<unsigned char> buffer(large + 64);
    struct Case
    {
        const unsigned char* pattern;
        size_t patternSize;
        size_t dstSize;
    } const cases[] = {
        {pattern.data(), 2, 1000},   {pattern.data(), 4, large},  {pattern.data(), 16, 129},
        {pattern.data(), 32, large}, {pattern.data(), 64, 4097},  {pattern.data(), 128, large},
        {pattern.data(), 128, 127},  {pattern.data(), 12, large}, {pattern.data(), 3, 1001},
        {uniform.data(), 16, large}, {uniform.data(), 4, 33},
    };
    // Each case by size, and streaming whatever its size (a piece of a fill
    // that several threads share).
    for (const Case& c : cases)
        for (int form = 0; form < 2; ++form)
            for (size_t start : {size_t(0), size_t(1), size_t(5), size_t(8), size_t(15)})
            {
                SCOPED_TRACE(testing::Message() << c.patternSize << " into " << c.dstSize << " at +"
                                                << start << (form ? " streaming" : ""));
                // The buffer is shared by all cases, so it must be refilled each time; otherwise
                // the pattern left by an earlier large fill could hide a missed byte or look like
                // an overrun.
                std::fill(buffer.begin(), buffer.end(), 0xE5);
                if (form == 0)
                    CopyPattern(c.pattern, c.patternSize, buffer.data() + start, c.dstSize);
                else
                    CopyPattern(c.pattern, c.patternSize, buffer.data() + start, c.dstSize, true);
                for (size_t i = 0; i < start; ++i)
                    ASSERT_EQ(buffer[i], 0xE5) << "written before the start at " << i;
                // Counts the matching bytes and asserts once. An assertion for each byte of a fill
                // of over 5 million bytes would be slow, and the final count is also the position
                // of the first wrong byte.
                size_t wrong = 0;
                while (wrong < c.dstSize && buffer[start + wrong] == c.pattern[wrong % c.patternSize])
                    ++wrong;
                ASSERT_EQ(wrong, c.dstSize) << "first byte out of phase";
                for (size_t i = start + c.dstSize; i < std::min(buffer.size(), start + c.dstSize + 32);
                     ++i)
                    ASSERT_EQ(buffer[i], 0xE5) << "written past the end at " << i;
            }
}

TEST(ClUtils, Float2HalfRoundsToNearestEven)
{
    struct Case
    {
        // The rows sit around rounding limits. 65504 is the largest finite half; 65520 is half-way
        // to the next step and becomes infinity, while 65519 still rounds down. Denormal halves
        // are multiples of 0x1p-24, so 0x1p-25 is a tie that goes to the even 0, and the next
        // float above it, 0x1.000002p-25, goes to 1.
        float value;
        // The raw bits: one for the sign, five for the exponent, ten for the mantissa. Comparing
        // bits rather than values keeps -0.0f (0x8000) apart from 0.0f.
        cl_ushort half;
    } cases[] = {
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {65504.0f, 0x7BFF},
        {65519.0f, 0x7BFF},
        {65520.0f, 0x7C00},
        {1e10f, 0x7C00},
        {-INFINITY, 0xFC00},
        {0x1p-24f, 0x0001},
        {0x1p-25f, 0x0000},
        {0x1.000002p-25f, 0x0001},
        {0x1p-26f, 0x0000},
        {-0x1p-26f, 0x8000},
        {0x1.8p-24f, 0x0002}, // tie between denormals 1 and 2 goes to even
        {0x1.4p-24f, 0x0001},
        {0x1p-14f, 0x0400},            // smallest normal
        {0x1.ff8p-15f, 0x03FF},        // largest denormal
        {0x1.ffcp-15f, 0x0400},        // half-way above it rounds up into the normals
        {1.0f + 0x1p-11f, 0x3C00},     // tie rounds to even mantissa 0
        {1.0f + 3 * 0x1p-11f, 0x3C02}, // tie rounds to even mantissa 2
        {1.0f + 0x1.8p-11f, 0x3C01},
        {3.14159265f, 0x4248},
    };
    for (const Case& c : cases)
        EXPECT_EQ(float2half_rte(c.value), c.half) << std::hexfloat << c.value;

    // The payload of a NaN is not fixed, so single bits are tested: all exponent bits set, the top
    // mantissa bit set, and the sign carried over for -NAN. With an empty mantissa the result
    // would be an infinity.
    cl_ushort nan = float2half_rte(NAN);
    EXPECT_EQ(nan & 0x7C00, 0x7C00);
    EXPECT_NE(nan & 0x0200, 0) << "a NaN stays quiet";
    EXPECT_EQ(float2half_rte(-NAN) & 0x8000, 0x8000);
}

TEST(ClUtils, SplitStringKeepsOrDropsEmptyPieces)
{
    using Pieces = std::vector<std::string>;
    struct Case
    {
        const char* text;
        Pieces nonEmpty;
        // A separator ends a piece, and text after the last separator counts only when there is
        // some. So "a,," gives "a" and one empty piece, not two, and "a," gives just "a". Blanks
        // are kept in both variants.
        Pieces allowEmpty;
    } cases[] = {
        {"a,,b", {"a", "b"}, {"a", "", "b"}},
        {"", {}, {}},
        {",", {}, {""}},
        {"a,", {"a"}, {"a"}},
        {",a", {"a"}, {"", "a"}},
        {"a,,", {"a"}, {"a", ""}},
        {" a , b ", {" a ", " b "}, {" a ", " b "}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SplitString(c.text, ','), c.nonEmpty);
        // The function must append to the vector. If it cleared it first, the erase below would
        // remove a real piece and the comparison would fail.
        Pieces all = {"kept"};
        SplitStringAllowEmpty(c.text, ',', all);
        all.erase(all.begin());
        EXPECT_EQ(all, c.allowEmpty);
    }
}

TEST(ClUtils, TranslateAffinityMaskStopsAtCapacity)
{
    affinityMask_t mask;
    CPU_ZERO(&mask);
    CPU_SET(1, &mask);
    CPU_SET(3, &mask);
    // 1023 is the highest bit a mask of CPU_SETSIZE processors can hold, so the scan has to reach
    // the very end.
    CPU_SET(1023, &mask);

    unsigned out[4] = {9, 9, 9, 9};
    // The last argument is the capacity of the array. With 2, processors 1 and 3 are written and
    // the third element keeps its 9.
    EXPECT_TRUE(clTranslateAffinityMask(&mask, out, 2));
    EXPECT_EQ(out[0], 1u);
    EXPECT_EQ(out[1], 3u);
    EXPECT_EQ(out[2], 9u);
    EXPECT_TRUE(clTranslateAffinityMask(&mask, out, 3));
    EXPECT_EQ(out[2], 1023u);
    // The result is false when the mask holds fewer processors than asked for, here 3 instead of
    // 4. Asking for 0 succeeds.
    EXPECT_FALSE(clTranslateAffinityMask(&mask, out, 4));
    EXPECT_TRUE(clTranslateAffinityMask(&mask, out, 0));
    EXPECT_FALSE(clIsNumaAvailable());
}

// Pinning and resetting change the calling thread, so they run in a child.
TEST(ClUtils, PinsToOneCoreAndRefusesOutOfRangeProcessor)
{
    // Each failing step returns its own number, which becomes the child's exit code. A failed
    // assertion inside the child would not be counted in the parent, so the parent compares the
    // code instead.
    int code = ZemyxTest::ExitCodeOfChild(
        []
        {
            affinityMask_t original;
            if (clGetThreadAffinityMask(&original, 0) != 0)
                return 1;
            // The lowest processor of the current mask is used instead of a fixed 0, which may be
            // outside the set this process is allowed to run on.
            unsigned first = 0;
            clTranslateAffinityMask(&original, &first, 1);
            if (clSetThreadAffinityToCore(first, 0) != 0)
                return 2;
            affinityMask_t pinned;
            clGetThreadAffinityMask(&pinned, 0);
            if (CPU_COUNT(&pinned) != 1 || !CPU_ISSET(first, &pinned))
                return 3;
            // 1024 is one past the last bit of the mask. errno is read only after the call has
            // returned -1, with no other call in between.
            if (clSetThreadAffinityToCore(1024, 0) != -1 || errno != EINVAL)
                return 4;
            if (clResetThreadAffinityMask(0) != 0)
                return 5;
            affinityMask_t reset;
            clGetThreadAffinityMask(&reset, 0);
            return CPU_EQUAL(&reset, &original) ? 0 : 6;
        });
    EXPECT_EQ(code, 0);
}

// Runs in a process started on one processor only (see the next test): the
// reset must return to that processor, not to every processor there is.
TEST(ClUtilsChild, DISABLED_ResetRestoresMaskOfProcessStart)
{
    affinityMask_t atStart;
    ASSERT_EQ(clGetThreadAffinityMask(&atStart, 0), 0);
    // The parent test has to narrow the process before it starts this one. With a wider start mask
    // the final comparison would prove nothing.
    ASSERT_EQ(CPU_COUNT(&atStart), 1);

    // The system narrows this to the processors the process may use.
    affinityMask_t wide;
    CPU_ZERO(&wide);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        CPU_SET(cpu, &wide);
    // After this the current mask is wider than the one at process start whenever more processors
    // are available, so a reset that did nothing, or chose every processor, would be noticed.
    ASSERT_EQ(sched_setaffinity(0, sizeof(wide), &wide), 0);

    ASSERT_EQ(clResetThreadAffinityMask(0), 0);
    affinityMask_t reset;
    ASSERT_EQ(clGetThreadAffinityMask(&reset, 0), 0);
    EXPECT_TRUE(CPU_EQUAL(&reset, &atStart));
}

TEST(ClUtils, ResetRestoresMaskOfProcessStart)
{
    affinityMask_t mask;
    ASSERT_EQ(clGetThreadAffinityMask(&mask, 0), 0);
    if (CPU_COUNT(&mask) < 2)
        GTEST_SKIP() << "needs two processors to tell the start mask from all processors";
    unsigned last = 0;
    // Later hits overwrite earlier ones, so the highest allowed processor remains: for a mask of 0
    // to 3 it is 3.
    for (unsigned cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &mask))
            last = cpu;

    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        affinityMask_t one;
        CPU_ZERO(&one);
        CPU_SET(last, &one);
        // The mask survives execl, so the new program image begins its life on this one processor,
        // and that is the mask the reset has to return to.
        sched_setaffinity(0, sizeof(one), &one);
        execl("/proc/self/exe", "utils_tests", "--gtest_also_run_disabled_tests",
              "--gtest_filter=ClUtilsChild.DISABLED_ResetRestoresMaskOfProcessStart",
              "--gtest_brief=1", static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the exit handlers and the buffered output
        // inherited from the parent, and 127 makes the parent's check fail.
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The exit status has a meaning only after a normal exit, so a child ended by a signal must be
    // ruled out first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

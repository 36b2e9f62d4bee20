// Buffer reads, writes, rectangles, fills and copies through the execution
// module on the CPU device: the bytes that arrive, and the codes and order of
// the argument checks.

#include "TransferTestSupport.h"

#include "GenericMemObj.h"

#include <limits>
#include <numeric>

namespace ExecutionTests
{
namespace
{

// Adding 1 to this value gives 0, which is how the cases below make a sum wrap into a small number
// that looks in range.
constexpr size_t kMax = std::numeric_limits<size_t>::max();

// 31 is odd, so any 256 consecutive bytes are all different and data that arrives shifted by a few
// bytes is noticed. The pattern repeats after 256 bytes. Example: index 1 with seed 5 gives 36.
unsigned char PatternByte(size_t i, size_t seed) { return static_cast<unsigned char>(i * 31 + seed); }

TEST_F(TransferFixture, WriteThenReadRoundTripsAtEveryOffsetAndSize)
{
    const size_t offsets[] = {0, 1, 4095};
    const size_t sizes[] = {0, 1, 511, 512, size_t(1) << 20, size_t(64) << 20};
    const size_t largest = size_t(64) << 20;
    // The furthest transfer ends at 4095 + 64 MiB, one byte before the end of this buffer, so no
    // combination is out of bounds.
    cl_mem buffer = NewBuffer(largest + 4096);
    std::vector<unsigned char> in(largest);
    std::vector<unsigned char> back(largest);
    size_t seed = 1;
    for (cl_bool blocking : {CL_TRUE, CL_FALSE})
        for (size_t offset : offsets)
            for (size_t size : sizes)
            {
                SCOPED_TRACE(testing::Message() << "blocking " << blocking << " offset " << offset
                                                << " size " << size);
                // The 36 rounds use seeds 2 to 37, so at a given index the byte differs from that
                // of every other round and data left over from an earlier one cannot pass.
                ++seed;
                for (size_t i = 0; i < size; ++i)
                    in[i] = PatternByte(i, seed);
                // Overwrites one byte more than the read will deliver. That extra byte is the
                // sentinel checked at the end of the round. At the largest size there is no room
                // for it, hence the min.
                std::fill(back.begin(), back.begin() + std::min<size_t>(size + 1, largest), 0xEE);
                cl_event written = nullptr;
                cl_event read = nullptr;
                // In the non-blocking rounds the read is queued while the write may still be
                // pending. No wait list links them, so the result rests on the queue running its
                // commands in order.
                ASSERT_EQ(CL_SUCCESS, module->EnqueueWriteBuffer(queue, buffer, blocking, offset,
                                                                 size, in.data(), 0, nullptr,
                                                                 &written, nullptr));
                ASSERT_EQ(CL_SUCCESS, module->EnqueueReadBuffer(queue, buffer, blocking, offset,
                                                                size, back.data(), 0, nullptr,
                                                                &read, nullptr));
                // Both events are waited for before the round ends, because the next round
                // rewrites the two host vectors that a pending command could still be using.
                EXPECT_TRUE(WaitAndRelease(written));
                EXPECT_EQ(CL_COMMAND_READ_BUFFER, CommandType(read));
                EXPECT_TRUE(WaitAndRelease(read));
                ASSERT_TRUE(std::equal(in.begin(), in.begin() + size, back.begin()));
                // At the largest size back[size] would lie past the vector's end.
                if (size < largest)
                {
                    EXPECT_EQ(0xEE, back[size]) << "a byte beyond the read arrived";
                }
            }
}

TEST_F(TransferFixture, SizeZeroMovesNothingAndCompletes)
{
    cl_mem buffer = NewBuffer(64);
    Fill(buffer, [](size_t i) { return static_cast<unsigned char>(i); });
    unsigned char host[4] = {9, 9, 9, 9};
    cl_event events[3] = {};
    // The null-free host block and valid offset leave the size as the only unusual argument. A
    // size of 0 is accepted, and the command still delivers an event that completes.
    ASSERT_EQ(CL_SUCCESS, module->EnqueueWriteBuffer(queue, buffer, CL_TRUE, 8, 0, host, 0,
                                                     nullptr, &events[0], nullptr));
    // Offset 64 is the end of the 64-byte buffer. With size 0 the range 64 to 64 is still inside
    // the bounds.
    ASSERT_EQ(CL_SUCCESS, module->EnqueueReadBuffer(queue, buffer, CL_FALSE, 64, 0, host, 0,
                                                    nullptr, &events[1], nullptr));
    // Source and destination start at the same byte, but an empty range shares nothing, so this is
    // not an overlap.
    ASSERT_EQ(CL_SUCCESS, module->EnqueueCopyBuffer(queue, buffer, buffer, 0, 0, 0, 0, nullptr,
                                                    &events[2], nullptr));
    for (cl_event event : events)
        EXPECT_TRUE(WaitAndRelease(event));
    std::vector<unsigned char> contents = Contents(buffer);
    for (size_t i = 0; i < contents.size(); ++i)
        ASSERT_EQ(static_cast<unsigned char>(i), contents[i]);
    EXPECT_EQ(9, host[0]);
}

// ---------------------------------------------------------------------------
// Rectangles
// ---------------------------------------------------------------------------

struct RectCase
{
    const char* name;
    // Origins and regions are given as bytes within a row, then rows, then slices.
    size_t bufferOrigin[3];
    size_t hostOrigin[3];
    size_t region[3];
    // A pitch of 0 asks for the default: the region's width for a row, and the region's height
    // times the row pitch for a slice.
    size_t bufferRowPitch, bufferSlicePitch, hostRowPitch, hostSlicePitch;
};

// Each case has to stay within the 1024-byte blocks of the test on both sides. In the first one
// the last buffer byte is 2 * 64 + 4 * 16 + 5 = 197 and the last host byte is 3 * 48 + 3 * 12 + 7
// = 187.
const RectCase kRectCases[] = {
    {"given pitches", {1, 2, 1}, {3, 1, 2}, {5, 3, 2}, 16, 64, 12, 48},
    {"defaulted pitches", {0, 0, 0}, {0, 0, 0}, {7, 4, 3}, 0, 0, 0, 0},
    {"defaulted slices", {2, 1, 1}, {1, 0, 1}, {4, 2, 2}, 10, 0, 6, 0},
    {"defaulted rows", {3, 0, 2}, {0, 2, 0}, {6, 3, 2}, 0, 40, 0, 30},
};

/// The reference copy the device must agree with: pitches defaulted as the
/// rectangle rules say.
void ReferenceRectCopy(unsigned char* dst, const size_t* dstOrigin, size_t dstRow,
                       size_t dstSlice, const unsigned char* src, const size_t* srcOrigin,
                       size_t srcRow, size_t srcSlice, const size_t* region)
{
    // Copies byte by byte with no bounds checks, so the pitches must already be defaulted and both
    // blocks large enough. Reading the first case, the first byte goes from buffer offset 64 + 2 *
    // 16 + 1 = 97 to host offset 2 * 48 + 12 + 3 = 111.
    for (size_t z = 0; z < region[2]; ++z)
        for (size_t y = 0; y < region[1]; ++y)
            for (size_t x = 0; x < region[0]; ++x)
                dst[(dstOrigin[2] + z) * dstSlice + (dstOrigin[1] + y) * dstRow + dstOrigin[0] +
                    x] = src[(srcOrigin[2] + z) * srcSlice + (srcOrigin[1] + y) * srcRow +
                             srcOrigin[0] + x];
}

void DefaultPitches(const size_t* region, size_t& row, size_t& slice)
{
    // The row comes first because the slice default is built from it. Region {7, 4, 3} with both
    // pitches 0 gives row 7 and slice 28. Region {4, 2, 2} with row 10 and slice 0 keeps the row
    // and gives slice 20.
    if (row == 0)
        row = region[0];
    if (slice == 0)
        slice = region[1] * row;
}

TEST_F(TransferFixture, RectangularReadWriteAndCopyEqualAHostReferenceCopy)
{
    constexpr size_t kBytes = 1024;
    for (const RectCase& c : kRectCases)
    {
        SCOPED_TRACE(c.name);
        size_t bRow = c.bufferRowPitch, bSlice = c.bufferSlicePitch;
        size_t hRow = c.hostRowPitch, hSlice = c.hostSlicePitch;
        // The defaulted values feed the reference copy alone. The module receives the raw pitches
        // from the table, zeros included, so it has to do its own defaulting to match.
        DefaultPitches(c.region, bRow, bSlice);
        DefaultPitches(c.region, hRow, hSlice);

        // Read: buffer pattern into a zeroed host block.
        cl_mem source = NewBuffer(kBytes);
        Fill(source, [](size_t i) { return PatternByte(i, 5); });
        std::vector<unsigned char> host(kBytes, 0);
        std::vector<unsigned char> expected(kBytes, 0);
        // A snapshot for the reference copies of both the read and the later buffer-to-buffer
        // copy. It stays valid because nothing writes to the source after this point.
        std::vector<unsigned char> sourceBytes = Contents(source);
        ASSERT_EQ(CL_SUCCESS,
                  module->EnqueueReadBufferRect(queue, source, CL_TRUE, c.bufferOrigin,
                                                c.hostOrigin, c.region, c.bufferRowPitch,
                                                c.bufferSlicePitch, c.hostRowPitch,
                                                c.hostSlicePitch, host.data(), 0, nullptr,
                                                nullptr, nullptr));
        ReferenceRectCopy(expected.data(), c.hostOrigin, hRow, hSlice, sourceBytes.data(),
                          c.bufferOrigin, bRow, bSlice, c.region);
        // Compares the full 1024 bytes, so a byte written into the gaps between rows or slices
        // fails the test as surely as a wrong one inside the rectangle.
        EXPECT_EQ(expected, host);

        // Write: a host pattern into a zeroed buffer.
        cl_mem target = NewBuffer(kBytes);
        Fill(target, [](size_t) { return 0; });
        // Seed 9 instead of 5 makes the data differ from what the read left in this block, so the
        // write cannot pass with the earlier bytes.
        for (size_t i = 0; i < kBytes; ++i)
            host[i] = PatternByte(i, 9);
        std::fill(expected.begin(), expected.end(), 0);
        ASSERT_EQ(CL_SUCCESS,
                  module->EnqueueWriteBufferRect(queue, target, CL_TRUE, c.bufferOrigin,
                                                 c.hostOrigin, c.region, c.bufferRowPitch,
                                                 c.bufferSlicePitch, c.hostRowPitch,
                                                 c.hostSlicePitch, host.data(), 0, nullptr,
                                                 nullptr, nullptr));
        ASSERT_EQ(CL_SUCCESS, module->Finish(queue));
        ReferenceRectCopy(expected.data(), c.bufferOrigin, bRow, bSlice, host.data(),
                          c.hostOrigin, hRow, hSlice, c.region);
        EXPECT_EQ(expected, Contents(target));

        // Copy: buffer to buffer with the host side's geometry as the
        // destination's.
        Fill(target, [](size_t) { return 0; });
        // The vector still holds the expected result of the write, which used the other geometry.
        // It is cleared along with the target so that both start from zeros.
        std::fill(expected.begin(), expected.end(), 0);
        cl_event copied = nullptr;
        ASSERT_EQ(CL_SUCCESS,
                  module->EnqueueCopyBufferRect(queue, source, target, c.bufferOrigin,
                                                c.hostOrigin, c.region, c.bufferRowPitch,
                                                c.bufferSlicePitch, c.hostRowPitch,
                                                c.hostSlicePitch, 0, nullptr, &copied, nullptr));
        EXPECT_EQ(CL_COMMAND_COPY_BUFFER_RECT, CommandType(copied));
        // A copy has no blocking flag, so waiting for its event is what makes the target ready to
        // compare.
        EXPECT_TRUE(WaitAndRelease(copied));
        ReferenceRectCopy(expected.data(), c.hostOrigin, hRow, hSlice, sourceBytes.data(),
                          c.bufferOrigin, bRow, bSlice, c.region);
        EXPECT_EQ(expected, Contents(target));
    }
}

TEST_F(TransferFixture, RectanglePitchRulesAndBoundsUseTheDefaultedPitches)
{
    cl_mem buffer = NewBuffer(64);
    cl_mem big = NewBuffer(4096);
    // The copies take this separate buffer as their source, so the overlap rule cannot be what
    // refuses a case.
    cl_mem source = NewBuffer(4096);
    // The successful cases touch few host bytes, and the refused ones must not touch the block at
    // all. The length is known to the test alone, as the calls receive just a pointer.
    std::vector<unsigned char> host(1 << 16);
    const size_t zero[3] = {0, 0, 0};
    struct Case
    {
        const char* name;
        cl_mem buffer;
        // A zero in any of the three dimensions is refused here, unlike the flat transfers, where
        // size 0 is accepted.
        size_t region[3];
        // The bounds follow from these pitches. The whole 64-byte buffer: region {16, 2, 2}, row
        // 16, slice 32 ends at 32 + 16 + 16 = 64 and fits. Slices past it: region {8, 2, 3}, row
        // 8, slice 32 ends at 2 * 32 + 8 + 8 = 80 and is refused. A slice pitch of 15 is refused
        // where a slice takes 2 * 8 = 16 bytes.
        size_t bufferRow, bufferSlice, hostRow, hostSlice;
        // One code serves for the read, the write and the copy. The row pitch kMax / 2 + 1 is half
        // the range of size_t, so the third row would start at twice that, which wraps to 0. A
        // check made on the wrapped number would find the rectangle inside the buffer.
        cl_int expected;
    } cases[] = {
        {"region width 0", big, {0, 1, 1}, 0, 0, 0, 0, CL_INVALID_VALUE},
        {"region height 0", big, {4, 0, 1}, 0, 0, 0, 0, CL_INVALID_VALUE},
        {"region depth 0", big, {4, 1, 0}, 0, 0, 0, 0, CL_INVALID_VALUE},
        {"buffer row pitch below the width", big, {8, 2, 1}, 7, 0, 0, 0, CL_INVALID_VALUE},
        {"host row pitch below the width", big, {8, 2, 1}, 0, 0, 7, 0, CL_INVALID_VALUE},
        {"buffer slice pitch below a slice", big, {8, 2, 2}, 8, 15, 0, 0, CL_INVALID_VALUE},
        {"host slice pitch below a slice", big, {8, 2, 2}, 0, 0, 8, 15, CL_INVALID_VALUE},
        {"buffer slice pitch 1 with row pitch 0", big, {8, 2, 1}, 0, 1, 0, 0, CL_SUCCESS},
        {"rows past a 64-byte buffer", buffer, {16, 1000, 1}, 16, 0, 0, 0, CL_INVALID_VALUE},
        {"slices past a 64-byte buffer", buffer, {8, 2, 3}, 8, 32, 0, 0, CL_INVALID_VALUE},
        {"the whole 64-byte buffer", buffer, {16, 2, 2}, 16, 32, 0, 0, CL_SUCCESS},
        {"row count times row pitch wraps", big, {8, 3, 1}, kMax / 2 + 1, 5, 0, 0,
         CL_INVALID_VALUE},
        {"defaulted slice pitch wraps", big, {8, 3, 2}, kMax / 2 + 1, 0, 0, 0, CL_INVALID_VALUE},
        {"host slice pitch wraps", big, {8, 3, 2}, 0, 0, kMax / 2 + 1, 0, CL_INVALID_VALUE},
        {"huge region", big, {kMax, kMax, kMax}, 0, 0, 0, 0, CL_INVALID_VALUE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Refilled per case, because a case that succeeds overwrites part of the buffer.
        Fill(c.buffer, [](size_t) { return 0x5A; });
        EXPECT_EQ(c.expected, module->EnqueueReadBufferRect(
                                  queue, c.buffer, CL_TRUE, zero, zero, c.region, c.bufferRow,
                                  c.bufferSlice, c.hostRow, c.hostSlice, host.data(), 0, nullptr,
                                  nullptr, nullptr));
        EXPECT_EQ(c.expected, module->EnqueueWriteBufferRect(
                                  queue, c.buffer, CL_TRUE, zero, zero, c.region, c.bufferRow,
                                  c.bufferSlice, c.hostRow, c.hostSlice, host.data(), 0, nullptr,
                                  nullptr, nullptr));
        // The copy's second side is the destination: the same rules and the
        // same bounds on both sides.
        EXPECT_EQ(c.expected, module->EnqueueCopyBufferRect(
                                  queue, source, c.buffer, zero, zero, c.region, c.hostRow,
                                  c.hostSlice, c.bufferRow, c.bufferSlice, 0, nullptr, nullptr,
                                  nullptr));
        // Runs the queue out before looking at the buffer, so that a command queued in spite of
        // the refusal would have left its mark.
        ASSERT_EQ(CL_SUCCESS, module->Finish(queue));
        if (c.expected != CL_SUCCESS)
        {
            std::vector<unsigned char> contents = Contents(c.buffer);
            EXPECT_TRUE(std::all_of(contents.begin(), contents.end(),
                                    [](unsigned char b) { return b == 0x5A; }));
        }
    }
}

TEST_F(TransferFixture, OriginsAndHostRectanglesThatWrapAreRefused)
{
    cl_mem buffer = NewBuffer(4096);
    std::vector<unsigned char> host(4096);
    const size_t zero[3] = {0, 0, 0};
    const size_t region[3] = {4, 2, 2};
    // The region is {4, 2, 2} and the pitches default to 4 and 8. The first three entries wrap
    // through one coordinate each. In the last, one row of 4 plus kMax - 2 comes to 1, a small
    // offset that looks valid, so the sum has to be checked as well as each product.
    const size_t wrapping[][3] = {{kMax, 0, 0}, {0, kMax, 0}, {0, 0, kMax}, {kMax - 2, 1, 0}};
    for (const auto& origin : wrapping)
    {
        SCOPED_TRACE(testing::Message() << origin[0] << " " << origin[1] << " " << origin[2]);
        // Each origin is tried on the buffer side of a read, the host side of a write, and then on
        // both sides of a copy, with the opposite side at zero so that one side is at fault.
        EXPECT_EQ(CL_INVALID_VALUE,
                  module->EnqueueReadBufferRect(queue, buffer, CL_TRUE, origin, zero, region, 0,
                                                0, 0, 0, host.data(), 0, nullptr, nullptr,
                                                nullptr));
        // The host side: the addresses the device would compute must exist.
        EXPECT_EQ(CL_INVALID_VALUE,
                  module->EnqueueWriteBufferRect(queue, buffer, CL_TRUE, zero, origin, region, 0,
                                                 0, 0, 0, host.data(), 0, nullptr, nullptr,
                                                 nullptr));
        // Both sides name the same buffer, yet the expected code is the one for bad bounds, not
        // CL_MEM_COPY_OVERLAP.
        EXPECT_EQ(CL_INVALID_VALUE,
                  module->EnqueueCopyBufferRect(queue, buffer, buffer, origin, zero, region, 0, 0,
                                                0, 0, 0, nullptr, nullptr, nullptr));
        EXPECT_EQ(CL_INVALID_VALUE,
                  module->EnqueueCopyBufferRect(queue, buffer, buffer, zero, origin, region, 0, 0,
                                                0, 0, 0, nullptr, nullptr, nullptr));
    }
    // A host rectangle whose offsets fit in size_t but whose last byte lies
    // beyond the end of the address space.
    const size_t beyond[3] = {kMax - reinterpret_cast<uintptr_t>(host.data()) - 100, 0, 0};
    // The first byte would sit 100 below the top address. With row pitch 64 the slice defaults to
    // 128, so the last byte lies 128 + 64 + 3 = 195 further on, past the top. The offsets alone do
    // not wrap, so the check has to include the host pointer.
    EXPECT_EQ(CL_INVALID_VALUE,
              module->EnqueueReadBufferRect(queue, buffer, CL_TRUE, zero, beyond, region, 0, 0,
                                            64, 0, host.data(), 0, nullptr, nullptr, nullptr));
}

// ---------------------------------------------------------------------------
// Flat operations near SIZE_MAX
// ---------------------------------------------------------------------------

TEST_F(TransferFixture, FlatOffsetsAndSizesThatWrapAreRefusedAndWriteNothing)
{
    cl_mem buffer = NewBuffer(4096);
    Fill(buffer, [](size_t) { return 0x33; });
    // The host block holds 0x44 and the buffer 0x33, so a transfer in either direction would
    // change one of them.
    std::vector<unsigned char> host(64, 0x44);
    const unsigned pattern = 0x01020304;
    // OpenCL's codes are zero or negative, so 1 shows that the map call really wrote its result.
    cl_int error = 1;
    struct Case
    {
        // The first three ends wrap: kMax + 1 and 1 + kMax give 0, and kMax - 8 + 16 gives 7,
        // which a plain comparison with 4096 would accept. The last two end at 4097, a single byte
        // too far.
        size_t offset, size;
    } cases[] = {{kMax, 1}, {1, kMax}, {kMax - 8, 16}, {4096, 1}, {4095, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " size " << c.size);
        EXPECT_EQ(CL_INVALID_VALUE, module->EnqueueReadBuffer(queue, buffer, CL_TRUE, c.offset,
                                                              c.size, host.data(), 0, nullptr,
                                                              nullptr, nullptr));
        EXPECT_EQ(CL_INVALID_VALUE, module->EnqueueWriteBuffer(queue, buffer, CL_TRUE, c.offset,
                                                               c.size, host.data(), 0, nullptr,
                                                               nullptr, nullptr));
        // With a pattern size of 1 any offset and size are multiples of it, which leaves the range
        // as the reason for the refusal.
        EXPECT_EQ(CL_INVALID_VALUE,
                  module->EnqueueFillBuffer(queue, buffer, &pattern, 1, c.offset, c.size, 0,
                                            nullptr, nullptr, nullptr));
        // The copy is tried with the bad offset on the source side and then on the destination
        // side, since each has its own range to check.
        EXPECT_EQ(CL_INVALID_VALUE, module->EnqueueCopyBuffer(queue, buffer, buffer, c.offset, 0,
                                                              c.size, 0, nullptr, nullptr,
                                                              nullptr));
        EXPECT_EQ(CL_INVALID_VALUE, module->EnqueueCopyBuffer(queue, buffer, buffer, 0, c.offset,
                                                              c.size, 0, nullptr, nullptr,
                                                              nullptr));
        // A failed map reports through two channels, a null pointer and the error argument, and
        // both are checked.
        EXPECT_EQ(nullptr, module->EnqueueMapBuffer(queue, buffer, CL_TRUE, CL_MAP_READ,
                                                    c.offset, c.size, 0, nullptr, nullptr,
                                                    &error, nullptr));
        EXPECT_EQ(CL_INVALID_VALUE, error);
    }
    // A host range that runs past the top of the address space is no memory.
    auto* top = reinterpret_cast<unsigned char*>(UINTPTR_MAX - 31);
    // Just 32 bytes remain from this pointer up to the top address, while the transfer needs 64.
    // The buffer range 0 to 63 is valid, so the host side has to be what is refused.
    EXPECT_EQ(CL_INVALID_VALUE, module->EnqueueReadBuffer(queue, buffer, CL_TRUE, 0, 64, top, 0,
                                                          nullptr, nullptr, nullptr));
    EXPECT_EQ(CL_INVALID_VALUE, module->EnqueueWriteBuffer(queue, buffer, CL_TRUE, 0, 64, top, 0,
                                                           nullptr, nullptr, nullptr));
    ASSERT_EQ(CL_SUCCESS, module->Finish(queue));
    std::vector<unsigned char> contents = Contents(buffer);
    EXPECT_TRUE(std::all_of(contents.begin(), contents.end(),
                            [](unsigned char b) { return b == 0x33; }));
    EXPECT_TRUE(std::all_of(host.begin(), host.end(), [](unsigned char b) { return b == 0x44; }));
    // A map that was refused must not stay counted on the buffer.
    EXPECT_EQ(0u, Object(buffer)->GetMapCount());
}

// ---------------------------------------------------------------------------
// Fills
// ---------------------------------------------------------------------------

TEST_F(TransferFixture, FillsWriteThePatternOverTheRangeOnly)
{
    constexpr size_t kBytes = 1024;
    cl_mem buffer = NewBuffer(kBytes);
    // Covers the eight powers of two from 1 to 128, the pattern sizes that a fill accepts.
    for (size_t patternSize = 1; patternSize <= 128; patternSize *= 2)
    {
        SCOPED_TRACE(patternSize);
        // 0xCC marks the bytes outside the range, and it also wipes the pattern of the previous
        // round.
        Fill(buffer, [](size_t) { return 0xCC; });
        unsigned char pattern[128];
        for (size_t i = 0; i < patternSize; ++i)
            pattern[i] = static_cast<unsigned char>(i * 7 + 3);
        // Offset and size have to be multiples of the pattern size, and these are. They leave one
        // pattern's width untouched at either end: for 128 the fill covers bytes 128 to 895 of
        // 1024.
        const size_t offset = patternSize;
        const size_t size = kBytes - 2 * patternSize;
        cl_event filled = nullptr;
        ASSERT_EQ(CL_SUCCESS, module->EnqueueFillBuffer(queue, buffer, pattern, patternSize,
                                                        offset, size, 0, nullptr, &filled,
                                                        nullptr));
        EXPECT_EQ(CL_COMMAND_FILL_BUFFER, CommandType(filled));
        EXPECT_TRUE(WaitAndRelease(filled));
        std::vector<unsigned char> contents = Contents(buffer);
        for (size_t i = 0; i < kBytes; ++i)
        {
            // The pattern begins at the fill's offset, so byte offset + k holds pattern[k %
            // patternSize]. With pattern size 4 and offset 4, byte 9 holds pattern[1].
            const unsigned char want =
                i < offset || i >= offset + size ? 0xCC : pattern[(i - offset) % patternSize];
            ASSERT_EQ(want, contents[i]) << "byte " << i;
        }
    }
}

TEST_F(TransferFixture, FillArgumentsAreCheckedInOrder)
{
    cl_mem buffer = NewBuffer(256);
    // As long as the largest pattern size in the table, so that even the refused size of 256
    // describes memory that exists.
    const unsigned char pattern[256] = {};
    struct Case
    {
        const char* name;
        const void* pattern;
        // A refused case breaks one rule and keeps the others. Pattern size 3 goes with size 12, a
        // multiple of 3, so the pattern size itself is refused. Offset 252 with size 8 is a
        // multiple of 4 but ends at 260 of 256. The accepted case ends exactly at 256.
        size_t patternSize, offset, size;
        cl_int expected;
    } cases[] = {
        {"null pattern", nullptr, 4, 0, 16, CL_INVALID_VALUE},
        {"pattern size 0", pattern, 0, 0, 16, CL_INVALID_VALUE},
        {"pattern size 3", pattern, 3, 0, 12, CL_INVALID_VALUE},
        {"pattern size 256", pattern, 256, 0, 256, CL_INVALID_VALUE},
        {"offset 6 with pattern size 4", pattern, 4, 6, 16, CL_INVALID_VALUE},
        {"size not a multiple", pattern, 4, 0, 18, CL_INVALID_VALUE},
        {"past the end", pattern, 4, 252, 8, CL_INVALID_VALUE},
        {"pattern size 128", pattern, 128, 128, 128, CL_SUCCESS},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, module->EnqueueFillBuffer(queue, buffer, c.pattern, c.patternSize,
                                                        c.offset, c.size, 0, nullptr, nullptr,
                                                        nullptr));
    }
    // The pattern is checked before the queue.
    EXPECT_EQ(CL_INVALID_VALUE, module->EnqueueFillBuffer(nullptr, buffer, pattern, 3, 0, 12, 0,
                                                          nullptr, nullptr, nullptr));
}

// ---------------------------------------------------------------------------
// Copies
// ---------------------------------------------------------------------------

TEST_F(TransferFixture, CopiesWithinOneBufferRefuseOverlapOnly)
{
    cl_mem buffer = NewBuffer(256);
    Fill(buffer, [](size_t i) { return static_cast<unsigned char>(i); });
    // Bytes 0 to 99 onto 50 to 149 share 50 to 99. The call after it swaps the two offsets, since
    // overlap counts whichever side comes first.
    EXPECT_EQ(CL_MEM_COPY_OVERLAP, module->EnqueueCopyBuffer(queue, buffer, buffer, 0, 50, 100, 0,
                                                             nullptr, nullptr, nullptr));
    EXPECT_EQ(CL_MEM_COPY_OVERLAP, module->EnqueueCopyBuffer(queue, buffer, buffer, 50, 0, 100, 0,
                                                             nullptr, nullptr, nullptr));
    // The source ends at byte 99 and the destination starts at 100. Ranges that touch without
    // sharing a byte are allowed.
    ASSERT_EQ(CL_SUCCESS, module->EnqueueCopyBuffer(queue, buffer, buffer, 0, 100, 100, 0,
                                                    nullptr, nullptr, nullptr));
    ASSERT_EQ(CL_SUCCESS, module->Finish(queue));
    std::vector<unsigned char> contents = Contents(buffer);
    for (size_t i = 0; i < 100; ++i)
        ASSERT_EQ(static_cast<unsigned char>(i), contents[100 + i]);
    // Byte 200 is the first one past the destination and must keep its original value.
    EXPECT_EQ(200, contents[200]);

    const size_t origin0[3] = {0, 0, 0};
    const size_t origin8[3] = {8, 1, 0};
    const size_t region[3] = {10, 2, 1};
    // With row pitch 32 the source covers columns 0 to 9 of rows 0 and 1, and the destination
    // columns 8 to 17 of rows 1 and 2. They share columns 8 and 9 of row 1, which are bytes 40 and
    // 41.
    EXPECT_EQ(CL_MEM_COPY_OVERLAP,
              module->EnqueueCopyBufferRect(queue, buffer, buffer, origin0, origin8, region, 32,
                                            0, 32, 0, 0, nullptr, nullptr, nullptr));
    const size_t origin16[3] = {16, 0, 0};
    // The destination takes columns 16 to 25 of the same rows. The address spans cross, 0 to 41
    // against 16 to 57, but no byte is shared, so comparing the spans alone would wrongly refuse
    // this copy.
    EXPECT_EQ(CL_SUCCESS,
              module->EnqueueCopyBufferRect(queue, buffer, buffer, origin0, origin16, region, 32,
                                            0, 32, 0, 0, nullptr, nullptr, nullptr));
}

TEST_F(TransferFixture, CopiesBetweenWindowsOfOneBufferRefuseSharedBytes)
{
    cl_mem parent = NewBuffer(1024);
    // Four equal bytes per value, so the 1024 bytes hold 0 to 255 without repeating and a value
    // tells which group of four it came from.
    Fill(parent, [](size_t i) { return static_cast<unsigned char>(i / 4); });
    // The windows cover parent bytes 0 to 511 and 256 to 767, so they have 256 to 511 in common.
    cl_mem low = NewSubBuffer(parent, 0, 512);
    cl_mem high = NewSubBuffer(parent, 256, 512);
    ASSERT_NE(nullptr, low);
    ASSERT_NE(nullptr, high);
    struct Case
    {
        const char* name;
        cl_mem source, destination;
        // Offsets count from the start of the window, so overlap has to be judged after adding the
        // window's origin. Window onto its buffer: high at 0 is parent 256 to 355, which shares
        // 300 to 355 with the destination 300 to 399. Buffer onto its window: parent 100 to 199
        // and low at 50 share 100 to 149.
        size_t srcOffset, dstOffset, size;
        cl_int expected;
    } cases[] = {
        {"sibling windows sharing bytes", low, high, 256, 0, 256, CL_MEM_COPY_OVERLAP},
        {"sibling windows, disjoint bytes", low, high, 0, 0, 256, CL_SUCCESS},
        {"window onto its buffer, shared bytes", high, parent, 0, 300, 100, CL_MEM_COPY_OVERLAP},
        {"buffer onto its window, shared bytes", parent, low, 100, 50, 100, CL_MEM_COPY_OVERLAP},
        {"buffer onto its window, disjoint", parent, low, 600, 0, 100, CL_SUCCESS},
    };
    // The order of the table matters for the check after the loop. The last case overwrites parent
    // bytes 0 to 99, so it has to come after the sibling copy that reads them.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected,
                  module->EnqueueCopyBuffer(queue, c.source, c.destination, c.srcOffset,
                                            c.dstOffset, c.size, 0, nullptr, nullptr, nullptr));
    }
    ASSERT_EQ(CL_SUCCESS, module->Finish(queue));
    // The disjoint sibling copy moved parent bytes 0..255 onto 256..511.
    std::vector<unsigned char> contents = Contents(parent);
    // This byte held 256 / 4 = 64 before. It is 0 now because it received parent byte 0.
    EXPECT_EQ(0, contents[256]);

    const size_t origin[3] = {0, 0, 0};
    const size_t region[3] = {16, 4, 1};
    // The source rows start at parent bytes 0, 128, 256 and 384. The destination, with row pitch
    // 16 inside the high window, fills 256 to 319, so the third source row is shared.
    EXPECT_EQ(CL_MEM_COPY_OVERLAP,
              module->EnqueueCopyBufferRect(queue, parent, high, origin, origin, region, 128, 0,
                                            16, 0, 0, nullptr, nullptr, nullptr));
    // With row pitch 32 the source ends at byte 3 * 32 + 16 = 112, well before the destination at
    // 256.
    EXPECT_EQ(CL_SUCCESS, module->EnqueueCopyBufferRect(queue, parent, high, origin, origin,
                                                        region, 32, 0, 16, 0, 0, nullptr,
                                                        nullptr, nullptr));
}

// ---------------------------------------------------------------------------
// The order of the checks
// ---------------------------------------------------------------------------

TEST_F(TransferFixture, ChecksRunInTheirFixedOrder)
{
    cl_mem buffer = NewBuffer(256);
    cl_mem noAccess = NewBuffer(256, CL_MEM_READ_WRITE | CL_MEM_HOST_NO_ACCESS);
    unsigned char host[256];
    const unsigned pattern = 7;
    // The address of a local block, which is not the handle of any queue.
    cl_command_queue badQueue = reinterpret_cast<cl_command_queue>(host);
    // Not an OpenCL code, so the later comparison with CL_SUCCESS proves that the map call wrote
    // it.
    cl_int error = 1;

    // A null host pointer is found before the queue.
    EXPECT_EQ(CL_INVALID_VALUE, module->EnqueueReadBuffer(badQueue, buffer, CL_TRUE, 0, 4,
                                                          nullptr, 0, nullptr, nullptr, nullptr));
    // The same bad queue with a real host pointer: once the earlier check passes, the queue's own
    // code appears.
    EXPECT_EQ(CL_INVALID_COMMAND_QUEUE,
              module->EnqueueReadBuffer(badQueue, buffer, CL_TRUE, 0, 4, host, 0, nullptr,
                                        nullptr, nullptr));

    // Host access flags refuse the host transfers only.
    EXPECT_EQ(CL_INVALID_OPERATION, module->EnqueueReadBuffer(queue, noAccess, CL_TRUE, 0, 4,
                                                              host, 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(CL_INVALID_OPERATION, module->EnqueueWriteBuffer(queue, noAccess, CL_TRUE, 0, 4,
                                                               host, 0, nullptr, nullptr,
                                                               nullptr));
    EXPECT_EQ(CL_SUCCESS, module->EnqueueFillBuffer(queue, noAccess, &pattern, 4, 0, 16, 0,
                                                    nullptr, nullptr, nullptr));
    EXPECT_EQ(CL_SUCCESS, module->EnqueueCopyBuffer(queue, noAccess, buffer, 0, 0, 16, 0,
                                                    nullptr, nullptr, nullptr));
    // The map flags are 0, so the call asks for neither reading nor writing, and the buffer's host
    // access flag does not refuse it.
    void* mapped = module->EnqueueMapBuffer(queue, noAccess, CL_TRUE, 0, 0, 16, 0, nullptr,
                                            nullptr, &error, nullptr);
    EXPECT_EQ(CL_SUCCESS, error);
    ASSERT_NE(nullptr, mapped);
    // Hands the mapping back, so that the buffer has none outstanding for the rest of the test.
    EXPECT_EQ(CL_SUCCESS, module->EnqueueUnmapMemObject(queue, noAccess, mapped, 0, nullptr,
                                                        nullptr, nullptr));

    // Bounds come before the wait list.
    EXPECT_EQ(CL_INVALID_VALUE, module->EnqueueReadBuffer(queue, buffer, CL_TRUE, 250, 16, host,
                                                          2, nullptr, nullptr, nullptr));
    // The range now fits, so the other error shows: a count of 2 with a null list.
    EXPECT_EQ(CL_INVALID_EVENT_WAIT_LIST,
              module->EnqueueReadBuffer(queue, buffer, CL_TRUE, 0, 16, host, 2, nullptr, nullptr,
                                        nullptr));
    // The opposite mismatch, a list given with a count of 0, is refused too.
    cl_event list[1] = {nullptr};
    EXPECT_EQ(CL_INVALID_EVENT_WAIT_LIST,
              module->EnqueueWriteBuffer(queue, buffer, CL_TRUE, 0, 16, host, 0, list, nullptr,
                                         nullptr));

    // An event pointer inside the wait list: no command, no event.
    cl_event marker = nullptr;
    ASSERT_EQ(CL_SUCCESS, module->EnqueueMarker(queue, &marker, nullptr));
    // One marker in both places gives two valid entries, so the refusals below can be about the
    // output pointer alone.
    cl_event waitList[2] = {marker, marker};
    EXPECT_EQ(CL_INVALID_EVENT, module->EnqueueFillBuffer(queue, buffer, &pattern, 4, 0, 16, 2,
                                                          waitList, &waitList[1], nullptr));
    EXPECT_EQ(CL_INVALID_EVENT, module->EnqueueCopyBuffer(queue, buffer, buffer, 0, 128, 16, 2,
                                                          waitList, &waitList[0], nullptr));
    EXPECT_EQ(CL_INVALID_EVENT, module->EnqueueReadBuffer(queue, buffer, CL_FALSE, 0, 16, host,
                                                          2, waitList, &waitList[1], nullptr));
    // Writing the new event through that pointer would have replaced an entry of the caller's
    // list, so both entries must still be the marker.
    EXPECT_EQ(marker, waitList[0]);
    EXPECT_EQ(marker, waitList[1]);
    // One past the end of the list is not inside it.
    cl_event withOut[2] = {marker, nullptr};
    // The count is 1, so the list ends before withOut[1] and the new event may be written there.
    EXPECT_EQ(CL_SUCCESS, module->EnqueueFillBuffer(queue, buffer, &pattern, 4, 0, 16, 1,
                                                    withOut, &withOut[1], nullptr));
    EXPECT_TRUE(WaitAndRelease(withOut[1]));
    // Released last, because the wait lists above still name it.
    EXPECT_TRUE(WaitAndRelease(marker));

    // Migration: the wait list first, then the flags, then the queue.
    EXPECT_EQ(CL_INVALID_VALUE, module->EnqueueMigrateMemObjects(queue, 1, &buffer, 4, 0, nullptr,
                                                                 nullptr, nullptr));
    // Three arguments are wrong at once: the queue, the flag value 4, which is no OpenCL migration
    // flag, and a count of 2 without a list. The wait list's code wins.
    EXPECT_EQ(CL_INVALID_EVENT_WAIT_LIST,
              module->EnqueueMigrateMemObjects(badQueue, 1, &buffer, 4, 2, nullptr, nullptr,
                                               nullptr));
    // Flag 1 is valid and there is no wait list, so the queue is the one thing left to refuse.
    EXPECT_EQ(CL_INVALID_COMMAND_QUEUE,
              module->EnqueueMigrateMemObjects(badQueue, 1, &buffer, 1, 0, nullptr, nullptr,
                                               nullptr));
    cl_event migrated = nullptr;
    EXPECT_EQ(CL_SUCCESS, module->EnqueueMigrateMemObjects(queue, 1, &buffer, 1, 0, nullptr,
                                                           &migrated, nullptr));
    EXPECT_TRUE(WaitAndRelease(migrated));
}

TEST_F(DeviceQueueTransferFixture, HandlesOfTheWrongKindContextOrLifeAreRefused)
{
    cl_mem buffer = NewBuffer(256);
    unsigned char host[256];
    const unsigned pattern = 7;
    cl_int error = 1;

    // A device queue is no host queue.
    cl_command_queue deviceQueue =
        NewQueue(CL_QUEUE_ON_DEVICE | CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE);
    // With a null handle the refusals below would say nothing about queues of the device kind.
    ASSERT_NE(nullptr, deviceQueue);
    EXPECT_EQ(CL_INVALID_COMMAND_QUEUE,
              module->EnqueueReadBuffer(deviceQueue, buffer, CL_TRUE, 0, 4, host, 0, nullptr,
                                        nullptr, nullptr));
    EXPECT_EQ(CL_INVALID_COMMAND_QUEUE,
              module->EnqueueFillBuffer(deviceQueue, buffer, &pattern, 4, 0, 4, 0, nullptr,
                                        nullptr, nullptr));
    EXPECT_EQ(CL_INVALID_COMMAND_QUEUE,
              module->EnqueueCopyBuffer(deviceQueue, buffer, buffer, 0, 8, 4, 0, nullptr, nullptr,
                                        nullptr));
    EXPECT_EQ(nullptr, module->EnqueueMapBuffer(deviceQueue, buffer, CL_TRUE, CL_MAP_READ, 0, 4,
                                                0, nullptr, nullptr, &error, nullptr));
    EXPECT_EQ(CL_INVALID_COMMAND_QUEUE, error);
    // The pointer was not obtained from a map either, but the expected code is the queue's.
    EXPECT_EQ(CL_INVALID_COMMAND_QUEUE,
              module->EnqueueUnmapMemObject(deviceQueue, buffer, host, 0, nullptr, nullptr,
                                            nullptr));

    // A buffer of another context.
    SharedPtr<FissionableDevice> cpu = OpenCpuDevice();
    // Starts as 1 so that the success check proves the constructor reported an outcome.
    cl_int outcome = 1;
    SharedPtr<Context> other(new Context(nullptr, 1, &cpu, nullptr, nullptr, &outcome, nullptr,
                                         nullptr, *contextModule));
    ASSERT_EQ(CL_SUCCESS, outcome);
    // The new context has to be in the module's map before CreateBuffer can be given its handle.
    ASSERT_EQ(CL_SUCCESS, contextModule->GetContextsMap().AddObject(other, true));
    cl_mem foreign =
        contextModule->CreateBuffer(other->GetHandle(), CL_MEM_READ_WRITE, 64, nullptr, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    // Queue and buffer are both valid on their own. They are refused because they belong to
    // different contexts.
    EXPECT_EQ(CL_INVALID_CONTEXT, module->EnqueueWriteBuffer(queue, foreign, CL_TRUE, 0, 4, host,
                                                             0, nullptr, nullptr, nullptr));
    // Here the queue and the source agree and the destination alone is foreign, so the check has
    // to cover both buffers.
    EXPECT_EQ(CL_INVALID_CONTEXT, module->EnqueueCopyBuffer(queue, buffer, foreign, 0, 0, 4, 0,
                                                            nullptr, nullptr, nullptr));
    // The buffer is released before its context leaves the map.
    EXPECT_EQ(CL_SUCCESS, contextModule->ReleaseMemObject(foreign));
    contextModule->GetContextsMap().RemoveObject(
        reinterpret_cast<const _cl_context_int*>(other->GetHandle()));

    // A pipe is no buffer: handled as one, its header and packets would be
    // read with a buffer's geometry.
    SharedPtr<MemoryObject> pipeObject(new GenericMemObject(context, CL_MEM_OBJECT_PIPE));
    // The object is put into the map directly and the value returned by AddObject serves as the
    // handle. The lookup therefore finds an object, and the refusal has to come from its type.
    auto* pipe = reinterpret_cast<cl_mem>(contextModule->GetMemObjectsMap().AddObject(pipeObject));
    ASSERT_NE(nullptr, pipe);
    EXPECT_EQ(CL_INVALID_MEM_OBJECT, module->EnqueueReadBuffer(queue, pipe, CL_TRUE, 0, 4, host,
                                                               0, nullptr, nullptr, nullptr));
    EXPECT_EQ(CL_INVALID_MEM_OBJECT, module->EnqueueCopyBuffer(queue, buffer, pipe, 0, 0, 4, 0,
                                                               nullptr, nullptr, nullptr));
    EXPECT_EQ(nullptr, module->EnqueueMapBuffer(queue, pipe, CL_TRUE, CL_MAP_READ, 0, 4, 0,
                                                nullptr, nullptr, &error, nullptr));
    EXPECT_EQ(CL_INVALID_MEM_OBJECT, error);
    // The argument block of a native kernel: it holds the memory object's handle, and the location
    // entry points at the place in the block where that handle sits.
    cl_mem block[1] = {pipe};
    const void* location[1] = {&block[0]};
    EXPECT_EQ(CL_INVALID_MEM_OBJECT,
              module->EnqueueNativeKernel(queue, [](void*) {}, block, sizeof(block), 1, &pipe,
                                          location, 0, nullptr, nullptr, nullptr));
    // Added by hand, so it is taken out by hand as well.
    contextModule->GetMemObjectsMap().RemoveObject(reinterpret_cast<const _cl_mem_int*>(pipe));

    // A released buffer is unknown.
    cl_mem released = contextModule->CreateBuffer(context->GetHandle(), CL_MEM_READ_WRITE, 64,
                                                  nullptr, &error);
    // The handle value is kept on purpose after the release, for use in the calls below.
    ASSERT_EQ(CL_SUCCESS, contextModule->ReleaseMemObject(released));
    EXPECT_EQ(CL_INVALID_MEM_OBJECT, module->EnqueueReadBuffer(queue, released, CL_TRUE, 0, 4,
                                                               host, 0, nullptr, nullptr,
                                                               nullptr));
    // The released handle is now the destination, so this side needs its own lookup.
    EXPECT_EQ(CL_INVALID_MEM_OBJECT, module->EnqueueCopyBuffer(queue, buffer, released, 0, 0, 4,
                                                               0, nullptr, nullptr, nullptr));
}

TEST_F(TransferFixture, AWriteAfterAReadOfTheSameBytesSeesTheReadOrder)
{
    // In order: each command sees the data of the one before it.
    cl_mem buffer = NewBuffer(4096);
    std::vector<unsigned char> first(4096, 1);
    std::vector<unsigned char> second(4096, 2);
    std::vector<unsigned char> back(4096, 0);
    std::vector<unsigned char> fill(4096, 0);
    // This write, the read and the second write do not block, so the three can be pending
    // together. The host vectors have to stay alive and unchanged until the blocking read at the
    // end returns.
    ASSERT_EQ(CL_SUCCESS, module->EnqueueWriteBuffer(queue, buffer, CL_FALSE, 0, 4096,
                                                     first.data(), 0, nullptr, nullptr, nullptr));
    ASSERT_EQ(CL_SUCCESS, module->EnqueueReadBuffer(queue, buffer, CL_FALSE, 0, 4096, back.data(),
                                                    0, nullptr, nullptr, nullptr));
    ASSERT_EQ(CL_SUCCESS, module->EnqueueWriteBuffer(queue, buffer, CL_FALSE, 0, 4096,
                                                     second.data(), 0, nullptr, nullptr,
                                                     nullptr));
    // This read is the one that blocks. As the queue runs in order, its return means that the
    // three earlier commands are done too.
    ASSERT_EQ(CL_SUCCESS, module->EnqueueReadBuffer(queue, buffer, CL_TRUE, 0, 4096, fill.data(),
                                                    0, nullptr, nullptr, nullptr));
    // back has to hold the first write's bytes: had the second write overtaken the first read, it
    // would be full of 2s.
    EXPECT_EQ(first, back);
    EXPECT_EQ(second, fill);
}

TEST_F(TransferFixture, ACommandWaitingForAFailedCommandOfItsOwnQueueFails)
{
    // On an in-order queue the wait list's entries of the same queue order
    // nothing new, but their failure still counts: a write that fails with
    // its user event fails the read and the copy that list it, blocking or
    // not, and neither moves a byte.
    cl_mem source = NewBuffer(64);
    cl_mem target = NewBuffer(64);
    Fill(source, [](size_t) { return static_cast<unsigned char>(5); });
    Fill(target, [](size_t) { return static_cast<unsigned char>(9); });
    // Each block has its own value, so the contents at the end tell which command ran: 7 in the
    // source means the write did, 5 in the target the copy, 9 in back the read.
    std::vector<unsigned char> written(64, 7);
    std::vector<unsigned char> back(64, 0);
    // Unset for now, so it holds the write back, and with it the copy that waits for the write.
    cl_event gate = module->CreateUserEvent(context->GetHandle(), nullptr);
    cl_event write = nullptr;
    ASSERT_EQ(CL_SUCCESS, module->EnqueueWriteBuffer(queue, source, CL_FALSE, 0, 64,
                                                     written.data(), 1, &gate, &write, nullptr));
    cl_event copy = nullptr;
    ASSERT_EQ(CL_SUCCESS,
              module->EnqueueCopyBuffer(queue, source, target, 0, 0, 64, 1, &write, &copy, nullptr));
    // This has to come before the blocking read. The read waits for the copy, which waits for the
    // write, which waits for this event, and the test has no other thread that could set it.
    ASSERT_EQ(CL_SUCCESS, module->SetUserEventStatus(gate, -1));
    // A blocking call returns the failure itself. The -1 does not travel down the chain: the
    // write, the copy and the read each report a failed wait list.
    EXPECT_EQ(CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST,
              module->EnqueueReadBuffer(queue, target, CL_TRUE, 0, 64, back.data(), 1, &copy,
                                        nullptr, nullptr));
    // Neither ran: each says its wait list failed, as across queues.
    EXPECT_TRUE(WaitAndRelease(copy, CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST));
    EXPECT_TRUE(WaitAndRelease(write, CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST));
    // The three blocks still hold their starting values of 0, 5 and 9.
    EXPECT_EQ(std::vector<unsigned char>(64, 0), back);
    EXPECT_EQ(std::vector<unsigned char>(64, 5), Contents(source));
    EXPECT_EQ(std::vector<unsigned char>(64, 9), Contents(target));
    EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(gate));
}

} // namespace
} // namespace ExecutionTests

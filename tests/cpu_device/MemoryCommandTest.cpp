/*
 * Runs memory commands (reads, writes, copies, fills, maps, migrations, device globals, native
 * functions) through the CPU device and compares the bytes on both sides with offsets worked out
 * by hand from pitches and origins. A typical test gets backing memory from Store, wraps it with
 * MakeObject, fills a parameter struct, turns it into a command with Descriptor and executes it
 * with Run. Results are then looked up by the address of that struct, through StatusesOf and
 * FinalErrorOf. The record of callbacks, m_callbacks, is shared by the commands of a test, so
 * loops that reuse a parameter address clear it between commands. Tests with stores of many MiB
 * call ReleaseStores once they have finished reading them.
 */
#include "CommandTestSupport.h"
#include "MemoryCommands.h"

#include <algorithm>
#include <cstring>
#include <numeric>

using namespace Zemyx::OpenCL::CPUDevice;
using namespace CPUDeviceTests;

namespace
{

using Statuses = std::vector<cl_uint>;
using MemoryCommandTest = CommandTest;

// Images of every element size here get this one format, although RGBA with 8-bit channels
// describes 4 bytes. The byte arithmetic of the tests follows the element size passed to Store,
// from 1 to 16 bytes, and not this format.
const cl_image_format kFormat = {CL_RGBA, CL_UNORM_INT8};

// Builds a command around a parameter struct. The struct's address serves both as the parameters
// and as the command's data, which is the key the tests later pass to StatusesOf and FinalErrorOf.
// Only the pointer is stored, so the struct must outlive the Run call.
cl_dev_cmd_desc Descriptor(cl_dev_cmd_type type, void* params)
{
    cl_dev_cmd_desc desc{};
    desc.type = type;
    desc.data = params;
    desc.params = params;
    return desc;
}

// Writes start, start + 1 and so on, wrapping at 256: with the default start, byte 0 holds 1, byte
// 254 holds 255 and byte 255 holds 0. The default of 1 makes the first byte differ from cleared
// memory, which several checks rely on.
void FillIota(void* data, size_t size, unsigned char start = 1)
{
    auto* bytes = static_cast<unsigned char*>(data);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(start + i);
}

// Moves a region of 2 × 3 elements between an image and host memory that has its own pitch and
// origin. Image origins and regions count elements, while the host origin's first coordinate
// counts bytes.
TEST_F(MemoryCommandTest, ReadAndWriteWithHostOrigin)
{
    // A 16 × 8 image of 4-byte elements; rows of 64 bytes.
    for (cl_dev_cmd_type type : {CL_DEV_CMD_WRITE, CL_DEV_CMD_READ})
    {
        SCOPED_TRACE(type);
        FakeMemObject& store = Store(CL_MEM_OBJECT_IMAGE2D, 4, 16, 8);
        const size_t dims[2] = {16, 8};
        IOCLDevMemoryObject* image = MakeObject(store, 2, dims, &kFormat);
        std::vector<unsigned char> host(2048, 0);
        // The side that is read gets the counting bytes and the written side stays zero, so a
        // transfer in the wrong direction would show.
        auto* device = static_cast<unsigned char*>(store.GetRawData());
        if (type == CL_DEV_CMD_WRITE)
            FillIota(host.data() + 520, 1024);
        else
            FillIota(device, store.GetRawDataSize());

        cl_dev_cmd_param_rw params{};
        params.memObj = image;
        params.dim_count = 2;
        params.origin[0] = 1;
        params.origin[1] = 2;
        params.region[0] = 2;
        params.region[1] = 3;
        params.region[2] = 1;
        params.ptr = host.data();
        params.pitch[0] = 256;
        params.pitch[1] = 256 * 8;
        // The host region starts at 2 rows × 256 + 8 bytes = 520, the offset used by the fill
        // above and the checks below. Its last row ends at 520 + 2 × 256 + 8 = 1040, well inside
        // the 2048 bytes.
        params.ptr_origin[0] = 8;
        params.ptr_origin[1] = 2;
        cl_dev_cmd_desc desc = Descriptor(type, &params);
        Run(&desc);

        for (size_t row = 0; row < 3; ++row)
        {
            const unsigned char* hostRow = host.data() + 520 + row * 256;
            // On the device, row 0 of the region starts at 2 × 64 + 1 × 4 = 132 and is 2 × 4 = 8
            // bytes long.
            const unsigned char* deviceRow = device + (2 + row) * 64 + 4;
            EXPECT_EQ(std::memcmp(hostRow, deviceRow, 8), 0) << "row " << row;
        }
        if (type == CL_DEV_CMD_READ)
        {
            // Bytes 519 and 528 enclose the first host row, which covers 520 to 527.
            EXPECT_EQ(host[519], 0);
            EXPECT_EQ(host[528], 0) << "nothing beyond the region";
        }
        else
        {
            // The neighbours of the first device row, which covers bytes 132 to 139: 131 before it
            // and 140 after it.
            EXPECT_EQ(device[2 * 64 + 3], 0);
            EXPECT_EQ(device[2 * 64 + 12], 0);
        }
        // The status values are OpenCL's: 1 is running and 0 is complete. Errors are reported
        // apart from them, through FinalErrorOf.
        EXPECT_EQ(StatusesOf(&params), (Statuses{1, 0}));
        EXPECT_EQ(FinalErrorOf(&params), 0);
        // The next pass's params may take the same stack address, and its statuses would then be
        // added to those of this pass.
        m_callbacks.Clear();
    }
}

// A copy between objects of different shape counts its region in image elements, while the
// buffer's origin is in bytes. The two halves depend on each other: the second reads back the
// pixels that the first one wrote.
TEST_F(MemoryCommandTest, CopiesBetweenBuffersAndImages)
{
    FakeMemObject& bufferStore = Store(CL_MEM_OBJECT_BUFFER, 1, 256);
    const size_t bufferDims[1] = {256};
    IOCLDevMemoryObject* buffer = MakeObject(bufferStore, 1, bufferDims);
    FakeMemObject& imageStore = Store(CL_MEM_OBJECT_IMAGE2D, 4, 8, 4);
    const size_t imageDims[2] = {8, 4};
    IOCLDevMemoryObject* image = MakeObject(imageStore, 2, imageDims, &kFormat);
    auto* bytes = static_cast<unsigned char*>(bufferStore.GetRawData());
    auto* pixels = static_cast<unsigned char*>(imageStore.GetRawData());

    // Buffer to image: the source rows are packed, region width × 4 apart.
    FillIota(bytes, 256);
    // The source origin stays 0, so the two rows of 3 × 4 = 12 bytes come from buffer offsets 0
    // and 12. With an image pitch of 8 × 4 = 32 they land at 32 + 4 = 36 and 64 + 4 = 68.
    cl_dev_cmd_param_copy toImage{};
    toImage.srcMemObj = buffer;
    toImage.dstMemObj = image;
    toImage.src_dim_count = 1;
    toImage.dst_dim_count = 2;
    toImage.dst_origin[0] = 1;
    toImage.dst_origin[1] = 1;
    toImage.region[0] = 3;
    toImage.region[1] = 2;
    toImage.region[2] = 1;
    cl_dev_cmd_desc first = Descriptor(CL_DEV_CMD_COPY, &toImage);
    Run(&first);
    for (size_t row = 0; row < 2; ++row)
        EXPECT_EQ(std::memcmp(pixels + (1 + row) * 32 + 4, bytes + row * 12, 12), 0) << "row " << row;
    // Byte 48 is the first one after the row at 36 to 47. A copy that ran on with the buffer's
    // following bytes would leave 13 here.
    EXPECT_EQ(pixels[32 + 16], 0);
    EXPECT_EQ(StatusesOf(&toImage), (Statuses{1, 0}));

    // Image to buffer, the mirror: into a cleared buffer at offset 100.
    std::memset(bytes, 0, 256);
    cl_dev_cmd_param_copy toBuffer{};
    toBuffer.srcMemObj = image;
    toBuffer.dstMemObj = buffer;
    toBuffer.src_dim_count = 2;
    toBuffer.dst_dim_count = 1;
    toBuffer.src_origin[0] = 1;
    toBuffer.src_origin[1] = 1;
    // A byte offset, unlike the image origin above. Two packed rows of 12 bytes fill 100 to 123,
    // so bytes 99 and 124 are the neighbours checked below.
    toBuffer.dst_origin[0] = 100;
    toBuffer.region[0] = 3;
    toBuffer.region[1] = 2;
    toBuffer.region[2] = 1;
    cl_dev_cmd_desc second = Descriptor(CL_DEV_CMD_COPY, &toBuffer);
    Run(&second);
    for (size_t row = 0; row < 2; ++row)
        EXPECT_EQ(std::memcmp(bytes + 100 + row * 12, pixels + (1 + row) * 32 + 4, 12), 0) << "row " << row;
    EXPECT_EQ(bytes[99], 0);
    EXPECT_EQ(bytes[124], 0);
    EXPECT_EQ(StatusesOf(&toBuffer), (Statuses{1, 0}));
}

// Image copies between elements of 4 and 8 bytes are refused in both directions, whereas 1 to 8
// and 8 to 1 go through. The size difference alone therefore doesn't decide the outcome.
TEST_F(MemoryCommandTest, ElementSizesThatCannotConvert)
{
    struct Case
    {
        size_t source, destination;
        bool copies;
    };
    for (const Case& c : {Case{4, 8, false}, Case{8, 4, false}, Case{1, 8, true}, Case{8, 1, true}})
    {
        SCOPED_TRACE(std::to_string(c.source) + " to " + std::to_string(c.destination));
        // The statuses are compared as whole lists, so what an earlier pass left under the same
        // address has to go first.
        m_callbacks.Clear();
        FakeMemObject& sourceStore = Store(CL_MEM_OBJECT_IMAGE2D, c.source, 4, 4);
        FakeMemObject& destinationStore = Store(CL_MEM_OBJECT_IMAGE2D, c.destination, 4, 4);
        const size_t dims[2] = {4, 4};
        IOCLDevMemoryObject* source = MakeObject(sourceStore, 2, dims, &kFormat);
        IOCLDevMemoryObject* destination = MakeObject(destinationStore, 2, dims, &kFormat);
        FillIota(sourceStore.GetRawData(), sourceStore.GetRawDataSize());
        cl_dev_cmd_param_copy params{};
        params.srcMemObj = source;
        params.dstMemObj = destination;
        params.src_dim_count = params.dst_dim_count = 2;
        params.region[0] = 1;
        params.region[1] = 1;
        params.region[2] = 1;
        cl_dev_cmd_desc desc = Descriptor(CL_DEV_CMD_COPY, &params);
        Run(&desc);
        const auto* copied = static_cast<unsigned char*>(destinationStore.GetRawData());
        if (c.copies)
        {
            EXPECT_EQ(StatusesOf(&params), (Statuses{1, 0}));
            EXPECT_EQ(FinalErrorOf(&params), 0);
            // The source's first byte is 1 and a fresh destination is expected to hold zeros, so
            // this byte tells whether the copy took place.
            EXPECT_EQ(copied[0], 1);
        }
        else
        {
            // A refused copy goes straight to complete without reporting running. The reason is
            // found in the final error alone, since the status is the same 0 that a success ends
            // with.
            EXPECT_EQ(StatusesOf(&params), (Statuses{0}));
            EXPECT_EQ(FinalErrorOf(&params), CL_DEV_IMAGE_FORMAT_MISMATCH);
            EXPECT_EQ(copied[0], 0);
        }
    }
}

// An empty region is a success and not an error: the command reports running and complete as
// usual. The pattern itself is valid and not zero, so one stray byte would lower the count of
// zeros below 64.
TEST_F(MemoryCommandTest, FillOfWidthZeroWritesNothing)
{
    FakeMemObject& store = Store(CL_MEM_OBJECT_BUFFER, 1, 64);
    const size_t dims[1] = {64};
    cl_dev_cmd_param_fill params{};
    params.memObj = MakeObject(store, 1, dims);
    params.dim_count = 1;
    params.region[0] = 0;
    params.pattern[0] = 0xEE;
    params.pattern_size = 1;
    cl_dev_cmd_desc desc = Descriptor(CL_DEV_CMD_FILL_BUFFER, &params);
    Run(&desc);
    const auto* bytes = static_cast<unsigned char*>(store.GetRawData());
    EXPECT_EQ(std::count(bytes, bytes + 64, 0), 64);
    EXPECT_EQ(StatusesOf(&params), (Statuses{1, 0}));
    EXPECT_EQ(FinalErrorOf(&params), 0);
}

// Runs the refused sizes first, against a cleared buffer, and then each power of two from 1 to
// 128. The buffer's 512 bytes are a multiple of each accepted size, so these fills end on a whole
// pattern.
TEST_F(MemoryCommandTest, FillPatternSizesArePowersOfTwoUpTo128)
{
    FakeMemObject& store = Store(CL_MEM_OBJECT_BUFFER, 1, 512);
    const size_t dims[1] = {512};
    IOCLDevMemoryObject* buffer = MakeObject(store, 1, dims);
    auto* bytes = static_cast<unsigned char*>(store.GetRawData());
    // 256 is a power of two and divides the region evenly, so it tests the upper limit by itself.
    // 129 lies just past that limit, and 0, 3, 6 and 100 are within it but aren't powers of two.
    for (size_t size : {size_t(0), size_t(3), size_t(6), size_t(100), size_t(129), size_t(256)})
    {
        SCOPED_TRACE(size);
        m_callbacks.Clear();
        std::memset(bytes, 0, 512);
        cl_dev_cmd_param_fill params{};
        params.memObj = buffer;
        params.dim_count = 1;
        params.region[0] = 512;
        // Sets the whole array, so that a fill that used any part of it would leave visible bytes
        // in the cleared buffer.
        std::memset(params.pattern, 0xEE, sizeof(params.pattern));
        params.pattern_size = size;
        cl_dev_cmd_desc desc = Descriptor(CL_DEV_CMD_FILL_BUFFER, &params);
        Run(&desc);
        EXPECT_EQ(std::count(bytes, bytes + 512, 0), 512) << "nothing written";
        EXPECT_EQ(FinalErrorOf(&params), CL_DEV_INVALID_VALUE);
    }
    // The buffer isn't cleared between these sizes. Each fill has to replace the last one's bytes:
    // going from size 2 to size 4, for instance, byte 2 changes from 1 to 3.
    for (size_t size = 1; size <= 128; size *= 2)
    {
        SCOPED_TRACE(size);
        m_callbacks.Clear();
        cl_dev_cmd_param_fill params{};
        params.memObj = buffer;
        params.dim_count = 1;
        params.region[0] = 512;
        FillIota(params.pattern, size);
        params.pattern_size = size;
        cl_dev_cmd_desc desc = Descriptor(CL_DEV_CMD_FILL_BUFFER, &params);
        Run(&desc);
        // ASSERT ends the test at the first wrong byte, where EXPECT could print up to 512
        // failures for one bad fill.
        for (size_t i = 0; i < 512; ++i)
            ASSERT_EQ(bytes[i], params.pattern[i % size]) << i;
        EXPECT_EQ(FinalErrorOf(&params), 0);
    }
}

// The execution module checks regions before it builds a command, but the
// device does not trust a descriptor: a region outside the object fails the
// command and touches nothing.
TEST_F(MemoryCommandTest, RegionsOutsideTheObjectFailAndTouchNothing)
{
    FakeMemObject& bufferStore = Store(CL_MEM_OBJECT_BUFFER, 1, 64);
    const size_t bufferDims[1] = {64};
    IOCLDevMemoryObject* buffer = MakeObject(bufferStore, 1, bufferDims);
    FakeMemObject& otherStore = Store(CL_MEM_OBJECT_BUFFER, 1, 64);
    IOCLDevMemoryObject* other = MakeObject(otherStore, 1, bufferDims);
    // 8 × 4 of 4-byte elements: rows of 32 bytes.
    FakeMemObject& imageStore = Store(CL_MEM_OBJECT_IMAGE2D, 4, 8, 4);
    const size_t imageDims[2] = {8, 4};
    IOCLDevMemoryObject* image = MakeObject(imageStore, 2, imageDims, &kFormat);
    // The host holds 0x5A while the objects are cleared to 0, so a forbidden transfer would be
    // seen in either direction: as 0x5A in an object after a write, or as 0 in the host after a
    // read.
    std::vector<unsigned char> host(4096, 0x5A);
    // The largest size_t. Added to a small origin or size it wraps round to a small number, which
    // a check by plain addition would accept.
    constexpr size_t kHuge = ~size_t(0);

    // One region that must be refused. The pitch is that of the object's side, used to view a
    // buffer as a rectangle; 0 leaves it unset. Buffer origins and widths are in bytes, those of
    // images in elements.
    struct ReadWriteCase
    {
        const char* what;
        IOCLDevMemoryObject* object;
        cl_uint dims;
        size_t origin[3], region[3], pitch[2];
    };
    // Each case breaks one bound. 60 + 5 = 65 passes the 64 bytes by one. The wrapping origin plus
    // 8 gives 4, and 8 plus the wrapping region gives 7, both of which look valid. The rectangle's
    // second row starts at 4 × 16 = 64. The wrapping pitch is 2^63, so two rows of it come to 0.
    // In the image, rows 3 and 4 are asked for where 3 is the last, and columns 7 and 8 where 7 is
    // the last.
    const ReadWriteCase readWrites[] = {
        {"one byte past the end", buffer, 1, {60, 0, 0}, {5, 1, 1}, {0, 0}},
        {"origin past the end", buffer, 1, {65, 0, 0}, {0x10, 1, 1}, {0, 0}},
        {"wrapping origin", buffer, 1, {kHuge - 3, 0, 0}, {8, 1, 1}, {0, 0}},
        {"wrapping region", buffer, 1, {8, 0, 0}, {kHuge, 1, 1}, {0, 0}},
        {"rectangle whose last row is outside", buffer, 2, {0, 3, 0}, {16, 2, 1}, {16, 0}},
        {"wrapping row pitch", buffer, 2, {0, 2, 0}, {4, 1, 1}, {kHuge / 2 + 1, 0}},
        {"too many dimensions", buffer, 4, {0, 0, 0}, {4, 1, 1}, {0, 0}},
        {"image row below the last", image, 2, {0, 3, 0}, {8, 2, 1}, {0, 0}},
        {"image column past the row", image, 2, {7, 3, 0}, {2, 1, 1}, {0, 0}},
    };
    for (const ReadWriteCase& c : readWrites)
        for (cl_dev_cmd_type type : {CL_DEV_CMD_WRITE, CL_DEV_CMD_READ})
        {
            SCOPED_TRACE(std::string(c.what) + (type == CL_DEV_CMD_WRITE ? " (write)" : " (read)"));
            m_callbacks.Clear();
            // Both objects and the host are reset for each command, so that damage done by one
            // case isn't reported again by those after it.
            std::memset(bufferStore.GetRawData(), 0, 64);
            std::memset(imageStore.GetRawData(), 0, imageStore.GetRawDataSize());
            std::fill(host.begin(), host.end(), 0x5A);
            cl_dev_cmd_param_rw params{};
            params.memObj = c.object;
            params.dim_count = c.dims;
            std::copy(c.origin, c.origin + 3, params.origin);
            std::copy(c.region, c.region + 3, params.region);
            params.memobj_pitch[0] = c.pitch[0];
            params.memobj_pitch[1] = c.pitch[1];
            params.ptr = host.data();
            // The host's pitches are the same for all cases and unrelated to the object's, so the
            // object's side is what has to cause the refusal.
            params.pitch[0] = 64;
            params.pitch[1] = 256;
            cl_dev_cmd_desc desc = Descriptor(type, &params);
            Run(&desc);
            EXPECT_EQ(FinalErrorOf(&params), CL_DEV_INVALID_VALUE);
            const auto* b = static_cast<unsigned char*>(bufferStore.GetRawData());
            const auto* i = static_cast<unsigned char*>(imageStore.GetRawData());
            EXPECT_EQ(std::count(b, b + 64, 0), 64);
            EXPECT_EQ(std::count(i, i + imageStore.GetRawDataSize(), 0),
                      static_cast<long>(imageStore.GetRawDataSize()));
            EXPECT_EQ(std::count(host.begin(), host.end(), 0x5A), static_cast<long>(host.size()));
        }

    struct CopyCase
    {
        const char* what;
        IOCLDevMemoryObject *source, *destination;
        cl_uint sourceDims, destinationDims;
        size_t sourceOrigin[3], destinationOrigin[3], region[3];
    };
    // The first two cases end at 32 + 33 = 65 and 40 + 25 = 65, one byte too far. The wrapping
    // origin plus 2 gives 1. The fourth case needs image rows 3 and 4 of an image with rows 0 to
    // 3. The fifth packs 3 rows of 32 bytes, 96 in all, into 64. The last has four dimensions but
    // a region that would fit.
    const CopyCase copies[] = {
        {"destination past the end", buffer, other, 1, 1, {0, 0, 0}, {32, 0, 0}, {33, 1, 1}},
        {"source past the end", buffer, other, 1, 1, {40, 0, 0}, {0, 0, 0}, {25, 1, 1}},
        {"wrapping source origin", buffer, other, 1, 1, {kHuge, 0, 0}, {0, 0, 0}, {2, 1, 1}},
        {"buffer into rows below the image", buffer, image, 1, 2, {0, 0, 0}, {0, 3, 0}, {4, 2, 1}},
        {"image rows into a short buffer", image, buffer, 2, 1, {0, 0, 0}, {0, 0, 0}, {8, 3, 1}},
        {"too many dimensions", buffer, other, 4, 1, {0, 0, 0}, {0, 0, 0}, {4, 1, 1}},
    };
    FillIota(bufferStore.GetRawData(), 64);
    FillIota(imageStore.GetRawData(), imageStore.GetRawDataSize());
    // The buffer and the image each act as source in some cases and as destination in others, so
    // both are compared with a snapshot. One snapshot serves all the cases, because none of them
    // may change either object.
    const std::vector<unsigned char> bufferBefore(static_cast<unsigned char*>(bufferStore.GetRawData()),
                                                  static_cast<unsigned char*>(bufferStore.GetRawData()) + 64);
    const std::vector<unsigned char> imageBefore(
        static_cast<unsigned char*>(imageStore.GetRawData()),
        static_cast<unsigned char*>(imageStore.GetRawData()) + imageStore.GetRawDataSize());
    for (const CopyCase& c : copies)
    {
        SCOPED_TRACE(c.what);
        m_callbacks.Clear();
        // This store is a destination only, so zeros are enough to show that nothing arrived.
        std::memset(otherStore.GetRawData(), 0, 64);
        cl_dev_cmd_param_copy params{};
        params.srcMemObj = c.source;
        params.dstMemObj = c.destination;
        params.src_dim_count = c.sourceDims;
        params.dst_dim_count = c.destinationDims;
        std::copy(c.sourceOrigin, c.sourceOrigin + 3, params.src_origin);
        std::copy(c.destinationOrigin, c.destinationOrigin + 3, params.dst_origin);
        std::copy(c.region, c.region + 3, params.region);
        cl_dev_cmd_desc desc = Descriptor(CL_DEV_CMD_COPY, &params);
        Run(&desc);
        EXPECT_EQ(FinalErrorOf(&params), CL_DEV_INVALID_VALUE);
        const auto* o = static_cast<unsigned char*>(otherStore.GetRawData());
        EXPECT_EQ(std::count(o, o + 64, 0), 64);
        EXPECT_EQ(std::memcmp(bufferStore.GetRawData(), bufferBefore.data(), 64), 0);
        EXPECT_EQ(std::memcmp(imageStore.GetRawData(), imageBefore.data(), imageBefore.size()), 0);
    }

    // A fill past the end of the image's last row.
    m_callbacks.Clear();
    // Rows 2 to 4 are asked for and row 3 is the last. The pattern stays zero, which still shows
    // in the image: its 128 bytes hold 1 to 128, none of them 0.
    cl_dev_cmd_param_fill fill{};
    fill.memObj = image;
    fill.dim_count = 2;
    fill.offset[1] = 2;
    fill.region[0] = 8;
    fill.region[1] = 3;
    fill.region[2] = 1;
    fill.pattern_size = 4;
    cl_dev_cmd_desc desc = Descriptor(CL_DEV_CMD_FILL_IMAGE, &fill);
    Run(&desc);
    EXPECT_EQ(FinalErrorOf(&fill), CL_DEV_INVALID_VALUE);
    EXPECT_EQ(std::memcmp(imageStore.GetRawData(), imageBefore.data(), imageBefore.size()), 0);
}

/// Checks that `size` bytes hold the 8-byte pattern in phase.
bool PatternInPhase(const unsigned char* bytes, size_t size, const unsigned char* pattern)
{
    static std::vector<unsigned char> reference;
    // The block is built from the pattern of the first call and then kept, so all callers have to
    // pass the same eight bytes, as LargeFillsKeepThePatternInPhase does.
    if (reference.empty())
    {
        reference.resize(size_t(1) << 20);
        for (size_t i = 0; i < reference.size(); ++i)
            reference[i] = pattern[i % 8];
    }
    for (size_t offset = 0; offset < size; offset += reference.size())
        if (std::memcmp(bytes + offset, reference.data(), std::min(reference.size(), size - offset)) != 0)
            return false;
    return true;
}

// Fills of several MiB (the size at which the fill streams past the caches)
// from an unaligned start, rows of them under a padded pitch, and whole-pitch
// slices filled as one span: the pattern stays in phase from each row's
// start, and nothing outside the region changes.
TEST_F(MemoryCommandTest, LargeFillsKeepThePatternInPhase)
{
    // 9 MiB + 16 is a multiple of 8, so each fill of this length ends on a whole pattern.
    const size_t large = (size_t(9) << 20) + 16;
    const unsigned char pattern[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    {
        const size_t offset = 3;
        // Three bytes are left before the region and one after it, so both edges can be checked.
        FakeMemObject& store = Store(CL_MEM_OBJECT_BUFFER, 1, offset + large + 1);
        const size_t dims[1] = {offset + large + 1};
        cl_dev_cmd_param_fill params{};
        params.memObj = MakeObject(store, 1, dims);
        params.dim_count = 1;
        params.offset[0] = offset;
        params.region[0] = large;
        std::memcpy(params.pattern, pattern, 8);
        params.pattern_size = 8;
        cl_dev_cmd_desc desc = Descriptor(CL_DEV_CMD_FILL_BUFFER, &params);
        Run(&desc);
        const auto* bytes = static_cast<unsigned char*>(store.GetRawData());
        EXPECT_TRUE(PatternInPhase(bytes + offset, large, pattern));
        EXPECT_EQ(std::count(bytes, bytes + offset, 0), 3) << "before the region";
        EXPECT_EQ(bytes[offset + large], 0) << "after the region";
        EXPECT_EQ(FinalErrorOf(&params), 0);
        // Comes after the last use of bytes, which points into the store. Releasing here keeps the
        // three large stores from being held at the same time.
        ReleaseStores();
    }
    {
        // Two rows of `large` bytes in a 2-D image with a padded pitch.
        FakeMemObject& store = Store(CL_MEM_OBJECT_IMAGE2D, 1, large, 2, 1, /*rowPadding*/ 64);
        const size_t dims[2] = {large, 2};
        cl_dev_cmd_param_fill params{};
        params.memObj = MakeObject(store, 2, dims, &kFormat);
        params.dim_count = 2;
        // Elements are one byte wide here, so the region's width is also its length in bytes, and
        // one 8-byte pattern covers eight elements.
        params.region[0] = large;
        params.region[1] = 2;
        params.region[2] = 1;
        std::memcpy(params.pattern, pattern, 8);
        params.pattern_size = 8;
        cl_dev_cmd_desc desc = Descriptor(CL_DEV_CMD_FILL_IMAGE, &params);
        Run(&desc);
        const auto* bytes = static_cast<unsigned char*>(store.GetRawData());
        const size_t pitch = large + 64;
        // Both rows are checked from their own first byte, and the 64 bytes between them must
        // still be zero.
        EXPECT_TRUE(PatternInPhase(bytes, large, pattern));
        EXPECT_TRUE(PatternInPhase(bytes + pitch, large, pattern));
        EXPECT_EQ(std::count(bytes + large, bytes + pitch, 0), 64) << "padding untouched";
        EXPECT_EQ(FinalErrorOf(&params), 0);
        ReleaseStores();
    }
    {
        // Three whole slices of 1 MiB rows, without padding: one span of
        // 12 MiB; a fourth slice stays as it was.
        const size_t row = size_t(1) << 20;
        // 131072 elements of 8 bytes make a row of 1 MiB, so a slice takes 4 MiB and the image 16
        // MiB. Without padding the three filled slices lie end to end.
        FakeMemObject& store = Store(CL_MEM_OBJECT_IMAGE3D, 8, row / 8, 4, 4);
        const size_t dims[3] = {row / 8, 4, 4};
        cl_dev_cmd_param_fill params{};
        params.memObj = MakeObject(store, 3, dims, &kFormat);
        params.dim_count = 3;
        params.region[0] = row / 8;
        params.region[1] = 4;
        params.region[2] = 3;
        std::memcpy(params.pattern, pattern, 8);
        params.pattern_size = 8;
        cl_dev_cmd_desc desc = Descriptor(CL_DEV_CMD_FILL_IMAGE, &params);
        Run(&desc);
        const auto* bytes = static_cast<unsigned char*>(store.GetRawData());
        EXPECT_TRUE(PatternInPhase(bytes, 12 * row, pattern));
        EXPECT_EQ(std::count(bytes + 12 * row, bytes + 16 * row, 0), ptrdiff_t(4 * row))
            << "last slice";
        EXPECT_EQ(FinalErrorOf(&params), 0);
        ReleaseStores();
    }
}

/// A buffer or image of `dims` dimensions, `padding` bytes after each row,
/// and the region of it a command works on.
struct RegionCase
{
    cl_mem_object_type type;
    cl_uint dims;
    // Width, height and depth count elements, rows and slices, while element and padding are in
    // bytes. The row pitch is thus width × element + padding. Unused dimensions are 1, so the
    // loops over rows and slices run once for a buffer.
    size_t element, width, height, depth, padding;
    size_t origin[3];
    size_t region[3];
};

// Copies large enough to be shared by the workers: a buffer range at odd
// offsets, and regions of 2-D and 3-D images with padded rows, inner origins
// and a region that stops short of the edges, so that the pieces must each
// take whole rows or slices with the right pitches. Every byte of the region
// arrives; nothing outside it is written.
TEST_F(MemoryCommandTest, LargeCopiesKeepEveryRowAndTouchNothingElse)
{
    using Case = RegionCase;
    // Each region leaves a margin to be checked. The buffer keeps 5 bytes before it and 52 after
    // it. The first image has many short rows, the second just three of 5 MiB, and the 3-D one
    // leaves out slices 0 to 2 and 89, so pieces can't be cut the same way for all of them.
    const Case cases[] = {
        {CL_MEM_OBJECT_BUFFER, 1, 1, (size_t(9) << 20) + 64, 1, 1, 0, {5, 0, 0}, {(size_t(9) << 20) + 7, 1, 1}},
        {CL_MEM_OBJECT_IMAGE2D, 2, 4, 1000, 2600, 1, 20, {3, 7, 0}, {990, 2590, 1}},
        {CL_MEM_OBJECT_IMAGE2D, 2, 4, (size_t(5) << 20) / 4, 3, 1, 12, {1, 0, 0}, {(size_t(5) << 20) / 4 - 2, 3, 1}},
        {CL_MEM_OBJECT_IMAGE3D, 3, 8, 130, 100, 90, 8, {2, 1, 3}, {127, 98, 86}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.dims << " dimensions, " << c.width << " wide");
        FakeMemObject& sourceStore = Store(c.type, c.element, c.width, c.height, c.depth, c.padding);
        FakeMemObject& destinationStore = Store(c.type, c.element, c.width, c.height, c.depth, c.padding);
        const size_t dims[3] = {c.width, c.height, c.depth};
        const cl_image_format* format = c.type == CL_MEM_OBJECT_BUFFER ? nullptr : &kFormat;
        cl_dev_cmd_param_copy params{};
        params.srcMemObj = MakeObject(sourceStore, c.dims, dims, format);
        params.dstMemObj = MakeObject(destinationStore, c.dims, dims, format);
        FillIota(sourceStore.GetRawData(), sourceStore.GetRawDataSize());
        std::memset(destinationStore.GetRawData(), 0, destinationStore.GetRawDataSize());
        params.src_dim_count = params.dst_dim_count = c.dims;
        // Source and destination share origin, shape and pitches, so a copied byte belongs at the
        // same offset in both stores. This lets the check below use one index for the two.
        std::copy(c.origin, c.origin + 3, params.src_origin);
        std::copy(c.origin, c.origin + 3, params.dst_origin);
        std::copy(c.region, c.region + 3, params.region);
        cl_dev_cmd_desc desc = Descriptor(CL_DEV_CMD_COPY, &params);
        Run(&desc);
        EXPECT_EQ(FinalErrorOf(&params), 0);
        const size_t rowPitch = c.width * c.element + c.padding;
        const size_t slicePitch = rowPitch * c.height;
        const auto* from = static_cast<const unsigned char*>(sourceStore.GetRawData());
        const auto* to = static_cast<const unsigned char*>(destinationStore.GetRawData());
        // Mismatches are counted and reported once, since an expectation for each of several
        // million bytes could bury the result.
        size_t wrong = 0;
        for (size_t z = 0; z < c.depth; ++z)
            for (size_t y = 0; y < c.height; ++y)
                for (size_t x = 0; x < c.width * c.element; ++x)
                {
                    const size_t at = z * slicePitch + y * rowPitch + x;
                    const size_t element = x / c.element;
                    const bool inside = element >= c.origin[0] && element < c.origin[0] + c.region[0] &&
                                        y >= c.origin[1] && y < c.origin[1] + c.region[1] &&
                                        z >= c.origin[2] && z < c.origin[2] + c.region[2];
                    // Inside the region the destination must equal the source; elsewhere it must
                    // still hold the zero it was cleared to.
                    wrong += to[at] != (inside ? from[at] : 0);
                }
        EXPECT_EQ(wrong, 0u);
        ReleaseStores();
    }
}

// Reads and writes large enough to be shared by the workers, between the
// objects of the copy cases and host memory with rows and slices of its own
// pitch and an origin of its own: every byte of the region arrives where the
// other side's pitches put it; nothing else on the written side changes.
TEST_F(MemoryCommandTest, LargeReadsAndWritesKeepEveryRowAndTouchNothingElse)
{
    using Case = RegionCase;
    // The image over a buffer has one dimension but 4-byte elements, so its origin of 3 is 12
    // bytes into the store. A transfer that took its origin or width for bytes would fail there,
    // while the plain buffer with 1-byte elements couldn't tell.
    const Case cases[] = {
        {CL_MEM_OBJECT_BUFFER, 1, 1, (size_t(9) << 20) + 64, 1, 1, 0, {5, 0, 0}, {(size_t(9) << 20) + 7, 1, 1}},
        {CL_MEM_OBJECT_IMAGE1D_BUFFER, 1, 4, (size_t(3) << 20) + 16, 1, 1, 0, {3, 0, 0}, {(size_t(3) << 20) + 9, 1, 1}},
        {CL_MEM_OBJECT_IMAGE2D, 2, 4, 1000, 2600, 1, 20, {3, 7, 0}, {990, 2590, 1}},
        {CL_MEM_OBJECT_IMAGE2D, 2, 4, (size_t(5) << 20) / 4, 3, 1, 12, {1, 0, 0}, {(size_t(5) << 20) / 4 - 2, 3, 1}},
        {CL_MEM_OBJECT_IMAGE3D, 3, 8, 130, 100, 90, 8, {2, 1, 3}, {127, 98, 86}},
    };
    for (const Case& c : cases)
        for (cl_dev_cmd_type type : {CL_DEV_CMD_READ, CL_DEV_CMD_WRITE})
        {
            SCOPED_TRACE(testing::Message() << c.dims << " dimensions, " << c.width << " wide, "
                                            << (type == CL_DEV_CMD_READ ? "read" : "write"));
            FakeMemObject& store = Store(c.type, c.element, c.width, c.height, c.depth, c.padding);
            const size_t dims[3] = {c.width, c.height, c.depth};
            const cl_image_format* format = c.type == CL_MEM_OBJECT_BUFFER ? nullptr : &kFormat;
            // Host rows 24 bytes longer than the region's, slices two rows
            // more than its height, and the region placed at (7 bytes, 1, 1).
            const size_t rowBytes = c.region[0] * c.element;
            // For the 990-element rows this gives 3960 + 24 = 3984 bytes, a pitch that differs
            // from the image's own 4020. Using one side's pitch for the other would put every row
            // after the first in the wrong place.
            const size_t hostRowPitch = rowBytes + 24;
            const size_t hostSlicePitch = hostRowPitch * (c.region[1] + 2);
            // The first coordinate is in bytes, so the host side starts at an odd address offset.
            // Rows and slices are offset only where the object has those dimensions.
            const size_t hostOrigin[3] = {7, c.dims >= 2 ? size_t(1) : 0, c.dims >= 3 ? size_t(1) : 0};
            const size_t hostSlices = c.region[2] + hostOrigin[2];
            std::vector<unsigned char> host(hostSlicePitch * hostSlices + hostRowPitch * 2, 0);
            auto* device = static_cast<unsigned char*>(store.GetRawData());
            if (type == CL_DEV_CMD_READ)
                FillIota(device, store.GetRawDataSize());
            else
            {
                // Starts at 3 and not at 1, and the device is cleared, so bytes that arrive come
                // from the host.
                FillIota(host.data(), host.size(), 3);
                std::memset(device, 0, store.GetRawDataSize());
            }
            const std::vector<unsigned char> hostBefore = host;

            // The object's own pitch fields stay 0, and the checks below expect its rows at the
            // pitches of the store.
            cl_dev_cmd_param_rw params{};
            params.memObj = MakeObject(store, c.dims, dims, format);
            params.dim_count = c.dims;
            std::copy(c.origin, c.origin + 3, params.origin);
            std::copy(c.region, c.region + 3, params.region);
            params.ptr = host.data();
            params.pitch[0] = hostRowPitch;
            params.pitch[1] = hostSlicePitch;
            std::copy(hostOrigin, hostOrigin + 3, params.ptr_origin);
            cl_dev_cmd_desc desc = Descriptor(type, &params);
            Run(&desc);
            EXPECT_EQ(FinalErrorOf(&params), 0);

            const size_t rowPitch = c.width * c.element + c.padding;
            const size_t slicePitch = rowPitch * c.height;
            // For the 2-D image with 990-element rows: 7 + 1 × 3984 = 3991.
            const size_t hostStart = hostOrigin[0] + hostOrigin[1] * hostRowPitch + hostOrigin[2] * hostSlicePitch;
            size_t wrong = 0;
            // The region, row by row.
            for (size_t z = 0; z < c.region[2]; ++z)
                for (size_t y = 0; y < c.region[1]; ++y)
                {
                    const unsigned char* onDevice = device + (c.origin[2] + z) * slicePitch +
                                                    (c.origin[1] + y) * rowPitch + c.origin[0] * c.element;
                    const unsigned char* onHost = host.data() + hostStart + z * hostSlicePitch + y * hostRowPitch;
                    wrong += std::memcmp(onDevice, onHost, rowBytes) != 0;
                }
            EXPECT_EQ(wrong, 0u) << "rows that differ";
            // Outside the region on the written side.
            size_t touched = 0;
            if (type == CL_DEV_CMD_READ)
            {
                for (size_t i = 0; i < host.size(); ++i)
                {
                    // Distance from the region's first byte, so that its rows begin at multiples
                    // of the host pitch. Bytes before the region would give a negative distance
                    // and get SIZE_MAX as a mark instead.
                    const size_t from = i < hostStart ? SIZE_MAX : i - hostStart;
                    // Column, row and slice are recovered from the distance; this works because
                    // the slice pitch is a whole number of row pitches. With 3960-byte rows,
                    // distance 3959 is the last byte of row 0, 3960 to 3983 are the gap, and 3984
                    // opens row 1.
                    const bool inside = from != SIZE_MAX && from % hostRowPitch < rowBytes &&
                                        from % hostSlicePitch / hostRowPitch < c.region[1] &&
                                        from / hostSlicePitch < c.region[2];
                    touched += !inside && host[i] != hostBefore[i];
                }
            }
            else
            {
                // The device was cleared before the write, so any byte outside the region that
                // isn't zero was written by the command. The walk covers the whole row pitch,
                // padding included.
                for (size_t z = 0; z < c.depth; ++z)
                    for (size_t y = 0; y < c.height; ++y)
                        for (size_t x = 0; x < rowPitch; ++x)
                        {
                            const size_t element = x / c.element;
                            const bool inside = x < c.width * c.element && element >= c.origin[0] &&
                                                element < c.origin[0] + c.region[0] && y >= c.origin[1] &&
                                                y < c.origin[1] + c.region[1] && z >= c.origin[2] &&
                                                z < c.origin[2] + c.region[2];
                            touched += !inside && device[z * slicePitch + y * rowPitch + x] != 0;
                        }
            }
            EXPECT_EQ(touched, 0u) << "bytes outside the region that changed";
            ReleaseStores();
        }
}

// Fills of many rows that are not one span (padded rows, an inner origin, a
// region short of the edges), below and above the size the workers share:
// every row and slice of the region holds the pattern from its own start,
// and nothing outside the region is written.
TEST_F(MemoryCommandTest, FillsOfManyRowsKeepEveryRowInPhaseAndTouchNothingElse)
{
    using Case = RegionCase;
    // The first region is about 38 KB, the next two about 10 and 8 MiB. The 9 × 7 × 5 image
    // without padding has slices of 252 bytes, of which three are filled as 756 bytes in a row.
    // The empty regions come with padded rows and with whole slices, so that both ways of filling
    // meet a count of zero.
    const Case cases[] = {
        {CL_MEM_OBJECT_IMAGE2D, 2, 4, 300, 40, 1, 12, {3, 5, 0}, {290, 33, 1}},
        {CL_MEM_OBJECT_IMAGE2D, 2, 8, 1030, 1300, 1, 8, {1, 2, 0}, {1027, 1290, 1}},
        {CL_MEM_OBJECT_IMAGE3D, 3, 16, 140, 70, 62, 16, {2, 1, 3}, {137, 68, 58}},
        {CL_MEM_OBJECT_IMAGE3D, 3, 4, 9, 7, 5, 0, {0, 0, 1}, {9, 7, 3}}, // whole slices: one span
        // No rows or no slices: nothing is written.
        {CL_MEM_OBJECT_IMAGE2D, 2, 4, 30, 10, 1, 12, {3, 5, 0}, {20, 0, 1}},
        {CL_MEM_OBJECT_IMAGE3D, 3, 4, 9, 7, 5, 8, {1, 1, 1}, {5, 4, 0}},
        {CL_MEM_OBJECT_IMAGE3D, 3, 4, 9, 7, 5, 0, {0, 0, 1}, {9, 7, 0}},
    };
    const unsigned char pattern[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.dims << " dimensions, " << c.width << " wide, " << c.element
                                        << "-byte elements");
        FakeMemObject& store = Store(c.type, c.element, c.width, c.height, c.depth, c.padding);
        const size_t dims[3] = {c.width, c.height, c.depth};
        cl_dev_cmd_param_fill params{};
        params.memObj = MakeObject(store, c.dims, dims, &kFormat);
        params.dim_count = c.dims;
        std::copy(c.origin, c.origin + 3, params.offset);
        std::copy(c.region, c.region + 3, params.region);
        // The pattern is as long as one element, so each element of the region must hold the same
        // bytes.
        std::memcpy(params.pattern, pattern, c.element);
        params.pattern_size = c.element;
        std::memset(store.GetRawData(), 0, store.GetRawDataSize());
        cl_dev_cmd_desc desc = Descriptor(CL_DEV_CMD_FILL_IMAGE, &params);
        Run(&desc);
        // Empty regions are expected to succeed as well, leaving an image full of zeros.
        EXPECT_EQ(FinalErrorOf(&params), 0);
        const size_t rowPitch = c.width * c.element + c.padding;
        const size_t slicePitch = rowPitch * c.height;
        const auto* bytes = static_cast<const unsigned char*>(store.GetRawData());
        size_t wrong = 0;
        for (size_t z = 0; z < c.depth; ++z)
            for (size_t y = 0; y < c.height; ++y)
                for (size_t x = 0; x < rowPitch; ++x)
                {
                    const size_t element = x / c.element;
                    const bool inside = x < c.width * c.element && element >= c.origin[0] &&
                                        element < c.origin[0] + c.region[0] && y >= c.origin[1] &&
                                        y < c.origin[1] + c.region[1] && z >= c.origin[2] &&
                                        z < c.origin[2] + c.region[2];
                    // A row's region starts at a multiple of the element size, which is also the
                    // pattern's length, so x % c.element is the phase counted from the region's
                    // start. Padding is walked too and must be zero.
                    wrong += bytes[z * slicePitch + y * rowPitch + x] != (inside ? pattern[x % c.element] : 0);
                }
        EXPECT_EQ(wrong, 0u);
        ReleaseStores();
    }
}

// Fills the same 3-D image once as a 2-D and once as a 3-D region, with the same offset and size.
// It is small enough to check each element by its coordinates.
TEST_F(MemoryCommandTest, FillsRespectPitchesInTwoAndThreeDimensions)
{
    // 6 × 4 × 3 of 2-byte elements, rows padded by 4 bytes.
    FakeMemObject& store = Store(CL_MEM_OBJECT_IMAGE3D, 2, 6, 4, 3, /*rowPadding*/ 4);
    const size_t dims[3] = {6, 4, 3};
    IOCLDevMemoryObject* image = MakeObject(store, 3, dims, &kFormat);
    // 6 × 2 + 4 = 16 bytes for a row, and 4 rows for a slice.
    const size_t rowPitch = 16, slicePitch = 64;
    // Differing bytes and one repeated byte (a memset) alike.
    const unsigned char patterns[2][2] = {{0xA1, 0xB2}, {0x5C, 0x5C}};
    for (cl_uint dimCount : {2u, 3u})
        for (const auto& pattern : patterns)
        {
            SCOPED_TRACE(testing::Message() << dimCount << " dimensions, pattern " << int(pattern[0]) << ","
                                            << int(pattern[1]));
            auto* bytes = static_cast<unsigned char*>(store.GetRawData());
            std::memset(bytes, 0, store.GetRawDataSize());
            cl_dev_cmd_param_fill params{};
            params.memObj = image;
            params.dim_count = dimCount;
            params.offset[0] = 1;
            params.offset[1] = 1;
            // The third coordinate is set for the 2-D fill as well, which has to ignore it: slice
            // 0 is written, although the offset names slice 1.
            params.offset[2] = 1;
            params.region[0] = 3;
            params.region[1] = 2;
            params.region[2] = 2;
            params.pattern[0] = pattern[0];
            params.pattern[1] = pattern[1];
            params.pattern_size = 2;
            cl_dev_cmd_desc desc = Descriptor(CL_DEV_CMD_FILL_IMAGE, &params);
            Run(&desc);
            // A 2-D fill of a 3-D object writes slice 0 only.
            for (size_t z = 0; z < 3; ++z)
                for (size_t y = 0; y < 4; ++y)
                    for (size_t x = 0; x < 6; ++x)
                    {
                        // Offset 1 and size 2 select slices 1 and 2, and rows 1 and 2 in the same
                        // way; in a row, 3 elements from offset 1 are 1 to 3.
                        const bool inZ = dimCount == 3 ? (z == 1 || z == 2) : z == 0;
                        const bool inside = inZ && (y == 1 || y == 2) && x >= 1 && x <= 3;
                        const unsigned char* element = bytes + z * slicePitch + y * rowPitch + x * 2;
                        EXPECT_EQ(element[0], inside ? pattern[0] : 0) << x << "," << y << "," << z;
                        EXPECT_EQ(element[1], inside ? pattern[1] : 0) << x << "," << y << "," << z;
                    }
        }
}

// These commands move no data here, yet they must send the same two statuses as those that do, so
// that whoever waits on them sees the usual sequence. Their parameters are all zero and name no
// object.
TEST_F(MemoryCommandTest, CommandsWithoutWorkReportRunningThenComplete)
{
    cl_dev_cmd_param_map map{};
    cl_dev_cmd_param_migrate migrate{};
    cl_dev_cmd_param_migrate_usm migrateUsm{};
    cl_dev_cmd_param_advise_usm advise{};
    struct Case
    {
        cl_dev_cmd_type type;
        void* params;
    };
    const std::vector<Case> cases = {{CL_DEV_CMD_MAP, &map},           {CL_DEV_CMD_UNMAP, &map},
                                     {CL_DEV_CMD_MIGRATE, &migrate},   {CL_DEV_CMD_SVM_MIGRATE, &migrate},
                                     {CL_DEV_CMD_USM_MIGRATE, &migrateUsm}, {CL_DEV_CMD_USM_ADVISE, &advise}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        // Map and unmap share one parameter struct, as do the two migrate commands, so without
        // this the second of each pair would find four statuses.
        m_callbacks.Clear();
        cl_dev_cmd_desc desc = Descriptor(c.type, c.params);
        Run(&desc);
        EXPECT_EQ(StatusesOf(c.params), (Statuses{1, 0}));
        EXPECT_EQ(FinalErrorOf(c.params), 0);
    }
}

// Both commands copy from the struct's source to its destination; the direction lies in which
// pointer is which, so one set of checks serves the two.
TEST_F(MemoryCommandTest, DeviceGlobalReadAndWrite)
{
    for (cl_dev_cmd_type type : {CL_DEV_CMD_READ_GV, CL_DEV_CMD_WRITE_GV})
    {
        m_callbacks.Clear();
        unsigned char source[24], destination[24] = {};
        FillIota(source, 24);
        // Destination, source and size, in that order. 20 of the 24 bytes are copied; source byte
        // 20 holds 21, so copying too far would change the zero at destination[20].
        cl_dev_cmd_param_gv_rw params{destination, source, 20};
        cl_dev_cmd_desc desc = Descriptor(type, &params);
        Run(&desc);
        EXPECT_EQ(std::memcmp(destination, source, 20), 0);
        EXPECT_EQ(destination[20], 0);
        EXPECT_EQ(StatusesOf(&params), (Statuses{1, 0}));
    }
}

// What the native function saw when it was called. The block is kept as a copy because the test
// examines it after the command has ended.
struct NativeSeen
{
    std::vector<unsigned char> block;
    const void* address = nullptr;
    int calls = 0;
};
// Global because the function reaches the command as a plain function pointer, and a lambda that
// is converted to one can't capture anything.
NativeSeen g_native;

// The device must pass the function a copy of the argument block in which each memory object has
// been replaced by the address of its data, and leave the caller's block as it was.
TEST_F(MemoryCommandTest, NativeFunctionGetsDataPointersInACopy)
{
    FakeMemObject& firstStore = Store(CL_MEM_OBJECT_BUFFER, 1, 64);
    FakeMemObject& secondStore = Store(CL_MEM_OBJECT_BUFFER, 1, 32);
    const size_t firstDims[1] = {64}, secondDims[1] = {32};
    IOCLDevMemoryObject* first = MakeObject(firstStore, 1, firstDims);
    IOCLDevMemoryObject* second = MakeObject(secondStore, 1, secondDims);
    // The framework's block: an int, the first object, a double, the second.
    unsigned char block[32] = {};
    const int value = 42;
    std::memcpy(block, &value, 4);
    // The object pointers themselves go into the block, as 8 bytes at offsets 8 and 24. The int
    // takes the first 4 bytes, and the 4 after it are a gap that stays zero.
    std::memcpy(block + 8, &first, 8);
    const double real = 2.5;
    std::memcpy(block + 16, &real, 8);
    std::memcpy(block + 24, &second, 8);
    unsigned char original[32];
    std::memcpy(original, block, 32);
    const uint64_t offsets[2] = {8, 24};

    // Clears what an earlier run in the same process may have left, so that the call count starts
    // from 0.
    g_native = NativeSeen();
    cl_dev_cmd_param_native params{};
    params.func_ptr = [](void* args) {
        g_native.address = args;
        g_native.block.assign(static_cast<unsigned char*>(args), static_cast<unsigned char*>(args) + 32);
        ++g_native.calls;
    };
    // Here args is the size of the block in bytes, argv the block itself, and mem_offset lists
    // where in it the two objects stand.
    params.args = 32;
    params.argv = block;
    params.mem_num = 2;
    params.mem_offset = offsets;
    cl_dev_cmd_desc desc = Descriptor(CL_DEV_CMD_EXEC_NATIVE, &params);
    Run(&desc);

    // ASSERT, because the lines below read from the recorded block, which would be empty if the
    // function hadn't run.
    ASSERT_EQ(g_native.calls, 1);
    EXPECT_NE(g_native.address, static_cast<void*>(block));
    EXPECT_EQ(std::memcmp(block, original, 32), 0) << "the framework's block stays unchanged";
    void* pointers[2];
    std::memcpy(&pointers[0], g_native.block.data() + 8, 8);
    std::memcpy(&pointers[1], g_native.block.data() + 24, 8);
    // The slots that held objects now hold the addresses of their data.
    EXPECT_EQ(pointers[0], firstStore.GetRawData());
    EXPECT_EQ(pointers[1], secondStore.GetRawData());
    // The int with its gap and the double must come through unchanged.
    EXPECT_EQ(std::memcmp(g_native.block.data(), original, 8), 0);
    EXPECT_EQ(std::memcmp(g_native.block.data() + 16, original + 16, 8), 0);
    // Unlike the memory commands above, a native function reports running twice before it
    // completes.
    EXPECT_EQ(StatusesOf(&params), (Statuses{1, 1, 0}));
    EXPECT_EQ(FinalErrorOf(&params), 0);
}

} // namespace

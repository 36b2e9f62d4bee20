// Image reads, writes, copies, fills and maps through the execution module on
// the CPU device: the bytes that arrive, compared with a host model of each
// image, and the codes of the argument checks.

#include "TransferTestSupport.h"

#include "fill_color.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

namespace ExecutionTests
{
namespace
{

// Checks image commands by result: each test issues them through the module and compares the bytes
// or error codes with ones worked out on the host. The data tests keep a byte vector as a model of
// an image, apply to it what the command should do, then read the whole image back, so a stray
// write outside the region fails as surely as a wrong byte inside it. The argument tests walk
// tables of cases that share a few images and differ in one aspect. The last test needs no queue
// and calls the colour converters behind fills directly.
constexpr size_t kMax = std::numeric_limits<size_t>::max();
// Four bytes per pixel with one byte per channel, and the default of NewImage. The pixel size of 4
// written into most tests depends on it.
const cl_image_format kRGBA8 = {CL_RGBA, CL_UNORM_INT8};
const cl_image_format kR32 = {CL_R, CL_UNSIGNED_INT32};
// Has the channel order of kRGBA8 but another data type, and 16 bytes per pixel, so a copy between
// the two must fail on format alone.
const cl_image_format kRGBAF = {CL_RGBA, CL_FLOAT};

/// An image's geometry: width, height (layers of a 1D array), depth (layers
/// of a 2D array), as the host model addresses it.
struct Shape
{
    // Decides which fields of the image description height and depth end up in; see NewImage.
    cl_mem_object_type type;
    // An extent that the type lacks is 1, not 0, so that width * height * depth is the pixel count
    // and the three values can serve directly as a whole-image region.
    size_t width, height, depth;
};

// Adds image creation to the transfer fixture, which supplies the module, context, queue and
// buffers used by the tests.
class ImageTransferTest : public TransferFixture
{
protected:
    // Turns a Shape into the description OpenCL expects for its type and creates the image. A
    // failed creation is recorded as a test failure but does not stop the test, so a caller that
    // can't go on without the image has to check for null itself. `over` is the memory object that
    // a buffer image lies on and stays null for the other types.
    cl_mem NewImage(const Shape& shape, const cl_image_format& format = kRGBA8,
                    cl_mem_flags flags = CL_MEM_READ_WRITE, cl_mem over = nullptr)
    {
        cl_image_desc desc = {};
        desc.image_type = shape.type;
        desc.image_width = shape.width;
        switch (shape.type)
        {
        case CL_MEM_OBJECT_IMAGE1D_ARRAY:
            // A 1D array keeps its layer count in height, so image_height stays 0 and {19, 5, 1}
            // becomes 5 layers of 19 pixels.
            desc.image_array_size = shape.height;
            break;
        case CL_MEM_OBJECT_IMAGE2D_ARRAY:
            desc.image_height = shape.height;
            desc.image_array_size = shape.depth;
            break;
        default:
            // The model's 1 for an absent dimension becomes 0 in the description. A 1D image of
            // {37, 1, 1} thus gets no height and no depth, and a 2D image of {19, 7, 1} gets
            // height 7 and depth 0.
            desc.image_height = shape.height > 1 ? shape.height : 0;
            desc.image_depth = shape.depth > 1 ? shape.depth : 0;
            break;
        }
        desc.mem_object = over;
        // No OpenCL status is positive, so starting at 1 means the check below passes only if
        // CreateImage really stored a code.
        cl_int error = 1;
        cl_mem image =
            contextModule->CreateImage(context->GetHandle(), flags, &format, &desc, nullptr, &error);
        EXPECT_EQ(CL_SUCCESS, error);
        if (image)
            buffers.push_back(image);
        return image;
    }
};

const Shape kShapes[] = {
    {CL_MEM_OBJECT_IMAGE1D, 37, 1, 1},       {CL_MEM_OBJECT_IMAGE1D_BUFFER, 37, 1, 1},
    {CL_MEM_OBJECT_IMAGE1D_ARRAY, 19, 5, 1}, {CL_MEM_OBJECT_IMAGE2D, 19, 7, 1},
    {CL_MEM_OBJECT_IMAGE2D_ARRAY, 9, 5, 4},  {CL_MEM_OBJECT_IMAGE3D, 9, 5, 4},
};

/// A region inside `shape` at a non-zero origin where the shape allows one.
void InnerRegion(const Shape& shape, size_t* origin, size_t* region)
{
    // An extent above 2 loses one pixel at each end: 37 gives origin 1 and region 35, so there is
    // an untouched neighbour on both sides. An extent of 1 or 2 is taken whole from origin 0,
    // which keeps the region non-empty for the dimensions a type lacks.
    const size_t extent[3] = {shape.width, shape.height, shape.depth};
    for (int d = 0; d < 3; ++d)
    {
        origin[d] = extent[d] > 2 ? 1 : 0;
        region[d] = extent[d] > 2 ? extent[d] - 2 : extent[d];
    }
}

// For each shape, with and without host pitches, writes an inner region over a zeroed image, then
// reads back first the whole image and then the region alone. The first read checks placement in
// the image, the second the layout in host memory.
TEST_F(ImageTransferTest, WritesAndReadsOfEveryImageTypeMatchAHostModel)
{
    const size_t pixel = 4;
    for (const Shape& shape : kShapes)
        for (bool givenPitches : {false, true})
        {
            SCOPED_TRACE(testing::Message() << std::hex << shape.type << " pitches "
                                            << givenPitches);
            cl_mem over = nullptr;
            // Only the buffer image needs storage of its own. It is 64 bytes longer than the
            // pixels: 37 * 4 + 64 = 212 bytes for 148 bytes of image.
            if (shape.type == CL_MEM_OBJECT_IMAGE1D_BUFFER)
                over = NewBuffer(shape.width * pixel + 64);
            cl_mem image = NewImage(shape, kRGBA8, CL_MEM_READ_WRITE, over);
            ASSERT_NE(nullptr, image);
            const size_t row = shape.width * pixel;
            const size_t slice = row * shape.height;
            std::vector<unsigned char> model(slice * shape.depth, 0);
            const size_t whole[3] = {shape.width, shape.height, shape.depth};
            const size_t zero[3] = {0, 0, 0};
            // Gives every pixel a known value, since a new image has undefined contents and the
            // later comparison covers the pixels outside the region too. Zero pitches mean tightly
            // packed rows and slices.
            ASSERT_EQ(CL_SUCCESS, module->EnqueueWriteImage(queue, image, CL_TRUE, zero, whole, 0,
                                                            0, model.data(), 0, nullptr, nullptr,
                                                            nullptr));

            size_t origin[3];
            size_t region[3];
            InnerRegion(shape, origin, region);
            // The host block: rows of the region with a gap of 3 pixels when
            // pitches are given, slices with a gap of one row.
            const bool oneDimArray = shape.type == CL_MEM_OBJECT_IMAGE1D_ARRAY;
            // Zero leaves the pitch to the module, and usedRow and usedSlice hold the value the
            // test then reckons with. For the 9×5×4 shapes the region is 7×3×2: with pitches, rows
            // are 40 bytes apart and slices 160, so host has 320 bytes; without, 28 and 84, so 168
            // bytes. A 1D array is run tightly packed both times, because its slice pitch
            // separates single rows; TransferArgumentsAreCheckedInOrder covers that pitch.
            const size_t hostRow = givenPitches && !oneDimArray ? (region[0] + 3) * pixel : 0;
            const size_t usedRow = hostRow ? hostRow : region[0] * pixel;
            const size_t hostSlice = givenPitches && shape.depth > 1 ? usedRow * (region[1] + 1) : 0;
            const size_t usedSlice = hostSlice ? hostSlice : usedRow * region[1];
            std::vector<unsigned char> host(usedSlice * region[2]);
            // As 13 is odd, the pattern repeats only after 256 bytes, so a row fetched from a
            // nearby wrong offset shows up as a difference.
            for (size_t i = 0; i < host.size(); ++i)
                host[i] = static_cast<unsigned char>(i * 13 + 7);
            ASSERT_EQ(CL_SUCCESS, module->EnqueueWriteImage(queue, image, CL_TRUE, origin, region,
                                                            hostRow, hostSlice, host.data(), 0,
                                                            nullptr, nullptr, nullptr));
            // Copies row by row because host and model have different strides. In the 9×5×4 shapes
            // the first row lands at 1 * 180 + 1 * 36 + 4 = byte 220 of the model. The gaps
            // between host rows are never copied, so pattern bytes from a gap that reach the image
            // make the comparison fail.
            for (size_t z = 0; z < region[2]; ++z)
                for (size_t y = 0; y < region[1]; ++y)
                    std::memcpy(model.data() + (origin[2] + z) * slice + (origin[1] + y) * row +
                                    origin[0] * pixel,
                                host.data() + z * usedSlice + y * usedRow, region[0] * pixel);

            // The 0xEE filling keeps bytes that the read skipped from passing as the zeros of the
            // background.
            std::vector<unsigned char> back(model.size(), 0xEE);
            ASSERT_EQ(CL_SUCCESS, module->EnqueueReadImage(queue, image, CL_TRUE, zero, whole, 0,
                                                           0, back.data(), 0, nullptr, nullptr,
                                                           nullptr));
            EXPECT_EQ(model, back);

            // The region back with the host's pitches.
            std::vector<unsigned char> part(host.size(), 0xEE);
            ASSERT_EQ(CL_SUCCESS, module->EnqueueReadImage(queue, image, CL_TRUE, origin, region,
                                                           hostRow, hostSlice, part.data(), 0,
                                                           nullptr, nullptr, nullptr));
            // Compares the pixels of each row only; what a read leaves in the gaps between rows
            // and slices is not checked.
            for (size_t z = 0; z < region[2]; ++z)
                for (size_t y = 0; y < region[1]; ++y)
                    EXPECT_EQ(0, std::memcmp(part.data() + z * usedSlice + y * usedRow,
                                             host.data() + z * usedSlice + y * usedRow,
                                             region[0] * pixel));
        }
}

// Queues four copies, repeats each on the host models in the same order, and compares both images
// and the buffer only after all have run. The model steps must keep the order of the commands,
// since later copies read what earlier ones may have changed.
TEST_F(ImageTransferTest, CopiesBetweenImagesAndBuffersMatchAHostModel)
{
    // Two 3D images of 6×4×3 RGBA8 pixels, filled from the host.
    const Shape shape = {CL_MEM_OBJECT_IMAGE3D, 6, 4, 3};
    const size_t pixel = 4;
    const size_t row = shape.width * pixel;
    const size_t slice = row * shape.height;
    const size_t bytes = slice * shape.depth;
    cl_mem a = NewImage(shape);
    cl_mem b = NewImage(shape);
    std::vector<unsigned char> modelA(bytes);
    std::vector<unsigned char> modelB(bytes);
    // The two patterns differ at every offset, because i and 255 - i can't be equal modulo 256. A
    // copy that did nothing therefore can't go unnoticed.
    for (size_t i = 0; i < bytes; ++i)
    {
        modelA[i] = static_cast<unsigned char>(i);
        modelB[i] = static_cast<unsigned char>(255 - i);
    }
    const size_t zero[3] = {0, 0, 0};
    const size_t whole[3] = {shape.width, shape.height, shape.depth};
    ASSERT_EQ(CL_SUCCESS, module->EnqueueWriteImage(queue, a, CL_TRUE, zero, whole, 0, 0,
                                                    modelA.data(), 0, nullptr, nullptr, nullptr));
    ASSERT_EQ(CL_SUCCESS, module->EnqueueWriteImage(queue, b, CL_TRUE, zero, whole, 0, 0,
                                                    modelB.data(), 0, nullptr, nullptr, nullptr));
    // Host counterpart of an image copy: so and dO are the source and destination origins in
    // pixels, r the region. It relies on both models having the same row and slice size.
    auto copyInModel = [&](std::vector<unsigned char>& dst, const std::vector<unsigned char>& src,
                           const size_t* so, const size_t* dO, const size_t* r) {
        // Works from a snapshot, so that a call with one model as both source and destination
        // reads the bytes from before the copy.
        std::vector<unsigned char> from = src;
        for (size_t z = 0; z < r[2]; ++z)
            for (size_t y = 0; y < r[1]; ++y)
                std::memcpy(dst.data() + (dO[2] + z) * slice + (dO[1] + y) * row + dO[0] * pixel,
                            from.data() + (so[2] + z) * slice + (so[1] + y) * row + so[0] * pixel,
                            r[0] * pixel);
    };

    // Between two images, and within one where only x and y ranges meet.
    const size_t srcOrigin[3] = {1, 1, 0};
    const size_t dstOrigin[3] = {2, 0, 1};
    const size_t region[3] = {3, 2, 2};
    ASSERT_EQ(CL_SUCCESS, module->EnqueueCopyImage(queue, a, b, srcOrigin, dstOrigin, region, 0,
                                                   nullptr, nullptr, nullptr));
    copyInModel(modelB, modelA, srcOrigin, dstOrigin, region);
    // Copies slice 0 to slice 2 of the same image. The x ranges 0–3 and 1–4 meet and so do the y
    // ranges 0–2 and 1–3, but the slices don't, so this is no overlap.
    const size_t within[3] = {1, 1, 2};
    const size_t withinRegion[3] = {4, 3, 1};
    ASSERT_EQ(CL_SUCCESS, module->EnqueueCopyImage(queue, a, a, zero, within, withinRegion, 0,
                                                   nullptr, nullptr, nullptr));
    copyInModel(modelA, modelA, zero, within, withinRegion);

    // Image to buffer and back into the other image.
    cl_mem buffer = NewBuffer(bytes + 64);
    // The region takes 3 * 2 * 2 * 4 = 48 bytes, which fill bytes 16 to 63 of the buffer. The
    // non-zero offset shows whether it is honoured.
    ASSERT_EQ(CL_SUCCESS, module->EnqueueCopyImageToBuffer(queue, a, buffer, srcOrigin, region,
                                                           16, 0, nullptr, nullptr, nullptr));
    // This destination, x 0–2 and y 2–3, lies clear of the first copy's x 2–4 and y 0–1 in b, so
    // neither copy hides the other in the final comparison.
    const size_t back[3] = {0, 2, 1};
    ASSERT_EQ(CL_SUCCESS, module->EnqueueCopyBufferToImage(queue, buffer, b, 16, back, region, 0,
                                                           nullptr, nullptr, nullptr));
    copyInModel(modelB, modelA, srcOrigin, back, region);
    // The copies were only enqueued; they have to be complete before their results are inspected.
    ASSERT_EQ(CL_SUCCESS, module->Finish(queue));

    std::vector<unsigned char> readA(bytes);
    std::vector<unsigned char> readB(bytes);
    ASSERT_EQ(CL_SUCCESS, module->EnqueueReadImage(queue, a, CL_TRUE, zero, whole, 0, 0,
                                                   readA.data(), 0, nullptr, nullptr, nullptr));
    ASSERT_EQ(CL_SUCCESS, module->EnqueueReadImage(queue, b, CL_TRUE, zero, whole, 0, 0,
                                                   readB.data(), 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(modelA, readA);
    EXPECT_EQ(modelB, readB);
    // The buffer holds the region tightly packed from byte 16.
    std::vector<unsigned char> packed = Contents(buffer);
    // Inside the buffer, rows are 12 bytes apart and slices 24, whatever the image's own strides
    // are. The last row, z = 1 and y = 1, starts at 16 + 3 * 12 = 52.
    for (size_t z = 0; z < region[2]; ++z)
        for (size_t y = 0; y < region[1]; ++y)
            EXPECT_EQ(0, std::memcmp(packed.data() + 16 + (z * region[1] + y) * region[0] * pixel,
                                     modelA.data() + (srcOrigin[2] + z) * slice +
                                         (srcOrigin[1] + y) * row + srcOrigin[0] * pixel,
                                     region[0] * pixel));
}

// Runs a table of copies for their return codes; contents are not compared. Two regions of one
// image overlap only if they meet in x, in y and in the layer or slice at once, which the cases
// vary one dimension at a time.
TEST_F(ImageTransferTest, CopyChecksFormatsOverlapAndSharedStorage)
{
    cl_mem layers = NewImage({CL_MEM_OBJECT_IMAGE2D_ARRAY, 8, 8, 3});
    cl_mem volume = NewImage({CL_MEM_OBJECT_IMAGE3D, 8, 8, 3});
    cl_mem lines = NewImage({CL_MEM_OBJECT_IMAGE1D_ARRAY, 8, 4, 1});
    cl_mem flat = NewImage({CL_MEM_OBJECT_IMAGE2D, 8, 8, 1});
    cl_mem floats = NewImage({CL_MEM_OBJECT_IMAGE2D, 8, 8, 1}, kRGBAF);
    cl_mem storage = NewBuffer(256);
    // Takes 16 * 4 = 64 of the 256 bytes of storage and is the only image here that shares memory
    // with another object.
    cl_mem bufferImage = NewImage({CL_MEM_OBJECT_IMAGE1D_BUFFER, 16, 1, 1}, kRGBA8,
                                  CL_MEM_READ_WRITE, storage);
    const size_t a[3] = {0, 0, 0};
    // Used as a destination origin it shifts a region by one layer. With square (one layer deep)
    // source and destination stay apart; with box (two deep) layers 0–1 and 1–2 share layer 1.
    const size_t b[3] = {0, 0, 1};
    // From b, a 4×4 square covers x and y 0–3 and from c 2–5, both in layer 1, so they share a 2×2
    // corner. From a, the same square is in slice 0 and shares nothing.
    const size_t c[3] = {2, 2, 1};
    const size_t lineA[3] = {0, 1, 0};
    const size_t lineB[3] = {4, 1, 0};
    const size_t square[3] = {4, 4, 1};
    const size_t box[3] = {4, 4, 2};
    const size_t segment[3] = {4, 1, 1};
    // The byte count of this region exceeds size_t. It is used with one image on both sides at one
    // origin, so the expected CL_INVALID_VALUE also shows that the bounds are judged before
    // overlap.
    const size_t huge[3] = {kMax / 2, 3, 1};
    // With images of different formats this region still gives the format code, and
    // CL_INVALID_VALUE only once the formats agree, so formats are compared before the region is
    // looked at.
    const size_t empty[3] = {4, 0, 1};
    struct Case
    {
        const char* name;
        cl_mem src, dst;
        const size_t *srcOrigin, *dstOrigin, *region;
        cl_int expected;
    } cases[] = {
        {"layer 0 onto layer 1", layers, layers, a, b, square, CL_SUCCESS},
        {"overlapping rows of one layer", layers, layers, b, c, square, CL_MEM_COPY_OVERLAP},
        {"3D slices sharing only x and y", volume, volume, a, b, square, CL_SUCCESS},
        {"3D rows overlapping in x and y, apart in z", volume, volume, a, c, square, CL_SUCCESS},
        {"3D boxes sharing a slice", volume, volume, a, b, box, CL_MEM_COPY_OVERLAP},
        {"one 1D layer at apart ranges", lines, lines, lineA, lineB, segment, CL_SUCCESS},
        {"one 1D layer over itself", lines, lines, lineA, lineA, segment, CL_MEM_COPY_OVERLAP},
        {"a 2D image over itself", flat, flat, a, a, square, CL_MEM_COPY_OVERLAP},
        {"other data type", flat, floats, a, a, square, CL_IMAGE_FORMAT_MISMATCH},
        {"a buffer as source", storage, flat, a, a, square, CL_IMAGE_FORMAT_MISMATCH},
        {"outside the image", flat, flat, c, a, square, CL_INVALID_VALUE},
        {"a region whose bytes wrap", flat, flat, a, a, huge, CL_INVALID_VALUE},
        {"an empty region", flat, floats, a, a, empty, CL_IMAGE_FORMAT_MISMATCH},
        {"an empty region between layers", layers, layers, a, b, empty, CL_INVALID_VALUE},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.expected, module->EnqueueCopyImage(queue, k.src, k.dst, k.srcOrigin,
                                                       k.dstOrigin, k.region, 0, nullptr, nullptr,
                                                       nullptr));
    }
    // A buffer image and its own buffer are one memory.
    const size_t row[3] = {16, 1, 1};
    EXPECT_EQ(CL_INVALID_MEM_OBJECT, module->EnqueueCopyBufferToImage(queue, storage, bufferImage,
                                                                      0, a, row, 0, nullptr,
                                                                      nullptr, nullptr));
    EXPECT_EQ(CL_INVALID_MEM_OBJECT, module->EnqueueCopyImageToBuffer(queue, bufferImage, storage,
                                                                      a, row, 0, 0, nullptr,
                                                                      nullptr, nullptr));
    // The buffer side is bounded by the region's bytes: 256 fit from 0, not
    // from 4.
    const size_t wide[3] = {8, 8, 1};
    EXPECT_EQ(CL_SUCCESS, module->EnqueueCopyImageToBuffer(queue, flat, storage, a, wide, 0, 0,
                                                           nullptr, nullptr, nullptr));
    EXPECT_EQ(CL_INVALID_VALUE, module->EnqueueCopyImageToBuffer(queue, flat, storage, a, wide, 4,
                                                                 0, nullptr, nullptr, nullptr));
    // The cases that return CL_SUCCESS leave commands in the queue; this waits for them and checks
    // that the queue finishes without error.
    EXPECT_EQ(CL_SUCCESS, module->Finish(queue));
}

// Uses reads for the general argument checks and both directions for the host pitches. Most rows
// of the first table have one bad argument; the first has two, a null pointer and an unknown
// queue, and thereby fixes which is reported first.
TEST_F(ImageTransferTest, TransferArgumentsAreCheckedInOrder)
{
    cl_mem image = NewImage({CL_MEM_OBJECT_IMAGE2D, 8, 8, 1});
    // CL_MEM_HOST_WRITE_ONLY lets the host write the image but not read it. Reading gives
    // CL_INVALID_OPERATION, while the write after the table succeeds on the same image.
    cl_mem readOnlyHost =
        NewImage({CL_MEM_OBJECT_IMAGE2D, 8, 8, 1}, kRGBA8, CL_MEM_HOST_WRITE_ONLY);
    cl_mem buffer = NewBuffer(64);
    // Large enough for the biggest transfer that is accepted here, 8 * 8 * 4 = 256 bytes. Larger
    // regions are expected to be refused before any byte moves.
    unsigned char host[1024] = {};
    const size_t zero[3] = {0, 0, 0};
    const size_t region[3] = {8, 8, 1};
    const size_t deep[3] = {8, 8, 2};
    // One row of kMax / 4 pixels is kMax - 3 bytes and still fits in size_t; it is the
    // multiplication by the row count that wraps.
    const size_t huge[3] = {kMax / 4, kMax / 4, 1};
    const size_t noColumns[3] = {0, 8, 1};
    const size_t noRows[3] = {8, 0, 1};
    // Points at ordinary zeroed memory, not at a created queue, so the module has to recognise the
    // handle as unknown.
    auto badQueue = reinterpret_cast<cl_command_queue>(host);
    struct Case
    {
        const char* name;
        cl_command_queue queue;
        cl_mem image;
        const size_t *origin, *region;
        void* ptr;
        cl_int expected;
    } cases[] = {
        {"null pointer before the queue", badQueue, image, zero, region, nullptr, CL_INVALID_VALUE},
        {"unknown queue", badQueue, image, zero, region, host, CL_INVALID_COMMAND_QUEUE},
        {"a buffer", queue, buffer, zero, region, host, CL_INVALID_MEM_OBJECT},
        {"host may not read", queue, readOnlyHost, zero, region, host, CL_INVALID_OPERATION},
        {"null origin", queue, image, nullptr, region, host, CL_INVALID_VALUE},
        {"null region", queue, image, zero, nullptr, host, CL_INVALID_VALUE},
        {"depth 2 of a 2D image", queue, image, zero, deep, host, CL_INVALID_VALUE},
        {"a region whose bytes wrap", queue, image, zero, huge, host, CL_INVALID_VALUE},
        {"no columns", queue, image, zero, noColumns, host, CL_INVALID_VALUE},
        {"no rows", queue, image, zero, noRows, host, CL_INVALID_VALUE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, module->EnqueueReadImage(c.queue, c.image, CL_TRUE, c.origin,
                                                       c.region, 0, 0, c.ptr, 0, nullptr, nullptr,
                                                       nullptr));
    }
    EXPECT_EQ(CL_SUCCESS, module->EnqueueWriteImage(queue, readOnlyHost, CL_TRUE, zero, region, 0,
                                                    0, host, 0, nullptr, nullptr, nullptr));

    // Host pitches shorter than the region's rows or slices would have the
    // command walk rows over each other.
    cl_mem volume = NewImage({CL_MEM_OBJECT_IMAGE3D, 4, 4, 2});
    cl_mem lines = NewImage({CL_MEM_OBJECT_IMAGE1D_ARRAY, 8, 4, 1});
    // Rows are 4 * 4 = 16 bytes and a packed slice is 64, which are the limits that the pitch
    // cases sit on or just below.
    const size_t block[3] = {4, 4, 2};
    // For a 1D array the second extent counts layers of one row each, so the slice pitch has to
    // cover just that row of 8 * 4 = 32 bytes.
    const size_t layers[3] = {8, 4, 1};
    struct PitchCase
    {
        const char* name;
        cl_mem image;
        const size_t* region;
        // Zero stands for the packed default. A slice pitch is measured against the row pitch in
        // force: four rows of 20 bytes need 80, and with row pitch 0 four rows of 16 need 64. The
        // wrapping cases pass that minimum, yet the end of the block overflows: slice 1 at kMax -
        // 15 plus 64 bytes comes round to 48, and layer 3 at 3 * (kMax / 3 + 1) comes round to 2.
        size_t rowPitch, slicePitch;
        cl_int expected;
    } pitches[] = {
        {"row pitch of the row", volume, block, 16, 0, CL_SUCCESS},
        {"row pitch below the row", volume, block, 15, 0, CL_INVALID_VALUE},
        {"slice pitch of the rows", volume, block, 20, 80, CL_SUCCESS},
        {"slice pitch below the rows", volume, block, 20, 79, CL_INVALID_VALUE},
        {"slice pitch below the default rows", volume, block, 0, 63, CL_INVALID_VALUE},
        {"layer pitch of a 1D array's row", lines, layers, 0, 32, CL_SUCCESS},
        {"layer pitch below a 1D array's row", lines, layers, 0, 31, CL_INVALID_VALUE},
        {"slice pitch whose slices wrap", volume, block, 16, kMax - 15, CL_INVALID_VALUE},
        {"layer pitch whose layers wrap", lines, layers, 0, kMax / 3 + 1, CL_INVALID_VALUE},
    };
    // Each case runs as a read and as a write, because both must apply the same pitch rules.
    for (const PitchCase& c : pitches)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, module->EnqueueReadImage(queue, c.image, CL_TRUE, zero, c.region,
                                                       c.rowPitch, c.slicePitch, host, 0, nullptr,
                                                       nullptr, nullptr));
        EXPECT_EQ(c.expected, module->EnqueueWriteImage(queue, c.image, CL_TRUE, zero, c.region,
                                                        c.rowPitch, c.slicePitch, host, 0, nullptr,
                                                        nullptr, nullptr));
    }
    // A host block whose end lies past the end of the address space.
    void* top = reinterpret_cast<void*>(std::numeric_limits<uintptr_t>::max() - 63);
    EXPECT_EQ(CL_INVALID_VALUE, module->EnqueueReadImage(queue, volume, CL_TRUE, zero, block, 0, 0, top,
                                                         0, nullptr, nullptr, nullptr));
    EXPECT_EQ(CL_INVALID_VALUE, module->EnqueueWriteImage(queue, volume, CL_TRUE, zero, block, 0, 0, top,
                                                          0, nullptr, nullptr, nullptr));
}

// Maps part of a 3D image, reads and changes it through the pointer, and confirms the change after
// unmapping. Then checks for which image types the slice pitch output may be null.
TEST_F(ImageTransferTest, MapsReportTheirPitchesAndNeedTheSlicePitchOfLayeredImages)
{
    const Shape volumeShape = {CL_MEM_OBJECT_IMAGE3D, 5, 4, 3};
    cl_mem volume = NewImage(volumeShape);
    cl_mem lines = NewImage({CL_MEM_OBJECT_IMAGE1D_ARRAY, 5, 3, 1});
    cl_mem flat = NewImage({CL_MEM_OBJECT_IMAGE2D, 5, 4, 1});
    // Holds 240 bytes, so the values 0 to 239 don't repeat and each one identifies its own offset.
    std::vector<unsigned char> data(5 * 4 * 3 * 4);
    std::iota(data.begin(), data.end(), 0);
    const size_t zero[3] = {0, 0, 0};
    const size_t whole[3] = {5, 4, 3};
    ASSERT_EQ(CL_SUCCESS, module->EnqueueWriteImage(queue, volume, CL_TRUE, zero, whole, 0, 0,
                                                    data.data(), 0, nullptr, nullptr, nullptr));
    const size_t origin[3] = {1, 2, 1};
    const size_t region[3] = {2, 2, 2};
    size_t rowPitch = 0;
    size_t slicePitch = 0;
    cl_int error = 1;
    auto* mapped = static_cast<unsigned char*>(
        module->EnqueueMapImage(queue, volume, CL_TRUE, CL_MAP_READ | CL_MAP_WRITE, origin, region,
                                &rowPitch, &slicePitch, 0, nullptr, nullptr, &error, nullptr));
    ASSERT_EQ(CL_SUCCESS, error);
    ASSERT_NE(nullptr, mapped);
    // The pitches belong to the mapped memory, not to the 2×2×2 region, so a row step is at least
    // the full 20 bytes of the image. Only lower bounds are checked, since an implementation may
    // pad.
    EXPECT_GE(rowPitch, 5u * 4);
    EXPECT_GE(slicePitch, rowPitch * 4);
    // The returned pointer stands at the region's origin, so mapped offsets start at 0 while those
    // in data include the origin. Row y = 0 of z = 0 is found at (1 * 4 + 2) * 20 + 4 = 124, and 8
    // bytes are its two pixels.
    for (size_t z = 0; z < 2; ++z)
        for (size_t y = 0; y < 2; ++y)
            EXPECT_EQ(0, std::memcmp(mapped + z * slicePitch + y * rowPitch,
                                     data.data() + ((1 + z) * 4 + (2 + y)) * 20 + 4, 8));
    // Replaces the value 124 at that offset. The image is only sure to show the change once the
    // unmap has run, so the read comes after it in the queue.
    mapped[0] = 0xAB;
    ASSERT_EQ(CL_SUCCESS,
              module->EnqueueUnmapMemObject(queue, volume, mapped, 0, nullptr, nullptr, nullptr));
    std::vector<unsigned char> back(data.size());
    ASSERT_EQ(CL_SUCCESS, module->EnqueueReadImage(queue, volume, CL_TRUE, zero, whole, 0, 0,
                                                   back.data(), 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(0xAB, back[(1 * 4 + 2) * 20 + 4]);

    // A 2D image needs no slice pitch; a 1D array does.
    const size_t one[3] = {1, 1, 1};
    // Cleared again because the first map left CL_SUCCESS here, which would hide a call that
    // stores no code.
    error = 1;
    void* flatMap = module->EnqueueMapImage(queue, flat, CL_TRUE, CL_MAP_READ, zero, one,
                                            &rowPitch, nullptr, 0, nullptr, nullptr, &error,
                                            nullptr);
    EXPECT_EQ(CL_SUCCESS, error);
    EXPECT_EQ(CL_SUCCESS,
              module->EnqueueUnmapMemObject(queue, flat, flatMap, 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(nullptr, module->EnqueueMapImage(queue, lines, CL_TRUE, CL_MAP_READ, zero, one,
                                               &rowPitch, nullptr, 0, nullptr, nullptr, &error,
                                               nullptr));
    EXPECT_EQ(CL_INVALID_VALUE, error);
    // An unknown queue with no place for the code writes nothing anywhere.
    EXPECT_EQ(nullptr, module->EnqueueMapImage(reinterpret_cast<cl_command_queue>(data.data()),
                                               flat, CL_TRUE, CL_MAP_READ, zero, one, &rowPitch,
                                               nullptr, 0, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(CL_SUCCESS, module->Finish(queue));
}

// Fills a 3×2 region of a 6×5 image and compares the whole image with a model, once for a
// normalised and once for an integer format. Afterwards come the refusals for null arguments and
// empty regions, with a map of an empty region among them.
TEST_F(ImageTransferTest, FillsWriteTheConvertedColourOverTheRegionOnly)
{
    struct Case
    {
        const char* name;
        cl_image_format format;
        // Sixteen raw bytes whose meaning depends on the format: four floats for the normalised
        // one, four unsigned integers for CL_UNSIGNED_INT32. That is why the float colour is
        // copied in bitwise below and not converted.
        cl_uint4 colour;
        // The bytes of one pixel after conversion, lowest address first; its size also serves as
        // the pixel size. 0x01020304 is listed as 04 03 02 01, the little-endian order.
        std::vector<unsigned char> element;
    } cases[] = {
        {"RGBA unorm8", kRGBA8, {}, {0xFF, 0x80, 0x00, 0xFF}},
        {"R uint32", kR32, {}, {0x04, 0x03, 0x02, 0x01}},
    };
    const cl_float4 rgba = {{1.0f, 0.5f, 0.0f, 1.0f}};
    std::memcpy(&cases[0].colour, &rgba, sizeof(rgba));
    // The format has one channel, so the nines must not show up in the image.
    cases[1].colour = {{0x01020304u, 9, 9, 9}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Shape shape = {CL_MEM_OBJECT_IMAGE2D, 6, 5, 1};
        cl_mem image = NewImage(shape, c.format);
        const size_t pixel = c.element.size();
        // 0x11 occurs in neither expected element, so a pixel left unfilled and a pixel filled by
        // mistake both differ from the model.
        std::vector<unsigned char> model(shape.width * shape.height * pixel, 0x11);
        const size_t zero[3] = {0, 0, 0};
        const size_t whole[3] = {shape.width, shape.height, 1};
        ASSERT_EQ(CL_SUCCESS, module->EnqueueWriteImage(queue, image, CL_TRUE, zero, whole, 0, 0,
                                                        model.data(), 0, nullptr, nullptr,
                                                        nullptr));
        const size_t origin[3] = {1, 2, 0};
        const size_t region[3] = {3, 2, 1};
        cl_event filled = nullptr;
        ASSERT_EQ(CL_SUCCESS, module->EnqueueFillImage(queue, image, &c.colour, origin, region, 0,
                                                       nullptr, &filled, nullptr));
        // The type is queried while the event is still held; the wait that follows releases it.
        EXPECT_EQ(CL_COMMAND_FILL_IMAGE, CommandType(filled));
        EXPECT_TRUE(WaitAndRelease(filled));
        // The first filled pixel is at (2 * 6 + 1) * 4 = byte 52 of the model.
        for (size_t y = 0; y < region[1]; ++y)
            for (size_t x = 0; x < region[0]; ++x)
                std::memcpy(model.data() + ((origin[1] + y) * shape.width + origin[0] + x) * pixel,
                            c.element.data(), pixel);
        std::vector<unsigned char> back(model.size());
        ASSERT_EQ(CL_SUCCESS, module->EnqueueReadImage(queue, image, CL_TRUE, zero, whole, 0, 0,
                                                       back.data(), 0, nullptr, nullptr, nullptr));
        EXPECT_EQ(model, back);
    }
    cl_mem image = NewImage({CL_MEM_OBJECT_IMAGE2D, 4, 4, 1});
    const size_t zero[3] = {0, 0, 0};
    const size_t one[3] = {1, 1, 1};
    EXPECT_EQ(CL_INVALID_VALUE, module->EnqueueFillImage(queue, image, nullptr, zero, one, 0,
                                                         nullptr, nullptr, nullptr));
    EXPECT_EQ(CL_INVALID_VALUE, module->EnqueueFillImage(queue, image, &rgba, zero, nullptr, 0,
                                                         nullptr, nullptr, nullptr));
    // Every extent of the region holds at least one pixel.
    const size_t empty[][3] = {{0, 1, 1}, {1, 0, 1}, {1, 1, 0}};
    for (const size_t* region : empty)
        EXPECT_EQ(CL_INVALID_VALUE, module->EnqueueFillImage(queue, image, &rgba, zero, region, 0,
                                                             nullptr, nullptr, nullptr));
    size_t pitch = 0;
    // Starts as success so that the expected CL_INVALID_VALUE must come from the call. The null
    // slice pitch is allowed for a 2D image, which leaves the zero width as the cause.
    cl_int error = CL_SUCCESS;
    EXPECT_EQ(nullptr, module->EnqueueMapImage(queue, image, CL_TRUE, CL_MAP_READ, zero, empty[0],
                                               &pitch, nullptr, 0, nullptr, nullptr, &error,
                                               nullptr));
    EXPECT_EQ(CL_INVALID_VALUE, error);
}

// Feeds colours straight to the three converters, for float, signed and unsigned colours, and
// compares the element bytes. A converter returns 0 on success; channels are stored in the order
// of the format, not that of the colour.
TEST(FillColourConversion, ColoursBecomeElementsOfTheFormat)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct FloatCase
    {
        const char* name;
        cl_uint order, type;
        // Always in the order red, green, blue, alpha. A single-channel format picks its own: CL_A
        // uses the fourth value, CL_R and CL_DEPTH the first.
        cl_float4 colour;
        // Expected element, whose size is also passed as the element size. Values are scaled,
        // rounded with ties to even, then saturated: for snorm8, -2 * 127 = -254 stops at -128
        // (0x80) and 63.5 becomes 64. The sRGB curve spares alpha: 0.5 gives 188 as a colour but
        // 128 as alpha. For 565, 0.5 gives 16, 32 and 16, packed as 0x8410 and stored low byte
        // first.
        std::vector<unsigned char> bytes;
    } floatCases[] = {
        {"RGBA unorm8", CL_RGBA, CL_UNORM_INT8, {{1, 0.5f, 0, 1}}, {0xFF, 0x80, 0x00, 0xFF}},
        {"BGRA unorm8", CL_BGRA, CL_UNORM_INT8, {{1, 0.5f, 0, 1}}, {0x00, 0x80, 0xFF, 0xFF}},
        {"ARGB unorm8", CL_ARGB, CL_UNORM_INT8, {{1, 0.5f, 0, 0.25f}}, {0x40, 0xFF, 0x80, 0x00}},
        {"snorm8", CL_RGBA, CL_SNORM_INT8, {{-2, 2, 0.5f, 0}}, {0x80, 0x7F, 0x40, 0x00}},
        {"sRGBA linear branch", CL_sRGBA, CL_UNORM_INT8, {{0.003f, 1, 2, 0.5f}}, {10, 255, 255, 128}},
        {"sBGRA", CL_sBGRA, CL_UNORM_INT8, {{0, 0, 0.5f, 1}}, {188, 0, 0, 255}},
        {"NaN in a normalised type", CL_RGBA, CL_UNORM_INT8, {{nan, -1, 1.5f, nan}}, {0, 0, 255, 0}},
        {"half 65520 is infinity", CL_R, CL_HALF_FLOAT, {{65520.0f, 0, 0, 0}}, {0x00, 0x7C}},
        {"A", CL_A, CL_UNORM_INT16, {{0, 0, 0, 1}}, {0xFF, 0xFF}},
        {"RA", CL_RA, CL_UNORM_INT8, {{1, 0, 0, 0.5f}}, {0xFF, 0x80}},
        {"depth float", CL_DEPTH, CL_FLOAT, {{0.25f, 9, 9, 9}}, {0x00, 0x00, 0x80, 0x3E}},
        {"565", CL_RGB, CL_UNORM_SHORT_565, {{0.5f, 0.5f, 0.5f, 0}}, {0x10, 0x84}},
        // Products of floats, as a kernel's write rounds them: 0.5/255 × 255
        // is one half in float and rounds to even.
        {"float products", CL_RGBA, CL_UNORM_INT8, {{0.5f / 255, 1.5f / 255, 2.5f / 255, 1}}, {0, 2, 2, 255}},
    };
    for (const FloatCase& c : floatCases)
    {
        SCOPED_TRACE(c.name);
        unsigned char out[16] = {};
        EXPECT_EQ(0, norm_float_to_image(&c.colour, c.order, c.type, out, c.bytes.size()));
        EXPECT_EQ(0, std::memcmp(out, c.bytes.data(), c.bytes.size()));
    }
    unsigned char out[16] = {};
    // Out-of-range integers saturate instead of losing their high bits: -200 becomes -128 (0x80)
    // and 200 becomes 127, while -5 keeps its value as 0xFB.
    const cl_int4 signedColour = {{-200, 200, 5, -5}};
    ASSERT_EQ(0, non_norm_signed_to_image(&signedColour, CL_RGBA, CL_SIGNED_INT8, out, 4));
    EXPECT_EQ(0, std::memcmp(out, "\x80\x7F\x05\xFB", 4));
    // One colour serves both widths: 300 saturates to 255 in 8 bits but fits in 16, and 70000
    // saturates in both. 1u << 31 would be negative as a signed integer, so it shows that the
    // comparison with the maximum is unsigned.
    const cl_uint4 unsignedColour = {{300, 70000, 1u << 31, 5}};
    ASSERT_EQ(0, non_norm_unsigned_to_image(&unsignedColour, CL_RGBA, CL_UNSIGNED_INT8, out, 4));
    EXPECT_EQ(0, std::memcmp(out, "\xFF\xFF\xFF\x05", 4));
    ASSERT_EQ(0, non_norm_unsigned_to_image(&unsignedColour, CL_RGBA, CL_UNSIGNED_INT16, out, 8));
    const cl_ushort sixteen[4] = {300, 65535, 65535, 5};
    EXPECT_EQ(0, std::memcmp(out, sixteen, 8));
    // Each converter refuses the types of the others, writing nothing.
    std::memset(out, 0x5A, sizeof(out));
    EXPECT_EQ(CL_IMAGE_FORMAT_NOT_SUPPORTED,
              norm_float_to_image(&floatCases[0].colour, CL_RGBA, CL_UNORM_INT24, out, 4));
    EXPECT_EQ(CL_IMAGE_FORMAT_NOT_SUPPORTED,
              non_norm_signed_to_image(&signedColour, CL_RGBA, CL_UNSIGNED_INT8, out, 4));
    // The 0x5A pattern was set before both refused calls, so one check of the first byte covers
    // the two.
    EXPECT_EQ(0x5A, out[0]);
}

} // namespace
} // namespace ExecutionTests

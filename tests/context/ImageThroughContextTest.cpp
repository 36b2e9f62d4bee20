/*
 * Drives image creation, image queries and format listing through the context module's
 * handle-based calls, and checks the returned codes, the reported geometry and the bytes behind
 * the images. Most tests are tables: Desc fills a descriptor, a Case row pairs it with the
 * expected outcome, and one loop runs the rows. Create keeps the non-null handles in the fixture,
 * whose destructor releases them newest first, so an image goes before the objects it was laid
 * over. Calls that need a null descriptor, a null context or another context bypass Create and go
 * to the module directly.
 */
#include "ContextTestSupport.h"

#include "GenericMemObj.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

using namespace ContextTests;

namespace
{

// The device tests' back end lists RGBA/UNORM_INT8, RGBA/FLOAT and
// R/UNSIGNED_INT32 for every access and image type.
const cl_image_format kRGBA8 = {CL_RGBA, CL_UNORM_INT8};
// One 32-bit channel gives a 4-byte pixel, the same size as the four 8-bit channels of kRGBA8.
const cl_image_format kR32 = {CL_R, CL_UNSIGNED_INT32};

// The arguments follow the order width, height, depth, array size, row pitch, slice pitch, parent
// object, so a lone row pitch needs two zeros before it: Desc(CL_MEM_OBJECT_IMAGE2D, 4, 4, 0, 0,
// 15) is a 4 × 4 image with a pitch of 15 bytes. A pitch left at 0 asks the implementation to work
// it out.
cl_image_desc Desc(cl_mem_object_type type, size_t width, size_t height = 0, size_t depth = 0,
                   size_t arraySize = 0, size_t rowPitch = 0, size_t slicePitch = 0,
                   cl_mem over = nullptr)
{
    // Zeroing the whole struct also clears num_mip_levels and num_samples, which have no parameter
    // here; a test that wants them sets them on the result.
    cl_image_desc desc = {};
    desc.image_type = type;
    desc.image_width = width;
    desc.image_height = height;
    desc.image_depth = depth;
    desc.image_array_size = arraySize;
    desc.image_row_pitch = rowPitch;
    desc.image_slice_pitch = slicePitch;
    desc.mem_object = over;
    return desc;
}

// Holds one context per test and the handles made in it. The destructor's body runs before the
// members are destroyed, so the context handle is still held while the objects are released.
class ImageThroughContextTest : public ::testing::Test
{
protected:
    /// The image, or null with the code in `error`.
    cl_mem Create(cl_mem_flags flags, const cl_image_format* format, const cl_image_desc& desc,
                  void* hostPtr, cl_int* error)
    {
        // The descriptor is taken by reference and its address passed on, so a null descriptor
        // cannot be tested through this helper. The code goes straight to the caller's variable,
        // which the tests preset when they need to see that it was written.
        cl_mem image = Module().CreateImage(context.handle, flags, format, &desc, hostPtr, error);
        if (image)
            created.push_back(image);
        // A refused creation gives null and is not recorded, so the destructor has no failed
        // entries from here to release.
        return image;
    }
    ~ImageThroughContextTest() override
    {
        // Reverse order matters for images over buffers or other images: the parent was created
        // earlier and is therefore released later.
        for (auto it = created.rbegin(); it != created.rend(); ++it)
            Module().ReleaseMemObject(*it);
    }
    // The address where the object's bytes start, used to tell shared storage from a copy. The
    // handle must be live, because the lookup's result is dereferenced directly.
    void* BackingData(cl_mem object)
    {
        return Module().GetMemoryObject(object)->GetBackingStoreData(nullptr);
    }

    ScopedContext context;
    // Handles in order of creation. Tests also push buffers, sub-buffers and pipes they made
    // without Create; pushing them before the images made over them keeps the release order right.
    std::vector<cl_mem> created;
};

// Walks the refusals of CreateImage with a few accepted rows between them, so that a rule which is
// too strict fails as well as one which is too lax.
TEST_F(ImageThroughContextTest, CreationChecksTheDescriptorFormatPitchesAndLimits)
{
    // The rows with a host pointer share this block. Of these only the pixel gap row is accepted,
    // and its four rows of 20 bytes take at most 80 of the 65536 bytes.
    alignas(128) static unsigned char host[1 << 16];
    // 4096 bytes easily hold the four pixels asked for, so the refusal of the row that uses this
    // buffer comes from the plain 1D type, which takes no parent object, and not from the size.
    ScopedBuffer buffer(context.handle, 4096);
    cl_int error = CL_SUCCESS;
    // Has to exist before the table is built, since the handle is copied into the row for a 2D
    // image over a 3D one.
    cl_mem volume = Create(0, &kRGBA8, Desc(CL_MEM_OBJECT_IMAGE3D, 4, 4, 2), nullptr, &error);
    ASSERT_EQ(CL_SUCCESS, error);

    const cl_image_format wrongRange = {CL_R, 0x10CF};
    const cl_image_format noPixelSize = {CL_DEPTH_STENCIL, CL_UNORM_INT8};
    // A valid pair in OpenCL, but not among the formats the back end lists, so it is refused as
    // unsupported and not as a malformed descriptor.
    const cl_image_format unlisted = {CL_RG, CL_UNORM_INT8};
    // One above a width of 16384. A 1D image and a 2D image this wide give a size error, while a
    // 1D array gives a descriptor error. The 2049 used for depth and array size likewise sits one
    // above 2048.
    const size_t wide = 16385;
    cl_image_desc mip = Desc(CL_MEM_OBJECT_IMAGE2D, 4, 4);
    mip.num_mip_levels = 1;
    cl_image_desc samples = Desc(CL_MEM_OBJECT_IMAGE2D, 4, 4);
    samples.num_samples = 2;
    // The pitch rows use four 4-byte pixels, so a row needs 16 bytes: 15 is too short, 18 is no
    // multiple of 4, and 20 is accepted with one unused pixel. A slice of four such rows needs 64
    // bytes: 60 is too small and 72 is no multiple of 16. SIZE_MAX - 3 is long enough and
    // divisible by 4, so neither row rule refuses it, but four such rows overflow size_t.
    struct Case
    {
        const char* name;
        cl_mem_flags flags;
        const cl_image_format* format;
        cl_image_desc desc;
        void* hostPtr;
        cl_int expected;
    } cases[] = {
        {"2D", 0, &kRGBA8, Desc(CL_MEM_OBJECT_IMAGE2D, 4, 4), nullptr, CL_SUCCESS},
        {"mip levels", 0, &kRGBA8, mip, nullptr, CL_INVALID_IMAGE_DESCRIPTOR},
        {"samples", 0, &kRGBA8, samples, nullptr, CL_INVALID_IMAGE_DESCRIPTOR},
        {"1D over a buffer", 0, &kRGBA8, Desc(CL_MEM_OBJECT_IMAGE1D, 4, 0, 0, 0, 0, 0, buffer.handle),
         nullptr, CL_INVALID_IMAGE_DESCRIPTOR},
        {"2D over a 3D image", 0, &kRGBA8, Desc(CL_MEM_OBJECT_IMAGE2D, 4, 4, 0, 0, 0, 0, volume),
         nullptr, CL_INVALID_IMAGE_DESCRIPTOR},
        {"unknown type", 0, &kRGBA8, Desc(CL_MEM_OBJECT_PIPE, 4, 4), nullptr,
         CL_INVALID_IMAGE_DESCRIPTOR},
        {"width 0", 0, &kRGBA8, Desc(CL_MEM_OBJECT_IMAGE2D, 0, 4), nullptr,
         CL_INVALID_IMAGE_DESCRIPTOR},
        {"height 0", 0, &kRGBA8, Desc(CL_MEM_OBJECT_IMAGE2D, 4, 0), nullptr,
         CL_INVALID_IMAGE_DESCRIPTOR},
        {"width above the 2D limit", 0, &kRGBA8, Desc(CL_MEM_OBJECT_IMAGE2D, wide, 4), nullptr,
         CL_INVALID_IMAGE_SIZE},
        {"1D width above the 2D limit", 0, &kRGBA8, Desc(CL_MEM_OBJECT_IMAGE1D, wide), nullptr,
         CL_INVALID_IMAGE_SIZE},
        {"3D depth above its limit", 0, &kRGBA8, Desc(CL_MEM_OBJECT_IMAGE3D, 4, 4, 2049), nullptr,
         CL_INVALID_IMAGE_SIZE},
        {"row pitch one byte short", CL_MEM_COPY_HOST_PTR, &kRGBA8,
         Desc(CL_MEM_OBJECT_IMAGE2D, 4, 4, 0, 0, 15), host, CL_INVALID_IMAGE_DESCRIPTOR},
        {"row pitch no pixel multiple", CL_MEM_COPY_HOST_PTR, &kRGBA8,
         Desc(CL_MEM_OBJECT_IMAGE2D, 4, 4, 0, 0, 18), host, CL_INVALID_IMAGE_DESCRIPTOR},
        {"row pitch with a pixel gap", CL_MEM_COPY_HOST_PTR, &kRGBA8,
         Desc(CL_MEM_OBJECT_IMAGE2D, 4, 4, 0, 0, 20), host, CL_SUCCESS},
        {"slice pitch below the slice", CL_MEM_USE_HOST_PTR, &kRGBA8,
         Desc(CL_MEM_OBJECT_IMAGE3D, 4, 4, 2, 0, 16, 60), host, CL_INVALID_IMAGE_DESCRIPTOR},
        {"slice pitch no row multiple", CL_MEM_USE_HOST_PTR, &kRGBA8,
         Desc(CL_MEM_OBJECT_IMAGE3D, 4, 4, 2, 0, 16, 72), host, CL_INVALID_IMAGE_DESCRIPTOR},
        {"row pitch near SIZE_MAX", CL_MEM_USE_HOST_PTR, &kRGBA8,
         Desc(CL_MEM_OBJECT_IMAGE2D, 4, 4, 0, 0, std::numeric_limits<size_t>::max() - 3), host,
         CL_INVALID_IMAGE_DESCRIPTOR},
        {"pitch without host pointer", 0, &kRGBA8, Desc(CL_MEM_OBJECT_IMAGE2D, 4, 4, 0, 0, 16),
         nullptr, CL_INVALID_IMAGE_DESCRIPTOR},
        {"host pointer without USE or COPY", 0, &kRGBA8, Desc(CL_MEM_OBJECT_IMAGE2D, 4, 4), host,
         CL_INVALID_HOST_PTR},
        {"USE without host pointer", CL_MEM_USE_HOST_PTR, &kRGBA8,
         Desc(CL_MEM_OBJECT_IMAGE3D, 4, 4, 2), nullptr, CL_INVALID_HOST_PTR},
        {"RO|WO", CL_MEM_READ_ONLY | CL_MEM_WRITE_ONLY, &kRGBA8, Desc(CL_MEM_OBJECT_IMAGE2D, 4, 4),
         nullptr, CL_INVALID_VALUE},
        {"order and type outside their ranges", 0, &wrongRange, Desc(CL_MEM_OBJECT_IMAGE2D, 4, 4),
         nullptr, CL_INVALID_IMAGE_FORMAT_DESCRIPTOR},
        {"null format", 0, nullptr, Desc(CL_MEM_OBJECT_IMAGE2D, 4, 4), nullptr,
         CL_INVALID_IMAGE_FORMAT_DESCRIPTOR},
        {"no pixel size", 0, &noPixelSize, Desc(CL_MEM_OBJECT_IMAGE2D, 4, 4), nullptr,
         CL_IMAGE_FORMAT_NOT_SUPPORTED},
        {"unlisted format", 0, &unlisted, Desc(CL_MEM_OBJECT_IMAGE3D, 4, 4, 2), nullptr,
         CL_IMAGE_FORMAT_NOT_SUPPORTED},
        {"1D array", 0, &kR32, Desc(CL_MEM_OBJECT_IMAGE1D_ARRAY, 4, 0, 0, 3), nullptr,
         CL_SUCCESS},
        {"array size 0", 0, &kRGBA8, Desc(CL_MEM_OBJECT_IMAGE2D_ARRAY, 4, 4, 0, 0), nullptr,
         CL_INVALID_IMAGE_DESCRIPTOR},
        {"array size above the limit", 0, &kRGBA8, Desc(CL_MEM_OBJECT_IMAGE2D_ARRAY, 4, 4, 0, 2049),
         nullptr, CL_INVALID_IMAGE_SIZE},
        {"1D array above the 2D width", 0, &kRGBA8, Desc(CL_MEM_OBJECT_IMAGE1D_ARRAY, wide, 0, 0, 2),
         nullptr, CL_INVALID_IMAGE_DESCRIPTOR},
        {"2D array of height 0", 0, &kRGBA8, Desc(CL_MEM_OBJECT_IMAGE2D_ARRAY, 4, 0, 0, 2), nullptr,
         CL_INVALID_IMAGE_DESCRIPTOR},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // OpenCL codes are zero or negative, so 1 shows up as a mismatch if the call leaves the
        // code unwritten.
        error = 1;
        cl_mem image = Create(c.flags, c.format, c.desc, c.hostPtr, &error);
        EXPECT_EQ(c.expected, error);
        // A handle comes back exactly when the code is success; a refused call must not hand out
        // an object.
        EXPECT_EQ(c.expected == CL_SUCCESS, image != nullptr);
    }
    error = 1;
    const cl_image_desc desc = Desc(CL_MEM_OBJECT_IMAGE2D, 4, 4);
    EXPECT_EQ(nullptr, Module().CreateImage(nullptr, 0, &kRGBA8, &desc, nullptr, &error));
    EXPECT_EQ(CL_INVALID_CONTEXT, error);
    // The code still holds CL_INVALID_CONTEXT from the call before, so the next check passes only
    // if this call writes its own code.
    EXPECT_EQ(nullptr, Module().CreateImage(context.handle, 0, &kRGBA8, nullptr, nullptr, &error));
    EXPECT_EQ(CL_INVALID_IMAGE_DESCRIPTOR, error);
}

// Creates one image of each type without pitches and compares the computed geometry. Five 4-byte
// pixels make a row of 20 bytes and three rows make a slice of 60. In a 1D array a slice is a
// single row, hence 20. Dimensions and slice pitches that a type does not have are reported as 0.
TEST_F(ImageThroughContextTest, QueriesAnswerTheGeometryOfEveryImageType)
{
    ScopedBuffer buffer(context.handle, 4096);
    struct Case
    {
        cl_image_desc desc;
        size_t width, height, depth, arraySize, rowPitch, slicePitch;
        // The expected answer to CL_IMAGE_BUFFER: the parent's handle for the image made over a
        // buffer, null for the others.
        cl_mem imageBuffer;
    } cases[] = {
        {Desc(CL_MEM_OBJECT_IMAGE1D, 5), 5, 0, 0, 0, 20, 0, nullptr},
        {Desc(CL_MEM_OBJECT_IMAGE1D_BUFFER, 5, 0, 0, 0, 0, 0, buffer.handle), 5, 0, 0, 0, 20, 0,
         buffer.handle},
        {Desc(CL_MEM_OBJECT_IMAGE1D_ARRAY, 5, 0, 0, 3), 5, 0, 0, 3, 20, 20, nullptr},
        {Desc(CL_MEM_OBJECT_IMAGE2D, 5, 3), 5, 3, 0, 0, 20, 0, nullptr},
        {Desc(CL_MEM_OBJECT_IMAGE2D_ARRAY, 5, 3, 0, 2), 5, 3, 0, 2, 20, 60, nullptr},
        {Desc(CL_MEM_OBJECT_IMAGE3D, 5, 3, 2), 5, 3, 2, 0, 20, 60, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.desc.image_type);
        cl_int error = 1;
        cl_mem image = Create(0, &kRGBA8, c.desc, nullptr, &error);
        // Stops the test here, because the queries below need a valid image.
        ASSERT_EQ(CL_SUCCESS, error);
        auto info = [&](cl_image_info name) {
            // 7 is none of the sizes in the table, so a query that reports success without writing
            // its answer fails the comparison.
            size_t value = 7;
            EXPECT_EQ(CL_SUCCESS, Module().GetImageInfo(image, name, sizeof(value), &value, nullptr));
            return value;
        };
        EXPECT_EQ(c.width, info(CL_IMAGE_WIDTH));
        EXPECT_EQ(c.height, info(CL_IMAGE_HEIGHT));
        EXPECT_EQ(c.depth, info(CL_IMAGE_DEPTH));
        EXPECT_EQ(c.arraySize, info(CL_IMAGE_ARRAY_SIZE));
        EXPECT_EQ(c.rowPitch, info(CL_IMAGE_ROW_PITCH));
        EXPECT_EQ(c.slicePitch, info(CL_IMAGE_SLICE_PITCH));
        EXPECT_EQ(4u, info(CL_IMAGE_ELEMENT_SIZE));
        cl_mem reported = nullptr;
        EXPECT_EQ(CL_SUCCESS, Module().GetImageInfo(image, CL_IMAGE_BUFFER, sizeof(reported),
                                                    &reported, nullptr));
        EXPECT_EQ(c.imageBuffer, reported);
        cl_image_format format = {};
        EXPECT_EQ(CL_SUCCESS, Module().GetImageInfo(image, CL_IMAGE_FORMAT, sizeof(format),
                                                    &format, nullptr));
        EXPECT_EQ(kRGBA8.image_channel_order, format.image_channel_order);
        cl_mem_object_type type = 0;
        // The type comes from the general memory object query, which has to accept image handles
        // too.
        EXPECT_EQ(CL_SUCCESS,
                  Module().GetMemObjectInfo(image, CL_MEM_TYPE, sizeof(type), &type, nullptr));
        EXPECT_EQ(c.desc.image_type, type);
    }
}

// Covers 1D and 2D images laid over a buffer: which access flags, pitches and sizes are accepted,
// where the image's bytes lie, and how long the buffer lives. The accepted images copy nothing,
// which the tests see by comparing backing addresses.
TEST_F(ImageThroughContextTest, ImagesOverBuffersShareTheirBytesWithinTheRules)
{
    // Rows of a 2D image over a buffer are multiples of the pitch alignment.
    cl_uint alignment = 0;
    ASSERT_EQ(CL_SUCCESS, CpuRootDevice()->GetInfo(CL_DEVICE_IMAGE_PITCH_ALIGNMENT,
                                                   sizeof(alignment), &alignment, nullptr));
    // With an alignment of 1 the row that is one pixel off the alignment would be aligned after
    // all, and its expected refusal would make no sense.
    ASSERT_GT(alignment, 1u);
    cl_int error = 1;
    // The first row of the table needs 4 rows of 4 × alignment bytes, which fit in 8192 bytes for
    // alignments up to 512.
    cl_mem readOnly = Module().CreateBuffer(context.handle, CL_MEM_READ_ONLY, 8192, nullptr, &error);
    created.push_back(readOnly);
    const size_t width = alignment; // 4-byte pixels: rows of 4 × alignment bytes
    // With an alignment of 64, a row is 256 bytes and the misaligned pitch is 260. The wrapping
    // pitch is SIZE_MAX / 8 rounded down to a multiple of 4096; times 16 rows it comes to nearly
    // twice SIZE_MAX, so the size check must not trust a plain product. The 1D image of 2049
    // pixels needs 8196 bytes, one pixel more than the buffer has.
    struct Case
    {
        const char* name;
        cl_mem_flags flags;
        cl_image_desc desc;
        cl_int expected;
    } cases[] = {
        {"inherits the access", 0, Desc(CL_MEM_OBJECT_IMAGE2D, width, 4, 0, 0, 0, 0, readOnly),
         CL_SUCCESS},
        {"copy host pointer", CL_MEM_COPY_HOST_PTR,
         Desc(CL_MEM_OBJECT_IMAGE2D, width, 4, 0, 0, 0, 0, readOnly), CL_INVALID_VALUE},
        {"wider access than the buffer", CL_MEM_READ_WRITE,
         Desc(CL_MEM_OBJECT_IMAGE2D, width, 4, 0, 0, 0, 0, readOnly), CL_INVALID_VALUE},
        {"row pitch off the alignment", 0,
         Desc(CL_MEM_OBJECT_IMAGE2D, width, 4, 0, 0, width * 4 + 4, 0, readOnly),
         CL_INVALID_IMAGE_DESCRIPTOR},
        {"larger than the buffer", 0, Desc(CL_MEM_OBJECT_IMAGE2D, width, 8192, 0, 0, 0, 0, readOnly),
         CL_INVALID_IMAGE_DESCRIPTOR},
        {"a row pitch whose size wraps", 0,
         Desc(CL_MEM_OBJECT_IMAGE2D, width, 16, 0, 0, (SIZE_MAX / 8) & ~size_t(4095), 0, readOnly),
         CL_INVALID_IMAGE_DESCRIPTOR},
        {"1D larger than the buffer", 0, Desc(CL_MEM_OBJECT_IMAGE1D_BUFFER, 2049, 0, 0, 0, 0, 0,
                                              readOnly),
         CL_INVALID_IMAGE_DESCRIPTOR},
        {"1D without a buffer", 0, Desc(CL_MEM_OBJECT_IMAGE1D_BUFFER, 4), CL_INVALID_IMAGE_DESCRIPTOR},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        error = 1;
        cl_mem image = Create(c.flags, &kRGBA8, c.desc, nullptr, &error);
        EXPECT_EQ(c.expected, error);
        if (image)
        {
            // Equal addresses prove that the image uses the buffer's storage and not a copy.
            EXPECT_EQ(BackingData(readOnly), BackingData(image));
            cl_mem_flags flags = 0;
            EXPECT_EQ(CL_SUCCESS,
                      Module().GetMemObjectInfo(image, CL_MEM_FLAGS, sizeof(flags), &flags, nullptr));
            // The image was created with flags 0, so the reported read-only access can only come
            // from the buffer.
            EXPECT_EQ(cl_mem_flags(CL_MEM_READ_ONLY), flags);
        }
    }

    // A 1D image over a sub-buffer lies in the parent from the sub-buffer's
    // origin; an image is no buffer to make one over.
    const cl_buffer_region region = {128, 1024};
    cl_mem sub = Module().CreateSubBuffer(readOnly, 0, CL_BUFFER_CREATE_TYPE_REGION, &region, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    // Pushed after its parent and before the image over it, so the release order is image,
    // sub-buffer, buffer.
    created.push_back(sub);
    // 256 pixels of 4 bytes take 1024 bytes, which fills the sub-buffer exactly.
    cl_mem line = Create(0, &kRGBA8, Desc(CL_MEM_OBJECT_IMAGE1D_BUFFER, 256, 0, 0, 0, 0, 0, sub),
                         nullptr, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    EXPECT_EQ(static_cast<char*>(BackingData(readOnly)) + 128, BackingData(line));
    Create(0, &kRGBA8, Desc(CL_MEM_OBJECT_IMAGE1D_BUFFER, 4, 0, 0, 0, 0, 0, line), nullptr, &error);
    EXPECT_EQ(CL_INVALID_IMAGE_DESCRIPTOR, error);
    // Nor is a pipe, whose storage starts with its header.
    cl_mem pipe = Module().CreatePipe(context.handle, 0, 16, 64, nullptr, nullptr, nullptr, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    created.push_back(pipe);
    // Both routes to a parent are tried, the 1D buffer type and the 2D type, since the two accept
    // different kinds of parent.
    for (const cl_image_desc& overPipe : {Desc(CL_MEM_OBJECT_IMAGE1D_BUFFER, 4, 0, 0, 0, 0, 0, pipe),
                                          Desc(CL_MEM_OBJECT_IMAGE2D, 4, 4, 0, 0, 0, 0, pipe)})
    {
        error = 1;
        EXPECT_EQ(nullptr, Create(0, &kRGBA8, overPipe, nullptr, &error));
        EXPECT_EQ(CL_INVALID_IMAGE_DESCRIPTOR, error);
    }

    // The image holds its buffer: released first, the buffer's bytes stay
    // the image's.
    cl_mem own = Module().CreateBuffer(context.handle, 0, 4096, nullptr, &error);
    cl_mem held = Create(0, &kR32, Desc(CL_MEM_OBJECT_IMAGE1D_BUFFER, 16, 0, 0, 0, 0, 0, own),
                         nullptr, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    SharedPtr<MemoryObject> image = Module().GetMemoryObject(held);
    EXPECT_EQ(CL_SUCCESS, Module().ReleaseMemObject(own));
    // The handle has been released, so it serves here only as a value to compare with the one the
    // parent object still reports.
    EXPECT_EQ(own, image->GetParent()->GetHandle());
    EXPECT_EQ(image->GetParent()->GetBackingStoreData(nullptr), image->GetBackingStoreData(nullptr));
}

// The codes tell how far a request got. The sRGBA row with matching geometry passes the partner
// check and fails at the list of supported formats; a wrong order, width or pitch is refused
// earlier with a format descriptor error. The source's rows are 8 × 4 = 32 bytes, so a pitch of 64
// differs from it.
TEST_F(ImageThroughContextTest, AnImageOverAnImageNeedsTheSameGeometryAndAPartnerOrder)
{
    cl_int error = 1;
    cl_mem source = Create(0, &kRGBA8, Desc(CL_MEM_OBJECT_IMAGE2D, 8, 4), nullptr, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    const cl_image_format srgba = {CL_sRGBA, CL_UNORM_INT8};
    const cl_image_format bgra = {CL_BGRA, CL_UNORM_INT8};
    struct Case
    {
        const char* name;
        const cl_image_format* format;
        cl_image_desc desc;
        cl_int expected;
    } cases[] = {
        // The device tests' back end lists no sRGB format.
        {"sRGBA partner", &srgba, Desc(CL_MEM_OBJECT_IMAGE2D, 8, 4, 0, 0, 0, 0, source),
         CL_IMAGE_FORMAT_NOT_SUPPORTED},
        {"BGRA", &bgra, Desc(CL_MEM_OBJECT_IMAGE2D, 8, 4, 0, 0, 0, 0, source),
         CL_INVALID_IMAGE_FORMAT_DESCRIPTOR},
        {"other width", &srgba, Desc(CL_MEM_OBJECT_IMAGE2D, 4, 4, 0, 0, 0, 0, source),
         CL_INVALID_IMAGE_FORMAT_DESCRIPTOR},
        {"other row pitch", &srgba, Desc(CL_MEM_OBJECT_IMAGE2D, 8, 4, 0, 0, 64, 0, source),
         CL_INVALID_IMAGE_FORMAT_DESCRIPTOR},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        error = 1;
        EXPECT_EQ(nullptr, Create(CL_MEM_READ_ONLY, c.format, c.desc, nullptr, &error));
        EXPECT_EQ(c.expected, error);
    }
    // An image of another context is not found.
    ScopedContext other;
    const cl_image_desc desc = Desc(CL_MEM_OBJECT_IMAGE2D, 8, 4, 0, 0, 0, 0, source);
    // Create is bound to the fixture's context, so this call goes to the module with the other
    // context's handle. The source is alive, yet it counts as an invalid parent there.
    EXPECT_EQ(nullptr, Module().CreateImage(other.handle, CL_MEM_READ_ONLY, &srgba, &desc, nullptr,
                                            &error));
    EXPECT_EQ(CL_INVALID_IMAGE_DESCRIPTOR, error);
}

// The caller's pitch describes the caller's memory; the image may choose its own. The pixels are
// therefore looked up with the pitch that the image reports.
TEST_F(ImageThroughContextTest, HostDataIsCopiedWithTheCallersPitches)
{
    // Two rows of 2 RGBA8 pixels, 12 bytes apart.
    unsigned char host[24];
    // Distinct byte values make a row copied from the wrong offset visible: the second row must
    // start with 12, not with 8.
    for (size_t i = 0; i < sizeof(host); ++i)
        host[i] = static_cast<unsigned char>(i);
    cl_int error = 1;
    cl_mem image = Create(CL_MEM_COPY_HOST_PTR, &kRGBA8, Desc(CL_MEM_OBJECT_IMAGE2D, 2, 2, 0, 0, 12),
                          host, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    size_t rowPitch = 0;
    EXPECT_EQ(CL_SUCCESS, Module().GetImageInfo(image, CL_IMAGE_ROW_PITCH, sizeof(rowPitch),
                                                &rowPitch, nullptr));
    // Two pixels need 8 bytes, so a smaller pitch would let the two rows overlap.
    ASSERT_GE(rowPitch, 8u);
    const auto* data = static_cast<const unsigned char*>(BackingData(image));
    EXPECT_EQ(0, std::memcmp(data, host, 8));
    // Compares the 8 pixel bytes of the second row; the 4 gap bytes after each row of the caller's
    // memory are not part of the image.
    EXPECT_EQ(0, std::memcmp(data + rowPitch, host + 12, 8));

    // With USE_HOST_PTR the caller's memory is the image.
    cl_mem used = Create(CL_MEM_USE_HOST_PTR, &kRGBA8, Desc(CL_MEM_OBJECT_IMAGE2D, 2, 2, 0, 0, 12),
                         host, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    EXPECT_EQ(static_cast<void*>(host), BackingData(used));
}

TEST_F(ImageThroughContextTest, FormatListsAreCheckedAndCountedWhole)
{
    cl_image_format formats[2] = {};
    cl_uint count = 0;
    EXPECT_EQ(CL_SUCCESS, Module().GetSupportedImageFormats(context.handle, CL_MEM_READ_ONLY,
                                                            CL_MEM_OBJECT_IMAGE2D, 2, formats,
                                                            &count));
    // The array has room for two entries, but the count still reports the three formats available.
    EXPECT_EQ(3u, count);
    EXPECT_EQ(cl_channel_order(CL_RGBA), formats[0].image_channel_order);
    EXPECT_EQ(CL_INVALID_CONTEXT, Module().GetSupportedImageFormats(
                                      nullptr, CL_MEM_READ_ONLY, CL_MEM_OBJECT_IMAGE2D, 0, nullptr,
                                      &count));
    // Flags of 0 are refused here although CreateImage accepts them, and so are contradictory
    // access flags. A type must be an image type. An array passed with 0 entries is an error,
    // while a null array with 0 entries is a valid request.
    struct Case
    {
        cl_mem_flags flags;
        cl_mem_object_type type;
        cl_uint entries;
        cl_image_format* array;
        cl_int expected;
    } cases[] = {
        {0, CL_MEM_OBJECT_IMAGE2D, 0, nullptr, CL_INVALID_VALUE},
        {CL_MEM_USE_HOST_PTR, CL_MEM_OBJECT_IMAGE2D, 0, nullptr, CL_SUCCESS},
        {CL_MEM_KERNEL_READ_AND_WRITE, CL_MEM_OBJECT_IMAGE3D, 0, nullptr, CL_SUCCESS},
        {CL_MEM_READ_WRITE, CL_MEM_OBJECT_BUFFER, 0, nullptr, CL_INVALID_VALUE},
        {CL_MEM_READ_WRITE, 0x1234, 0, nullptr, CL_INVALID_VALUE},
        {CL_MEM_READ_WRITE | CL_MEM_WRITE_ONLY, CL_MEM_OBJECT_IMAGE2D, 0, nullptr, CL_INVALID_VALUE},
        {CL_MEM_READ_WRITE, CL_MEM_OBJECT_IMAGE2D, 0, formats, CL_INVALID_VALUE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(c.expected, Module().GetSupportedImageFormats(context.handle, c.flags, c.type,
                                                                c.entries, c.array, nullptr));
    }
}

} // namespace

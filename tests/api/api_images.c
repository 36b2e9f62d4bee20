/* Images through the ICD loader alone, over the library's real back end: the
 * device's four format lists as clGetSupportedImageFormats reports them, an
 * image of every listed format of every image type, an sRGB view over an
 * image and images over buffers, and large transfers of images in part.
 * Exit status 0 when every check holds. */

#include <CL/cl.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "CChecks.h"

/* Runs a fixed series of image calls against the CPU device of the first platform and compares
   return codes, counts and bytes with values written into the code. The context declared here is
   the state the checks share: main creates it before the first check and releases it after the
   last, and the functions between leave it as it is. Small images are built through one helper
   that turns an image type into a descriptor, while images over buffers of special shape and the
   large ones fill their own descriptors. The transfer checks each open a queue of their own and
   follow known bytes from host memory through device objects and back. main derives the exit
   status from the failure count. */
static cl_context context = NULL;

/* The formats of (flags, type); the count is written to `count`. */
static cl_image_format* Formats(cl_mem_flags flags, cl_mem_object_type type, cl_uint* count)
{
    *count = 0;
    /* The list is fetched in two steps: with zero entries and a NULL array the call gives just the
       count, which then sizes the array for the second call. */
    cl_int error = clGetSupportedImageFormats(context, flags, type, 0, NULL, count);
    CHECK(error == CL_SUCCESS, "count of %#llx/%#x: %d", (unsigned long long)flags, type, error);
    /* One element more than the count keeps the allocation size above zero. The caller owns the
       array and frees it. */
    cl_image_format* formats = calloc(*count + 1, sizeof(cl_image_format));
    error = clGetSupportedImageFormats(context, flags, type, *count, formats, NULL);
    CHECK(error == CL_SUCCESS, "formats of %#llx/%#x: %d", (unsigned long long)flags, type, error);
    return formats;
}

/* Builds a small image whose extents follow from its type: 8 pixels wide, 4 high unless it is a 1D
   kind, 3 deep for 3D and 2 layers for arrays. A 2D array is thus 8 x 4 x 2, a 1D array 8 x 2. The
   caller releases the result. */
static cl_mem Create(cl_mem_flags flags, const cl_image_format* format, cl_mem_object_type type,
                     cl_mem over, cl_int* error)
{
    cl_image_desc desc;
    /* Clearing the descriptor leaves both pitches at zero, which OpenCL demands when no host
       pointer is given. */
    memset(&desc, 0, sizeof(desc));
    desc.image_type = type;
    desc.image_width = 8;
    desc.image_height = type == CL_MEM_OBJECT_IMAGE1D || type == CL_MEM_OBJECT_IMAGE1D_ARRAY ||
                                type == CL_MEM_OBJECT_IMAGE1D_BUFFER
                            ? 0
                            : 4;
    desc.image_depth = type == CL_MEM_OBJECT_IMAGE3D ? 3 : 0;
    desc.image_array_size =
        type == CL_MEM_OBJECT_IMAGE1D_ARRAY || type == CL_MEM_OBJECT_IMAGE2D_ARRAY ? 2 : 0;
    /* NULL for an image with storage of its own, a buffer for a 1D buffer image, or another image
       for a view. The size is the same in each case, so a view made here over an image made here
       has matching dimensions. */
    desc.mem_object = over;
    return clCreateImage(context, flags, format, &desc, NULL, error);
}

/* Every format of the list of (flags, type) makes an image of that type. */
static void EveryListedFormatCreates(cl_mem_flags flags, cl_mem_object_type type,
                                     cl_uint expected)
{
    cl_uint count = 0;
    cl_image_format* formats = Formats(flags, type, &count);
    CHECK(count == expected, "%#llx/%#x lists %u formats, not %u", (unsigned long long)flags,
          type, count, expected);
    cl_mem buffer = NULL;
    if (type == CL_MEM_OBJECT_IMAGE1D_BUFFER)
    {
        cl_int error = CL_SUCCESS;
        /* 8 pixels of 16 bytes, the size of a four-channel pixel with 32-bit channels, so one
           buffer of 128 bytes is large enough for each format in the loop. Flags of 0 mean
           read-write, which puts no limit on the access the images ask for. */
        buffer = clCreateBuffer(context, 0, 8 * 16, NULL, &error);
        CHECK(error == CL_SUCCESS, "buffer: %d", error);
    }
    for (cl_uint i = 0; i < count; ++i)
    {
        /* OpenCL codes are zero or negative, so a 1 still here after the call shows that the error
           was not written. */
        cl_int error = 1;
        cl_mem image = Create(flags, &formats[i], type, buffer, &error);
        CHECK(error == CL_SUCCESS && image != NULL, "%#x image of %#x/%#x: %d", type,
              formats[i].image_channel_order, formats[i].image_channel_data_type, error);
        if (image)
            clReleaseMemObject(image);
    }
    if (buffer)
        clReleaseMemObject(buffer);
    free(formats);
}

/* Checks the rules of the query itself: a short array, flags without an access bit, and arguments
   that must be refused. */
static void FormatQueries(void)
{
    cl_image_format some[10];
    cl_uint count = 0;
    cl_int error =
        clGetSupportedImageFormats(context, CL_MEM_READ_ONLY, CL_MEM_OBJECT_IMAGE2D, 10, some,
                                   &count);
    /* The count is the length of the whole list, not the number of entries written: 10 fit the
       array, yet 86 are reported. main expects the same 86 for this pair of flags and type. */
    CHECK(error == CL_SUCCESS && count == 86, "10 of the read-only 2D list: %d, %u", error, count);
    CHECK(some[0].image_channel_order == CL_RGBA && some[0].image_channel_data_type ==
                                                        CL_UNORM_INT8,
          "the list starts with RGBA/UNORM_INT8");
    count = 0;
    /* These flags are not zero but name no access. The query is expected to accept them, unlike
       the plain 0 in the first row of the table below. */
    error = clGetSupportedImageFormats(context, CL_MEM_COPY_HOST_PTR, CL_MEM_OBJECT_IMAGE3D, 0,
                                       NULL, &count);
    CHECK(error == CL_SUCCESS && count == 82, "copy-host-pointer alone: %d, %u", error, count);
    /* Each row breaks one rule: no flags, two types that are not images, two access flags that
       exclude each other, and an array offered with zero entries. The first four rows pass no
       array, a valid way to ask for a count, so the refusal must come from their flags or type. */
    const struct
    {
        cl_mem_flags flags;
        cl_mem_object_type type;
        cl_uint entries;
        int withArray;
    } refusals[] = {
        {0, CL_MEM_OBJECT_IMAGE2D, 0, 0},
        {CL_MEM_READ_WRITE, CL_MEM_OBJECT_BUFFER, 0, 0},
        {CL_MEM_READ_WRITE, CL_MEM_OBJECT_PIPE, 0, 0},
        {CL_MEM_READ_ONLY | CL_MEM_WRITE_ONLY, CL_MEM_OBJECT_IMAGE2D, 0, 0},
        {CL_MEM_READ_WRITE, CL_MEM_OBJECT_IMAGE2D, 0, 1},
    };
    for (size_t i = 0; i < sizeof(refusals) / sizeof(refusals[0]); ++i)
    {
        /* The 7 is a marker: a refused call must leave the caller's count untouched. */
        count = 7;
        error = clGetSupportedImageFormats(context, refusals[i].flags, refusals[i].type,
                                           refusals[i].entries,
                                           refusals[i].withArray ? some : NULL, &count);
        CHECK(error == CL_INVALID_VALUE && count == 7, "refusal %zu: %d, %u", i, error, count);
    }
}

/* Formats outside the list of their access and image type are refused with
 * CL_IMAGE_FORMAT_NOT_SUPPORTED; the same format where it is listed makes an
 * image. */
static void FormatsOutsideTheirLists(void)
{
    const cl_image_format depth = {CL_DEPTH, CL_FLOAT};
    const cl_image_format srgba = {CL_sRGBA, CL_UNORM_INT8};
    /* The first three rows hold depth against different image types, and sRGBA follows with
       different access. Each format has one row that must succeed, so a refusal in the others
       cannot mean that the format is unknown altogether. */
    const struct
    {
        const char* name;
        cl_mem_flags flags;
        const cl_image_format* format;
        cl_mem_object_type type;
        cl_int expected;
    } cases[] = {
        {"depth 2D", CL_MEM_READ_WRITE, &depth, CL_MEM_OBJECT_IMAGE2D, CL_SUCCESS},
        {"depth 3D", CL_MEM_READ_WRITE, &depth, CL_MEM_OBJECT_IMAGE3D, CL_IMAGE_FORMAT_NOT_SUPPORTED},
        {"depth 1D read-only", CL_MEM_READ_ONLY, &depth, CL_MEM_OBJECT_IMAGE1D, CL_IMAGE_FORMAT_NOT_SUPPORTED},
        {"sRGBA read-only 2D", CL_MEM_READ_ONLY, &srgba, CL_MEM_OBJECT_IMAGE2D, CL_SUCCESS},
        {"sRGBA read-write 2D", CL_MEM_READ_WRITE, &srgba, CL_MEM_OBJECT_IMAGE2D, CL_IMAGE_FORMAT_NOT_SUPPORTED},
        {"sRGBA write-only 3D", CL_MEM_WRITE_ONLY, &srgba, CL_MEM_OBJECT_IMAGE3D, CL_IMAGE_FORMAT_NOT_SUPPORTED},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        cl_int error = 1;
        cl_mem image = Create(cases[i].flags, cases[i].format, cases[i].type, NULL, &error);
        /* The handle must agree with the code: an image exactly when success is expected, NULL on
           refusal. */
        CHECK(error == cases[i].expected && (image != NULL) == (cases[i].expected == CL_SUCCESS), "%s: %d",
              cases[i].name, error);
        if (image)
            clReleaseMemObject(image);
    }
}

/* A read-only sRGBA view of an RGBA image shares its memory; a BGRA one is
 * refused. Images over a buffer report it. */
static void ImagesOverOtherObjects(void)
{
    const cl_image_format rgba = {CL_RGBA, CL_UNORM_INT8};
    const cl_image_format srgba = {CL_sRGBA, CL_UNORM_INT8};
    const cl_image_format bgra = {CL_BGRA, CL_UNORM_INT8};
    cl_int error = 1;
    cl_mem image = Create(CL_MEM_READ_WRITE, &rgba, CL_MEM_OBJECT_IMAGE2D, NULL, &error);
    CHECK(error == CL_SUCCESS, "rgba image: %d", error);
    /* sRGBA keeps the channels of RGBA in the same order and changes just how colour values are
       read, so it is accepted as a view. BGRA reorders the channels and must fail with the
       descriptor error, not with the unsupported-format code used for formats outside their list. */
    cl_mem view = Create(CL_MEM_READ_ONLY, &srgba, CL_MEM_OBJECT_IMAGE2D, image, &error);
    CHECK(error == CL_SUCCESS && view, "sRGBA view: %d", error);
    cl_mem refused = Create(CL_MEM_READ_ONLY, &bgra, CL_MEM_OBJECT_IMAGE2D, image, &error);
    CHECK(error == CL_INVALID_IMAGE_FORMAT_DESCRIPTOR && !refused, "BGRA view: %d", error);
    cl_mem parent = NULL;
    /* The query hands back the handle without adding a reference, so the parent is compared but
       not released on its own account. */
    clGetMemObjectInfo(view, CL_MEM_ASSOCIATED_MEMOBJECT, sizeof(parent), &parent, NULL);
    CHECK(parent == image, "the view's parent is the image");
    if (view)
        clReleaseMemObject(view);
    clReleaseMemObject(image);

    /* Rows over a buffer are multiples of the device's pitch alignment. */
    cl_uint alignment = 0;
    cl_device_id device = NULL;
    /* Room for one device is enough because main creates the context with a single one. */
    clGetContextInfo(context, CL_CONTEXT_DEVICES, sizeof(device), &device, NULL);
    clGetDeviceInfo(device, CL_DEVICE_IMAGE_PITCH_ALIGNMENT, sizeof(alignment), &alignment, NULL);
    /* The alignment counts pixels. It must exceed 1 for the bad pitch further down to be bad: with
       1, each whole number of pixels would be aligned. */
    CHECK(alignment > 1, "pitch alignment %u", alignment);
    /* Read-only on purpose: it differs from the read-write default, so the flags query below can
       tell inherited access from defaulted access. */
    cl_mem buffer = clCreateBuffer(context, CL_MEM_READ_ONLY, 4096, NULL, &error);
    cl_image_desc desc;
    memset(&desc, 0, sizeof(desc));
    desc.image_type = CL_MEM_OBJECT_IMAGE2D;
    /* With the row pitch left at zero, a row takes width times 4 bytes. A width equal to the
       alignment makes that pitch valid by construction; for 16 pixels it is 64 bytes. */
    desc.image_width = alignment;
    desc.image_height = 4;
    desc.mem_object = buffer;
    cl_mem over = clCreateImage(context, 0, &rgba, &desc, NULL, &error);
    CHECK(error == CL_SUCCESS && over, "2D image over a buffer: %d", error);
    /* One pixel past an aligned row. With an alignment of 16 pixels this is 68 bytes, or 17
       pixels: long enough for the row and a whole number of pixels, but not a multiple of 16. */
    desc.image_row_pitch = alignment * 4 + 4;
    CHECK(!clCreateImage(context, 0, &rgba, &desc, NULL, &error) &&
              error == CL_INVALID_IMAGE_DESCRIPTOR,
          "a row pitch off the alignment: %d", error);
    /* The image was created with flags 0, so the read-only value has to come from the buffer
       beneath it. */
    cl_mem_flags flags = 0;
    clGetMemObjectInfo(over, CL_MEM_FLAGS, sizeof(flags), &flags, NULL);
    CHECK(flags == CL_MEM_READ_ONLY, "inherited flags %#llx", (unsigned long long)flags);
    cl_mem reported = NULL;
    clGetImageInfo(over, CL_IMAGE_BUFFER, sizeof(reported), &reported, NULL);
    CHECK(reported == buffer, "CL_IMAGE_BUFFER of the image over a buffer");
    if (over)
        clReleaseMemObject(over);
    clReleaseMemObject(buffer);
}

/* One round trip of each image transfer, the fill and both maps. */
static void TransfersThroughTheLoader(cl_device_id device)
{
    cl_int error = CL_SUCCESS;
    /* NULL properties give an in-order queue. The non-blocking copies and fills below rely on
       that: each blocking read sees the effect of the commands enqueued before it. */
    cl_command_queue queue = clCreateCommandQueueWithProperties(context, device, NULL, &error);
    CHECK(error == CL_SUCCESS, "queue: %d", error);
    const cl_image_format rgba = {CL_RGBA, CL_UNORM_INT8};
    cl_mem image = Create(CL_MEM_READ_WRITE, &rgba, CL_MEM_OBJECT_IMAGE2D, NULL, &error);
    cl_mem other = Create(CL_MEM_READ_WRITE, &rgba, CL_MEM_OBJECT_IMAGE2D, NULL, &error);
    cl_mem buffer = clCreateBuffer(context, CL_MEM_READ_WRITE, 8 * 4 * 4, NULL, &error);
    unsigned char in[8 * 4 * 4];
    unsigned char out[8 * 4 * 4];
    /* Multiplying by 5, an odd number, makes all 128 byte values distinct modulo 256, so a shifted
       or swapped byte shows up in the comparison. */
    for (size_t i = 0; i < sizeof(in); ++i)
        in[i] = (unsigned char)(i * 5 + 1);
    const size_t origin[3] = {0, 0, 0};
    const size_t region[3] = {8, 4, 1};
    CHECK(clEnqueueWriteImage(queue, image, CL_TRUE, origin, region, 0, 0, in, 0, NULL, NULL) ==
              CL_SUCCESS,
          "write image");
    CHECK(clEnqueueCopyImage(queue, image, other, origin, origin, region, 0, NULL, NULL) ==
              CL_SUCCESS,
          "copy image");
    /* The bytes have now gone from host to image, to the other image, to the buffer. One
       comparison after the read below covers the whole chain. */
    CHECK(clEnqueueCopyImageToBuffer(queue, other, buffer, origin, region, 0, 0, NULL, NULL) ==
              CL_SUCCESS,
          "image to buffer");
    /* Cleared first so that the comparison cannot succeed on old contents of the array. */
    memset(out, 0, sizeof(out));
    CHECK(clEnqueueReadBuffer(queue, buffer, CL_TRUE, 0, sizeof(out), out, 0, NULL, NULL) ==
                  CL_SUCCESS &&
              memcmp(in, out, sizeof(in)) == 0,
          "the bytes through two copies");
    const cl_float4 colour = {{1.0f, 0.5f, 0.0f, 1.0f}};
    CHECK(clEnqueueCopyBufferToImage(queue, buffer, image, 0, origin, region, 0, NULL, NULL) ==
              CL_SUCCESS,
          "buffer to image");
    CHECK(clEnqueueFillImage(queue, other, &colour, origin, region, 0, NULL, NULL) == CL_SUCCESS,
          "fill");
    /* In 8-bit normalised channels 1.0 becomes 255 and 0.5 becomes 127.5, rounded to 128, hence FF
       80 00 FF. */
    CHECK(clEnqueueReadImage(queue, other, CL_TRUE, origin, region, 0, 0, out, 0, NULL, NULL) ==
                  CL_SUCCESS &&
              out[0] == 0xFF && out[1] == 0x80 && out[2] == 0x00 && out[3] == 0xFF,
          "filled bytes %02x %02x %02x %02x", out[0], out[1], out[2], out[3]);
    size_t rowPitch = 0;
    unsigned char* mapped = clEnqueueMapImage(queue, image, CL_TRUE, CL_MAP_READ, origin, region,
                                              &rowPitch, NULL, 0, NULL, NULL, &error);
    /* The pitch is that of an 8-pixel row at 4 bytes each, 32 bytes, and the comparison covers the
       first row. The fill went to the other image, so this one still holds the input. */
    CHECK(error == CL_SUCCESS && mapped && rowPitch == 32 && memcmp(mapped, in, 32) == 0,
          "map image: %d, pitch %zu", error, rowPitch);
    if (mapped)
        clEnqueueUnmapMemObject(queue, image, mapped, 0, NULL, NULL);
    /* The returned pointer already includes the offset, so index 0 is byte 4 of the buffer. The
       input left 4 * 5 + 1 = 21 there, which differs from the 0x77 written next. */
    unsigned char* bytes = clEnqueueMapBuffer(queue, buffer, CL_TRUE, CL_MAP_WRITE, 4, 4, 0, NULL,
                                              NULL, &error);
    CHECK(error == CL_SUCCESS && bytes, "map buffer: %d", error);
    if (bytes)
    {
        bytes[0] = 0x77;
        /* The write through the pointer counts as part of the buffer once the unmap has run, so it
           has to be enqueued before the read that looks for it. */
        clEnqueueUnmapMemObject(queue, buffer, bytes, 0, NULL, NULL);
    }
    CHECK(clEnqueueReadBuffer(queue, buffer, CL_TRUE, 4, 1, out, 0, NULL, NULL) == CL_SUCCESS &&
              out[0] == 0x77,
          "the byte written through the map");
    clReleaseMemObject(buffer);
    clReleaseMemObject(other);
    clReleaseMemObject(image);
    clReleaseCommandQueue(queue);
}

/* Transfers large enough for the workers to share and for a staged write to
 * use a buffer of its own of many pages: a 1D image over a buffer and a 2D
 * image (12 MiB each, RGBA8), written with a blocking write whose host
 * memory is reused at once, at an inner origin and with padded host rows;
 * read back whole and in part into padded rows; the 1D image filled in part
 * and copied to another. Every byte of each region arrives and nothing
 * outside it changes. */
static void LargeTransfers(cl_device_id device)
{
    enum
    {
        WIDE = 3 << 20, /* pixels of the 1D image */
        W = 2048,
        H = 1536,
        PAD = 40 /* bytes past each host row */
    };
    cl_int error = CL_SUCCESS;
    cl_command_queue queue = clCreateCommandQueueWithProperties(context, device, NULL, &error);
    CHECK(error == CL_SUCCESS, "queue: %d", error);
    const cl_image_format rgba = {CL_RGBA, CL_UNORM_INT8};
    /* 3 * 2^20 pixels of 4 bytes make 12,582,912 bytes. The 2D image has the same pixel count,
       2048 * 1536. */
    const size_t bytes = (size_t)WIDE * 4;
    cl_mem under = clCreateBuffer(context, CL_MEM_READ_WRITE, bytes, NULL, &error);
    cl_mem under2 = clCreateBuffer(context, CL_MEM_READ_WRITE, bytes, NULL, &error);
    cl_image_desc desc = {0};
    desc.image_type = CL_MEM_OBJECT_IMAGE1D_BUFFER;
    desc.image_width = WIDE;
    desc.buffer = under;
    cl_mem wide = clCreateImage(context, CL_MEM_READ_WRITE, &rgba, &desc, NULL, &error);
    CHECK(wide != NULL, "1D image over a buffer: %d", error);
    /* Only the buffer changes; type and width stay, so the two 1D images match and can be copied
       whole. */
    desc.buffer = under2;
    cl_mem wide2 = clCreateImage(context, CL_MEM_READ_WRITE, &rgba, &desc, NULL, &error);
    cl_image_desc flat = {0};
    flat.image_type = CL_MEM_OBJECT_IMAGE2D;
    flat.image_width = W;
    flat.image_height = H;
    cl_mem image = clCreateImage(context, CL_MEM_READ_WRITE, &rgba, &flat, NULL, &error);
    CHECK(image != NULL, "2D image: %d", error);
    /* 2048 * 4 + 40 = 8232 bytes from one host row to the next. */
    const size_t hostRow = (size_t)W * 4 + PAD;
    /* The sum of the padded 2D size and the 1D size, so the same block serves both parts,
       including the 64 marker bytes that the partial read needs past the 1D data. */
    unsigned char* host = malloc(hostRow * H + bytes);
    unsigned char* back = malloc(hostRow * H + bytes);
    unsigned char* expected = malloc(bytes);
    if (wide == NULL || wide2 == NULL || image == NULL || host == NULL || back == NULL || expected == NULL)
        return;
    const cl_uint zero = 0;
    /* A new buffer has undefined contents. The zeros give the pixels outside the written region a
       known value, seen through the image that lies over the buffer. */
    CHECK_CALL(clEnqueueFillBuffer(queue, under, &zero, 4, 0, bytes, 0, NULL, NULL));
    CHECK_CALL(clEnqueueFillBuffer(queue, under2, &zero, 4, 0, bytes, 0, NULL, NULL));
    CHECK_CALL(clFinish(queue));

    /* 1D: write pixels [5, WIDE - 4), reuse the host memory, read all. */
    for (size_t i = 0; i < bytes; ++i)
        host[i] = (unsigned char)(i * 7 + 3);
    const size_t origin[3] = {5, 0, 0}, region[3] = {WIDE - 9, 1, 1};
    const size_t all[3] = {WIDE, 1, 1}, zeroes[3] = {0, 0, 0};
    /* The origin applies to the image alone, and the host pointer must name the first pixel to
       send. Adding 20 bytes (5 pixels) makes host and image offsets equal, which lets the expected
       bytes be copied at the same offset. */
    CHECK_CALL(clEnqueueWriteImage(queue, wide, CL_TRUE, origin, region, 0, 0, host + 20, 0, NULL, NULL));
    memset(expected, 0, bytes);
    memcpy(expected + 20, host + 20, region[0] * 4);
    /* Must come after the expected bytes are saved. Since the write was blocking, the host memory
       may be reused; data still fetched from it later would arrive as 0xEE and fail the
       comparison. */
    memset(host, 0xEE, bytes);
    CHECK_CALL(clEnqueueReadImage(queue, wide, CL_TRUE, zeroes, all, 0, 0, back, 0, NULL, NULL));
    CHECK(memcmp(back, expected, bytes) == 0, "1D image: the written region, and zeros around it");
    /* Read pixels [3, WIDE - 2) into the middle of a marked buffer. */
    memset(back, 0xA5, bytes + 64);
    const size_t part[3] = {3, 0, 0}, partRegion[3] = {WIDE - 5, 1, 1};
    /* Pixel 3 lands at byte 32 of the target and matches expected byte 12. The region starts two
       pixels before the written one, so it crosses from zeros into data, and ends two pixels after
       it. */
    CHECK_CALL(clEnqueueReadImage(queue, wide, CL_TRUE, part, partRegion, 0, 0, back + 32, 0, NULL, NULL));
    int ok = memcmp(back + 32, expected + 12, partRegion[0] * 4) == 0;
    /* The region is bytes - 20 long, so it ends at bytes + 12 and the 32 bytes checked behind it
       end at bytes + 44, inside the marked area of bytes + 64. */
    for (size_t i = 0; i < 32 && ok; ++i)
        ok = back[i] == 0xA5 && back[32 + partRegion[0] * 4 + i] == 0xA5;
    CHECK(ok, "1D image: a partial read, and nothing written around it");
    /* Fill pixels [1000, WIDE - 1000) and copy the image to another. */
    const cl_float4 colour = {{1.0f, 0.0f, 0.5f, 1.0f}};
    const size_t fillOrigin[3] = {1000, 0, 0}, fillRegion[3] = {WIDE - 2000, 1, 1};
    CHECK_CALL(clEnqueueFillImage(queue, wide, &colour, fillOrigin, fillRegion, 0, NULL, NULL));
    CHECK_CALL(clEnqueueCopyImage(queue, wide, wide2, zeroes, zeroes, all, 0, NULL, NULL));
    /* Repeats the fill on the expected bytes: 1.0, 0.0, 0.5, 1.0 become FF 00 80 FF. The 1000
       pixels at each end keep what the earlier write left. */
    for (size_t i = 1000; i < WIDE - 1000; ++i)
    {
        expected[i * 4] = 0xFF;
        expected[i * 4 + 1] = 0x00;
        expected[i * 4 + 2] = 0x80;
        expected[i * 4 + 3] = 0xFF;
    }
    /* Reads the buffer beneath the second image instead of the image, so the copy must have
       reached the buffer's own memory. */
    CHECK_CALL(clEnqueueReadBuffer(queue, under2, CL_TRUE, 0, bytes, back, 0, NULL, NULL));
    CHECK(memcmp(back, expected, bytes) == 0, "1D image: filled in part, then copied");

    /* 2D: write rows 1 .. H - 2, pixels 3 .. W - 3, from padded host rows. */
    for (size_t i = 0; i < hostRow * H; ++i)
        host[i] = (unsigned char)(i * 13 + 1);
    const size_t origin2[3] = {3, 1, 0}, region2[3] = {W - 6, H - 2, 1};
    const size_t all2[3] = {W, H, 1};
    /* Keeps the input for the final comparison, because the host copy is overwritten right after
       the write. */
    unsigned char* source = malloc(hostRow * H);
    memcpy(source, host, hostRow * H);
    /* Sets the border that the write leaves out to zero, as a new image has no defined contents. */
    CHECK_CALL(clEnqueueFillImage(queue, image, &(cl_float4){{0, 0, 0, 0}}, zeroes, all2, 0, NULL, NULL));
    /* Here the host pointer carries no offset: host byte 0 goes to pixel 3 of row 1. The region is
       2042 pixels by 1534 rows, so the last pixel written in a row is 2044. */
    CHECK_CALL(clEnqueueWriteImage(queue, image, CL_TRUE, origin2, region2, hostRow, 0, host, 0, NULL, NULL));
    memset(host, 0xEE, hostRow * H);
    /* Read it all back into padded rows marked 0xA5. */
    memset(back, 0xA5, hostRow * H);
    CHECK_CALL(clEnqueueReadImage(queue, image, CL_TRUE, zeroes, all2, hostRow, 0, back, 0, NULL, NULL));
    size_t wrong = 0;
    /* Works out each byte of the padded result from its position and counts mismatches without
       stopping. */
    for (size_t y = 0; y < H; ++y)
        for (size_t x = 0; x < hostRow; ++x)
        {
            const unsigned char got = back[y * hostRow + x];
            const size_t pixel = x / 4;
            unsigned char want;
            if (x >= (size_t)W * 4)
                want = 0xA5; /* padding: not written */
            else if (y >= 1 && y < H - 1 && pixel >= 3 && pixel < W - 3)
                want = source[(y - 1) * hostRow + (pixel - 3) * 4 + x % 4];
            else
                want = 0;
            wrong += got != want;
        }
    CHECK(wrong == 0, "2D image: %zu bytes differ after a padded write and read", wrong);
    free(source);
    free(expected);
    free(back);
    free(host);
    clReleaseMemObject(image);
    clReleaseMemObject(wide2);
    clReleaseMemObject(wide);
    clReleaseMemObject(under2);
    clReleaseMemObject(under);
    clReleaseCommandQueue(queue);
}

/* Creates the context that all checks need, then runs them in turn. Without a platform it stops at
   once with status 1. */
int main(void)
{
    cl_platform_id platform = NULL;
    cl_uint count = 0;
    if (clGetPlatformIDs(1, &platform, &count) != CL_SUCCESS || count == 0)
    {
        fprintf(stderr, "no platform\n");
        return 1;
    }
    cl_device_id device = NULL;
    clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &device, NULL);
    cl_int error = CL_SUCCESS;
    context = clCreateContext(NULL, 1, &device, NULL, NULL, &error);
    CHECK(error == CL_SUCCESS, "clCreateContext: %d", error);

    FormatQueries();
    /* The last argument is the exact length of the device's list for that access and type. A
       change to the device's formats has to be carried over here and to the 86 and 82 in the query
       checks. */
    EveryListedFormatCreates(CL_MEM_READ_ONLY, CL_MEM_OBJECT_IMAGE2D, 86);
    EveryListedFormatCreates(CL_MEM_READ_WRITE, CL_MEM_OBJECT_IMAGE2D_ARRAY, 84);
    EveryListedFormatCreates(CL_MEM_READ_ONLY, CL_MEM_OBJECT_IMAGE1D, 84);
    EveryListedFormatCreates(CL_MEM_READ_ONLY, CL_MEM_OBJECT_IMAGE1D_ARRAY, 84);
    EveryListedFormatCreates(CL_MEM_WRITE_ONLY, CL_MEM_OBJECT_IMAGE3D, 82);
    EveryListedFormatCreates(CL_MEM_READ_ONLY, CL_MEM_OBJECT_IMAGE1D_BUFFER, 84);
    FormatsOutsideTheirLists();
    ImagesOverOtherObjects();
    TransfersThroughTheLoader(device);
    LargeTransfers(device);

    clReleaseContext(context);
    if (failures == 0)
        printf("images: PASSED\n");
    return failures == 0 ? 0 : 1;
}

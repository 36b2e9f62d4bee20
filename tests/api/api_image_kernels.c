/* Kernels over images and samplers through the ICD loader alone, over the
 * library's real back end:
 *  - every format of every image type: a kernel reads each pixel without a
 *    sampler (compared with a host model of the conversion and channel rules)
 *    and writes it into a second image (bytes equal the source's);
 *  - kernel writes of a colour table leave the bytes clEnqueueFillImage
 *    leaves, for every writable format;
 *  - samplers: every addressing mode, normalized or not, nearest and linear,
 *    on 1D, 2D, 3D and array images, against a host model of the standard's
 *    formulas; borders; integer images; a sampler argument and a constant
 *    sampler agree;
 *  - sRGB reads, read_write images, get_image_* answers, argument errors,
 *    released images and coordinates far outside the image;
 *  - the same kernels from SPIR-V (the file named by the first argument)
 *    and from OpenCL C give the same results.
 * Exit status 0 when every check holds. */

#include <CL/cl.h>

#include <float.h>
#include <limits.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "CChecks.h"

/* main fills these three handles before any test group runs, and the helpers below use them
   directly. Each group builds its kernels, runs them and compares what they wrote with a host
   model, with another device operation or with a second program. The shapes table drives image
   creation, transfers, global sizes and many kernel names, so one routine covers several image
   types. Pixels and most sampling coordinates come from one pseudo-random sequence that runs on
   from group to group, so the order of the groups decides the data. A failed check is counted and
   the run goes on; main turns the count into the exit status. */
static cl_context context = NULL;
static cl_device_id device = NULL;
static cl_command_queue queue = NULL;

/* --- image types ------------------------------------------------------------------------------ */

enum Shape
{
    /* The values index the shapes table, so its rows must stand in this order.
       FarCoordinatesStayInside also loops from SHAPE_2D to SHAPE_2D_ARRAY and needs those two next
       to each other. */
    SHAPE_1D,
    SHAPE_1D_BUFFER,
    SHAPE_1D_ARRAY,
    SHAPE_2D,
    SHAPE_2D_ARRAY,
    SHAPE_3D,
    SHAPE_COUNT
};

/* One row per Shape. The size triple serves as the transfer region and as the copy kernels' global
   size, so an unused dimension must be 1, not 0. The suffix completes names such as copy_2da,
   sample_2da and query_2da, which the kernel sources must define. */
static const struct
{
    const char* suffix; /* kernel name suffix */
    cl_mem_object_type type;
    size_t size[3];     /* width, height or layers, depth or layers */
    int dims;           /* dimensions without the layers */
    int layerLane;      /* coordinate lane of the layer, -1 without */
} shapes[SHAPE_COUNT] = {
    {"1d", CL_MEM_OBJECT_IMAGE1D, {7, 1, 1}, 1, -1},
    {"1db", CL_MEM_OBJECT_IMAGE1D_BUFFER, {16, 1, 1}, 1, -1},
    {"1da", CL_MEM_OBJECT_IMAGE1D_ARRAY, {7, 3, 1}, 1, 1},
    {"2d", CL_MEM_OBJECT_IMAGE2D, {7, 5, 1}, 2, -1},
    {"2da", CL_MEM_OBJECT_IMAGE2D_ARRAY, {7, 5, 3}, 2, 2},
    {"3d", CL_MEM_OBJECT_IMAGE3D, {7, 5, 3}, 3, -1},
};

/* Counts pixels over all layers, not bytes: 7 * 3 * 1 = 21 for the 1D array and 7 * 5 * 3 = 105
   for the 3D image. */
static size_t Pixels(int shape) { return shapes[shape].size[0] * shapes[shape].size[1] * shapes[shape].size[2]; }

/* Reads the whole image tightly packed, as both pitches are 0, so `out` must hold Pixels(shape)
   times the pixel size. For arrays the layer count sits in the region slot where OpenCL expects
   it: slot 1 for 1D arrays, slot 2 for 2D arrays. The read blocks, so `out` is filled on return. */
static void ReadAll(cl_mem image, int shape, void* out)
{
    const size_t origin[3] = {0, 0, 0};
    size_t region[3] = {shapes[shape].size[0], shapes[shape].size[1], shapes[shape].size[2]};
    CHECK_CALL(clEnqueueReadImage(queue, image, CL_TRUE, origin, region, 0, 0, out, 0, NULL, NULL));
}

/* The mirror of ReadAll with the same tight layout. The write blocks, so the caller may change or
   free `in` as soon as this returns. */
static void WriteAll(cl_mem image, int shape, const void* in)
{
    const size_t origin[3] = {0, 0, 0};
    size_t region[3] = {shapes[shape].size[0], shapes[shape].size[1], shapes[shape].size[2]};
    CHECK_CALL(clEnqueueWriteImage(queue, image, CL_TRUE, origin, region, 0, 0, in, 0, NULL, NULL));
}

/* An image of the shape; a 1D buffer image lies over a new buffer that the
 * image keeps. `host` is copied when given. */
static cl_mem MakeImage(int shape, cl_mem_flags flags, const cl_image_format* format, const void* host,
                        cl_int* error)
{
    /* Zeroing the descriptor matters: pitches, mip level and sample count have to be 0 here, and
       the size fields a shape does not use stay 0. */
    cl_image_desc desc;
    memset(&desc, 0, sizeof(desc));
    desc.image_type = shapes[shape].type;
    desc.image_width = shapes[shape].size[0];
    /* The layer count of a 1D array is in size[1] and that of a 2D array in size[2], the same
       slots the region and the global size use. */
    if (shape == SHAPE_1D_ARRAY)
        desc.image_array_size = shapes[shape].size[1];
    else if (shape == SHAPE_2D_ARRAY)
        desc.image_array_size = shapes[shape].size[2];
    if (shape == SHAPE_2D || shape == SHAPE_2D_ARRAY || shape == SHAPE_3D)
        desc.image_height = shapes[shape].size[1];
    if (shape == SHAPE_3D)
        desc.image_depth = shapes[shape].size[2];
    cl_mem buffer = NULL;
    if (shape == SHAPE_1D_BUFFER)
    {
        /* Room for 16 pixels of 16 bytes, the size of a pixel with four 32-bit channels, so one
           buffer size fits each format the tests put on this shape. */
        buffer = clCreateBuffer(context, CL_MEM_READ_WRITE, 16 * 16, NULL, error);
        if (!buffer)
            return NULL;
        desc.buffer = buffer;
    }
    /* An image over a buffer takes no host pointer: its pixels are written. */
    const int copy = host && !buffer;
    cl_mem image = clCreateImage(context, flags | (copy ? CL_MEM_COPY_HOST_PTR : 0), format, &desc,
                                 copy ? (void*)host : NULL, error);
    /* Drops this function's own reference. The image holds another one, so the storage lives until
       the image goes; if the image could not be created, this frees the buffer. */
    if (buffer)
        clReleaseMemObject(buffer);
    /* Reached with host data for the buffer shape alone; the other shapes took their pixels in
       clCreateImage. It has to follow the creation because the write goes through the image. */
    if (image && host && !copy)
        WriteAll(image, shape, host);
    return image;
}

/* Compiles one source string for the device. A failed build is reported with its log, and the
   program is still returned, so the caller goes on and its kernel creation reports a failure of
   its own. The caller releases the program. */
static cl_program Build(const char* source, const char* options)
{
    cl_int error = CL_SUCCESS;
    cl_program program = clCreateProgramWithSource(context, 1, &source, NULL, &error);
    CHECK(error == CL_SUCCESS, "program: %d", error);
    error = clBuildProgram(program, 1, &device, options, NULL, NULL);
    if (error != CL_SUCCESS)
    {
        /* Starts as an empty string so that the message below has something valid to print if the
           log query fails. */
        char log[16384] = "";
        clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, sizeof(log), log, NULL);
        CHECK(0, "build: %d\n%s", error, log);
    }
    return program;
}

/* Creates a kernel by name and reports a failure under that name. The result belongs to the
   caller, who releases it. */
static cl_kernel Kernel(cl_program program, const char* name)
{
    cl_int error = CL_SUCCESS;
    cl_kernel kernel = clCreateKernel(program, name, &error);
    CHECK(error == CL_SUCCESS, "kernel %s: %d", name, error);
    return kernel;
}

/* Runs the kernel and waits for the whole queue, so results can be read and objects released right
   after. With NULL as local size the runtime picks the work-group size. A kernel that waits on an
   unset user event must not go through here, as clFinish would never return. */
static void Run(cl_kernel kernel, cl_uint dims, const size_t* global)
{
    CHECK_CALL(clEnqueueNDRangeKernel(queue, kernel, dims, NULL, global, NULL, 0, NULL, NULL));
    CHECK_CALL(clFinish(queue));
}

/* --- formats ------------------------------------------------------------------------------------ */

static int Channels(cl_channel_order order)
{
    /* Counts the channels stored per pixel, not the four lanes a read returns. The single-channel
       orders such as CL_R, CL_A, CL_INTENSITY, CL_LUMINANCE and CL_DEPTH take the default. */
    switch (order)
    {
    case CL_RG:
    case CL_RA:
        return 2;
    case CL_RGBA:
    case CL_BGRA:
    case CL_ARGB:
    case CL_sRGBA:
    case CL_sBGRA:
        return 4;
    default:
        return 1;
    }
}

static int ChannelSize(cl_channel_type type)
{
    /* Bytes per stored channel. The 16-bit types, half float among them, take the default, so an
       RGBA half pixel is 4 * 2 = 8 bytes. */
    switch (type)
    {
    case CL_SNORM_INT8:
    case CL_UNORM_INT8:
    case CL_SIGNED_INT8:
    case CL_UNSIGNED_INT8:
        return 1;
    case CL_SIGNED_INT32:
    case CL_UNSIGNED_INT32:
    case CL_FLOAT:
        return 4;
    default:
        return 2;
    }
}

/* 0: read and written as float, 1: signed integer, 2: unsigned integer. */
static int Kind(cl_channel_type type)
{
    /* The numbers are handed to the copy and paint kernels as their `kind` argument, so they must
       agree with the tests in kCopySource. Normalized, half and float types share the default 0.
       paint knows a further value, 3, for write_imageh, which this function does not return. */
    switch (type)
    {
    case CL_SIGNED_INT8:
    case CL_SIGNED_INT16:
    case CL_SIGNED_INT32:
        return 1;
    case CL_UNSIGNED_INT8:
    case CL_UNSIGNED_INT16:
    case CL_UNSIGNED_INT32:
        return 2;
    default:
        return 0;
    }
}

/* Decodes the bits by hand: exponent 0 gives zero or a denormal in steps of 2^-24, exponent 31 an
   infinity or NaN, and the rest adds the implied bit 0x400. For 0x3E00 the exponent is 15 and the
   mantissa 0x200, so the value is 0x600 * 2^-10 = 1536 / 1024 = 1.5. The sign goes on last, which
   keeps -0. */
static float HalfToFloat(uint16_t h)
{
    const int exponent = (h >> 10) & 0x1F;
    const int mantissa = h & 0x3FF;
    float value;
    if (exponent == 0)
        value = ldexpf((float)mantissa, -24);
    else if (exponent == 31)
        value = mantissa ? NAN : INFINITY;
    else
        value = ldexpf((float)(mantissa | 0x400), exponent - 25);
    return (h & 0x8000) ? -value : value;
}

/* The value of stored channel `i` of a pixel, as a float and as an integer. */
static void Channel(cl_channel_type type, const unsigned char* p, int i, float* f, int* n)
{
    *f = 0.0f;
    *n = 0;
    /* Only one of the two results is set for a type; the other stays 0. `i` counts channels, not
       bytes, because each case indexes through a pointer of the channel's own type. */
    switch (type)
    {
    case CL_UNORM_INT8: *f = p[i] / 255.0f; break;
    case CL_UNORM_INT16: *f = ((const uint16_t*)p)[i] / 65535.0f; break;
    /* The signed range has one code more below zero than above. Code -127 gives -1.0 and code -128
       would give about -1.008, so the clamp makes both read as -1.0. */
    case CL_SNORM_INT8: *f = fmaxf(-1.0f, ((const int8_t*)p)[i] / 127.0f); break;
    case CL_SNORM_INT16: *f = fmaxf(-1.0f, ((const int16_t*)p)[i] / 32767.0f); break;
    case CL_HALF_FLOAT: *f = HalfToFloat(((const uint16_t*)p)[i]); break;
    case CL_FLOAT: *f = ((const float*)p)[i]; break;
    case CL_SIGNED_INT8: *n = ((const int8_t*)p)[i]; break;
    case CL_SIGNED_INT16: *n = ((const int16_t*)p)[i]; break;
    case CL_SIGNED_INT32: *n = ((const int32_t*)p)[i]; break;
    case CL_UNSIGNED_INT8: *n = p[i]; break;
    case CL_UNSIGNED_INT16: *n = ((const uint16_t*)p)[i]; break;
    /* The cast keeps the bit pattern of values above INT_MAX. The kernel's results are read back
       as int too, so the comparison is one of bits. */
    case CL_UNSIGNED_INT32: *n = (int)((const uint32_t*)p)[i]; break;
    }
}

/* What a read returns for a pixel: the standard's conversion, then its
 * channel mapping. */
static void ExpectedRead(const cl_image_format* format, const unsigned char* p, float f[4], int n[4])
{
    /* Decodes the stored channels in memory order first. Channels the format lacks stay 0, and the
       mapping below then moves the values into the lanes of the result. */
    float sf[4] = {0, 0, 0, 0};
    int sn[4] = {0, 0, 0, 0};
    for (int i = 0; i < Channels(format->image_channel_order); ++i)
        Channel(format->image_channel_data_type, p, i, &sf[i], &sn[i]);
    static const int identity[4] = {0, 1, 2, 3};
    const int* from = identity;
    /* Each table gives, per result lane, the stored channel it comes from. BGRA stores blue first,
       so lane 0 (red) takes stored channel 2; ARGB stores alpha first, so lane 3 takes stored
       channel 0. */
    static const int bgra[4] = {2, 1, 0, 3}, argb[4] = {1, 2, 3, 0}, splat[4] = {0, 0, 0, 0};
    int zero[4] = {0, 0, 0, 0}; /* lanes that read 0 (1 for the alpha of one-less orders) */
    int one = 0;
    /* An order without a case, such as CL_RGBA, keeps the identity mapping. CL_DEPTH does as well,
       and its caller compares lane 0 alone. */
    switch (format->image_channel_order)
    {
    case CL_R: zero[1] = zero[2] = 1; one = 1; break;
    case CL_A: from = splat; zero[0] = zero[1] = zero[2] = 1; break;
    case CL_RG: zero[2] = 1; one = 1; break;
    case CL_RA: zero[1] = zero[2] = 1; break;
    case CL_BGRA: case CL_sBGRA: from = bgra; break;
    case CL_ARGB: from = argb; break;
    case CL_INTENSITY: from = splat; break;
    case CL_LUMINANCE: from = splat; one = 1; break;
    }
    for (int lane = 0; lane < 4; ++lane)
    {
        int source = from[lane];
        /* RA stores two channels, so its alpha is stored channel 1, while the identity table would
           point lane 3 at channel 3. */
        if (format->image_channel_order == CL_RA && lane == 3)
            source = 1;
        if (format->image_channel_order == CL_A && lane == 3)
            source = 0;
        /* Tested before the zero lanes: orders without a stored alpha read 1 in lane 3, so an R
           pixel reads as (r, 0, 0, 1). Integer formats get the integer 1 there. */
        if (lane == 3 && one)
        {
            f[lane] = 1.0f;
            n[lane] = 1;
        }
        else if (zero[lane])
        {
            f[lane] = 0.0f;
            n[lane] = 0;
        }
        else
        {
            f[lane] = sf[source];
            n[lane] = sn[source];
        }
    }
}

/* The value rounded to half precision, to nearest even. */
static float ToHalf(float value) { return (float)(_Float16)value; }

/* Accepts NaN for NaN, whatever its payload, exact equality, which covers infinities and zeros of
   either sign, or a distance of at most 1.5 ulp of the wanted value. */
static int SameFloat(float got, float want)
{
    if (isnan(want))
        return isnan(got);
    if (got == want)
        return 1;
    /* The step from |want| to the next float above it. For an infinite `want` this is NaN, so the
       comparison below is false and a finite result fails. */
    const float ulp = nextafterf(fabsf(want), INFINITY) - fabsf(want);
    return fabsf(got - want) <= 1.5f * ulp;
}

/* Shared by the pixel and coordinate generators. As it starts from a fixed value, a run with the
   same tests in the same order repeats the same data. */
static uint32_t seed = 12345;
/* A linear congruential step whose output mixes the upper bits of the state into the lower ones,
   as callers take small remainders and single bits of the result. */
static uint32_t Random(void)
{
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8 ^ seed << 13;
}

/* Pixel bytes that survive a read and a write unchanged: no NaN, no float
 * denormal, no SNORM minimum (it reads -1 as the one above it does). */
static void FillPixels(const cl_image_format* format, unsigned char* bytes, size_t pixels)
{
    /* Counts channels, not bytes. The typed cases index by channel, and the default case
       multiplies by the channel size itself. */
    const int count = Channels(format->image_channel_order) * (int)pixels;
    for (int i = 0; i < count; ++i)
    {
        const uint32_t r = Random();
        switch (format->image_channel_data_type)
        {
        /* Code 0x80 (-128) would read as -1 and be written back as 0x81 (-127), so the copy would
           differ from the source. It is replaced by 0x81 from the start. */
        case CL_SNORM_INT8: bytes[i] = (unsigned char)((r & 0xFF) == 0x80 ? 0x81 : r); break;
        case CL_SNORM_INT16: ((uint16_t*)bytes)[i] = (uint16_t)((r & 0xFFFF) == 0x8000 ? 0x8001 : r); break;
        /* Clearing bit 14 turns the exponent 31 of infinities and NaNs into 15, an ordinary value.
           NaN payloads would not have to survive the copy bit for bit. */
        case CL_HALF_FLOAT: ((uint16_t*)bytes)[i] = (uint16_t)(((r >> 10) & 0x1F) == 0x1F ? r & ~0x4000u : r); break;
        case CL_FLOAT:
        {
            /* Flipping bit 30, the top exponent bit, moves both bad exponents into the normal
               range: 0xFF becomes 0x7F and 0 becomes 0x80. Denormals must go because a device may
               flush them to zero. */
            uint32_t bits = Random() << 16 ^ r;
            const uint32_t exponent = (bits >> 23) & 0xFF;
            if (exponent == 0xFF || exponent == 0)
                bits ^= 0x40000000u;
            memcpy(&((float*)bytes)[i], &bits, 4);
            break;
        }
        default:
        {
            const int size = ChannelSize(format->image_channel_data_type);
            for (int b = 0; b < size; ++b)
                bytes[i * size + b] = (unsigned char)(Random() >> (b * 3));
        }
        }
    }
    /* The standard's exact endpoints are among the pixels. */
    if (format->image_channel_data_type == CL_UNORM_INT8)
        bytes[0] = 0, bytes[count - 1] = 255;
    /* 0x81 is -127 and 0x7F is 127, the codes for exactly -1.0 and 1.0. Indexing bytes by `count`
       works here because these channels are one byte wide. */
    if (format->image_channel_data_type == CL_SNORM_INT8)
        bytes[0] = 0x81, bytes[count - 1] = 0x7F;
}

/* COPY stamps out one kernel per image type. Each work-item stores its float read in `f` and an
   integer read in `i`, then copies the pixel with the read and write pair for `kind`. For float
   formats `i` carries the bits of the half read widened to float, so one buffer serves both
   purposes. AT_XZ uses y because a 1D array's layers are the second global dimension. The depth
   kernels fill lane 0 of `f` and leave `i` alone. */
static const char* const kCopySource =
    "#define PIXEL size_t x = get_global_id(0), y = get_global_id(1), z = get_global_id(2);\\\n"
    "  size_t n = x + get_global_size(0) * (y + get_global_size(1) * z);\n"
    "#define COPY(NAME, T, CT, C)\\\n"
    "kernel void NAME(read_only T src, write_only T dst, global float4* f, global int4* i, int kind)\\\n"
    "{\\\n"
    "  PIXEL CT c = C;\\\n"
    "  f[n] = read_imagef(src, c);\\\n"
    "  i[n] = kind == 0 ? as_int4(convert_float4(read_imageh(src, c))) : read_imagei(src, c);\\\n"
    "  if (kind == 0) write_imagef(dst, c, f[n]);\\\n"
    "  else if (kind == 1) write_imagei(dst, c, i[n]);\\\n"
    "  else write_imageui(dst, c, read_imageui(src, c));\\\n"
    "}\n"
    "#define AT_X (int)x\n"
    "#define AT_XY (int2)(x, y)\n"
    "#define AT_XZ (int2)(x, y)\n"
    "#define AT_XYZ (int4)(x, y, z, 7)\n" /* the fourth lane is no coordinate */
    "COPY(copy_1d, image1d_t, int, AT_X)\n"
    "COPY(copy_1db, image1d_buffer_t, int, AT_X)\n"
    "COPY(copy_1da, image1d_array_t, int2, AT_XZ)\n"
    "COPY(copy_2d, image2d_t, int2, AT_XY)\n"
    "COPY(copy_2da, image2d_array_t, int4, AT_XYZ)\n"
    "COPY(copy_3d, image3d_t, int4, AT_XYZ)\n"
    "kernel void copy_2dd(read_only image2d_depth_t src, write_only image2d_depth_t dst,\n"
    "                     global float4* f, global int4* i, int kind)\n"
    "{\n"
    "  PIXEL int2 c = (int2)(x, y);\n"
    "  f[n] = (float4)(read_imagef(src, c), 0, 0, 0);\n"
    "  write_imagef(dst, c, f[n].x);\n"
    "}\n"
    "kernel void copy_2dad(read_only image2d_array_depth_t src, write_only image2d_array_depth_t dst,\n"
    "                      global float4* f, global int4* i, int kind)\n"
    "{\n"
    "  PIXEL int4 c = (int4)(x, y, z, 7);\n"
    "  f[n] = (float4)(read_imagef(src, c), 0, 0, 0);\n"
    "  write_imagef(dst, c, f[n].x);\n"
    "}\n"
    "kernel void paint(write_only image2d_t dst, float4 cf, int4 ci, int kind)\n"
    "{\n"
    "  int2 c = (int2)(get_global_id(0), get_global_id(1));\n"
    "  if (kind == 0) write_imagef(dst, c, cf);\n"
    "  else if (kind == 1) write_imagei(dst, c, ci);\n"
    "  else if (kind == 2) write_imageui(dst, c, as_uint4(ci));\n"
    "  else write_imageh(dst, c, convert_half4(cf));\n"
    "}\n";

/* One format on one shape: kernel reads against the host model, and the
 * kernel's copy against the source bytes. */
static void CopyFormat(cl_kernel kernel, int shape, const cl_image_format* format, int depth)
{
    /* Both host arrays are tightly packed, like the transfers, so pixel p starts at p * pixelSize
       in each. The index n in the kernel counts in the same order, x fastest, which lets one p
       address all four result arrays. */
    const size_t pixels = Pixels(shape);
    const size_t pixelSize = (size_t)Channels(format->image_channel_order) * ChannelSize(format->image_channel_data_type);
    unsigned char* source = calloc(pixels, pixelSize);
    unsigned char* copied = calloc(pixels, pixelSize);
    FillPixels(format, source, pixels);
    cl_int error = CL_SUCCESS;
    cl_mem src = MakeImage(shape, CL_MEM_READ_WRITE, format, source, &error);
    cl_mem dst = MakeImage(shape, CL_MEM_READ_WRITE, format, NULL, &error);
    cl_mem floats = clCreateBuffer(context, CL_MEM_READ_WRITE, pixels * 16, NULL, &error);
    cl_mem ints = clCreateBuffer(context, CL_MEM_READ_WRITE, pixels * 16, NULL, &error);
    CHECK(src && dst && floats && ints, "objects of %#x/%#x on %s: %d", format->image_channel_order,
          format->image_channel_data_type, shapes[shape].suffix, error);
    /* The jump passes over the allocation of f and n, which are freed before the label; the label
       releases just the objects that exist. */
    if (!src || !dst || !floats || !ints)
        goto done;
    const int kind = Kind(format->image_channel_data_type);
    CHECK_CALL(clSetKernelArg(kernel, 0, sizeof(cl_mem), &src));
    CHECK_CALL(clSetKernelArg(kernel, 1, sizeof(cl_mem), &dst));
    CHECK_CALL(clSetKernelArg(kernel, 2, sizeof(cl_mem), &floats));
    CHECK_CALL(clSetKernelArg(kernel, 3, sizeof(cl_mem), &ints));
    CHECK_CALL(clSetKernelArg(kernel, 4, sizeof(int), &kind));
    /* Always three dimensions, also for 1D images: the sizes of 1 keep the unused ids at 0. */
    Run(kernel, 3, shapes[shape].size);
    float* f = malloc(pixels * 16);
    int* n = malloc(pixels * 16);
    CHECK_CALL(clEnqueueReadBuffer(queue, floats, CL_TRUE, 0, pixels * 16, f, 0, NULL, NULL));
    CHECK_CALL(clEnqueueReadBuffer(queue, ints, CL_TRUE, 0, pixels * 16, n, 0, NULL, NULL));
    ReadAll(dst, shape, copied);
    int reported = 0;
    /* Stops at the first pixel after three reports, so one broken format does not flood the
       output. */
    for (size_t p = 0; p < pixels && reported < 3; ++p)
    {
        float wantF[4];
        int wantN[4];
        ExpectedRead(format, source + p * pixelSize, wantF, wantN);
        /* A depth read yields a single float, so the kernel puts plain zeros in the other lanes
           and they carry no information. */
        const int lanes = depth ? 1 : 4;
        for (int lane = 0; lane < lanes; ++lane)
        {
            /* For float formats the int buffer holds float bits, which memcpy recovers without a
               conversion. That value came through read_imageh, so it is compared with the model's
               value rounded to half. The check is skipped for depth, whose kernels do not write
               the int buffer. */
            float viaHalf;
            memcpy(&viaHalf, &n[p * 4 + lane], sizeof(viaHalf));
            const int ok = kind == 0 ? SameFloat(f[p * 4 + lane], wantF[lane]) &&
                                           (depth || SameFloat(viaHalf, ToHalf(wantF[lane])))
                                     : n[p * 4 + lane] == wantN[lane];
            if (!ok)
            {
                CHECK(0, "%s %#x/%#x pixel %zu lane %d: read %g/%d, not %g/%d", shapes[shape].suffix,
                      format->image_channel_order, format->image_channel_data_type, p, lane, f[p * 4 + lane],
                      n[p * 4 + lane], wantF[lane], wantN[lane]);
                ++reported;
            }
        }
        /* Compares raw bytes, so the read and the write back have to be exact inverses for each
           value FillPixels produces. */
        if (memcmp(source + p * pixelSize, copied + p * pixelSize, pixelSize) != 0 && reported < 3)
        {
            CHECK(0, "%s %#x/%#x pixel %zu: the kernel's copy differs", shapes[shape].suffix,
                  format->image_channel_order, format->image_channel_data_type, p);
            ++reported;
        }
    }
    free(f);
    free(n);
done:
    if (src)
        clReleaseMemObject(src);
    if (dst)
        clReleaseMemObject(dst);
    if (floats)
        clReleaseMemObject(floats);
    if (ints)
        clReleaseMemObject(ints);
    free(source);
    free(copied);
}

/* Asks the runtime for the formats of each image type and sends each one through CopyFormat, so a
   newly supported format is tested without a change here. One program serves all shapes; the
   kernels are created per shape and reused across its formats. */
static void EveryFormatReadsAndCopies(void)
{
    cl_program program = Build(kCopySource, "");
    for (int shape = 0; shape < SHAPE_COUNT; ++shape)
    {
        cl_uint count = 0;
        CHECK_CALL(clGetSupportedImageFormats(context, CL_MEM_READ_WRITE, shapes[shape].type, 0, NULL, &count));
        /* One spare element keeps the allocation non-empty when the runtime lists no format; the
           loop then does nothing. */
        cl_image_format* formats = calloc(count + 1, sizeof(cl_image_format));
        CHECK_CALL(clGetSupportedImageFormats(context, CL_MEM_READ_WRITE, shapes[shape].type, count, formats, NULL));
        char name[32];
        snprintf(name, sizeof(name), "copy_%s", shapes[shape].suffix);
        cl_kernel plain = Kernel(program, name);
        snprintf(name, sizeof(name), "copy_%sd", shapes[shape].suffix);
        cl_kernel depth = NULL;
        for (cl_uint i = 0; i < count; ++i)
        {
            /* Depth images need a kernel with a depth parameter type, as an image2d_t argument
               would refuse them. The kernel is made at the first depth format because only the 2D
               and 2D array shapes have one in the source. */
            const int isDepth = formats[i].image_channel_order == CL_DEPTH;
            if (isDepth && !depth)
                depth = Kernel(program, shape == SHAPE_2D ? "copy_2dd" : "copy_2dad");
            CopyFormat(isDepth ? depth : plain, shape, &formats[i], isDepth);
        }
        clReleaseKernel(plain);
        if (depth)
            clReleaseKernel(depth);
        free(formats);
    }
    clReleaseProgram(program);
}

/* A kernel's write of each colour leaves the bytes a fill leaves. */
static void KernelWritesMatchFills(void)
{
    /* The rows probe the conversions where they are delicate: ties halfway between two 8-bit or
       16-bit codes, values outside [0, 1] and [-1, 1], NaN, infinities and -0. 65520 lies midway
       between the largest half, 65504, and 65536, so it rounds to infinity as a half. */
    static const float colours[][4] = {
        {0.5f / 255, 1.5f / 255, 2.5f / 255, 0.5f}, {-0.25f, 1.25f, 0.999f, 0.001f},
        {-2.0f, 2.0f, 0.5f, 0.0f},                  {NAN, 1e-8f, 65520.0f, -65520.0f},
        {0.5f / 65535, 1.0f / 3, 2.0f / 3, 1.0f},   {INFINITY, -INFINITY, 1e30f, -0.0f},
    };
    /* Values beyond the 8-bit and 16-bit ranges on both sides, so narrow formats have to saturate:
       300 in a signed 8-bit channel must become 127. The same bits serve signed and unsigned
       formats. */
    static const int integers[][4] = {
        {-200, 200, 5, -5}, {300, 70000, INT_MAX, INT_MIN}, {-1, 0, 1, 32768},
    };
    cl_program program = Build(kCopySource, "");
    cl_kernel kernel = Kernel(program, "paint");
    cl_uint count = 0;
    CHECK_CALL(clGetSupportedImageFormats(context, CL_MEM_WRITE_ONLY, CL_MEM_OBJECT_IMAGE2D, 0, NULL, &count));
    cl_image_format* formats = calloc(count + 1, sizeof(cl_image_format));
    CHECK_CALL(clGetSupportedImageFormats(context, CL_MEM_WRITE_ONLY, CL_MEM_OBJECT_IMAGE2D, count, formats, NULL));
    for (cl_uint f = 0; f < count; ++f)
    {
        const cl_image_format* format = &formats[f];
        /* paint takes an image2d_t, which cannot be bound to a depth image. */
        if (format->image_channel_order == CL_DEPTH)
            continue;
        const int kind = Kind(format->image_channel_data_type);
        const size_t pixelSize = (size_t)Channels(format->image_channel_order) * ChannelSize(format->image_channel_data_type);
        const size_t rows = kind == 0 ? sizeof(colours) / sizeof(colours[0]) : sizeof(integers) / sizeof(integers[0]);
        /* Float formats run through their table twice: with six colours, passes 0 to 5 use
           write_imagef and passes 6 to 11 write_imageh, so pass 8 is colour 2 as half. Integer
           formats need a single round. */
        for (size_t pass = 0; pass < (kind == 0 ? 2u : 1u) * rows; ++pass)
        {
            /* Float formats take each colour through write_imagef, then through
             * write_imageh, whose fill is the colour rounded to half. */
            const size_t row = pass % rows;
            const int halfPass = pass >= rows;
            const int paintKind = halfPass ? 3 : kind;
            /* Prepares the fill's colour alone. The kernel gets the unrounded colour and rounds it
               itself with convert_half4, so the half passes also compare the two roundings. */
            float rounded[4];
            for (int c = 0; c < 4; ++c)
                rounded[c] = halfPass ? ToHalf(colours[row][c]) : colours[row][c];
            cl_int error = CL_SUCCESS;
            cl_mem painted = MakeImage(SHAPE_2D, CL_MEM_READ_WRITE, format, NULL, &error);
            cl_mem filled = MakeImage(SHAPE_2D, CL_MEM_READ_WRITE, format, NULL, &error);
            CHECK(painted && filled, "images of %#x/%#x: %d", format->image_channel_order,
                  format->image_channel_data_type, error);
            if (!painted || !filled)
                continue;
            const void* colour = kind == 0 ? (const void*)rounded : (const void*)integers[row];
            const size_t origin[3] = {0, 0, 0}, region[3] = {7, 5, 1};
            CHECK_CALL(clEnqueueFillImage(queue, filled, colour, origin, region, 0, NULL, NULL));
            CHECK_CALL(clSetKernelArg(kernel, 0, sizeof(cl_mem), &painted));
            /* A kernel can be enqueued only once all its arguments are set, so the table that does
               not fit this format still supplies its row 0. That keeps `row` from running past the
               shorter integer table. */
            CHECK_CALL(clSetKernelArg(kernel, 1, 16, colours[kind == 0 ? row : 0]));
            CHECK_CALL(clSetKernelArg(kernel, 2, 16, integers[kind == 0 ? 0 : row]));
            CHECK_CALL(clSetKernelArg(kernel, 3, sizeof(int), &paintKind));
            Run(kernel, 2, region);
            /* Sized for 35 pixels of at most 16 bytes; smaller formats fill just the front of the
               arrays. */
            unsigned char a[7 * 5 * 16], b[7 * 5 * 16];
            ReadAll(painted, SHAPE_2D, a);
            ReadAll(filled, SHAPE_2D, b);
            int same = 1;
            for (size_t i = 0; i < pixelSize; ++i)
                same &= a[i] == b[i];
            /* A second chance for float and half formats, where the payload of a NaN may differ
               between the two paths. Channels that are not both NaN must still have equal bits, so
               -0 and +0 count as different. */
            if (!same && kind == 0 && (format->image_channel_data_type == CL_FLOAT ||
                                       format->image_channel_data_type == CL_HALF_FLOAT))
            {
                /* NaN matches any NaN. */
                same = 1;
                for (int c = 0; c < Channels(format->image_channel_order); ++c)
                {
                    float x, y;
                    int ignored;
                    Channel(format->image_channel_data_type, a, c, &x, &ignored);
                    Channel(format->image_channel_data_type, b, c, &y, &ignored);
                    same &= (isnan(x) && isnan(y)) || memcmp(&x, &y, sizeof(x)) == 0;
                }
            }
            CHECK(same, "%#x/%#x colour %zu%s: the kernel wrote %02x%02x%02x%02x.., the fill %02x%02x%02x%02x..",
                  format->image_channel_order, format->image_channel_data_type, row, halfPass ? " as half" : "", a[0],
                  a[1], a[2], a[3], b[0],
                  b[1], b[2], b[3]);
            /* Pixel 34 is the last of 7 * 5. As the colour is uniform, it must equal pixel 0,
               which shows that the kernel reached the far corner as well. */
            CHECK(memcmp(a, a + pixelSize * 34, pixelSize) == 0, "%#x/%#x: the last pixel differs",
                  format->image_channel_order, format->image_channel_data_type);
            clReleaseMemObject(painted);
            clReleaseMemObject(filled);
        }
    }
    free(formats);
    clReleaseKernel(kernel);
    clReleaseProgram(program);
}

/* --- samplers ---------------------------------------------------------------------------------- */

static const char* const kSampleSource =
    "#define SAMPLE(NAME, T, CT, SEL)\\\n"
    "kernel void NAME(read_only T img, sampler_t s, global const float4* at, global float4* out)\\\n"
    "{ size_t n = get_global_id(0); out[n] = read_imagef(img, s, at[n]SEL); }\n"
    "SAMPLE(sample_1d, image1d_t, float, .x)\n"
    "SAMPLE(sample_1da, image1d_array_t, float2, .xy)\n"
    "SAMPLE(sample_2d, image2d_t, float2, .xy)\n"
    "SAMPLE(sample_2da, image2d_array_t, float4, )\n"
    "SAMPLE(sample_3d, image3d_t, float4, )\n"
    "kernel void sample_2d_int_coords(read_only image2d_t img, sampler_t s, global const float4* at,\n"
    "                                 global float4* out)\n"
    "{ size_t n = get_global_id(0); out[n] = read_imagef(img, s, convert_int2(at[n].xy)); }\n"
    "kernel void sample_2d_ui(read_only image2d_t img, sampler_t s, global const float4* at, global float4* out)\n"
    "{ size_t n = get_global_id(0); out[n] = convert_float4(read_imageui(img, s, at[n].xy)); }\n"
    "kernel void sample_2d_depth(read_only image2d_depth_t img, sampler_t s, global const float4* at,\n"
    "                            global float4* out)\n"
    "{ size_t n = get_global_id(0); out[n] = (float4)(read_imagef(img, s, at[n].xy), 0, 0, 0); }\n"
    "__constant sampler_t kRepeatLinear = CLK_NORMALIZED_COORDS_TRUE | CLK_ADDRESS_REPEAT | CLK_FILTER_LINEAR;\n"
    "kernel void sample_2d_constant(read_only image2d_t img, global const float4* at, global float4* out)\n"
    "{ size_t n = get_global_id(0); out[n] = read_imagef(img, kRepeatLinear, at[n].xy); }\n";

/* One combination of sampler settings. The same record creates the device sampler, steers the
   choice of coordinates and drives the host model, so the three cannot drift apart. */
typedef struct
{
    int normalized;
    cl_addressing_mode addressing;
    cl_filter_mode filter;
} SamplerCase;

/* The combinations the standard defines. */
static const SamplerCase kSamplers[] = {
    {0, CL_ADDRESS_NONE, CL_FILTER_NEAREST},          {0, CL_ADDRESS_CLAMP_TO_EDGE, CL_FILTER_NEAREST},
    {0, CL_ADDRESS_CLAMP, CL_FILTER_NEAREST},         {1, CL_ADDRESS_NONE, CL_FILTER_NEAREST},
    {1, CL_ADDRESS_CLAMP_TO_EDGE, CL_FILTER_NEAREST}, {1, CL_ADDRESS_CLAMP, CL_FILTER_NEAREST},
    {1, CL_ADDRESS_REPEAT, CL_FILTER_NEAREST},        {1, CL_ADDRESS_MIRRORED_REPEAT, CL_FILTER_NEAREST},
    {0, CL_ADDRESS_NONE, CL_FILTER_LINEAR},           {0, CL_ADDRESS_CLAMP_TO_EDGE, CL_FILTER_LINEAR},
    {0, CL_ADDRESS_CLAMP, CL_FILTER_LINEAR},          {1, CL_ADDRESS_NONE, CL_FILTER_LINEAR},
    {1, CL_ADDRESS_CLAMP_TO_EDGE, CL_FILTER_LINEAR},  {1, CL_ADDRESS_CLAMP, CL_FILTER_LINEAR},
    {1, CL_ADDRESS_REPEAT, CL_FILTER_LINEAR},         {1, CL_ADDRESS_MIRRORED_REPEAT, CL_FILTER_LINEAR},
};
#define SAMPLER_COUNT (sizeof(kSamplers) / sizeof(kSamplers[0]))

/* Texel index of `u` (a texel coordinate) under the addressing mode; -1
 * outside the image for CLAMP. */
static int Address(cl_addressing_mode mode, int i, int size)
{
    /* With CL_ADDRESS_NONE the index passes through unchanged, so the caller has to supply
       coordinates whose samples lie inside the image; Coordinate sees to that. For a size of 7 and
       index 8, CLAMP_TO_EDGE gives 6 and CLAMP gives -1, which Sample takes as the border. */
    switch (mode)
    {
    case CL_ADDRESS_CLAMP_TO_EDGE: return i < 0 ? 0 : i >= size ? size - 1 : i;
    case CL_ADDRESS_CLAMP: return i < 0 || i >= size ? -1 : i;
    default: return i;
    }
}

/* The standard's sample of one dimension: the indices and the weight of
 * the second (0 for nearest). `s` is the coordinate as the kernel gives it. */
static void Indices(const SamplerCase* c, float s, int size, int* i0, int* i1, float* a)
{
    /* The two repeating modes are handled first and return. They take `s` as normalized whatever
       the flag says, since the standard defines them for normalized coordinates alone. */
    const float w = (float)size;
    *a = 0.0f;
    if (c->addressing == CL_ADDRESS_REPEAT)
    {
        /* Keeps the fractional part and scales it: s = -0.3 on 7 texels gives 0.7 * 7 = 4.9.
           Nearest then picks texel 4; linear takes texels 4 and 5 with a weight of 0.4 on the
           second. */
        const float u = (s - floorf(s)) * w;
        if (c->filter == CL_FILTER_NEAREST)
        {
            *i0 = (int)floorf(u);
            /* Rounding can bring u up to the full size: for a tiny negative s the fraction rounds
               to 1.0, so u is 7 and the index 7 has to wrap to 0. */
            if (*i0 > size - 1)
                *i0 -= size;
            *i1 = *i0;
            return;
        }
        *i0 = (int)floorf(u - 0.5f);
        *i1 = *i0 + 1;
        /* Neighbours wrap round to the opposite edge. With u = 0.2 on 7 texels the pair is -1 and
           0, which becomes 6 and 0. */
        if (*i0 < 0)
            *i0 += size;
        if (*i1 > size - 1)
            *i1 -= size;
        *a = (u - 0.5f) - floorf(u - 0.5f);
        return;
    }
    if (c->addressing == CL_ADDRESS_MIRRORED_REPEAT)
    {
        /* Finds the nearest even integer and takes the distance to it, which folds the line into a
           zigzag between 0 and 1. For s = 1.25, rintf(0.625) is 1, m becomes 2 and the distance
           0.75, so the image runs backwards there. */
        float m = 2.0f * rintf(0.5f * s);
        m = fabsf(s - m);
        const float u = m * w;
        if (c->filter == CL_FILTER_NEAREST)
        {
            *i0 = (int)floorf(u);
            /* At an odd integer the distance is exactly 1 and u equals the size: s = 1 on 7 texels
               gives index 7, which becomes 6. */
            if (*i0 > size - 1)
                *i0 = size - 1;
            *i1 = *i0;
            return;
        }
        *i0 = (int)floorf(u - 0.5f);
        *i1 = *i0 + 1;
        /* A mirrored edge meets its own copy, so the neighbour beyond the edge is the edge texel
           itself and not the one on the opposite side. With u = 0.2 both indices are 0. */
        if (*i0 < 0)
            *i0 = 0;
        if (*i1 > size - 1)
            *i1 = size - 1;
        *a = (u - 0.5f) - floorf(u - 0.5f);
        return;
    }
    /* The remaining modes work in texel units. Range handling is left to Address, applied to each
       index on its own, so under CLAMP one neighbour can be border while the other is a texel. */
    const float u = c->normalized ? s * w : s;
    /* Texel i covers [i, i + 1), so flooring finds it. Linear filtering measures from texel
       centres instead, hence the 0.5 taken off below. */
    if (c->filter == CL_FILTER_NEAREST)
    {
        *i0 = *i1 = Address(c->addressing, (int)floorf(u), size);
        return;
    }
    *i0 = Address(c->addressing, (int)floorf(u - 0.5f), size);
    *i1 = Address(c->addressing, (int)floorf(u - 0.5f) + 1, size);
    *a = (u - 0.5f) - floorf(u - 0.5f);
}

/* A coordinate whose texel position keeps 1/100 texel from the integers and
 * half-integers (where nearest and linear sampling change samples). */
static float Coordinate(const SamplerCase* c, int size)
{
    /* Without addressing, samples outside the image are undefined: linear
     * filtering keeps half a texel from the edges. */
    const int outside = c->addressing != CL_ADDRESS_NONE;
    /* Where an addressing mode applies, the range reaches well past both edges: for a size of 7
       the texels run from -9 to 15. That takes the repeating modes through more than one period.
       Without addressing they run from 0 to 6. */
    const int low = outside ? -size - 2 : 0, span = outside ? 3 * size + 4 : size;
    const int texel = low + (int)(Random() % (uint32_t)span);
    /* Gives 0.01 to just under 0.49, and the optional 0.5 moves that to 0.51 up to just under
       0.99. Small rounding differences between device and host therefore cannot select different
       texels. */
    float fraction = 0.01f + 0.48f * (Random() % 1000) / 1000.0f;
    if (Random() & 1)
        fraction += 0.5f;
    float u = (float)texel + fraction;
    /* Both neighbours must exist, so u has to lie between 0.5 and size - 0.5. A shift by exactly
       half a texel keeps the distance to the integers and half-integers: on 7 texels 6.8 becomes
       6.3. */
    if (!outside && c->filter == CL_FILTER_LINEAR)
        u = u < 0.5f ? u + 0.5f : u > (float)size - 0.5f ? u - 0.5f : u;
    return c->normalized ? u / (float)size : u;
}

/* The host's sample of an RGBA float image at a coordinate; `layers` > 0 for
 * an array, whose layer is in lane `dims`. */
static void Sample(const SamplerCase* c, const float* texels, const size_t* size, int dims, int layers,
                   const float at[4], float out[4])
{
    /* Each dimension yields two candidate texels and a weight on its own; the loop over the
       corners combines them. Dimensions the image lacks keep index 0 and weight 0. */
    int lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    float a[3] = {0, 0, 0};
    for (int d = 0; d < dims; ++d)
        Indices(c, at[d], (int)size[d], &lo[d], &hi[d], &a[d]);
    int layer = 0;
    if (layers > 0)
    {
        /* The layer is rounded to the nearest and clamped for each sampler, normalized or not, and
           is not filtered: with 3 layers, 4.3 gives layer 2 and -1.7 layer 0. */
        layer = (int)rintf(at[dims]);
        layer = layer < 0 ? 0 : layer >= layers ? layers - 1 : layer;
    }
    for (int lane = 0; lane < 4; ++lane)
        out[lane] = 0.0f;
    const int corners = 1 << dims;
    /* Bit d of `corner` chooses the first or second texel along dimension d, and the weights
       multiply. With a = (0.25, 0.5), corner 1 is the second x and the first y and weighs 0.25 *
       0.5 = 0.125. For nearest filtering all weights but that of corner 0 are 0. */
    for (int corner = 0; corner < corners; ++corner)
    {
        float weight = 1.0f;
        int index[3] = {0, 0, 0};
        int border = 0;
        for (int d = 0; d < dims; ++d)
        {
            const int second = (corner >> d) & 1;
            weight *= second ? a[d] : 1.0f - a[d];
            index[d] = second ? hi[d] : lo[d];
            border |= index[d] < 0;
        }
        /* The skip is needed as well as cheap: a border index is -1 and must not reach the offset
           below. */
        if (weight == 0.0f || border)
            continue; /* the border of RGBA is 0 */
        /* Texels are tightly packed with x fastest. In the 7x5 array, layer 2 at (3, 1) is texel
           (2 * 5 + 1) * 7 + 3 = 80. Images without layers use layer 0 in the same formula. */
        size_t offset;
        if (dims == 1)
            offset = (size_t)layer * size[0] + (size_t)index[0];
        else if (dims == 2)
            offset = ((size_t)layer * size[1] + (size_t)index[1]) * size[0] + (size_t)index[0];
        else
            offset = ((size_t)index[2] * size[1] + (size_t)index[1]) * size[0] + (size_t)index[0];
        for (int lane = 0; lane < 4; ++lane)
            out[lane] += weight * texels[offset * 4 + lane];
    }
}

/* Names all three properties so that no default of the runtime plays a part. The caller owns the
   sampler and releases it. */
static cl_sampler MakeSampler(const SamplerCase* c)
{
    const cl_sampler_properties properties[] = {CL_SAMPLER_NORMALIZED_COORDS, (cl_sampler_properties)c->normalized,
                                                CL_SAMPLER_ADDRESSING_MODE, c->addressing,
                                                CL_SAMPLER_FILTER_MODE, c->filter, 0};
    cl_int error = CL_SUCCESS;
    cl_sampler sampler = clCreateSamplerWithProperties(context, properties, &error);
    CHECK(error == CL_SUCCESS, "sampler: %d", error);
    return sampler;
}

/* Coordinates and results are one float4 per sample, so host arrays hold SAMPLES * 4 floats and
   buffers SAMPLES * 16 bytes. SamplerSpecialCases lays the samples out in rows of 12, which makes
   8 full rows out of 96. */
#define SAMPLES 96

/* Runs `kernel` over SAMPLES coordinates; the results go to `out`. */
static void SampleOnDevice(cl_kernel kernel, cl_mem image, cl_sampler sampler, const float* at, float* out)
{
    cl_int error = CL_SUCCESS;
    cl_mem coords = clCreateBuffer(context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, SAMPLES * 16, (void*)at, &error);
    cl_mem results = clCreateBuffer(context, CL_MEM_WRITE_ONLY, SAMPLES * 16, NULL, &error);
    /* A running index, because kernels with a constant sampler have no sampler parameter: with a
       NULL sampler the two buffers move from arguments 2 and 3 to 1 and 2. */
    cl_uint arg = 0;
    CHECK_CALL(clSetKernelArg(kernel, arg++, sizeof(cl_mem), &image));
    if (sampler)
        CHECK_CALL(clSetKernelArg(kernel, arg++, sizeof(cl_sampler), &sampler));
    CHECK_CALL(clSetKernelArg(kernel, arg++, sizeof(cl_mem), &coords));
    CHECK_CALL(clSetKernelArg(kernel, arg++, sizeof(cl_mem), &results));
    const size_t global = SAMPLES;
    Run(kernel, 1, &global);
    CHECK_CALL(clEnqueueReadBuffer(queue, results, CL_TRUE, 0, SAMPLES * 16, out, 0, NULL, NULL));
    clReleaseMemObject(coords);
    clReleaseMemObject(results);
}

/* Takes each sampled shape through each entry of kSamplers and compares device results with
   Sample. The buffer shape is left out, as buffer images cannot be read through a sampler. Texels
   lie in [0, 1), which gives the absolute tolerance below its meaning. */
static void SamplersFollowTheStandard(void)
{
    static const int sampled[] = {SHAPE_1D, SHAPE_1D_ARRAY, SHAPE_2D, SHAPE_2D_ARRAY, SHAPE_3D};
    const cl_image_format format = {CL_RGBA, CL_FLOAT};
    cl_program program = Build(kSampleSource, "");
    for (size_t k = 0; k < sizeof(sampled) / sizeof(sampled[0]); ++k)
    {
        const int shape = sampled[k];
        const size_t pixels = Pixels(shape);
        float* texels = malloc(pixels * 16);
        for (size_t i = 0; i < pixels * 4; ++i)
            texels[i] = (float)(Random() % 1000) / 1000.0f;
        cl_int error = CL_SUCCESS;
        cl_mem image = MakeImage(shape, CL_MEM_READ_ONLY, &format, texels, &error);
        CHECK(error == CL_SUCCESS, "%s image: %d", shapes[shape].suffix, error);
        char name[32];
        snprintf(name, sizeof(name), "sample_%s", shapes[shape].suffix);
        cl_kernel kernel = Kernel(program, name);
        const int dims = shapes[shape].dims;
        /* For arrays the layer count is in the slot right after the real dimensions, size[1] or
           size[2]. A count of 0 tells Sample that there is no layer lane. */
        const int layers = shapes[shape].layerLane < 0 ? 0 : (int)shapes[shape].size[dims];
        for (size_t s = 0; s < SAMPLER_COUNT; ++s)
        {
            const SamplerCase* c = &kSamplers[s];
            float at[SAMPLES * 4], got[SAMPLES * 4];
            memset(at, 0, sizeof(at));
            for (int i = 0; i < SAMPLES; ++i)
            {
                for (int d = 0; d < dims; ++d)
                    at[i * 4 + d] = Coordinate(c, (int)shapes[shape].size[d]);
                /* For 3 layers this gives whole numbers from -2 to 4 plus an offset between -0.40
                   and 0.39, so layers out of range are included while a tie at .5, where rounding
                   could differ, is not. */
                if (layers)
                    at[i * 4 + dims] = (float)((int)(Random() % (uint32_t)(layers + 4)) - 2) +
                                       ((int)(Random() % 80) - 40) / 100.0f;
            }
            cl_sampler sampler = MakeSampler(c);
            SampleOnDevice(kernel, image, sampler, at, got);
            clReleaseSampler(sampler);
            /* Unnormalized nearest reads fetch one texel without any scaling or blending, so the
               value must match exactly. The other samplers involve float arithmetic and get a
               tolerance. */
            const int exact = !c->normalized && c->filter == CL_FILTER_NEAREST;
            int reported = 0;
            for (int i = 0; i < SAMPLES && reported < 3; ++i)
            {
                float want[4];
                Sample(c, texels, shapes[shape].size, dims, layers, &at[i * 4], want);
                for (int lane = 0; lane < 4; ++lane)
                {
                    const float difference = fabsf(got[i * 4 + lane] - want[lane]);
                    /* Written as a negated <= so that a NaN from the device fails too; `difference
                       > 1e-4f` would let it pass. The break limits the output to one report per
                       coordinate. */
                    if (exact ? got[i * 4 + lane] != want[lane] : !(difference <= 1e-4f))
                    {
                        CHECK(0, "%s sampler %d/%#x/%#x at (%g, %g, %g, %g) lane %d: %g, not %g", shapes[shape].suffix,
                              c->normalized, c->addressing, c->filter, at[i * 4], at[i * 4 + 1], at[i * 4 + 2],
                              at[i * 4 + 3], lane, got[i * 4 + lane], want[lane]);
                        ++reported;
                        break;
                    }
                }
            }
        }
        clReleaseKernel(kernel);
        clReleaseMemObject(image);
        free(texels);
    }
    clReleaseProgram(program);
}

/* Borders, integer images, integer coordinates, and one program's sampler
 * argument and constant sampler of the same bits. */
static void SamplerSpecialCases(void)
{
    cl_program program = Build(kSampleSource, "");
    cl_int error = CL_SUCCESS;
    float at[SAMPLES * 4], got[SAMPLES * 4], again[SAMPLES * 4];
    memset(at, 0, sizeof(at));
    /* A grid of 12 by 8 texel centres around the 7x5 image: x runs from -3.5 to 7.5 and y from
       -1.5 to 5.5. It covers each texel once and leaves border samples on all four sides. */
    for (int i = 0; i < SAMPLES; ++i)
        at[i * 4] = (float)(i % 12) - 3.5f, at[i * 4 + 1] = (float)(i / 12) - 1.5f;
    const SamplerCase clampNearest = {0, CL_ADDRESS_CLAMP, CL_FILTER_NEAREST};
    cl_sampler clamp = MakeSampler(&clampNearest);

    /* Borders: (0,0,0,1) for R, 0 for depth; inside, the texel. */
    {
        const cl_image_format r = {CL_R, CL_FLOAT};
        float texels[7 * 5];
        /* Starts at 1 so that no texel equals the border's 0. */
        for (int i = 0; i < 35; ++i)
            texels[i] = 1.0f + (float)i;
        cl_mem image = MakeImage(SHAPE_2D, CL_MEM_READ_ONLY, &r, texels, &error);
        cl_kernel kernel = Kernel(program, "sample_2d");
        SampleOnDevice(kernel, image, clamp, at, got);
        for (int i = 0; i < SAMPLES; ++i)
        {
            const int x = (int)floorf(at[i * 4]), y = (int)floorf(at[i * 4 + 1]);
            const int inside = x >= 0 && x < 7 && y >= 0 && y < 5;
            /* Alpha is 1 inside and outside: inside because R has no stored alpha, outside because
               the border colour of such an order is opaque black. */
            const float want[4] = {inside ? texels[y * 7 + x] : 0.0f, 0, 0, 1};
            CHECK(memcmp(&got[i * 4], want, 16) == 0, "R border at (%g, %g): %g %g %g %g", at[i * 4], at[i * 4 + 1],
                  got[i * 4], got[i * 4 + 1], got[i * 4 + 2], got[i * 4 + 3]);
        }
        clReleaseKernel(kernel);
        clReleaseMemObject(image);

        /* The same texels and coordinates through a depth image. Its border is a plain 0 with no
           alpha to check, so only the first lane is compared. */
        const cl_image_format depth = {CL_DEPTH, CL_FLOAT};
        image = MakeImage(SHAPE_2D, CL_MEM_READ_ONLY, &depth, texels, &error);
        CHECK(error == CL_SUCCESS, "depth image: %d", error);
        kernel = Kernel(program, "sample_2d_depth");
        SampleOnDevice(kernel, image, clamp, at, got);
        for (int i = 0; i < SAMPLES; ++i)
        {
            const int x = (int)floorf(at[i * 4]), y = (int)floorf(at[i * 4 + 1]);
            const int inside = x >= 0 && x < 7 && y >= 0 && y < 5;
            CHECK(got[i * 4] == (inside ? texels[y * 7 + x] : 0.0f), "depth border at (%g, %g): %g", at[i * 4],
                  at[i * 4 + 1], got[i * 4]);
        }
        clReleaseKernel(kernel);
        clReleaseMemObject(image);
    }

    /* Integer images with float coordinates and integer coordinates. */
    {
        const cl_image_format ui = {CL_RGBA, CL_UNSIGNED_INT16};
        uint16_t texels[7 * 5 * 4];
        /* The largest value is 139 * 397 = 55183, so nothing wraps in 16 bits, the 140 values are
           distinct, and each is exact as a float when the kernel converts it. */
        for (int i = 0; i < 140; ++i)
            texels[i] = (uint16_t)(i * 397);
        cl_mem image = MakeImage(SHAPE_2D, CL_MEM_READ_ONLY, &ui, texels, &error);
        const SamplerCase edge = {0, CL_ADDRESS_CLAMP_TO_EDGE, CL_FILTER_NEAREST};
        cl_sampler sampler = MakeSampler(&edge);
        cl_kernel kernel = Kernel(program, "sample_2d_ui");
        SampleOnDevice(kernel, image, sampler, at, got);
        for (int i = 0; i < SAMPLES; ++i)
        {
            int x = (int)floorf(at[i * 4]), y = (int)floorf(at[i * 4 + 1]);
            /* The host's form of CLAMP_TO_EDGE for 7 by 5 texels, so the samples outside repeat
               the nearest edge texel and no border colour appears. */
            x = x < 0 ? 0 : x > 6 ? 6 : x;
            y = y < 0 ? 0 : y > 4 ? 4 : y;
            for (int lane = 0; lane < 4; ++lane)
                CHECK(got[i * 4 + lane] == (float)texels[(y * 7 + x) * 4 + lane], "ui at (%g, %g) lane %d: %g",
                      at[i * 4], at[i * 4 + 1], lane, got[i * 4 + lane]);
        }
        clReleaseKernel(kernel);
        clReleaseSampler(sampler);
        clReleaseMemObject(image);

        const cl_image_format rgba = {CL_RGBA, CL_FLOAT};
        float colours[7 * 5 * 4];
        for (int i = 0; i < 140; ++i)
            colours[i] = (float)i;
        image = MakeImage(SHAPE_2D, CL_MEM_READ_ONLY, &rgba, colours, &error);
        kernel = Kernel(program, "sample_2d_int_coords");
        SampleOnDevice(kernel, image, clamp, at, got);
        /* Truncation changes which samples count as inside: -0.5 becomes 0 and reads texel 0,
           whereas the float coordinate tests above floor it to -1 and expect the border. */
        for (int i = 0; i < SAMPLES; ++i)
        {
            const int x = (int)at[i * 4], y = (int)at[i * 4 + 1]; /* convert_int2 rounds toward zero */
            const int inside = x >= 0 && x < 7 && y >= 0 && y < 5;
            CHECK(got[i * 4] == (inside ? colours[(y * 7 + x) * 4] : 0.0f), "int coordinates (%d, %d): %g", x, y,
                  got[i * 4]);
        }
        clReleaseKernel(kernel);

        /* The same bits as an argument and as a program constant. */
        const SamplerCase repeatLinear = {1, CL_ADDRESS_REPEAT, CL_FILTER_LINEAR};
        sampler = MakeSampler(&repeatLinear);
        /* Overwrites the grid with coordinates for a repeating sampler, as the grid is in texel
           units and these must be normalized. The values in lanes 2 and 3 remain 0. */
        for (int i = 0; i < SAMPLES; ++i)
            at[i * 4] = Coordinate(&repeatLinear, 7), at[i * 4 + 1] = Coordinate(&repeatLinear, 5);
        kernel = Kernel(program, "sample_2d");
        SampleOnDevice(kernel, image, sampler, at, got);
        clReleaseKernel(kernel);
        kernel = Kernel(program, "sample_2d_constant");
        SampleOnDevice(kernel, image, NULL, at, again);
        /* Compares bits without a tolerance: both kernels read the same image at the same
           coordinates, so the way the sampler reaches the read must make no difference at all. */
        CHECK(memcmp(got, again, sizeof(got)) == 0, "a constant sampler reads other values than the same argument");
        clReleaseKernel(kernel);
        clReleaseSampler(sampler);
        clReleaseMemObject(image);
    }
    clReleaseSampler(clamp);
    clReleaseProgram(program);
}

/* --- sRGB, read_write, queries --------------------------------------------------------------- */

/* A program whose only sampler is a constant. */
static const char* const kOtherSource =
    "__constant sampler_t kEdge = CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP_TO_EDGE | CLK_FILTER_NEAREST;\n"
    "kernel void srgb(read_only image2d_t img, global float4* out)\n"
    "{ int x = get_global_id(0); out[x] = read_imagef(img, kEdge, (int2)(x, 0)); }\n"
    "kernel void write_then_read(read_write image2d_t img, global float4* out)\n"
    "{\n"
    "  int2 c = (int2)(get_global_id(0), get_global_id(1));\n"
    "  write_imagef(img, c, (float4)(c.x, c.y, 0.5f, 1.0f));\n"
    "  atomic_work_item_fence(CLK_IMAGE_MEM_FENCE, memory_order_acq_rel, memory_scope_work_item);\n"
    "  out[c.y * get_global_size(0) + c.x] = read_imagef(img, c);\n"
    "}\n"
    "#define QUERY(NAME, T, BODY) kernel void NAME(read_only T img, global int* q) { BODY }\n"
    "#define COMMON q[0] = get_image_width(img); q[7] = get_image_channel_order(img);\\\n"
    "  q[8] = get_image_channel_data_type(img);\n"
    "QUERY(query_1d, image1d_t, COMMON)\n"
    "QUERY(query_1db, image1d_buffer_t, COMMON)\n"
    "QUERY(query_1da, image1d_array_t, COMMON q[3] = get_image_array_size(img);)\n"
    "QUERY(query_2d, image2d_t, COMMON q[1] = get_image_height(img); q[4] = get_image_dim(img).x;\\\n"
    "      q[5] = get_image_dim(img).y;)\n"
    "QUERY(query_2da, image2d_array_t, COMMON q[1] = get_image_height(img); q[3] = get_image_array_size(img);\\\n"
    "      q[4] = get_image_dim(img).x; q[5] = get_image_dim(img).y;)\n"
    "QUERY(query_3d, image3d_t, COMMON q[1] = get_image_height(img); q[2] = get_image_depth(img);\\\n"
    "      q[4] = get_image_dim(img).x; q[5] = get_image_dim(img).y; q[6] = get_image_dim(img).z;)\n";

/* The linear to sRGB curve: a straight piece near 0 and a power curve above. It is the inverse of
   what the device applies on a read, so the test can go back to the stored code instead of
   trusting a second decoder. */
static float SRGBEncode(float linear)
{
    return linear <= 0.0031308f ? 12.92f * linear : 1.055f * powf(linear, 1.0f / 2.4f) - 0.055f;
}

static void SRGBReadWriteAndQueries(void)
{
    /* The read_write qualifier and atomic_work_item_fence need OpenCL C 2.0 or later, so the
       language version has to be named; the default would not provide them. */
    cl_program program = Build(kOtherSource, "-cl-std=CL3.0");
    cl_int error = CL_SUCCESS;

    /* Every 8-bit sRGB code reads back as a linear value that encodes to it,
     * from an sRGBA image and from a read-only sRGBA view of an RGBA one. */
    for (int asView = 0; asView < 2; ++asView)
    {
        const cl_image_format srgba = {CL_sRGBA, CL_UNORM_INT8}, rgba = {CL_RGBA, CL_UNORM_INT8};
        unsigned char codes[256 * 4];
        /* One pixel per code in a 256x1 image, with the same code in all four channels, so that
           colour and alpha decoding are seen for each code. */
        for (int i = 0; i < 256; ++i)
            codes[i * 4] = codes[i * 4 + 1] = codes[i * 4 + 2] = codes[i * 4 + 3] = (unsigned char)i;
        cl_image_desc desc;
        memset(&desc, 0, sizeof(desc));
        desc.image_type = CL_MEM_OBJECT_IMAGE2D;
        desc.image_width = 256;
        desc.image_height = 1;
        cl_mem stored = clCreateImage(context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, asView ? &rgba : &srgba,
                                      &desc, codes, &error);
        CHECK(error == CL_SUCCESS, "sRGBA image (view %d): %d", asView, error);
        cl_mem image = stored;
        if (asView)
        {
            /* The descriptor is reused unchanged apart from its parent, since a view must have the
               same width and height as the image it is made from. The view shares the parent's
               pixels and just reads them in another channel order. */
            desc.mem_object = stored;
            image = clCreateImage(context, CL_MEM_READ_ONLY, &srgba, &desc, NULL, &error);
            CHECK(error == CL_SUCCESS, "sRGBA view: %d", error);
        }
        cl_mem out = clCreateBuffer(context, CL_MEM_WRITE_ONLY, 256 * 16, NULL, &error);
        cl_kernel kernel = Kernel(program, "srgb");
        CHECK_CALL(clSetKernelArg(kernel, 0, sizeof(cl_mem), &image));
        CHECK_CALL(clSetKernelArg(kernel, 1, sizeof(cl_mem), &out));
        const size_t global = 256;
        Run(kernel, 1, &global);
        float got[256 * 4];
        CHECK_CALL(clEnqueueReadBuffer(queue, out, CL_TRUE, 0, sizeof(got), got, 0, NULL, NULL));
        for (int i = 0; i < 256; ++i)
        {
            /* Half a code is the widest error that still rounds back to the stored code, so the
               device may approximate the curve within that bound. */
            for (int lane = 0; lane < 3; ++lane)
                CHECK(fabsf(SRGBEncode(got[i * 4 + lane]) * 255.0f - (float)i) <= 0.5f,
                      "sRGB code %d lane %d (view %d): %g", i, lane, asView, got[i * 4 + lane]);
            /* Alpha is stored linearly in sRGB formats, so code 51 must read as 51 / 255 = 0.2 and
               not go through the curve. */
            CHECK(SameFloat(got[i * 4 + 3], i / 255.0f), "sRGB alpha %d (view %d): %g", i, asView, got[i * 4 + 3]);
        }
        clReleaseKernel(kernel);
        clReleaseMemObject(out);
        /* Without a view, `image` is just another name for `stored` and must not be released
           twice. */
        if (image != stored)
            clReleaseMemObject(image);
        clReleaseMemObject(stored);
    }

    /* A read_write image: a write, an image fence, then the read sees it. */
    {
        const cl_image_format format = {CL_RGBA, CL_FLOAT};
        cl_mem image = MakeImage(SHAPE_2D, CL_MEM_READ_WRITE, &format, NULL, &error);
        CHECK(error == CL_SUCCESS, "read_write image: %d", error);
        cl_mem out = clCreateBuffer(context, CL_MEM_WRITE_ONLY, 35 * 16, NULL, &error);
        cl_kernel kernel = Kernel(program, "write_then_read");
        CHECK_CALL(clSetKernelArg(kernel, 0, sizeof(cl_mem), &image));
        CHECK_CALL(clSetKernelArg(kernel, 1, sizeof(cl_mem), &out));
        const size_t global[2] = {7, 5};
        Run(kernel, 2, global);
        float got[35 * 4];
        CHECK_CALL(clEnqueueReadBuffer(queue, out, CL_TRUE, 0, sizeof(got), got, 0, NULL, NULL));
        /* The kernel wrote its own coordinates, so pixel i must read (i % 7, i / 7, 0.5, 1): pixel
           9 gives (2, 1, 0.5, 1). A stale read would show some other value. */
        for (int i = 0; i < 35; ++i)
            CHECK(got[i * 4] == (float)(i % 7) && got[i * 4 + 1] == (float)(i / 7) && got[i * 4 + 2] == 0.5f &&
                      got[i * 4 + 3] == 1.0f,
                  "read_write pixel %d: %g %g %g %g", i, got[i * 4], got[i * 4 + 1], got[i * 4 + 2], got[i * 4 + 3]);
        clReleaseKernel(kernel);
        clReleaseMemObject(out);
        clReleaseMemObject(image);
    }

    /* get_image_* answer the creation values; orders and types are the CL_ enums. */
    {
        const cl_image_format format = {CL_BGRA, CL_UNORM_INT8};
        cl_mem out = clCreateBuffer(context, CL_MEM_READ_WRITE, 9 * sizeof(int), NULL, &error);
        for (int shape = 0; shape < SHAPE_COUNT; ++shape)
        {
            cl_mem image = MakeImage(shape, CL_MEM_READ_ONLY, &format, NULL, &error);
            CHECK(error == CL_SUCCESS, "%s image: %d", shapes[shape].suffix, error);
            char name[32];
            snprintf(name, sizeof(name), "query_%s", shapes[shape].suffix);
            cl_kernel kernel = Kernel(program, name);
            /* Slots 0 to 3 are width, height, depth and array size, 4 to 6 the components of
               get_image_dim, 7 and 8 the channel order and type. Writing zeros for each shape
               clears the previous answers, so slots a kernel does not fill compare as 0. */
            int q[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
            CHECK_CALL(clEnqueueWriteBuffer(queue, out, CL_TRUE, 0, sizeof(q), q, 0, NULL, NULL));
            CHECK_CALL(clSetKernelArg(kernel, 0, sizeof(cl_mem), &image));
            CHECK_CALL(clSetKernelArg(kernel, 1, sizeof(cl_mem), &out));
            const size_t one = 1;
            Run(kernel, 1, &one);
            CHECK_CALL(clEnqueueReadBuffer(queue, out, CL_TRUE, 0, sizeof(q), q, 0, NULL, NULL));
            const int dims = shapes[shape].dims;
            /* Built from the same table the image was made from. For the 2D array this gives {7,
               5, 0, 3, 7, 5, 0, order, type}. */
            int want[9] = {(int)shapes[shape].size[0], 0, 0, 0, 0, 0, 0, CL_BGRA, CL_UNORM_INT8};
            if (dims >= 2)
                want[1] = want[5] = (int)shapes[shape].size[1], want[4] = want[0];
            if (dims == 3)
                want[2] = want[6] = (int)shapes[shape].size[2];
            if (shapes[shape].layerLane >= 0)
                want[3] = (int)shapes[shape].size[dims];
            CHECK(memcmp(q, want, sizeof(q)) == 0, "%s queries: %d %d %d %d %d %d %d %#x %#x", shapes[shape].suffix,
                  q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7], q[8]);
            clReleaseKernel(kernel);
            clReleaseMemObject(image);
        }
        clReleaseMemObject(out);
    }
    clReleaseProgram(program);
}

/* --- what a hostile program does ---------------------------------------------------------------- */

static const char* const kHostileSource =
    "kernel void take(read_only image2d_t img, sampler_t s, global float4* out, read_only image3d_t volume)\n"
    "{ out[0] = read_imagef(img, s, (float2)(0.5f, 0.5f)); }\n"
    "kernel void far(read_only image2d_t img, sampler_t s, global const float4* at, global float4* out,\n"
    "                write_only image2d_t dst)\n"
    "{\n"
    "  size_t n = get_global_id(0);\n"
    "  out[n] = read_imagef(img, s, at[n].xy) + read_imagef(img, s, convert_int2_sat(at[n].xy))\n"
    "         + read_imagef(img, convert_int2_sat(at[n].xy));\n"
    "  write_imagef(dst, convert_int2_sat(at[n].xy), out[n]);\n"
    "}\n"
    "kernel void far_layers(read_only image2d_array_t img, sampler_t s, global const float4* at,\n"
    "                       global float4* out, write_only image2d_array_t dst)\n"
    "{\n"
    "  size_t n = get_global_id(0);\n"
    "  out[n] = read_imagef(img, s, at[n]) + read_imagef(img, convert_int4_sat(at[n]));\n"
    "  write_imagef(dst, convert_int4_sat(at[n]), out[n]);\n"
    "}\n"
    "kernel void far_ui(read_only image2d_t img, sampler_t s, global const float4* at, global float4* out,\n"
    "                   write_only image2d_t dst)\n"
    "{\n"
    "  size_t n = get_global_id(0);\n"
    "  out[n] = convert_float4(read_imageui(img, s, at[n].xy));\n"
    "  write_imageui(dst, convert_int2_sat(at[n].xy), read_imageui(img, s, at[n].xy));\n"
    "}\n";

/* Sets arguments that do not fit the parameters of `take` and expects the exact error from
   clSetKernelArg itself. The kernel is never enqueued, so a refused argument has no later effect
   and the rows do not depend on each other. */
static void ArgumentErrors(void)
{
    cl_program program = Build(kHostileSource, "");
    cl_kernel kernel = Kernel(program, "take");
    cl_int error = CL_SUCCESS;
    const cl_image_format format = {CL_RGBA, CL_FLOAT};
    cl_mem image = MakeImage(SHAPE_2D, CL_MEM_READ_ONLY, &format, NULL, &error);
    cl_mem buffer = clCreateBuffer(context, CL_MEM_READ_WRITE, 64, NULL, &error);
    const SamplerCase c = {0, CL_ADDRESS_CLAMP, CL_FILTER_NEAREST};
    cl_sampler sampler = MakeSampler(&c);
    cl_context other = clCreateContext(NULL, 1, &device, NULL, NULL, &error);
    cl_mem foreign = NULL;
    cl_sampler foreignSampler = NULL;
    {
        /* An image and a sampler that are valid in themselves but belong to another context, so a
           refusal can come only from the context. They are released before that context is. */
        cl_image_desc desc;
        memset(&desc, 0, sizeof(desc));
        desc.image_type = CL_MEM_OBJECT_IMAGE2D;
        desc.image_width = desc.image_height = 4;
        foreign = clCreateImage(other, CL_MEM_READ_ONLY, &format, &desc, NULL, &error);
        const cl_sampler_properties none[] = {0};
        foreignSampler = clCreateSamplerWithProperties(other, none, &error);
    }
    const cl_image_format depthFormat = {CL_DEPTH, CL_FLOAT};
    cl_mem depth = MakeImage(SHAPE_2D, CL_MEM_READ_ONLY, &depthFormat, NULL, &error);
    const cl_mem null = NULL;
    const cl_uint bits = 0x12;

    /* `index` is the parameter of `take`: 0 the 2D image, 1 the sampler, 2 the buffer, 3 the 3D
       image. `what` picks the value from the array in the loop, so the two must be changed
       together. */
    static const struct
    {
        cl_uint index;
        int what; /* the value's object, below */
        size_t size;
        cl_int expected;
    } rows[] = {
        {0, 1, sizeof(cl_mem), CL_INVALID_MEM_OBJECT},  /* a buffer on an image */
        {0, 2, sizeof(cl_mem), CL_INVALID_MEM_OBJECT},  /* another context's image */
        {0, 3, sizeof(cl_mem), CL_INVALID_MEM_OBJECT},  /* a sampler on an image */
        {0, 4, sizeof(cl_mem), CL_INVALID_MEM_OBJECT},  /* no image */
        {0, 0, 4, CL_INVALID_ARG_SIZE},                 /* a short handle */
        {0, 5, sizeof(cl_mem), CL_INVALID_MEM_OBJECT},  /* a depth image on image2d_t */
        {3, 5, sizeof(cl_mem), CL_INVALID_MEM_OBJECT},  /* a depth image on image3d_t */
        {1, 1, sizeof(cl_sampler), CL_INVALID_SAMPLER}, /* a buffer on a sampler */
        {1, 6, sizeof(cl_sampler), CL_INVALID_SAMPLER}, /* another context's sampler */
        {1, 4, sizeof(cl_sampler), CL_INVALID_SAMPLER}, /* no sampler */
        {1, 7, sizeof(cl_uint), CL_INVALID_ARG_SIZE},   /* sampler bits */
        {2, 0, sizeof(cl_mem), CL_INVALID_MEM_OBJECT},  /* an image on a buffer */
        {2, 2, sizeof(cl_mem), CL_INVALID_MEM_OBJECT},  /* another context's image on a buffer */
        {2, 8, sizeof(cl_mem), CL_INVALID_MEM_OBJECT},  /* a sampler on a buffer */
    };
    for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); ++i)
    {
        /* The order defines `what`: 0 image, 1 buffer, 2 foreign image, 3 sampler, 4 null handle,
           5 depth image, 6 foreign sampler, 7 raw bits, 8 the sampler again. Each entry is the
           address of a handle because clSetKernelArg takes a pointer to the value. */
        const void* values[] = {&image, &buffer, &foreign, &sampler, &null, &depth, &foreignSampler, &bits, &sampler};
        error = clSetKernelArg(kernel, rows[i].index, rows[i].size, values[rows[i].what]);
        CHECK(error == rows[i].expected, "argument row %zu: %d, not %d", i, error, rows[i].expected);
    }
    clReleaseMemObject(depth);
    clReleaseSampler(foreignSampler);
    clReleaseMemObject(foreign);
    clReleaseContext(other);
    clReleaseSampler(sampler);
    clReleaseMemObject(buffer);
    clReleaseMemObject(image);
    clReleaseKernel(kernel);
    clReleaseProgram(program);
}

/* Coordinates far outside the image, NaN and infinities under every sampler,
 * writes outside it: any value where the standard leaves it undefined, the
 * edge or border where it does not, and nothing outside the image touched. */
static void FarCoordinatesStayInside(void)
{
    cl_program program = Build(kHostileSource, "");
    cl_int error = CL_SUCCESS;
    /* Chosen around the limits of a float to int conversion: 2147483648 is one above INT_MAX and
       -2147483904 is the next float below INT_MIN. The small values 7.5, -0.5 and -3 lie just
       beside the image. */
    static const float far[] = {1e30f, -1e30f, 2147483648.0f, -2147483904.0f, INFINITY, -INFINITY, NAN, 7.5f,
                                -0.5f, 4e9f, 16777217.0f, -3.0f};
    const int count = (int)(sizeof(far) / sizeof(far[0]));
    float at[SAMPLES * 4], got[SAMPLES * 4];
    /* Each lane walks the table with its own stride, so the lanes combine different values: sample
       0 takes entries 0 to 3, sample 1 takes entries 1, 3, 5 and 7. */
    for (int i = 0; i < SAMPLES; ++i)
        for (int lane = 0; lane < 4; ++lane)
            at[i * 4 + lane] = far[(i * (lane + 1) + lane) % count];
    const cl_image_format format = {CL_RGBA, CL_FLOAT};
    float texels[7 * 5 * 3 * 4];
    /* With 1 in each channel, any read that lands inside the image returns 1, so the expected sum
       needs no knowledge of which texel was hit. */
    for (int i = 0; i < 7 * 5 * 3 * 4; ++i)
        texels[i] = 1.0f;
    /* Runs over exactly the 2D and 2D array shapes. The texel array is sized for the three layers;
       the plain 2D image uses its first 35 pixels. */
    for (int shape = SHAPE_2D; shape <= SHAPE_2D_ARRAY; ++shape)
    {
        cl_kernel kernel = Kernel(program, shape == SHAPE_2D ? "far" : "far_layers");
        cl_mem image = MakeImage(shape, CL_MEM_READ_ONLY, &format, texels, &error);
        cl_mem dst = MakeImage(shape, CL_MEM_WRITE_ONLY, &format, NULL, &error);
        cl_mem coords = clCreateBuffer(context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, sizeof(at), at, &error);
        cl_mem out = clCreateBuffer(context, CL_MEM_WRITE_ONLY, sizeof(got), NULL, &error);
        for (size_t s = 0; s < SAMPLER_COUNT; ++s)
        {
            cl_sampler sampler = MakeSampler(&kSamplers[s]);
            CHECK_CALL(clSetKernelArg(kernel, 0, sizeof(cl_mem), &image));
            CHECK_CALL(clSetKernelArg(kernel, 1, sizeof(cl_sampler), &sampler));
            CHECK_CALL(clSetKernelArg(kernel, 2, sizeof(cl_mem), &coords));
            CHECK_CALL(clSetKernelArg(kernel, 3, sizeof(cl_mem), &out));
            CHECK_CALL(clSetKernelArg(kernel, 4, sizeof(cl_mem), &dst));
            const size_t global = SAMPLES;
            Run(kernel, 1, &global);
            CHECK_CALL(clEnqueueReadBuffer(queue, out, CL_TRUE, 0, sizeof(got), got, 0, NULL, NULL));
            /* This sampler has a defined answer for each number, so its sums can be checked: `far`
               adds three reads and must give 3, `far_layers` adds two and must give 2. The sums
               include the read without a sampler, which therefore has to return a texel too. NaN
               in x or y is left out. With the other samplers the kernel just has to finish. */
            if (kSamplers[s].addressing == CL_ADDRESS_CLAMP_TO_EDGE && kSamplers[s].filter == CL_FILTER_NEAREST &&
                !kSamplers[s].normalized)
                for (int i = 0; i < SAMPLES; ++i)
                    if (!isnan(at[i * 4]) && !isnan(at[i * 4 + 1]))
                        CHECK(got[i * 4] == (shape == SHAPE_2D ? 3.0f : 2.0f), "clamped to the edge at (%g, %g): %g",
                              at[i * 4], at[i * 4 + 1], got[i * 4]);
            clReleaseSampler(sampler);
        }
        clReleaseMemObject(out);
        clReleaseMemObject(coords);
        clReleaseMemObject(dst);
        clReleaseMemObject(image);
        clReleaseKernel(kernel);
    }
    clReleaseProgram(program);
}

/* Samplers the standard gives no results for (repeating unnormalized
 * coordinates, linear filtering of an integer image) answer some value and
 * touch nothing: writes far outside an image over a sub-buffer leave every
 * byte of the parent outside the image as it was. */
static void UndefinedSamplingStaysInside(void)
{
    cl_program program = Build(kHostileSource, "");
    cl_int error = CL_SUCCESS;
    static const float far[] = {1e30f, -1e30f, 2147483648.0f, INFINITY, -INFINITY, NAN, 8.5f, -0.5f, 4e9f, -3.0f};
    /* The index mixes a step of 7 with one extra per sample, so neighbouring lanes and samples
       differ: sample 0 takes entries 0, 7, 4 and 1, sample 1 starts at entry 9. */
    float at[SAMPLES * 4], got[SAMPLES * 4];
    for (int i = 0; i < SAMPLES * 4; ++i)
        at[i] = far[(i * 7 + i / 4) % (int)(sizeof(far) / sizeof(far[0]))];
    /* An 8x5 image whose storage is bytes 128 to 767 of a 4 KiB buffer. */
    unsigned char guard[4096];
    memset(guard, 0xAB, sizeof(guard));
    cl_mem parent = clCreateBuffer(context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, sizeof(guard), guard, &error);
    /* The image takes 8 * 5 pixels of 16 bytes, 640 in all, which leaves guard bytes before and
       after it. The origin of a sub-buffer must respect the device's base address alignment, so
       the offset cannot be chosen freely. */
    const cl_buffer_region window = {128, 8 * 5 * 16};
    cl_mem sub = clCreateSubBuffer(parent, 0, CL_BUFFER_CREATE_TYPE_REGION, &window, &error);
    CHECK(error == CL_SUCCESS, "sub-buffer: %d", error);
    /* Pairs a channel type with the kernel whose read and write calls suit it. Both give 16-byte
       pixels in RGBA, so either image fills the same window. */
    static const struct
    {
        cl_channel_type type;
        const char* kernel;
    } images[] = {{CL_FLOAT, "far"}, {CL_UNSIGNED_INT32, "far_ui"}};
    /* The unnormalized repeating modes have no defined result for either image. The two linear
       entries at the end matter for the integer image, which has no defined linear filtering. A
       runtime may refuse a combination when the sampler is created. */
    static const SamplerCase undefined[] = {
        {0, CL_ADDRESS_REPEAT, CL_FILTER_NEAREST},          {0, CL_ADDRESS_REPEAT, CL_FILTER_LINEAR},
        {0, CL_ADDRESS_MIRRORED_REPEAT, CL_FILTER_NEAREST}, {0, CL_ADDRESS_MIRRORED_REPEAT, CL_FILTER_LINEAR},
        {1, CL_ADDRESS_CLAMP, CL_FILTER_LINEAR},            {0, CL_ADDRESS_NONE, CL_FILTER_LINEAR},
    };
    for (size_t k = 0; k < sizeof(images) / sizeof(images[0]); ++k)
    {
        const cl_image_format format = {CL_RGBA, images[k].type};
        cl_image_desc desc;
        memset(&desc, 0, sizeof(desc));
        desc.image_type = CL_MEM_OBJECT_IMAGE2D;
        desc.image_width = 8;
        desc.image_height = 5;
        /* Puts the image straight over the sub-buffer's bytes, so a stray write next to the image
           would land in the parent buffer, where the host can see it. */
        desc.mem_object = sub;
        cl_mem dst = clCreateImage(context, CL_MEM_READ_WRITE, &format, &desc, NULL, &error);
        CHECK(error == CL_SUCCESS, "image over the sub-buffer: %d", error);
        cl_mem image = MakeImage(SHAPE_2D, CL_MEM_READ_ONLY, &format, NULL, &error);
        cl_mem coords = clCreateBuffer(context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, sizeof(at), at, &error);
        cl_mem out = clCreateBuffer(context, CL_MEM_WRITE_ONLY, sizeof(got), NULL, &error);
        cl_kernel kernel = Kernel(program, images[k].kernel);
        for (size_t s = 0; s < sizeof(undefined) / sizeof(undefined[0]); ++s)
        {
            const cl_sampler_properties properties[] = {
                CL_SAMPLER_NORMALIZED_COORDS, (cl_sampler_properties)undefined[s].normalized,
                CL_SAMPLER_ADDRESSING_MODE, undefined[s].addressing, CL_SAMPLER_FILTER_MODE, undefined[s].filter, 0};
            cl_sampler sampler = clCreateSamplerWithProperties(context, properties, &error);
            if (!sampler)
                continue; /* refused at creation: nothing to sample with */
            CHECK_CALL(clSetKernelArg(kernel, 0, sizeof(cl_mem), &image));
            CHECK_CALL(clSetKernelArg(kernel, 1, sizeof(cl_sampler), &sampler));
            CHECK_CALL(clSetKernelArg(kernel, 2, sizeof(cl_mem), &coords));
            CHECK_CALL(clSetKernelArg(kernel, 3, sizeof(cl_mem), &out));
            CHECK_CALL(clSetKernelArg(kernel, 4, sizeof(cl_mem), &dst));
            const size_t global = SAMPLES;
            Run(kernel, 1, &global);
            clReleaseSampler(sampler);
        }
        unsigned char after[4096];
        CHECK_CALL(clEnqueueReadBuffer(queue, parent, CL_TRUE, 0, sizeof(after), after, 0, NULL, NULL));
        int outside = 0;
        /* Bytes 128 to 767 belong to the image and may hold anything. The parent is not reset
           between the two kernels, so the second count covers both. */
        for (size_t i = 0; i < sizeof(after); ++i)
            outside += (i < 128 || i >= 128 + 8 * 5 * 16) && after[i] != 0xAB;
        CHECK(outside == 0, "%s: %d bytes outside the image changed", images[k].kernel, outside);
        clReleaseKernel(kernel);
        clReleaseMemObject(out);
        clReleaseMemObject(coords);
        clReleaseMemObject(image);
        clReleaseMemObject(dst);
    }
    clReleaseMemObject(sub);
    clReleaseMemObject(parent);
    clReleaseProgram(program);
}

/* An image released while a kernel that reads it waits in the queue: the
 * kernel still reads it. */
static void ReleasedWhileQueued(void)
{
    cl_program program = Build(kCopySource, "");
    cl_kernel kernel = Kernel(program, "copy_2d");
    cl_int error = CL_SUCCESS;
    const cl_image_format format = {CL_RGBA, CL_UNSIGNED_INT8};
    unsigned char pixels[7 * 5 * 4];
    for (int i = 0; i < 140; ++i)
        pixels[i] = (unsigned char)(i * 3);
    cl_mem src = MakeImage(SHAPE_2D, CL_MEM_READ_ONLY, &format, pixels, &error);
    cl_mem dst = MakeImage(SHAPE_2D, CL_MEM_READ_WRITE, &format, NULL, &error);
    cl_mem f = clCreateBuffer(context, CL_MEM_READ_WRITE, 35 * 16, NULL, &error);
    cl_mem n = clCreateBuffer(context, CL_MEM_READ_WRITE, 35 * 16, NULL, &error);
    /* Selects the unsigned integer path of copy_2d, which matches the image's channel type. */
    const int kind = 2;
    CHECK_CALL(clSetKernelArg(kernel, 0, sizeof(cl_mem), &src));
    CHECK_CALL(clSetKernelArg(kernel, 1, sizeof(cl_mem), &dst));
    CHECK_CALL(clSetKernelArg(kernel, 2, sizeof(cl_mem), &f));
    CHECK_CALL(clSetKernelArg(kernel, 3, sizeof(cl_mem), &n));
    CHECK_CALL(clSetKernelArg(kernel, 4, sizeof(int), &kind));
    /* Holds the kernel back until the host says so, which makes sure that the releases below
       happen while it is still waiting. */
    cl_event gate = clCreateUserEvent(context, &error);
    const size_t global[3] = {7, 5, 1};
    cl_event done = NULL;
    /* Enqueued directly and not through Run, whose clFinish would wait for the gate that this same
       thread opens further down. */
    CHECK_CALL(clEnqueueNDRangeKernel(queue, kernel, 3, NULL, global, NULL, 1, &gate, &done));
    /* Drops the application's last references while the command is pending, so the queued command
       itself has to keep the image and the kernel alive. These must stay ahead of opening the
       gate, or the kernel could finish first and the test would show nothing. */
    CHECK_CALL(clReleaseMemObject(src));
    CHECK_CALL(clReleaseKernel(kernel));
    CHECK_CALL(clSetUserEventStatus(gate, CL_COMPLETE));
    CHECK_CALL(clWaitForEvents(1, &done));
    cl_int status = 1;
    CHECK_CALL(clGetEventInfo(done, CL_EVENT_COMMAND_EXECUTION_STATUS, sizeof(status), &status, NULL));
    /* A command that ends abnormally has a negative status here, so this tells a kernel that
       failed from one that ran but copied other bytes. */
    CHECK(status == CL_COMPLETE, "the kernel ended with %d", status);
    unsigned char copied[7 * 5 * 4];
    ReadAll(dst, SHAPE_2D, copied);
    CHECK(memcmp(copied, pixels, sizeof(pixels)) == 0, "the kernel did not read the released image");
    clReleaseEvent(done);
    clReleaseEvent(gate);
    clReleaseMemObject(n);
    clReleaseMemObject(f);
    clReleaseMemObject(dst);
    clReleaseProgram(program);
}

/* The kernels of the SPIR-V fixture, as OpenCL C. */
static const char* const kSpirvSource =
    "__constant sampler_t kEdge = CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP_TO_EDGE | CLK_FILTER_NEAREST;\n"
    "kernel void sample_2d(read_only image2d_t img, sampler_t s, global const float4* at, global float4* out)\n"
    "{ size_t n = get_global_id(0); out[n] = read_imagef(img, s, at[n].xy); }\n"
    "kernel void sample_2d_constant(read_only image2d_t img, global const float4* at, global float4* out)\n"
    "{ size_t n = get_global_id(0); out[n] = read_imagef(img, kEdge, at[n].xy); }\n"
    "kernel void copy_2d(read_only image2d_t src, write_only image2d_t dst, global int* q)\n"
    "{ int2 c = (int2)(get_global_id(0), get_global_id(1));\n"
    "  write_imagef(dst, c, read_imagef(src, c));\n"
    "  if (c.x == 0 && c.y == 0) { q[0] = get_image_width(src); q[1] = get_image_height(dst);\n"
    "    q[2] = get_image_channel_order(src); q[3] = get_image_channel_data_type(dst); } }\n";

/* What one program's three kernels give for fixed inputs. */
static void RunSpirvKernels(cl_program program, float* sampled, float* constant, unsigned char* copied, int* q)
{
    /* Called once per program. The fixed pixels and the reset of the random state below give both
       calls the same input, so the caller can compare the outputs bit for bit. */
    cl_int error = CL_SUCCESS;
    const cl_image_format format = {CL_BGRA, CL_UNORM_INT8};
    unsigned char pixels[7 * 5 * 4];
    for (int i = 0; i < 140; ++i)
        pixels[i] = (unsigned char)(i * 7);
    cl_mem image = MakeImage(SHAPE_2D, CL_MEM_READ_ONLY, &format, pixels, &error);
    cl_mem dst = MakeImage(SHAPE_2D, CL_MEM_WRITE_ONLY, &format, NULL, &error);
    float at[SAMPLES * 4];
    memset(at, 0, sizeof(at));
    /* Restarts the random sequence. Without it the second program would get other coordinates than
       the first, and the comparison would fail for a reason that has nothing to do with the
       kernels. */
    seed = 99;
    const SamplerCase linear = {1, CL_ADDRESS_MIRRORED_REPEAT, CL_FILTER_LINEAR};
    for (int i = 0; i < SAMPLES; ++i)
        at[i * 4] = Coordinate(&linear, 7), at[i * 4 + 1] = Coordinate(&linear, 5);
    cl_sampler sampler = MakeSampler(&linear);
    cl_kernel kernel = Kernel(program, "sample_2d");
    SampleOnDevice(kernel, image, sampler, at, sampled);
    clReleaseKernel(kernel);
    /* The constant sampler takes unnormalized coordinates, so the normalized ones are stretched
       into texel units that cover the 7x5 image and reach beyond its edges: 0.5 becomes x = 3 or y
       = 2.5. */
    for (int i = 0; i < SAMPLES; ++i)
        at[i * 4] = 12.0f * at[i * 4] - 3.0f, at[i * 4 + 1] = 9.0f * at[i * 4 + 1] - 2.0f;
    kernel = Kernel(program, "sample_2d_constant");
    SampleOnDevice(kernel, image, NULL, at, constant);
    clReleaseKernel(kernel);
    kernel = Kernel(program, "copy_2d");
    cl_mem queries = clCreateBuffer(context, CL_MEM_WRITE_ONLY, 4 * sizeof(int), NULL, &error);
    CHECK_CALL(clSetKernelArg(kernel, 0, sizeof(cl_mem), &image));
    CHECK_CALL(clSetKernelArg(kernel, 1, sizeof(cl_mem), &dst));
    CHECK_CALL(clSetKernelArg(kernel, 2, sizeof(cl_mem), &queries));
    const size_t global[2] = {7, 5};
    Run(kernel, 2, global);
    ReadAll(dst, SHAPE_2D, copied);
    CHECK_CALL(clEnqueueReadBuffer(queue, queries, CL_TRUE, 0, 4 * sizeof(int), q, 0, NULL, NULL));
    /* An 8-bit code read as code / 255 and written back must give the same code, so the copy can
       be compared by bytes. This is checked for each program on its own, before the two are
       compared. */
    CHECK(memcmp(copied, pixels, sizeof(pixels)) == 0, "the copy differs from the image");
    clReleaseKernel(kernel);
    clReleaseMemObject(queries);
    clReleaseSampler(sampler);
    clReleaseMemObject(dst);
    clReleaseMemObject(image);
}

/* Builds the module and the equivalent source, runs both through RunSpirvKernels and compares
   them. A module that cannot be opened or built is reported and ends this group alone. The module
   must provide kernels with the names and parameters used in kSpirvSource. */
static void SpirvMatchesSource(const char* path)
{
    FILE* file = fopen(path, "rb");
    CHECK(file != NULL, "cannot open %s", path);
    if (!file)
        return;
    /* The module is read with a single fread, so the file has to fit into this array; `size` is
       the number of bytes really read. */
    unsigned char il[65536];
    const size_t size = fread(il, 1, sizeof(il), file);
    fclose(file);
    cl_int error = CL_SUCCESS;
    cl_program fromIL = clCreateProgramWithIL(context, il, size, &error);
    CHECK(error == CL_SUCCESS, "program from IL: %d", error);
    error = clBuildProgram(fromIL, 1, &device, "", NULL, NULL);
    if (error != CL_SUCCESS)
    {
        char log[16384] = "";
        clGetProgramBuildInfo(fromIL, device, CL_PROGRAM_BUILD_LOG, sizeof(log), log, NULL);
        CHECK(0, "IL build: %d\n%s", error, log);
        clReleaseProgram(fromIL);
        return;
    }
    cl_program fromSource = Build(kSpirvSource, "-cl-std=CL2.0");
    /* Index 0 holds the results of the module, index 1 those of the source. */
    static float sampled[2][SAMPLES * 4], constant[2][SAMPLES * 4];
    static unsigned char copied[2][7 * 5 * 4];
    int q[2][4];
    RunSpirvKernels(fromIL, sampled[0], constant[0], copied[0], q[0]);
    RunSpirvKernels(fromSource, sampled[1], constant[1], copied[1], q[1]);
    /* Compared by bits, without the tolerance used against the host model: both programs should
       reach the same sampling code with the same input. */
    CHECK(memcmp(sampled[0], sampled[1], sizeof(sampled[0])) == 0, "the sampler argument reads differ");
    CHECK(memcmp(constant[0], constant[1], sizeof(constant[0])) == 0, "the constant sampler reads differ");
    /* Width, height, channel order and channel type as the image was created. Both programs are
       checked against these values, because two equal but wrong answers would pass a mere
       comparison of the two. */
    const int want[4] = {7, 5, CL_BGRA, CL_UNORM_INT8};
    CHECK(memcmp(q[0], want, sizeof(want)) == 0 && memcmp(q[1], want, sizeof(want)) == 0,
          "queries: %d %d %#x %#x from IL, %d %d %#x %#x from source", q[0][0], q[0][1], q[0][2], q[0][3], q[1][0],
          q[1][1], q[1][2], q[1][3]);
    clReleaseProgram(fromSource);
    clReleaseProgram(fromIL);
}

/* Sets up the shared objects, runs the groups and reports the number of failed checks. The SPIR-V
   comparison runs only when a module path is given, so the other groups can be run without the
   fixture. */
int main(int argc, char** argv)
{
    cl_platform_id platform = NULL;
    cl_uint platforms = 0;
    if (clGetPlatformIDs(1, &platform, &platforms) != CL_SUCCESS || platforms == 0)
    {
        fprintf(stderr, "FAILED: no platform through the loader\n");
        return 1;
    }
    /* Takes the first device of any type from the first platform, and all groups run on that one. */
    CHECK_CALL(clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, 1, &device, NULL));
    cl_int error = CL_SUCCESS;
    context = clCreateContext(NULL, 1, &device, NULL, NULL, &error);
    CHECK(error == CL_SUCCESS, "context: %d", error);
    queue = clCreateCommandQueueWithProperties(context, device, NULL, &error);
    CHECK(error == CL_SUCCESS, "queue: %d", error);
    /* Stops here because each group below creates its objects through these two handles. */
    if (!context || !queue)
        return 1;

    /* Each group releases what it creates, but the random state carries over: moving or dropping a
       group gives the later ones other pixels and coordinates. The checks do not depend on
       particular values. */
    EveryFormatReadsAndCopies();
    KernelWritesMatchFills();
    SamplersFollowTheStandard();
    SamplerSpecialCases();
    SRGBReadWriteAndQueries();
    ArgumentErrors();
    FarCoordinatesStayInside();
    UndefinedSamplingStaysInside();
    ReleasedWhileQueued();
    if (argc > 1)
        SpirvMatchesSource(argv[1]);

    clReleaseCommandQueue(queue);
    clReleaseContext(context);
    if (failures)
        fprintf(stderr, "%d check(s) failed\n", failures);
    /* The count is reduced to 0 or 1, since an exit status is commonly cut to 8 bits and a count
       of 256 would then look like success. */
    return failures ? 1 : 0;
}

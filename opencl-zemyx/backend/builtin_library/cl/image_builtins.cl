// Image built-ins: read_image*, write_image* and get_image_*.
//
// A kernel's image is a pointer to the record the image service fills for
// it, and a sampler carries its bits (normalized coordinates, addressing
// mode, filter). The built-ins only index the record: the callbacks in its
// tables (the library-kernels program) transform coordinates, sample,
// convert and write for the image's format. Unfiltered reads without a
// sampler use the entry of sampler 0x10 (unnormalized, no addressing,
// nearest), whose read clamps the coordinate to the image; no call reaches
// memory outside the image, whatever its coordinates and sampler.
//
// Written over Clang's image and sampler types. The library build lowers
// them as kernels see them (images to pointers to global memory, samplers to
// pointers to constant memory) and replaces each call of the two helpers
// below by the pointer, or the sampler's bits, it is given.
#include "bif.h"

#pragma OPENCL EXTENSION __cl_clang_function_pointers : enable

/// The record of an image, as the image service lays it out.
typedef struct
{
    uint dimCount;
    uint reserved0;
    ulong pitch[2];
    uint order;
    uint type;
    __global uchar* data;
    uint elementSize;
    uint reserved1;
    ulong transforms[64];
    ulong intReads[64];
    ulong floatReads[64];
    ulong soaReads[3][64];
    ulong writes[4];
    uint4 largest;
    uint4 size;
    uint elementSizeCopy;
    uint rowPitch32;
    uint slicePitch32;
    uint reserved2;
    float4 sizeAsFloat;
    int arraySize;
    uint dimMask;
} image_record;

typedef __global const image_record* IMG;

typedef int4 (*nearest_transform)(IMG, float4);
typedef float4 (*linear_transform)(IMG, float4, int4*, int4*);
typedef float4 (*nearest_read_f)(IMG, int4);
typedef int4 (*nearest_read_i)(IMG, int4);
typedef float4 (*linear_read_f)(IMG, int4, int4, float4);
typedef int4 (*linear_read_i)(IMG, int4, int4, float4);
typedef void (*write_f)(IMG, int4, float4);
typedef void (*write_i)(IMG, int4, int4);

/// The sampler entry of reads without a sampler.
#define UNSAMPLED (CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_NONE | CLK_FILTER_NEAREST)

// --- the two helpers the library build replaces -----------------------------

#define RECORD_OF(T)                                                                               \
    IMG OVL zemyx_image_record(read_only T);                                                       \
    IMG OVL zemyx_image_record(write_only T);                                                      \
    IMG OVL zemyx_image_record(read_write T);
RECORD_OF(image1d_t)
RECORD_OF(image1d_buffer_t)
RECORD_OF(image1d_array_t)
RECORD_OF(image2d_t)
RECORD_OF(image2d_array_t)
RECORD_OF(image2d_depth_t)
RECORD_OF(image2d_array_depth_t)
RECORD_OF(image3d_t)

uint zemyx_sampler_bits(sampler_t);

// --- coordinates ---------------------------------------------------------------

BIF_INLINE int4 wide(int c) { return (int4)(c, 0, 0, 0); }
BIF_INLINE int4 wide(int2 c) { return (int4)(c, 0, 0); }
BIF_INLINE int4 wide(int4 c) { return c; }
BIF_INLINE float4 wide(float c) { return (float4)(c, 0.0f, 0.0f, 0.0f); }
BIF_INLINE float4 wide(float2 c) { return (float4)(c, 0.0f, 0.0f); }
BIF_INLINE float4 wide(float4 c) { return c; }

/// The layer of an array image: the nearest to the coordinate, clamped to
/// the array (NaN reads layer 0).
BIF_INLINE int layer_of(IMG img, float w) { return clamp(convert_int_sat_rte(w), 0, img->arraySize - 1); }
BIF_INLINE int layer_of(IMG img, int w) { return clamp(w, 0, img->arraySize - 1); }

/// Sample coordinates for the callbacks: the lanes of the image's `dims`
/// dimensions, then, for an array (`layer` not negative), its layer; the
/// other lanes 0.
BIF_INLINE int4 place(int4 c, int dims, int layer)
{
    const int4 lane = (int4)(0, 1, 2, 3);
    c = select((int4)0, c, lane < dims);
    return layer >= 0 ? select(c, (int4)layer, lane == dims) : c;
}

// --- reads and writes through the tables ----------------------------------------

BIF_INLINE float4 sampled_f(IMG img, uint s, float4 coord, int dims, int layer)
{
    s &= 63;
    if (s & CLK_FILTER_LINEAR)
    {
        int4 i0 = 0, i1 = 0;
        const float4 f = ((linear_transform)img->transforms[s])(img, coord, &i0, &i1);
        return ((linear_read_f)img->floatReads[s])(img, place(i0, dims, layer), place(i1, dims, layer), f);
    }
    const int4 i = ((nearest_transform)img->transforms[s])(img, coord);
    return ((nearest_read_f)img->floatReads[s])(img, place(i, dims, layer));
}

BIF_INLINE int4 sampled_i(IMG img, uint s, float4 coord, int dims, int layer)
{
    s &= 63;
    if (s & CLK_FILTER_LINEAR)
    {
        // The standard leaves linear filtering of integer images undefined;
        // the transform still gets somewhere to write its samples.
        int4 i0 = 0, i1 = 0;
        const float4 f = ((linear_transform)img->transforms[s])(img, coord, &i0, &i1);
        return ((linear_read_i)img->intReads[s])(img, place(i0, dims, layer), place(i1, dims, layer), f);
    }
    const int4 i = ((nearest_transform)img->transforms[s])(img, coord);
    return ((nearest_read_i)img->intReads[s])(img, place(i, dims, layer));
}

BIF_INLINE float4 unsampled_f(IMG img, int4 coord) { return ((nearest_read_f)img->floatReads[UNSAMPLED])(img, coord); }
BIF_INLINE int4 unsampled_i(IMG img, int4 coord) { return ((nearest_read_i)img->intReads[UNSAMPLED])(img, coord); }
BIF_INLINE void store_f(IMG img, int4 coord, float4 colour) { ((write_f)img->writes[0])(img, coord, colour); }
BIF_INLINE void store_i(IMG img, int4 coord, int4 colour) { ((write_i)img->writes[0])(img, coord, colour); }

// --- read_image* ------------------------------------------------------------------
//
// R: result kind (f, i, ui, h); T: image type; D: dimensions; CI, CF: integer and
// float coordinate types; L: lane of the layer for arrays, -1 otherwise.

#define LAYER_F(L, c) ((L) < 0 ? -1 : layer_of(img, wide(c)[(L) < 0 ? 0 : (L)]))

#define READS_F(T, D, CI, CF, L)                                                                   \
    OVL float4 read_imagef(read_only T image, sampler_t s, CF c)                                   \
    {                                                                                              \
        IMG img = zemyx_image_record(image);                                                       \
        return sampled_f(img, zemyx_sampler_bits(s), wide(c), D, LAYER_F(L, c));                   \
    }                                                                                              \
    OVL float4 read_imagef(read_only T image, sampler_t s, CI c)                                   \
    {                                                                                              \
        IMG img = zemyx_image_record(image);                                                       \
        return sampled_f(img, zemyx_sampler_bits(s), convert_float4(wide(c)), D, LAYER_F(L, c));   \
    }                                                                                              \
    OVL half4 read_imageh(read_only T image, sampler_t s, CF c) { return convert_half4(read_imagef(image, s, c)); } \
    OVL half4 read_imageh(read_only T image, sampler_t s, CI c) { return convert_half4(read_imagef(image, s, c)); } \
    OVL int4 read_imagei(read_only T image, sampler_t s, CF c)                                     \
    {                                                                                              \
        IMG img = zemyx_image_record(image);                                                       \
        return sampled_i(img, zemyx_sampler_bits(s), wide(c), D, LAYER_F(L, c));                   \
    }                                                                                              \
    OVL int4 read_imagei(read_only T image, sampler_t s, CI c)                                     \
    {                                                                                              \
        IMG img = zemyx_image_record(image);                                                       \
        return sampled_i(img, zemyx_sampler_bits(s), convert_float4(wide(c)), D, LAYER_F(L, c));   \
    }                                                                                              \
    OVL uint4 read_imageui(read_only T image, sampler_t s, CF c) { return as_uint4(read_imagei(image, s, c)); } \
    OVL uint4 read_imageui(read_only T image, sampler_t s, CI c) { return as_uint4(read_imagei(image, s, c)); }

#define UNSAMPLED_READS(ACCESS, T, CI)                                                             \
    OVL float4 read_imagef(ACCESS T image, CI c) { return unsampled_f(zemyx_image_record(image), wide(c)); } \
    OVL half4 read_imageh(ACCESS T image, CI c) { return convert_half4(read_imagef(image, c)); }    \
    OVL int4 read_imagei(ACCESS T image, CI c) { return unsampled_i(zemyx_image_record(image), wide(c)); } \
    OVL uint4 read_imageui(ACCESS T image, CI c) { return as_uint4(read_imagei(image, c)); }

#define DEPTH_READS(T, D, CI, CF, L)                                                               \
    OVL float read_imagef(read_only T image, sampler_t s, CF c)                                    \
    {                                                                                              \
        IMG img = zemyx_image_record(image);                                                       \
        return sampled_f(img, zemyx_sampler_bits(s), wide(c), D, LAYER_F(L, c)).x;                 \
    }                                                                                              \
    OVL float read_imagef(read_only T image, sampler_t s, CI c)                                    \
    {                                                                                              \
        IMG img = zemyx_image_record(image);                                                       \
        return sampled_f(img, zemyx_sampler_bits(s), convert_float4(wide(c)), D, LAYER_F(L, c)).x; \
    }                                                                                              \
    OVL float read_imagef(read_only T image, CI c) { return unsampled_f(zemyx_image_record(image), wide(c)).x; } \
    OVL float read_imagef(read_write T image, CI c) { return unsampled_f(zemyx_image_record(image), wide(c)).x; }

READS_F(image1d_t, 1, int, float, -1)
READS_F(image1d_array_t, 1, int2, float2, 1)
READS_F(image2d_t, 2, int2, float2, -1)
READS_F(image2d_array_t, 2, int4, float4, 2)
READS_F(image3d_t, 3, int4, float4, -1)
DEPTH_READS(image2d_depth_t, 2, int2, float2, -1)
DEPTH_READS(image2d_array_depth_t, 2, int4, float4, 2)

#define UNSAMPLED_BOTH(T, CI) UNSAMPLED_READS(read_only, T, CI) UNSAMPLED_READS(read_write, T, CI)
UNSAMPLED_BOTH(image1d_t, int)
UNSAMPLED_BOTH(image1d_buffer_t, int)
UNSAMPLED_BOTH(image1d_array_t, int2)
UNSAMPLED_BOTH(image2d_t, int2)
UNSAMPLED_BOTH(image2d_array_t, int4)
UNSAMPLED_BOTH(image3d_t, int4)

// --- write_image* -------------------------------------------------------------------

#define WRITES(ACCESS, T, CI)                                                                      \
    OVL void write_imagef(ACCESS T image, CI c, float4 colour) { store_f(zemyx_image_record(image), wide(c), colour); } \
    OVL void write_imageh(ACCESS T image, CI c, half4 colour) { store_f(zemyx_image_record(image), wide(c), convert_float4(colour)); } \
    OVL void write_imagei(ACCESS T image, CI c, int4 colour) { store_i(zemyx_image_record(image), wide(c), colour); } \
    OVL void write_imageui(ACCESS T image, CI c, uint4 colour) { store_i(zemyx_image_record(image), wide(c), as_int4(colour)); }

#define DEPTH_WRITES(ACCESS, T, CI)                                                                \
    OVL void write_imagef(ACCESS T image, CI c, float depth)                                       \
    {                                                                                              \
        store_f(zemyx_image_record(image), wide(c), (float4)(depth, 0.0f, 0.0f, 0.0f));            \
    }

#define WRITES_BOTH(T, CI) WRITES(write_only, T, CI) WRITES(read_write, T, CI)
WRITES_BOTH(image1d_t, int)
WRITES_BOTH(image1d_buffer_t, int)
WRITES_BOTH(image1d_array_t, int2)
WRITES_BOTH(image2d_t, int2)
WRITES_BOTH(image2d_array_t, int4)
WRITES_BOTH(image3d_t, int4)
DEPTH_WRITES(write_only, image2d_depth_t, int2)
DEPTH_WRITES(read_write, image2d_depth_t, int2)
DEPTH_WRITES(write_only, image2d_array_depth_t, int4)
DEPTH_WRITES(read_write, image2d_array_depth_t, int4)

// --- get_image_* ---------------------------------------------------------------------

#define QUERIES(ACCESS, T)                                                                         \
    OVL int get_image_width(ACCESS T image) { return (int)zemyx_image_record(image)->size.x; }     \
    OVL int get_image_channel_data_type(ACCESS T image) { return (int)zemyx_image_record(image)->type; } \
    OVL int get_image_channel_order(ACCESS T image) { return (int)zemyx_image_record(image)->order; }
#define HEIGHT(ACCESS, T)                                                                          \
    OVL int get_image_height(ACCESS T image) { return (int)zemyx_image_record(image)->size.y; }
#define ARRAY_SIZE(ACCESS, T)                                                                      \
    OVL size_t get_image_array_size(ACCESS T image) { return (size_t)zemyx_image_record(image)->arraySize; }
#define DIM2(ACCESS, T)                                                                            \
    OVL int2 get_image_dim(ACCESS T image) { return as_int2(zemyx_image_record(image)->size.xy); }

#define FOR_ACCESS(M, T) M(read_only, T) M(write_only, T) M(read_write, T)

FOR_ACCESS(QUERIES, image1d_t)
FOR_ACCESS(QUERIES, image1d_buffer_t)
FOR_ACCESS(QUERIES, image1d_array_t)
FOR_ACCESS(QUERIES, image2d_t)
FOR_ACCESS(QUERIES, image2d_array_t)
FOR_ACCESS(QUERIES, image2d_depth_t)
FOR_ACCESS(QUERIES, image2d_array_depth_t)
FOR_ACCESS(QUERIES, image3d_t)
FOR_ACCESS(HEIGHT, image2d_t)
FOR_ACCESS(HEIGHT, image2d_array_t)
FOR_ACCESS(HEIGHT, image2d_depth_t)
FOR_ACCESS(HEIGHT, image2d_array_depth_t)
FOR_ACCESS(HEIGHT, image3d_t)
FOR_ACCESS(ARRAY_SIZE, image1d_array_t)
FOR_ACCESS(ARRAY_SIZE, image2d_array_t)
FOR_ACCESS(ARRAY_SIZE, image2d_array_depth_t)
FOR_ACCESS(DIM2, image2d_t)
FOR_ACCESS(DIM2, image2d_array_t)
FOR_ACCESS(DIM2, image2d_depth_t)
FOR_ACCESS(DIM2, image2d_array_depth_t)

#define DEPTH3(ACCESS, T)                                                                          \
    OVL int get_image_depth(ACCESS T image) { return (int)zemyx_image_record(image)->size.z; }     \
    OVL int4 get_image_dim(ACCESS T image)                                                         \
    {                                                                                              \
        return (int4)(as_int3(zemyx_image_record(image)->size.xyz), 0);                            \
    }
FOR_ACCESS(DEPTH3, image3d_t)

// --- samplers of the program ------------------------------------------------------------

/// A sampler the program declares (a constant, or a variable of a kernel)
/// from its bits: the bits are the sampler.
__constant void* __translate_sampler_initializer(int bits) { return (__constant void*)(ulong)(uint)bits; }

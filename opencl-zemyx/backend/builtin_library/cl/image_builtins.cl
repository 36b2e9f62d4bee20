// Image built-ins: read_image*, write_image* and get_image_*.
//
// A kernel's image is a pointer to the record the image service fills for
// it, and a sampler carries its bits (normalized coordinates, addressing
// mode, filter). The built-ins do what is the same for every format from the
// record's geometry (a pixel's address from its coordinates, which lanes a
// coordinate has, whether it lies in the image) and reach everything that
// depends on the format through the record's tables: the callbacks there
// (the library-kernels program) transform coordinates, sample, convert and
// write. Unfiltered reads without a sampler use the entry of sampler 0x10
// (unnormalized, no addressing, nearest). No call reaches memory outside the
// image, whatever its coordinates and sampler: a nearest read or a write gets
// the address of its coordinate clamped to the image, and a write is told
// whether the coordinate lies in the image, writing nothing when it does not.
//
// Written over Clang's image and sampler types. The library build lowers
// them as kernels see them (images to pointers to global memory, samplers to
// pointers to constant memory), replaces each call of the two helpers below
// by the pointer, or the sampler's bits, it is given, and marks the loads
// from a record as invariant: a record does not change while kernels run,
// so a kernel loads its geometry once, not once per pixel.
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
typedef float4 (*pixel_read_f)(__global const uchar*);
typedef int4 (*pixel_read_i)(__global const uchar*);
typedef float4 (*border_read_f)(IMG, int4);
typedef int4 (*border_read_i)(IMG, int4);
typedef float4 (*linear_read_f)(IMG, int4, int4, float4);
typedef int4 (*linear_read_i)(IMG, int4, int4, float4);
typedef void (*pixel_write_f)(__global uchar*, float4, int);
typedef void (*pixel_write_i)(__global uchar*, int4, int);

/// The addressing bits of a sampler.
#define ADDRESSING_MASK 0xE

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

// --- pixels ---------------------------------------------------------------------
//
// A coordinate of an image has `lanes` lanes: its dimensions and, for an
// array, the layer after them; the storage pitches of the record step the
// second and third lane. Lanes are handled one by one, so a kernel that
// steps one lane keeps the others' part of the address out of its loop.

/// The address of a pixel of the image: the one at `c` when `c` lies in the
/// image. Each lane is clamped to the image as an unsigned number, so a
/// negative lane addresses the image's last pixel of that lane (one compare
/// per lane; what a read outside the image returns is left open, and a write
/// there stores nothing).
BIF_INLINE __global uchar* clamped_pixel(IMG img, int4 c, int lanes)
{
    size_t offset = (size_t)min(as_uint(c.x), img->largest.x) * img->elementSize;
    if (lanes > 1)
        offset += (size_t)min(as_uint(c.y), img->largest.y) * img->pitch[0];
    if (lanes > 2)
        offset += (size_t)min(as_uint(c.z), img->largest.z) * img->pitch[1];
    return img->data + offset;
}

/// Whether every lane of `c` lies in the image.
BIF_INLINE int inside_image(IMG img, int4 c, int lanes)
{
    bool inside = as_uint(c.x) <= img->largest.x;
    if (lanes > 1)
        inside &= as_uint(c.y) <= img->largest.y;
    if (lanes > 2)
        inside &= as_uint(c.z) <= img->largest.z;
    return inside;
}

// --- reads and writes through the tables ----------------------------------------
//
// A nearest read takes the address of its pixel, but the one of the clamp
// addressing mode, whose result outside the image is the format's border
// colour, takes the coordinate.

BIF_INLINE float4 sampled_f(IMG img, uint s, float4 coord, int dims, int layer, int lanes)
{
    s &= 63;
    if (s & CLK_FILTER_LINEAR)
    {
        int4 i0 = 0, i1 = 0;
        const float4 f = ((linear_transform)img->transforms[s])(img, coord, &i0, &i1);
        return ((linear_read_f)img->floatReads[s])(img, place(i0, dims, layer), place(i1, dims, layer), f);
    }
    const int4 i = place(((nearest_transform)img->transforms[s])(img, coord), dims, layer);
    if ((s & ADDRESSING_MASK) == CLK_ADDRESS_CLAMP)
        return ((border_read_f)img->floatReads[s])(img, i);
    return ((pixel_read_f)img->floatReads[s])(clamped_pixel(img, i, lanes));
}

BIF_INLINE int4 sampled_i(IMG img, uint s, float4 coord, int dims, int layer, int lanes)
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
    const int4 i = place(((nearest_transform)img->transforms[s])(img, coord), dims, layer);
    if ((s & ADDRESSING_MASK) == CLK_ADDRESS_CLAMP)
        return ((border_read_i)img->intReads[s])(img, i);
    return ((pixel_read_i)img->intReads[s])(clamped_pixel(img, i, lanes));
}

BIF_INLINE float4 unsampled_f(IMG img, int4 coord, int lanes)
{
    return ((pixel_read_f)img->floatReads[UNSAMPLED])(clamped_pixel(img, coord, lanes));
}
BIF_INLINE int4 unsampled_i(IMG img, int4 coord, int lanes)
{
    return ((pixel_read_i)img->intReads[UNSAMPLED])(clamped_pixel(img, coord, lanes));
}
BIF_INLINE void store_f(IMG img, int4 coord, int lanes, float4 colour)
{
    ((pixel_write_f)img->writes[0])(clamped_pixel(img, coord, lanes), colour, inside_image(img, coord, lanes));
}
BIF_INLINE void store_i(IMG img, int4 coord, int lanes, int4 colour)
{
    ((pixel_write_i)img->writes[0])(clamped_pixel(img, coord, lanes), colour, inside_image(img, coord, lanes));
}

// --- read_image* ------------------------------------------------------------------
//
// T: image type; D: dimensions; CI, CF: integer and float coordinate types;
// L: lane of the layer for arrays, -1 otherwise; N: lanes of a coordinate.

#define LAYER_F(L, c) ((L) < 0 ? -1 : layer_of(img, wide(c)[(L) < 0 ? 0 : (L)]))
#define LANES(D, L) ((L) < 0 ? (D) : (D) + 1)

#define READS_F(T, D, CI, CF, L)                                                                   \
    OVL float4 read_imagef(read_only T image, sampler_t s, CF c)                                   \
    {                                                                                              \
        IMG img = zemyx_image_record(image);                                                       \
        return sampled_f(img, zemyx_sampler_bits(s), wide(c), D, LAYER_F(L, c), LANES(D, L));      \
    }                                                                                              \
    OVL float4 read_imagef(read_only T image, sampler_t s, CI c)                                   \
    {                                                                                              \
        IMG img = zemyx_image_record(image);                                                       \
        return sampled_f(img, zemyx_sampler_bits(s), convert_float4(wide(c)), D, LAYER_F(L, c),    \
                         LANES(D, L));                                                             \
    }                                                                                              \
    OVL half4 read_imageh(read_only T image, sampler_t s, CF c) { return convert_half4(read_imagef(image, s, c)); } \
    OVL half4 read_imageh(read_only T image, sampler_t s, CI c) { return convert_half4(read_imagef(image, s, c)); } \
    OVL int4 read_imagei(read_only T image, sampler_t s, CF c)                                     \
    {                                                                                              \
        IMG img = zemyx_image_record(image);                                                       \
        return sampled_i(img, zemyx_sampler_bits(s), wide(c), D, LAYER_F(L, c), LANES(D, L));      \
    }                                                                                              \
    OVL int4 read_imagei(read_only T image, sampler_t s, CI c)                                     \
    {                                                                                              \
        IMG img = zemyx_image_record(image);                                                       \
        return sampled_i(img, zemyx_sampler_bits(s), convert_float4(wide(c)), D, LAYER_F(L, c),    \
                         LANES(D, L));                                                             \
    }                                                                                              \
    OVL uint4 read_imageui(read_only T image, sampler_t s, CF c) { return as_uint4(read_imagei(image, s, c)); } \
    OVL uint4 read_imageui(read_only T image, sampler_t s, CI c) { return as_uint4(read_imagei(image, s, c)); }

#define UNSAMPLED_READS(ACCESS, T, CI, N)                                                          \
    OVL float4 read_imagef(ACCESS T image, CI c) { return unsampled_f(zemyx_image_record(image), wide(c), N); } \
    OVL half4 read_imageh(ACCESS T image, CI c) { return convert_half4(read_imagef(image, c)); }    \
    OVL int4 read_imagei(ACCESS T image, CI c) { return unsampled_i(zemyx_image_record(image), wide(c), N); } \
    OVL uint4 read_imageui(ACCESS T image, CI c) { return as_uint4(read_imagei(image, c)); }

#define DEPTH_READS(T, D, CI, CF, L)                                                               \
    OVL float read_imagef(read_only T image, sampler_t s, CF c)                                    \
    {                                                                                              \
        IMG img = zemyx_image_record(image);                                                       \
        return sampled_f(img, zemyx_sampler_bits(s), wide(c), D, LAYER_F(L, c), LANES(D, L)).x;    \
    }                                                                                              \
    OVL float read_imagef(read_only T image, sampler_t s, CI c)                                    \
    {                                                                                              \
        IMG img = zemyx_image_record(image);                                                       \
        return sampled_f(img, zemyx_sampler_bits(s), convert_float4(wide(c)), D, LAYER_F(L, c),    \
                         LANES(D, L)).x;                                                           \
    }                                                                                              \
    OVL float read_imagef(read_only T image, CI c)                                                 \
    {                                                                                              \
        return unsampled_f(zemyx_image_record(image), wide(c), LANES(D, L)).x;                     \
    }                                                                                              \
    OVL float read_imagef(read_write T image, CI c)                                                \
    {                                                                                              \
        return unsampled_f(zemyx_image_record(image), wide(c), LANES(D, L)).x;                     \
    }

READS_F(image1d_t, 1, int, float, -1)
READS_F(image1d_array_t, 1, int2, float2, 1)
READS_F(image2d_t, 2, int2, float2, -1)
READS_F(image2d_array_t, 2, int4, float4, 2)
READS_F(image3d_t, 3, int4, float4, -1)
DEPTH_READS(image2d_depth_t, 2, int2, float2, -1)
DEPTH_READS(image2d_array_depth_t, 2, int4, float4, 2)

/// The colour image types with their integer coordinate and its lanes.
#define FOR_COLOUR_TYPES(M)                                                                        \
    M(image1d_t, int, 1)                                                                           \
    M(image1d_buffer_t, int, 1)                                                                    \
    M(image1d_array_t, int2, 2)                                                                    \
    M(image2d_t, int2, 2)                                                                          \
    M(image2d_array_t, int4, 3)                                                                    \
    M(image3d_t, int4, 3)

#define UNSAMPLED_BOTH(T, CI, N) UNSAMPLED_READS(read_only, T, CI, N) UNSAMPLED_READS(read_write, T, CI, N)
FOR_COLOUR_TYPES(UNSAMPLED_BOTH)

// --- write_image* -------------------------------------------------------------------

#define WRITES(ACCESS, T, CI, N)                                                                   \
    OVL void write_imagef(ACCESS T image, CI c, float4 colour)                                     \
    {                                                                                              \
        store_f(zemyx_image_record(image), wide(c), N, colour);                                    \
    }                                                                                              \
    OVL void write_imageh(ACCESS T image, CI c, half4 colour)                                      \
    {                                                                                              \
        store_f(zemyx_image_record(image), wide(c), N, convert_float4(colour));                    \
    }                                                                                              \
    OVL void write_imagei(ACCESS T image, CI c, int4 colour)                                       \
    {                                                                                              \
        store_i(zemyx_image_record(image), wide(c), N, colour);                                    \
    }                                                                                              \
    OVL void write_imageui(ACCESS T image, CI c, uint4 colour)                                     \
    {                                                                                              \
        store_i(zemyx_image_record(image), wide(c), N, as_int4(colour));                           \
    }

#define DEPTH_WRITES(ACCESS, T, CI, N)                                                             \
    OVL void write_imagef(ACCESS T image, CI c, float depth)                                       \
    {                                                                                              \
        store_f(zemyx_image_record(image), wide(c), N, (float4)(depth, 0.0f, 0.0f, 0.0f));         \
    }

#define WRITES_BOTH(T, CI, N) WRITES(write_only, T, CI, N) WRITES(read_write, T, CI, N)
FOR_COLOUR_TYPES(WRITES_BOTH)
DEPTH_WRITES(write_only, image2d_depth_t, int2, 2)
DEPTH_WRITES(read_write, image2d_depth_t, int2, 2)
DEPTH_WRITES(write_only, image2d_array_depth_t, int4, 3)
DEPTH_WRITES(read_write, image2d_array_depth_t, int4, 3)

// --- structure-of-arrays forms of 2D reads without a sampler and of 2D writes -----
//
// soaN_read_imagef and soaN_write_imagef serve N work-items with one call of
// the record's structure-of-arrays callbacks: the read entry of sampler 0x10
// of the N-item table and the N-item write entry, which the image service
// fills for every format (with per-lane forms where a format has none of its
// own). The coordinates are the items' x and y; the callbacks clamp and test
// them as the one-item built-ins do. The mask_ forms serve the items whose
// mask lane is not 0, and call no callback when there are none: a write
// gives the others a coordinate outside the image, where it stores nothing;
// a read gives them the coordinates of the first item served, so they read
// no pixel that item does not, and their lanes are left as they come.
//
// The vectoriser calls the forms that take and return the items' values
// lane after lane (int2 coordinates, float4 colours, VF times each), as a
// vector variant of the one-item built-in: they split the lanes into
// structures of arrays and join them back. Its masked variants take the
// mask last, VF uints.

typedef int int32 __attribute__((ext_vector_type(32)));
typedef float float32 __attribute__((ext_vector_type(32)));
typedef float float64 __attribute__((ext_vector_type(64)));

#define SOA_TABLE_4 0
#define SOA_TABLE_8 1
#define SOA_TABLE_16 2
#define SOA_WRITE_4 1
#define SOA_WRITE_8 2
#define SOA_WRITE_16 3

#define SOA_IMAGE_FORMS(N)                                                                         \
    typedef void (*soa##N##_read_f)(IMG, int##N, int##N, float##N*);                              \
    typedef void (*soa##N##_write_f)(IMG, int##N, int##N, float##N, float##N, float##N, float##N); \
    BIF_INLINE void soa##N##_read_rgba(IMG img, int##N x, int##N y, float##N* rgba)                \
    {                                                                                              \
        ((soa##N##_read_f)img->soaReads[SOA_TABLE_##N][UNSAMPLED])(img, x, y, rgba);               \
    }                                                                                              \
    BIF_INLINE void soa##N##_write_rgba(IMG img, int##N x, int##N y, float##N r, float##N g,       \
                                        float##N b, float##N a)                                    \
    {                                                                                              \
        ((soa##N##_write_f)img->writes[SOA_WRITE_##N])(img, x, y, r, g, b, a);                     \
    }                                                                                              \
    /* The items whose lane of off is 0 (at least one): the others read */                       \
    /* the pixel of the first of them. */                                                          \
    BIF_INLINE void mask_soa##N##_read_rgba(IMG img, int##N x, int##N y, float##N* rgba,           \
                                            int##N off)                                            \
    {                                                                                              \
        int fx = x[N - 1], fy = y[N - 1];                                                          \
        for (int i = N - 1; i >= 0; --i)                                                           \
            if (!off[i])                                                                           \
            {                                                                                      \
                fx = x[i];                                                                         \
                fy = y[i];                                                                         \
            }                                                                                      \
        soa##N##_read_rgba(img, select(x, (int##N)(fx), off), select(y, (int##N)(fy), off), rgba); \
    }                                                                                              \
    /* The items whose lane of off is 0: the others write outside. */                             \
    BIF_INLINE void mask_soa##N##_write_rgba(IMG img, int##N x, int##N y, float##N r, float##N g,  \
                                             float##N b, float##N a, int##N off)                   \
    {                                                                                              \
        soa##N##_write_rgba(img, select(x, (int##N)(-1), off), y, r, g, b, a);                     \
    }                                                                                              \
    SOA_IMAGE_ACCESS(N, read_only, write_only)

#define SOA_IMAGE_ACCESS(N, READ, WRITE)                                                           \
    OVL void soa##N##_read_imagef(READ image2d_t image, int##N x, int##N y, __private float##N* r, \
                                  __private float##N* g, __private float##N* b,                    \
                                  __private float##N* a)                                           \
    {                                                                                              \
        float##N rgba[4];                                                                          \
        soa##N##_read_rgba(zemyx_image_record(image), x, y, rgba);                                 \
        *r = rgba[0];                                                                              \
        *g = rgba[1];                                                                              \
        *b = rgba[2];                                                                              \
        *a = rgba[3];                                                                              \
    }                                                                                              \
    OVL void mask_soa##N##_read_imagef(READ image2d_t image, int##N x, int##N y,                   \
                                       __private float##N* r, __private float##N* g,               \
                                       __private float##N* b, __private float##N* a, int##N mask)  \
    {                                                                                              \
        const int##N off = mask == 0;                                                              \
        if (all(off))                                                                              \
            return;                                                                                \
        float##N rgba[4];                                                                          \
        mask_soa##N##_read_rgba(zemyx_image_record(image), x, y, rgba, off);                       \
        *r = rgba[0];                                                                              \
        *g = rgba[1];                                                                              \
        *b = rgba[2];                                                                              \
        *a = rgba[3];                                                                              \
    }                                                                                              \
    OVL void soa##N##_write_imagef(WRITE image2d_t image, int##N x, int##N y, float##N r,          \
                                   float##N g, float##N b, float##N a)                             \
    {                                                                                              \
        soa##N##_write_rgba(zemyx_image_record(image), x, y, r, g, b, a);                          \
    }                                                                                              \
    OVL void mask_soa##N##_write_imagef(WRITE image2d_t image, int##N x, int##N y, float##N r,     \
                                        float##N g, float##N b, float##N a, int##N mask)           \
    {                                                                                              \
        const int##N off = mask == 0;                                                              \
        if (!all(off))                                                                             \
            mask_soa##N##_write_rgba(zemyx_image_record(image), x, y, r, g, b, a, off);            \
    }

SOA_IMAGE_FORMS(4)
SOA_IMAGE_FORMS(8)
SOA_IMAGE_FORMS(16)

/// The lanes of N items' int2 coordinates and float4 colours, one item
/// after the other (C: the coordinates' type, P: the colours'), split into
/// and joined from structures of arrays by shuffles (CONCAT puts two
/// N-lane vectors one after the other, JOIN two of 2N lanes).
#define SOA_VARIANTS(N, C, P, READ, WRITE)                                                         \
    OVL P read_imagef(READ image2d_t image, C c)                                                   \
    {                                                                                              \
        float##N rgba[4];                                                                          \
        soa##N##_read_rgba(zemyx_image_record(image), SOA_EVEN_##N(c), SOA_ODD_##N(c), rgba);      \
        return SOA_ITEMS_##N(SOA_JOIN_##N(SOA_CONCAT_##N(rgba[0], rgba[1]),                        \
                                          SOA_CONCAT_##N(rgba[2], rgba[3])));                      \
    }                                                                                              \
    OVL void write_imagef(WRITE image2d_t image, C c, P p)                                         \
    {                                                                                              \
        soa##N##_write_rgba(zemyx_image_record(image), SOA_EVEN_##N(c), SOA_ODD_##N(c),            \
                            SOA_CHANNEL0_##N(p), SOA_CHANNEL1_##N(p), SOA_CHANNEL2_##N(p),         \
                            SOA_CHANNEL3_##N(p));                                                  \
    }                                                                                              \
    /* The lanes a mask leaves off read and write no pixel; they return 0 */                      \
    /* when every lane is off. */                                                                  \
    OVL P read_imagef(READ image2d_t image, C c, uint##N mask)                                     \
    {                                                                                              \
        const int##N off = mask == 0;                                                              \
        if (all(off))                                                                              \
            return (P)(0.0f);                                                                      \
        float##N rgba[4];                                                                          \
        mask_soa##N##_read_rgba(zemyx_image_record(image), SOA_EVEN_##N(c), SOA_ODD_##N(c), rgba,  \
                                off);                                                              \
        return SOA_ITEMS_##N(SOA_JOIN_##N(SOA_CONCAT_##N(rgba[0], rgba[1]),                        \
                                          SOA_CONCAT_##N(rgba[2], rgba[3])));                      \
    }                                                                                              \
    OVL void write_imagef(WRITE image2d_t image, C c, P p, uint##N mask)                           \
    {                                                                                              \
        const int##N off = mask == 0;                                                              \
        if (!all(off))                                                                             \
            mask_soa##N##_write_rgba(zemyx_image_record(image), SOA_EVEN_##N(c), SOA_ODD_##N(c),   \
                                     SOA_CHANNEL0_##N(p), SOA_CHANNEL1_##N(p),                     \
                                     SOA_CHANNEL2_##N(p), SOA_CHANNEL3_##N(p), off);               \
    }

#define SOA_CONCAT_4(u, v) __builtin_shufflevector(u, v, 0, 1, 2, 3, 4, 5, 6, 7)
#define SOA_JOIN_4(u, v) __builtin_shufflevector(u, v, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)
#define SOA_EVEN_4(c) __builtin_shufflevector(c, c, 0, 2, 4, 6)
#define SOA_ODD_4(c) __builtin_shufflevector(c, c, 1, 3, 5, 7)
#define SOA_CHANNEL0_4(p) __builtin_shufflevector(p, p, 0, 4, 8, 12)
#define SOA_CHANNEL1_4(p) __builtin_shufflevector(p, p, 1, 5, 9, 13)
#define SOA_CHANNEL2_4(p) __builtin_shufflevector(p, p, 2, 6, 10, 14)
#define SOA_CHANNEL3_4(p) __builtin_shufflevector(p, p, 3, 7, 11, 15)
#define SOA_ITEMS_4(rgba) __builtin_shufflevector(rgba, rgba, 0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15)
#define SOA_CONCAT_8(u, v) __builtin_shufflevector(u, v, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)
#define SOA_JOIN_8(u, v) __builtin_shufflevector(u, v, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31)
#define SOA_EVEN_8(c) __builtin_shufflevector(c, c, 0, 2, 4, 6, 8, 10, 12, 14)
#define SOA_ODD_8(c) __builtin_shufflevector(c, c, 1, 3, 5, 7, 9, 11, 13, 15)
#define SOA_CHANNEL0_8(p) __builtin_shufflevector(p, p, 0, 4, 8, 12, 16, 20, 24, 28)
#define SOA_CHANNEL1_8(p) __builtin_shufflevector(p, p, 1, 5, 9, 13, 17, 21, 25, 29)
#define SOA_CHANNEL2_8(p) __builtin_shufflevector(p, p, 2, 6, 10, 14, 18, 22, 26, 30)
#define SOA_CHANNEL3_8(p) __builtin_shufflevector(p, p, 3, 7, 11, 15, 19, 23, 27, 31)
#define SOA_ITEMS_8(rgba) __builtin_shufflevector(rgba, rgba, 0, 8, 16, 24, 1, 9, 17, 25, 2, 10, 18, 26, 3, 11, 19, 27, 4, 12, 20, 28, 5, 13, 21, 29, 6, 14, 22, 30, 7, 15, 23, 31)
#define SOA_CONCAT_16(u, v) __builtin_shufflevector(u, v, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31)
#define SOA_JOIN_16(u, v) __builtin_shufflevector(u, v, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63)
#define SOA_EVEN_16(c) __builtin_shufflevector(c, c, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30)
#define SOA_ODD_16(c) __builtin_shufflevector(c, c, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31)
#define SOA_CHANNEL0_16(p) __builtin_shufflevector(p, p, 0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60)
#define SOA_CHANNEL1_16(p) __builtin_shufflevector(p, p, 1, 5, 9, 13, 17, 21, 25, 29, 33, 37, 41, 45, 49, 53, 57, 61)
#define SOA_CHANNEL2_16(p) __builtin_shufflevector(p, p, 2, 6, 10, 14, 18, 22, 26, 30, 34, 38, 42, 46, 50, 54, 58, 62)
#define SOA_CHANNEL3_16(p) __builtin_shufflevector(p, p, 3, 7, 11, 15, 19, 23, 27, 31, 35, 39, 43, 47, 51, 55, 59, 63)
#define SOA_ITEMS_16(rgba) __builtin_shufflevector(rgba, rgba, 0, 16, 32, 48, 1, 17, 33, 49, 2, 18, 34, 50, 3, 19, 35, 51, 4, 20, 36, 52, 5, 21, 37, 53, 6, 22, 38, 54, 7, 23, 39, 55, 8, 24, 40, 56, 9, 25, 41, 57, 10, 26, 42, 58, 11, 27, 43, 59, 12, 28, 44, 60, 13, 29, 45, 61, 14, 30, 46, 62, 15, 31, 47, 63)

SOA_VARIANTS(4, int8, float16, read_only, write_only)
SOA_VARIANTS(4, int8, float16, read_write, read_write)
SOA_VARIANTS(8, int16, float32, read_only, write_only)
SOA_VARIANTS(8, int16, float32, read_write, read_write)
SOA_VARIANTS(16, int32, float64, read_only, write_only)
SOA_VARIANTS(16, int32, float64, read_write, read_write)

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

// Layout transforms of joint-matrix tiles, called by the layout resolution
// of the kernel compiler to move a rows x cols matrix between the user's
// memory, rows or columns `stride` bytes apart, and a dense temporary that
// the matrix code generator can load or store: row-major (cols elements a
// row) or packed. A packed row interleaves K = 4 (8-bit) or 2 (16-bit)
// logical rows element by element, cols x K elements long; a partial last
// packed row is completed with zeros.
//
// The compiler calls them under the names below with generic pointers and
// a 64-bit byte stride; the family list's overloads over global pointers
// and long shapes reach the same bodies.
#include "bif.h"

#define AT(T, base, bytes) ((__generic T *)((__generic char *)(base) + (bytes)))

// Element by element: the 16-bit row-major to column-major copy, which
// only the family list names.
BIF_INLINE void rowmajor_to_colmajor(__generic const short *src, __generic short *dst,
                                     long rows, long cols, long stride) {
    for (long c = 0; c < cols; ++c)
        for (long r = 0; r < rows; ++r)
            AT(short, dst, c * stride)[r] = src[r * cols + c];
}

// The other forms move whole 16-byte lines where the tile has them, not an
// element per step: a packed row is its K source rows widened and
// shifted into 32-bit lanes, and a column-major tile is cut into square
// blocks transposed in registers by interleaving. Whole packed rows are
// written front to back; a partial last one reads zeros for the rows past
// the end.

// Unaligned lines: user memory guarantees only the element's alignment.
typedef uchar line8_t __attribute__((ext_vector_type(16), aligned(1)));
typedef ushort line16_t __attribute__((ext_vector_type(8), aligned(2)));
typedef ushort wideline16_t __attribute__((ext_vector_type(16), aligned(2)));
typedef float line32_t __attribute__((ext_vector_type(4), aligned(4)));
#define LINE(T, p) (*(T *)(p))

BIF_INLINE void rowmajor_to_vnni(__generic const char *src, __generic char *dst,
                                 long rows, long cols, long stride) {
    long r = 0;
    for (; r + 4 <= rows; r += 4) {
        __generic char *out = dst + r * cols;
        __generic const char *in[4];
        for (int k = 0; k < 4; ++k)
            in[k] = AT(const char, src, (r + k) * stride);
        long c = 0;
        for (; c + 16 <= cols; c += 16) {
            uint16 w = __builtin_convertvector(LINE(__generic const line8_t, in[0] + c), uint16);
            for (int k = 1; k < 4; ++k)
                w |= __builtin_convertvector(LINE(__generic const line8_t, in[k] + c), uint16) << (8 * k);
            LINE(__generic line8_t, out + c * 4) = as_uchar16(w.s0123);
            LINE(__generic line8_t, out + c * 4 + 16) = as_uchar16(w.s4567);
            LINE(__generic line8_t, out + c * 4 + 32) = as_uchar16(w.s89ab);
            LINE(__generic line8_t, out + c * 4 + 48) = as_uchar16(w.scdef);
        }
        for (; c < cols; ++c)
            for (int k = 0; k < 4; ++k)
                out[c * 4 + k] = in[k][c];
    }
    if (r < rows) {
        __generic char *out = dst + r * cols;
        for (long c = 0; c < cols; ++c)
            for (int k = 0; k < 4; ++k)
                out[c * 4 + k] = r + k < rows ? AT(const char, src, (r + k) * stride)[c] : 0;
    }
}

BIF_INLINE void rowmajor_to_vnni(__generic const short *src, __generic short *dst,
                                 long rows, long cols, long stride) {
    long r = 0;
    for (; r + 2 <= rows; r += 2) {
        __generic short *out = dst + r * cols;
        __generic const short *in0 = AT(const short, src, r * stride);
        __generic const short *in1 = AT(const short, src, (r + 1) * stride);
        long c = 0;
        for (; c + 8 <= cols; c += 8) {
            uint8 w = __builtin_convertvector(LINE(__generic const line16_t, in0 + c), uint8) |
                      __builtin_convertvector(LINE(__generic const line16_t, in1 + c), uint8) << 16;
            LINE(__generic line16_t, out + c * 2) = as_ushort8(w.s0123);
            LINE(__generic line16_t, out + c * 2 + 8) = as_ushort8(w.s4567);
        }
        for (; c < cols; ++c) {
            out[c * 2] = in0[c];
            out[c * 2 + 1] = in1[c];
        }
    }
    if (r < rows) {
        __generic short *out = dst + r * cols;
        __generic const short *in0 = AT(const short, src, r * stride);
        for (long c = 0; c < cols; ++c) {
            out[c * 2] = in0[c];
            out[c * 2 + 1] = 0;
        }
    }
}

BIF_INLINE void vnni_to_rowmajor(__generic const short *src, __generic short *dst,
                                 long rows, long cols, long stride) {
    for (long r = 0; r < rows; r += 2) {
        __generic const short *in = src + r * cols;
        __generic short *out0 = AT(short, dst, r * stride);
        long c = 0;
        if (r + 1 < rows) {
            __generic short *out1 = AT(short, dst, (r + 1) * stride);
            for (; c + 8 <= cols; c += 8) {
                uint8 w = as_uint8(LINE(__generic const wideline16_t, in + c * 2));
                LINE(__generic line16_t, out0 + c) = __builtin_convertvector(w, ushort8);
                LINE(__generic line16_t, out1 + c) = __builtin_convertvector(w >> 16, ushort8);
            }
            for (long e = c; e < cols; ++e)
                out1[e] = in[e * 2 + 1];
        }
        for (; c < cols; ++c)
            out0[c] = in[c * 2];
    }
}

// One interleaving step of the register transposes: output line 2i takes
// the low halves of lines i and i + n/2 element by element, line 2i + 1
// the high halves. Over n lines of n elements it rotates the bits of
// (row, column) left by one, so log2(n) steps transpose the block.
#define INTERLEAVE_LO_16(a, b) \
    __builtin_shufflevector(a, b, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23)
#define INTERLEAVE_HI_16(a, b) \
    __builtin_shufflevector(a, b, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31)
#define INTERLEAVE_LO_8(a, b) __builtin_shufflevector(a, b, 0, 8, 1, 9, 2, 10, 3, 11)
#define INTERLEAVE_HI_8(a, b) __builtin_shufflevector(a, b, 4, 12, 5, 13, 6, 14, 7, 15)
#define INTERLEAVE_LO_4(a, b) __builtin_shufflevector(a, b, 0, 4, 1, 5)
#define INTERLEAVE_HI_4(a, b) __builtin_shufflevector(a, b, 2, 6, 3, 7)

BIF_INLINE void transpose16x16(uchar16 *v) {
    for (int step = 0; step < 4; ++step) {
        uchar16 t[16];
        for (int i = 0; i < 8; ++i) {
            t[2 * i] = INTERLEAVE_LO_16(v[i], v[i + 8]);
            t[2 * i + 1] = INTERLEAVE_HI_16(v[i], v[i + 8]);
        }
        for (int i = 0; i < 16; ++i)
            v[i] = t[i];
    }
}

BIF_INLINE void transpose8x8(ushort8 *v) {
    for (int step = 0; step < 3; ++step) {
        ushort8 t[8];
        for (int i = 0; i < 4; ++i) {
            t[2 * i] = INTERLEAVE_LO_8(v[i], v[i + 4]);
            t[2 * i + 1] = INTERLEAVE_HI_8(v[i], v[i + 4]);
        }
        for (int i = 0; i < 8; ++i)
            v[i] = t[i];
    }
}

BIF_INLINE void transpose4x4(float4 *v) {
    for (int step = 0; step < 2; ++step) {
        float4 t[4];
        for (int i = 0; i < 2; ++i) {
            t[2 * i] = INTERLEAVE_LO_4(v[i], v[i + 2]);
            t[2 * i + 1] = INTERLEAVE_HI_4(v[i], v[i + 2]);
        }
        for (int i = 0; i < 4; ++i)
            v[i] = t[i];
    }
}

// N x N blocks of N-element lines LT (vector VT), transposed by TRANSPOSE,
// cover rows [0, rb) x columns [0, cb); element moves take the columns past
// cb of those rows, then every column of the rows past rb.
#define COLMAJOR_TO_ROWMAJOR(T, N, LT, VT, TRANSPOSE)                          \
BIF_INLINE void colmajor_to_rowmajor(__generic const T *src, __generic T *dst, \
                                     long rows, long cols, long stride) {      \
    const long rb = rows >= (N) ? rows - rows % (N) : 0;                       \
    const long cb = cols >= (N) ? cols - cols % (N) : 0;                       \
    for (long r0 = 0; r0 < rb; r0 += (N))                                      \
        for (long c0 = 0; c0 < cb; c0 += (N)) {                                \
            VT v[N];                                                           \
            for (int j = 0; j < (N); ++j)                                      \
                v[j] = LINE(__generic const LT,                                \
                            AT(const T, src, (c0 + j) * stride) + r0);         \
            TRANSPOSE(v);                                                      \
            for (int j = 0; j < (N); ++j)                                      \
                LINE(__generic LT, dst + (r0 + j) * cols + c0) = v[j];         \
        }                                                                      \
    for (long r = 0; r < rows; ++r)                                            \
        for (long c = r < rb ? cb : 0; c < cols; ++c)                          \
            dst[r * cols + c] = AT(const T, src, c * stride)[r];               \
}
COLMAJOR_TO_ROWMAJOR(char, 16, line8_t, uchar16, transpose16x16)
COLMAJOR_TO_ROWMAJOR(short, 8, line16_t, ushort8, transpose8x8)
COLMAJOR_TO_ROWMAJOR(float, 4, line32_t, float4, transpose4x4)

// The same blocks the other way, into user memory.
BIF_INLINE void rowmajor_to_colmajor(__generic const float *src, __generic float *dst,
                                     long rows, long cols, long stride) {
    const long rb = rows >= 4 ? rows - rows % 4 : 0;
    const long cb = cols >= 4 ? cols - cols % 4 : 0;
    for (long r0 = 0; r0 < rb; r0 += 4)
        for (long c0 = 0; c0 < cb; c0 += 4) {
            float4 v[4];
            for (int j = 0; j < 4; ++j)
                v[j] = LINE(__generic const line32_t, src + (r0 + j) * cols + c0);
            transpose4x4(v);
            for (int j = 0; j < 4; ++j)
                LINE(__generic line32_t, AT(float, dst, (c0 + j) * stride) + r0) = v[j];
        }
    for (long c = 0; c < cols; ++c)
        for (long r = c < cb ? rb : 0; r < rows; ++r)
            AT(float, dst, c * stride)[r] = src[r * cols + c];
}

// The compiler's names: (int rows, int cols) in the name, the stride 64-bit.
#define COMPILER_FORM(op, T, name)                                             \
void op##_##T(__generic T *src, __generic T *dst, int rows, int cols,          \
              long stride) __asm__(name);                                      \
void op##_##T(__generic T *src, __generic T *dst, int rows, int cols,          \
              long stride) {                                                   \
    op(src, dst, rows, cols, stride);                                          \
}
COMPILER_FORM(rowmajor_to_vnni, char, "_Z40matrix_layout_transform_rowmajor_to_vnniPU3AS4cS0_iii")
COMPILER_FORM(rowmajor_to_vnni, short, "_Z40matrix_layout_transform_rowmajor_to_vnniPU3AS4sS0_iii")
COMPILER_FORM(colmajor_to_rowmajor, char, "_Z44matrix_layout_transform_colmajor_to_rowmajorPU3AS4cS0_iii")
COMPILER_FORM(colmajor_to_rowmajor, short, "_Z44matrix_layout_transform_colmajor_to_rowmajorPU3AS4sS0_iii")
COMPILER_FORM(colmajor_to_rowmajor, float, "_Z44matrix_layout_transform_colmajor_to_rowmajorPU3AS4fS0_iii")
COMPILER_FORM(rowmajor_to_colmajor, float, "_Z44matrix_layout_transform_rowmajor_to_colmajorPU3AS4fS0_iii")
COMPILER_FORM(vnni_to_rowmajor, short, "_Z40matrix_layout_transform_vnni_to_rowmajorPU3AS4sS0_iii")

// The family list's forms.
#define LISTED_FORM(op, T)                                                     \
OVL void matrix_layout_transform_##op(__global T *src, __global T *dst,        \
                                      long rows, long cols, long stride) {     \
    op(src, dst, rows, cols, stride);                                          \
}
LISTED_FORM(colmajor_to_rowmajor, char) LISTED_FORM(colmajor_to_rowmajor, short)
LISTED_FORM(colmajor_to_rowmajor, float)
LISTED_FORM(rowmajor_to_vnni, char) LISTED_FORM(rowmajor_to_vnni, short)
LISTED_FORM(rowmajor_to_colmajor, short) LISTED_FORM(vnni_to_rowmajor, short)

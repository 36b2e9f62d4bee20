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

#define PACKED_INDEX(r, c, cols, k) (((r) / (k)) * (cols) * (k) + (c) * (k) + (r) % (k))
#define AT(T, base, bytes) ((__generic T *)((__generic char *)(base) + (bytes)))

// Whole packed rows walk the K source rows side by side, writing each
// packed row front to back; a partial last one reads zeros for the rows
// past the end.
#define ROWMAJOR_TO_VNNI(T, K)                                                 \
BIF_INLINE void rowmajor_to_vnni(__generic const T *src, __generic T *dst,     \
                                 long rows, long cols, long stride) {          \
    long r = 0;                                                                \
    for (; r + (K) <= rows; r += (K)) {                                        \
        __generic T *out = dst + r * cols;                                     \
        for (long c = 0; c < cols; ++c)                                        \
            for (int k = 0; k < (K); ++k)                                      \
                out[c * (K) + k] = AT(const T, src, (r + k) * stride)[c];      \
    }                                                                          \
    if (r < rows) {                                                            \
        __generic T *out = dst + r * cols;                                     \
        for (long c = 0; c < cols; ++c)                                        \
            for (int k = 0; k < (K); ++k)                                      \
                out[c * (K) + k] =                                             \
                    r + k < rows ? AT(const T, src, (r + k) * stride)[c] : 0;  \
    }                                                                          \
}
#define VNNI_TO_ROWMAJOR(T, K)                                                 \
BIF_INLINE void vnni_to_rowmajor(__generic const T *src, __generic T *dst,     \
                                 long rows, long cols, long stride) {          \
    for (long r = 0; r < rows; r += (K)) {                                     \
        __generic const T *in = src + r * cols;                                \
        for (long c = 0; c < cols; ++c)                                        \
            for (int k = 0; k < (K) && r + k < rows; ++k)                      \
                AT(T, dst, (r + k) * stride)[c] = in[c * (K) + k];             \
    }                                                                          \
}
#define COLMAJOR_TO_ROWMAJOR(T)                                                \
BIF_INLINE void colmajor_to_rowmajor(__generic const T *src, __generic T *dst, \
                                     long rows, long cols, long stride) {      \
    for (long r = 0; r < rows; ++r)                                            \
        for (long c = 0; c < cols; ++c)                                        \
            dst[r * cols + c] = AT(const T, src, c * stride)[r];               \
}
#define ROWMAJOR_TO_COLMAJOR(T)                                                \
BIF_INLINE void rowmajor_to_colmajor(__generic const T *src, __generic T *dst, \
                                     long rows, long cols, long stride) {      \
    for (long c = 0; c < cols; ++c)                                            \
        for (long r = 0; r < rows; ++r)                                        \
            AT(T, dst, c * stride)[r] = src[r * cols + c];                     \
}

ROWMAJOR_TO_VNNI(char, 4) ROWMAJOR_TO_VNNI(short, 2)
VNNI_TO_ROWMAJOR(short, 2)
COLMAJOR_TO_ROWMAJOR(char) COLMAJOR_TO_ROWMAJOR(short) COLMAJOR_TO_ROWMAJOR(float)
ROWMAJOR_TO_COLMAJOR(short) ROWMAJOR_TO_COLMAJOR(float)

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

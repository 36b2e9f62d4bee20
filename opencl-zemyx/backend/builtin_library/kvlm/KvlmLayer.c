// Vector-math entry points of one processor tier over SLEEF's per-ISA
// routines. Built once per tier with that tier's -march flags and these
// macros:
//   KVLM_SFX   tier suffix token (a1 ... a5)
//   KVLM_ISA   SLEEF ISA token (sse4, avx, avx2, avx512f)
//   KVLM_NF    floats per register (4, 8, 16); doubles per register are half
// Every entry point takes and returns vectors of exactly the register width,
// so the C calling convention and the one compiled kernels use agree. No
// run-time dispatch: the routines of the tier's ISA are called directly.

#include <sleef.h>
#include <xmmintrin.h>

#if KVLM_NF == 4
typedef __m128 vf;
typedef __m128d vd;
#define KVLM_ND 2
#elif KVLM_NF == 8
typedef __m256 vf;
typedef __m256d vd;
#define KVLM_ND 4
#elif KVLM_NF == 16
typedef __m512 vf;
typedef __m512d vd;
#define KVLM_ND 8
#else
#error "KVLM_NF must be 4, 8 or 16"
#endif

#define KVLM_CAT_(a, b) a##b
#define KVLM_CAT(a, b) KVLM_CAT_(a, b)
#define KVLM_EXPORT __attribute__((visibility("default")))

// __ocl_kvlm_<sfx>_<name>f<NF> and __ocl_kvlm_<sfx>_<name>d<ND>.
#define ENTRY_F(name) KVLM_CAT(KVLM_CAT(KVLM_CAT(KVLM_CAT(__ocl_kvlm_, KVLM_SFX), _), name), KVLM_CAT(f, KVLM_NF))
#define ENTRY_D(name) KVLM_CAT(KVLM_CAT(KVLM_CAT(KVLM_CAT(__ocl_kvlm_, KVLM_SFX), _), name), KVLM_CAT(d, KVLM_ND))
// Sleef_<name>f<NF>_<acc><isa>; acc is empty for the exact routines.
#define SLEEF_F(name, acc) KVLM_CAT(KVLM_CAT(KVLM_CAT(Sleef_, name), KVLM_CAT(f, KVLM_NF)), KVLM_CAT(KVLM_CAT(_, acc), KVLM_ISA))
#define SLEEF_D(name, acc) KVLM_CAT(KVLM_CAT(KVLM_CAT(Sleef_, name), KVLM_CAT(d, KVLM_ND)), KVLM_CAT(KVLM_CAT(_, acc), KVLM_ISA))

// SLEEF's routines lose accuracy when their intermediate values flush to
// zero, so a caller running with FTZ or DAZ (kernels built with
// -cl-denorms-are-zero) gets them computed with both cleared; its mode is
// restored before returning. The check costs one MXCSR read otherwise.
#define KVLM_FTZ_DAZ 0x8040u
#define WITH_DENORMALS(expr)                                                   \
    unsigned csr = _mm_getcsr();                                               \
    if (__builtin_expect((csr & KVLM_FTZ_DAZ) == 0, 1))                        \
        return expr;                                                           \
    _mm_setcsr(csr & ~KVLM_FTZ_DAZ);                                           \
    __typeof__(expr) r = expr;                                                 \
    _mm_setcsr(csr);                                                           \
    return r;

#define UNARY(name, accf, accd)                                                \
    KVLM_EXPORT vf ENTRY_F(name)(vf x) { WITH_DENORMALS(SLEEF_F(name, accf)(x)) } \
    KVLM_EXPORT vd ENTRY_D(name)(vd x) { WITH_DENORMALS(SLEEF_D(name, accd)(x)) }
#define BINARY(name, accf, accd)                                               \
    KVLM_EXPORT vf ENTRY_F(name)(vf x, vf y) { WITH_DENORMALS(SLEEF_F(name, accf)(x, y)) } \
    KVLM_EXPORT vd ENTRY_D(name)(vd x, vd y) { WITH_DENORMALS(SLEEF_D(name, accd)(x, y)) }

// The u10 forms wherever the OpenCL limit is 3 ulp or below; the u05 forms
// of sinpi, cospi and hypot are what SLEEF has.
UNARY(sin, u10, u10)
UNARY(cos, u10, u10)
UNARY(tan, u10, u10)
UNARY(asin, u10, u10)
UNARY(acos, u10, u10)
UNARY(atan, u10, u10)
UNARY(sinh, u10, u10)
UNARY(cosh, u10, u10)
UNARY(tanh, u10, u10)
UNARY(asinh, u10, u10)
UNARY(acosh, u10, u10)
UNARY(atanh, u10, u10)
UNARY(exp, u10, u10)
UNARY(exp2, u10, u10)
UNARY(exp10, u10, u10)
UNARY(expm1, u10, u10)
UNARY(log, u10, u10)
UNARY(log2, u10, u10)
UNARY(log10, u10, u10)
UNARY(log1p, u10, u10)
UNARY(cbrt, u10, u10)
UNARY(erf, u10, u10)
UNARY(erfc, u15, u15)
UNARY(tgamma, u10, u10)
UNARY(lgamma, u10, u10)
UNARY(sinpi, u05, u05)
UNARY(cospi, u05, u05)
BINARY(atan2, u10, u10)
BINARY(pow, u10, u10)
BINARY(hypot, u05, u05)
BINARY(fmod, , )
BINARY(remainder, , )

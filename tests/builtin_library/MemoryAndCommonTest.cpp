//===- MemoryAndCommonTest.cpp - Loads, stores, shuffles, copies, pointers -===//
//
// vloadn/vstoren at element-aligned addresses, vstore_half in every rounding
// mode, vloada_half/vstorea_half, shuffle masks that use only their low bits,
// asynchronous copies (including zero elements and the strided form), the
// math built-ins with result pointers and integer arguments, and the common,
// geometric and relational functions, and the forms OpenCL C declares no
// overload for, against host values.
//
//===----------------------------------------------------------------------===//

#include "BuiltinHarness.h"
#include "FloatCompare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace Zemyx::OpenCL::Tests
{
namespace
{

// Compiles one OpenCL C source to bitcode, links it with a built-in library tier through a JIT,
// and calls its kernels as plain host functions on ordinary vectors. The fixture does the
// compiling and linking once for the suite; each test then fills its own buffers, fetches a kernel
// by name through Fn, runs it and compares the output with host arithmetic or worked values. The
// kernels write to fixed slots, so the indices in a kernel and in its test have to change
// together. Output buffers are often pre-filled with -1 so that stray writes show.
const char* kSource = R"(
#pragma OPENCL EXTENSION cl_khr_fp16 : enable
// Element-aligned: offset 1 float into the buffer.
kernel void loads(global const float *in, global float *out) {
  float3 a = vload3(1, in + 1); vstore3(a * 2.0f, 1, out + 1);
  float16 b = vload16(0, in + 1); vstore16(b, 0, out + 8);
}
kernel void half_stores(global const float *in, global half *out, uint n) {
  for (uint i = 0; i < n; ++i) {
    vstore_half(in[i], 5 * i, out); vstore_half_rte(in[i], 5 * i + 1, out);
    vstore_half_rtz(in[i], 5 * i + 2, out); vstore_half_rtp(in[i], 5 * i + 3, out);
    vstore_half_rtn(in[i], 5 * i + 4, out);
  }
}
kernel void half_aligned(global const half *in, global half *out, global float *wide) {
  float3 v = vloada_half3(1, in);   // elements 4, 5, 6
  vstorea_half3_rtz(v, 1, out);     // elements 4, 5, 6
  vstore4(vload_half4(0, in), 0, wide);
}
kernel void shuffles(global const int *in, global int *out) {
  int4 x = vload4(0, in);
  int8 y = vload8(0, in + 4);
  uint4 m = (uint4)(3 + 4, 2 + 8, 1 + 16, 0 + 0x100);   // only the low two bits count
  vstore4(shuffle(x, m), 0, out);
  uint4 m2 = (uint4)(0 + 16 * 3, 9, 15 + 16, 4);         // low four bits: 0, 9, 15, 4
  vstore4(shuffle2(vload8(0, in), y, m2), 1, out);
}
kernel void copies(global const int *src, local int *scratch, global int *dst, uint n) {
  event_t e = async_work_group_copy(scratch, src, n, 0);
  wait_group_events(1, &e);
  e = async_work_group_strided_copy(dst, scratch, n, 2, 0);
  wait_group_events(1, &e);
  e = async_work_group_copy(scratch, src + 100, 0, 0);   // nothing copied
  wait_group_events(1, &e);
}
// Three-element vectors take the room of four.
kernel void copies3(global const int3 *src, local int3 *scratch, global int3 *dst) {
  event_t e = async_work_group_copy(scratch, src, 3, 0);
  wait_group_events(1, &e);
  e = async_work_group_strided_copy(dst, scratch, 3, 2, 0);
  wait_group_events(1, &e);
}
kernel void pointers(global const float *in, global float *f, global int *k) {
  float x = in[0], y = in[1];
  int e; float ip, c; int q; int s;
  f[0] = frexp(x, &e); k[0] = e;
  f[1] = modf(x, &ip); f[2] = ip;
  f[3] = fract(x, &ip); f[4] = ip;
  f[5] = remquo(x, y, &q); k[1] = q;
  f[6] = sincos(x, &c); f[7] = c;
  f[8] = lgamma_r(x, &s); k[2] = s;
  f[9] = ldexp(x, 100); f[10] = ldexp(x, -140);
  k[3] = ilogb(x);
  f[11] = pown(x, 3); f[12] = rootn(x, 3); f[13] = rootn(-x, 3);
  f[14] = pown(x, -2);
}
kernel void ldexps(global const float *x, global const int *k, global float *r, global int *e, uint n) {
  for (uint i = 0; i < n; ++i) { r[2 * i] = ldexp(x[i], k[i]); int t; r[2 * i + 1] = frexp(x[i], &t); e[i] = t; } }
kernel void ldexpd(global const double *x, global const int *k, global double *r, global int *e, uint n) {
  for (uint i = 0; i < n; ++i) { r[2 * i] = ldexp(x[i], k[i]); int t; r[2 * i + 1] = frexp(x[i], &t); e[i] = t; } }
kernel void fmas(global const float *a, global float *r, uint n) {
  for (uint i = 0; i < n; ++i) { r[2 * i] = fma(a[3 * i], a[3 * i + 1], a[3 * i + 2]); r[2 * i + 1] = mad(a[3 * i], a[3 * i + 1], a[3 * i + 2]); } }
kernel void fmad(global const double *a, global double *r, uint n) {
  for (uint i = 0; i < n; ++i) { r[2 * i] = fma(a[3 * i], a[3 * i + 1], a[3 * i + 2]); r[2 * i + 1] = mad(a[3 * i], a[3 * i + 1], a[3 * i + 2]); } }
kernel void quick(global const float *a, global float *r, uint n) {
  for (uint i = 0; i < n; ++i) { float x = a[i];
    r[6 * i] = native_sin(x); r[6 * i + 1] = half_cos(x); r[6 * i + 2] = native_exp(x * 0.01f);
    r[6 * i + 3] = half_log(fabs(x) + 1.0f); r[6 * i + 4] = native_divide(x, 3.0f); r[6 * i + 5] = half_rsqrt(fabs(x) + 1.0f); } }
kernel void common(global const float *in, global float *f, global int *k) {
  float4 a = vload4(0, in), b = vload4(1, in);
  f[0] = dot(a, b); f[1] = length(a); f[2] = distance(a, b);
  vstore4(normalize(a), 1, f);
  vstore3(cross(a.xyz, b.xyz), 0, f + 8);
  f[11] = clamp(5.0f, 1.0f, 3.0f); f[12] = mix(1.0f, 3.0f, 0.25f); f[13] = step(2.0f, 1.0f);
  f[14] = smoothstep(0.0f, 2.0f, 1.0f); f[15] = sign(-0.0f); f[16] = degrees(M_PI_F); f[17] = radians(180.0f);
  f[18] = length((float2)(3e30f, 4e30f)); f[19] = length((float2)(3e-30f, 4e-30f));
  int4 r = isless(a, b); vstore4(r, 0, k);
  k[4] = isnan(NAN); k[5] = isinf(-INFINITY); k[6] = signbit(-0.0f); k[7] = any((int4)(0, 0, -1, 0));
  k[8] = all((int4)(-1, -1, 1, -1)); k[9] = isordered(1.0f, NAN); k[10] = isnormal(1e-40f);
  int4 s = select((int4)(1, 2, 3, 4), (int4)(5, 6, 7, 8), (int4)(0, -1, 0x80000000, 1));
  vstore4(s, 3, k);
  k[16] = bitselect(0x0f0f0f0f, 0x70707070, 0x00ff00ff);
}
// Signatures the built-in name table lists although OpenCL C declares no
// overload for them; the library defines them as their declared kin.
#define OVL __attribute__((overloadable))
OVL int atom_add(global int *, int);
OVL int atom_cmpxchg(local int *, int, int);
OVL uint atom_xchg(generic uint *, uint);
OVL float atomic_cmpxchg(volatile global float *, float, float);
OVL ulong atomic_fetch_max(volatile generic atomic_ulong *, long);
OVL bool atomic_compare_exchange_strong(volatile global atomic_int *, generic int *, int);
OVL int all(uchar4);
OVL int all(float2);
OVL int all(double);
OVL float convert_float_sat(double);
OVL half convert_half_sat_rtz(float);
OVL double dot(double8, double8);
OVL float vloada_half(size_t, const global half *);
OVL void vstorea_half_rtn(float, size_t, global half *);
OVL int idiv(int, int);
OVL uint3 urem(uint3, uint3);
kernel void no_overload(global int *k, global float *f, global double *d, global half *h,
                        global atomic_ulong *big, global atomic_int *word) {
  local int l; l = 5;
  k[0] = atom_add(k + 1, 3);             // k[1] = 10 before
  k[2] = atom_cmpxchg(&l, 5, 9); k[3] = l;
  k[4] = atom_xchg((generic uint *)(k + 5), 7u);
  f[0] = atomic_cmpxchg((volatile global float *)(f + 1), 2.5f, 4.0f);
  d[0] = atomic_fetch_max((volatile generic atomic_ulong *)big, 3L);
  int expected = 1;
  k[6] = atomic_compare_exchange_strong(word, &expected, 8); k[7] = expected;
  k[8] = all((uchar4)(0x80, 0xff, 0x80, 0x90)); k[9] = all((uchar4)(0x80, 0x7f, 0x80, 0x90));
  k[10] = all((float2)(-1.0f, -0.0f)); k[11] = all((float2)(-1.0f, 0.0f)); k[12] = all(-2.0);
  f[2] = convert_float_sat(1e300); f[3] = convert_float_sat(-1e300); f[4] = convert_float_sat(INFINITY);
  f[5] = convert_float_sat(0.1);
  h[0] = convert_half_sat_rtz(1e10f); h[1] = convert_half_sat_rtz(-70000.0f);
  d[1] = dot((double8)(1, 2, 3, 4, 5, 6, 7, 8), (double8)(8, 7, 6, 5, 4, 3, 2, 1));
  f[6] = vloada_half(2, h + 4);
  vstorea_half_rtn(-1.0f / 3.0f, 3, h);
  k[13] = idiv(7, 0); k[14] = idiv(-2147483647 - 1, -1);
  uint3 q = urem((uint3)(7, 8, 9), (uint3)(0, 3, 4)); k[15] = q.x; k[16] = q.y; k[17] = q.z;
}
)";

// T is the host function type of the kernel and has to match its parameter list by hand, because
// the cast checks nothing: global and local pointers become plain pointers, uint becomes unsigned
// and half becomes _Float16.
template <typename T> T* Fn(TierJIT& jit, const char* name)
{
    void* p = jit.Lookup(name);
    EXPECT_NE(p, nullptr) << name << ": " << jit.Error();
    return reinterpret_cast<T*>(p);
}

// Comparing bits tells -0 from +0, which == on the values would treat as equal.
uint16_t HalfBits(_Float16 h)
{
    uint16_t b;
    std::memcpy(&b, &h, 2);
    return b;
}

// Bitcode and JIT are static, so all tests of the suite run the same linked code. The tests share
// no data buffers and can therefore run in any order.
class MemoryAndCommon : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_bitcode = new std::string(CompileOpenCL(kSource));
        const BuiltinTier* widest = nullptr;
        // The last tier the host can run wins, so the choice is the widest one only as long as
        // AllTiers lists narrower tiers first. The reason a tier is rejected is dropped here.
        for (const BuiltinTier& t : AllTiers())
        {
            std::string why;
            if (HostRunsTier(t, why))
                widest = &t;
        }
        // Optimised after the import, as the kernel passes do in the real
        // pipeline.
        s_jit = new TierJIT(*widest, *s_bitcode, true);
    }
    static void TearDownTestSuite()
    {
        // The JIT was built from a reference to the bitcode string, so it goes first and the
        // string outlives it.
        delete s_jit;
        delete s_bitcode;
    }
    static std::string* s_bitcode;
    static TierJIT* s_jit;
};
std::string* MemoryAndCommon::s_bitcode;
TierJIT* MemoryAndCommon::s_jit;

TEST_F(MemoryAndCommon, VectorLoadsAndStoresAtElementAlignedAddresses)
{
    ASSERT_TRUE(s_jit->Error().empty()) << s_jit->Error();
    std::vector<float> in(32), out(32, -1);
    for (int i = 0; i < 32; ++i)
        in[i] = float(i);
    // Offset 1 counts in units of three floats, so vload3(1, in + 1) reads in[4] to in[6] and
    // vstore3 writes out[4] to out[6]. The 16-float load starts at in[1], an address aligned for a
    // float but not for a whole vector, so an aligned vector move would be wrong there.
    Fn<void(const float*, float*)>(*s_jit, "loads")(in.data(), out.data());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(out[1 + 3 + i], 2 * in[1 + 3 + i]);
    EXPECT_EQ(out[3], -1) << "vstore3 wrote before its elements";
    EXPECT_EQ(out[7], -1) << "vstore3 wrote past its elements";
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(out[8 + i], in[1 + i]);
}

TEST_F(MemoryAndCommon, HalfStoresRoundInEveryModeAndAlignedFormsUseFourForThree)
{
    // Each value separates rounding modes or pins an edge. Halves near 1 are 2^-10 apart, so 1 +
    // 2^-12 goes to 1 except when rounding up. 65520 lies midway between 65504, the largest half,
    // and 65536, so nearest gives infinity while toward zero gives 65504. 2^-25 is half the
    // smallest denormal: nearest picks the even neighbour 0, upward gives 2^-24. 3.0 is exact in
    // every mode.
    std::vector<float> in = {1.0f + 0x1p-12f, -(1.0f + 0x1p-12f), 65520.0f, -65520.0f, 0x1p-25f, 3.0f, NAN};
    std::vector<_Float16> out(5 * in.size());
    // Every input yields five neighbouring results: the default mode, rte, rtz, rtp and rtn, in
    // that order. The default is expected to equal rte.
    Fn<void(const float*, _Float16*, unsigned)>(*s_jit, "half_stores")(in.data(), out.data(), unsigned(in.size()));
    for (size_t i = 0; i < in.size(); ++i)
    {
        long double v = in[i];
        // NaN is handled apart because no ordered comparison holds for it and its payload bits are
        // not part of the expectation.
        if (std::isnan(v))
        {
            for (int m = 0; m < 5; ++m)
                EXPECT_TRUE(std::isnan((float)out[5 * i + m]));
            continue;
        }
        // Derives a directed rounding from the nearest one: if the nearest half lies on the wrong
        // side of the exact value, it moves one representable step back. dir 0 is toward zero,
        // positive is up, negative is down. For 65520 and dir 0 the cast gives infinity, which is
        // larger than 65520, so the result steps down to 65504. For -65520 and dir 1, minus
        // infinity steps up to -65504.
        auto round = [&](int dir) {
            _Float16 r = (_Float16)in[i];
            // Both sides are compared in long double, which holds every float and half exactly, so
            // the comparison adds no rounding of its own.
            long double b = (long double)r;
            if (dir == 0 && fabsl(b) > fabsl(v))
                r = NextAfter<_Float16>(r, _Float16(0));
            if (dir > 0 && b < v)
                r = NextAfter<_Float16>(r, _Float16(INFINITY));
            if (dir < 0 && b > v)
                r = NextAfter<_Float16>(r, _Float16(-INFINITY));
            return r;
        };
        _Float16 rte = (_Float16)in[i];
        EXPECT_EQ(HalfBits(out[5 * i]), HalfBits(rte)) << in[i];
        EXPECT_EQ(HalfBits(out[5 * i + 1]), HalfBits(rte)) << in[i];
        EXPECT_EQ(HalfBits(out[5 * i + 2]), HalfBits(round(0))) << "rtz " << in[i];
        EXPECT_EQ(HalfBits(out[5 * i + 3]), HalfBits(round(1))) << "rtp " << in[i];
        EXPECT_EQ(HalfBits(out[5 * i + 4]), HalfBits(round(-1))) << "rtn " << in[i];
    }

    std::vector<_Float16> hin(12), hout(12, _Float16(-1));
    for (int i = 0; i < 12; ++i)
        hin[i] = _Float16(i + 0.5f);
    std::vector<float> wide(4);
    // The aligned three-element forms step by four halves, so offset 1 means elements 4 to 6. A
    // step of three would start at element 3, and a store of four lanes would overwrite the -1 in
    // element 7; the loop below catches both. The inputs i + 0.5 are exact in half, so rtz changes
    // nothing.
    Fn<void(const _Float16*, _Float16*, float*)>(*s_jit, "half_aligned")(hin.data(), hout.data(), wide.data());
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ((float)hout[i], i >= 4 && i < 7 ? i + 0.5f : -1.0f) << i;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(wide[i], i + 0.5f);
}

TEST_F(MemoryAndCommon, ShuffleMasksUseOnlyTheirLowBits)
{
    std::vector<int> in(16), out(8);
    for (int i = 0; i < 16; ++i)
        in[i] = 100 + i;
    Fn<void(const int*, int*)>(*s_jit, "shuffles")(in.data(), out.data());
    // Element i holds 100 + i, so each result shows its index. The first mask 7, 10, 17, 256 keeps
    // its low two bits 3, 2, 1, 0. The second reduces to 0, 9, 15, 4 over two eight-element
    // vectors: 0 and 4 pick from in[0..7], while 9 and 15 pick lanes 1 and 7 of in[4..11], giving
    // 105 and 111.
    EXPECT_EQ(out, (std::vector<int>{103, 102, 101, 100, 100, 105, 111, 104}));
}

TEST_F(MemoryAndCommon, AsyncCopiesIncludingStridedAndEmpty)
{
    // The source is longer than the 16 elements copied because the empty copy names src + 100 as
    // its source. The destination needs 32 ints, since a stride of 2 puts element i at 2 * i.
    std::vector<int> src(200), scratch(16, -1), dst(32, -1);
    for (int i = 0; i < 200; ++i)
        src[i] = i;
    Fn<void(const int*, int*, int*, unsigned)>(*s_jit, "copies")(src.data(), scratch.data(), dst.data(), 16);
    for (int i = 0; i < 16; ++i)
    {
        // If the zero-length copy moved anything, scratch would begin with 100 instead of 0.
        EXPECT_EQ(scratch[i], i) << "the empty copy must not touch the destination";
        EXPECT_EQ(dst[2 * i], i);
        EXPECT_EQ(dst[2 * i + 1], -1);
    }
}

TEST_F(MemoryAndCommon, AsyncCopiesOfThreeElementVectorsStepByFourElements)
{
    std::vector<int> src(12), scratch(12, -1), dst(24, -1);
    // Every fourth int is the padding of an int3 and gets a marker value. The checks below skip
    // those lanes, so a copy may carry the padding along or leave it out.
    for (int i = 0; i < 12; ++i)
        src[i] = i % 4 == 3 ? -2 : i;
    Fn<void(const int*, int*, int*)>(*s_jit, "copies3")(src.data(), scratch.data(), dst.data());
    // An int3 takes four ints, so vector v starts at 4 * v in scratch. The destination stride of
    // two vectors is eight ints: vectors land at 0, 8 and 16, and those starting at 4, 12 and 20
    // keep their -1.
    for (int v = 0; v < 3; ++v)
        for (int lane = 0; lane < 3; ++lane)
        {
            EXPECT_EQ(scratch[4 * v + lane], 4 * v + lane);
            EXPECT_EQ(dst[8 * v + lane], 4 * v + lane) << "every second int3 of the destination";
            EXPECT_EQ(dst[8 * v + 4 + lane], -1) << "the stride leaves the others";
        }
}

TEST_F(MemoryAndCommon, PointerResultsAndIntegerArguments)
{
    // A negative, non-integral x shows where truncation and floor differ: modf splits -7.25 into
    // -7 and -0.25, while fract uses the floor -8 and returns 0.75.
    std::vector<float> in = {-7.25f, 2.0f}, f(16);
    std::vector<int> k(4);
    Fn<void(const float*, float*, int*)>(*s_jit, "pointers")(in.data(), f.data(), k.data());
    float x = in[0];
    int e;
    EXPECT_EQ(f[0], std::frexp(x, &e));
    EXPECT_EQ(k[0], e);
    float ip;
    EXPECT_EQ(f[1], std::modf(x, &ip));
    EXPECT_EQ(f[2], ip);
    EXPECT_EQ(f[3], 0.75f);
    EXPECT_EQ(f[4], -8.0f);
    int q;
    EXPECT_EQ(f[5], std::remquo(x, in[1], &q));
    // C promises only the low three bits of the remquo quotient, so the comparison is limited to
    // those. Here -7.25 / 2 is -3.625, which rounds to -4, leaving the remainder 0.75.
    EXPECT_EQ(k[1] & 7, q & 7);
    EXPECT_NEAR(f[6], std::sin(x), 1e-6);
    EXPECT_NEAR(f[7], std::cos(x), 1e-6);
    int sg;
    EXPECT_NEAR(f[8], lgammaf_r(x, &sg), 1e-5);
    EXPECT_EQ(k[2], sg);
    EXPECT_EQ(f[9], std::ldexp(x, 100));
    // The result is below 2^-126, the smallest normal float, so code that flushes denormals to
    // zero fails here.
    EXPECT_EQ(f[10], std::ldexp(x, -140)) << "one rounding into the denormals";
    EXPECT_EQ(k[3], std::ilogb(x));
    // x * x * x is exact in float for -7.25, that is -24389 / 64, so strict equality is justified.
    EXPECT_EQ(f[11], x * x * x);
    // An odd root of a negative number is defined, so rootn(-7.25, 3) must give the negative cube
    // root and not a NaN.
    EXPECT_NEAR(f[12], std::cbrt(x), 1e-6);
    EXPECT_NEAR(f[13], std::cbrt(-x), 1e-6);
    EXPECT_EQ(f[14], 1.0f / (x * x));
}

// Runs an ldexp and frexp kernel over random bit patterns and special values and compares with the
// host's std::ldexp and std::frexp. The named kernel must take T, as the name is the only link
// between them. Fixed seeds make a failure repeatable.
template <typename T> void CheckLdexp(TierJIT& jit, const char* name)
{
    std::mt19937_64 rng(11);
    std::vector<T> x;
    std::vector<int> k;
    for (int i = 0; i < 20000; ++i)
    {
        x.push_back(FloatTraits<T>::FromBits(rng()));
        // Exponents run from -1200 to 1199. The cast has to come before the subtraction, because
        // in the generator's unsigned type a remainder below 1200 would wrap round.
        k.push_back(int(rng() % 2400) - 1200);
    }
    for (T v : FloatTraits<T>::Specials())
        for (int kk : {0, 1, -1, 24, -24, 150, -150, 1100, -1100, 1075, -1075})
        {
            x.push_back(v);
            k.push_back(kk);
        }
    std::vector<T> r(2 * x.size());
    std::vector<int> e(x.size());
    Fn<void(const T*, const int*, T*, int*, unsigned)>(jit, name)(x.data(), k.data(), r.data(), e.data(),
                                                                   unsigned(x.size()));
    // The loop ends after five reports, so a broken function does not flood the log with thousands
    // of lines.
    int failures = 0;
    for (size_t i = 0; i < x.size() && failures < 5; ++i)
    {
        T want = std::ldexp(x[i], k[i]);
        int we;
        T wf = std::frexp(x[i], &we);
        // Slot 2 * i holds ldexp and slot 2 * i + 1 the frexp fraction. A NaN matches any NaN, and
        // == accepts either sign of zero. The exponent is compared for finite inputs only, because
        // C leaves it unspecified for infinities and NaN.
        bool ok = (std::isnan(want) ? std::isnan(r[2 * i]) : r[2 * i] == want) &&
                  (std::isnan(wf) ? std::isnan(r[2 * i + 1]) : r[2 * i + 1] == wf) &&
                  (!std::isfinite(x[i]) || e[i] == we);
        if (!ok)
        {
            ++failures;
            ADD_FAILURE() << name << "(" << Show(x[i]) << ", " << k[i] << ") gives " << Show(r[2 * i]) << " and frexp "
                          << Show(r[2 * i + 1]) << " * 2^" << e[i] << ", expected " << Show(want) << " and "
                          << Show(wf) << " * 2^" << we;
        }
    }
}

TEST_F(MemoryAndCommon, LdexpRoundsOnceAndFrexpSplitsExactly)
{
    CheckLdexp<float>(*s_jit, "ldexps");
    CheckLdexp<double>(*s_jit, "ldexpd");
}

template <typename T> void CheckFma(TierJIT& jit, const char* name)
{
    std::mt19937_64 rng(5);
    std::vector<T> a;
    // Values alternate between raw bit patterns and moderate numbers up to about 1023.5 in
    // magnitude. As a triple has three elements, the pattern flips from one triple to the next:
    // the first is moderate, random, moderate, the second random, moderate, random.
    for (int i = 0; i < 3 * 20000; ++i)
        a.push_back(i % 2 ? FloatTraits<T>::FromBits(rng()) : T(double(int64_t(rng() % 2000001) - 1000000) / 977.0));
    std::vector<T> r(2 * (a.size() / 3));
    Fn<void(const T*, T*, unsigned)>(jit, name)(a.data(), r.data(), unsigned(a.size() / 3));
    int failures = 0;
    for (size_t i = 0; i < a.size() / 3 && failures < 5; ++i)
    {
        T x = a[3 * i], y = a[3 * i + 1], z = a[3 * i + 2];
        T want = std::fma(x, y, z);
        // The product has its own statement because a compiler may contract x * y + z within one
        // expression into an fma, which would drop the intermediate rounding this value stands
        // for.
        T product = x * y;
        T separate = product + z;
        bool fmaOk = std::isnan(want) ? std::isnan(r[2 * i]) : r[2 * i] == want;
        // mad may return the fused or the twice-rounded result. The two can differ even in being
        // NaN: if x * y overflows to infinity and z is minus infinity, the fused result is minus
        // infinity but the separate sum is NaN. In that case both a NaN and the fused value pass.
        bool madOk = std::isnan(want) || std::isnan(separate) ? std::isnan(r[2 * i + 1]) || r[2 * i + 1] == want
                                                              : r[2 * i + 1] == want || r[2 * i + 1] == separate;
        if (!fmaOk || !madOk)
        {
            ++failures;
            ADD_FAILURE() << name << "(" << Show(x) << ", " << Show(y) << ", " << Show(z) << ") gives fma "
                          << Show(r[2 * i]) << " mad " << Show(r[2 * i + 1]) << ", expected " << Show(want);
        }
    }
}

TEST_F(MemoryAndCommon, FmaIsCorrectlyRoundedAndMadIsFmaOrMultiplyThenAdd)
{
    CheckFma<float>(*s_jit, "fmas");
    CheckFma<double>(*s_jit, "fmad");
}

TEST_F(MemoryAndCommon, NativeAndHalfFormsStayInSaneRanges)
{
    std::vector<float> a;
    // The arguments span -185 to 184.63. The kernel scales them by 0.01 for the exponential and
    // uses |x| + 1 for the logarithm and reciprocal root, so those stay clear of overflow and of
    // zero.
    for (int i = -500; i < 500; ++i)
        a.push_back(float(i) * 0.37f);
    std::vector<float> r(6 * a.size());
    Fn<void(const float*, float*, unsigned)>(*s_jit, "quick")(a.data(), r.data(), unsigned(a.size()));
    for (size_t i = 0; i < a.size(); ++i)
    {
        float x = a[i];
        // Loose bounds: the half_ forms promise about 2^-11 relative.
        EXPECT_NEAR(r[6 * i], std::sin(x), 1e-3) << x;
        EXPECT_NEAR(r[6 * i + 1], std::cos(x), 1e-3) << x;
        // The bound scales with the expected value, which runs from about 0.16 to 6.4 here. The
        // division check below scales likewise, but only once |x| exceeds 1.
        EXPECT_NEAR(r[6 * i + 2], std::exp(x * 0.01f), 1e-3 * std::exp(x * 0.01f)) << x;
        EXPECT_NEAR(r[6 * i + 3], std::log(std::fabs(x) + 1), 1e-3) << x;
        EXPECT_NEAR(r[6 * i + 4], x / 3, 1e-3 * std::max(1.0f, std::fabs(x))) << x;
        EXPECT_NEAR(r[6 * i + 5], 1 / std::sqrt(std::fabs(x) + 1), 1e-3) << x;
    }
}

TEST_F(MemoryAndCommon, CommonGeometricAndRelational)
{
    // The first four floats are a = (1, 2, 3, 4) and the last four b = (2, 1, 5, 3); the
    // expectations below are worked out from these.
    std::vector<float> in = {1, 2, 3, 4, 2, 1, 5, 3}, f(20);
    std::vector<int> k(20);
    Fn<void(const float*, float*, int*)>(*s_jit, "common")(in.data(), f.data(), k.data());
    EXPECT_EQ(f[0], 1 * 2 + 2 * 1 + 3 * 5 + 4 * 3);
    EXPECT_NEAR(f[1], std::sqrt(30.0f), 1e-6);
    EXPECT_NEAR(f[2], std::sqrt(1.0f + 1 + 4 + 1), 1e-6);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(f[4 + i], in[i] / std::sqrt(30.0f), 1e-6);
    EXPECT_EQ(f[8], 2 * 5 - 3 * 1);
    EXPECT_EQ(f[9], 3 * 2 - 1 * 5);
    EXPECT_EQ(f[10], 1 * 1 - 2 * 2);
    EXPECT_EQ(f[11], 3.0f);
    EXPECT_EQ(f[12], 1.5f);
    EXPECT_EQ(f[13], 0.0f);
    EXPECT_EQ(f[14], 0.5f);
    // -0.0 == 0 holds, so the sign bit needs its own check to show that sign() keeps a negative
    // zero.
    EXPECT_TRUE(f[15] == 0 && std::signbit(f[15]));
    EXPECT_NEAR(f[16], 180.0f, 1e-4);
    EXPECT_NEAR(f[17], float(M_PI), 1e-6);
    // The squares of 3e30 and 4e30 exceed the float range, so a plain root of a sum of squares
    // would give infinity. In the next check the squares of 3e-30 and 4e-30 would vanish to zero.
    EXPECT_NEAR(f[18], 5e30f, 5e24f) << "no overflow in the squares";
    EXPECT_NEAR(f[19], 5e-30f, 5e-36f) << "no underflow in the squares";
    // Vector relationals return -1 for true, scalar ones return 1. With a < b lane by lane, 1 < 2
    // and 3 < 5 hold while 2 < 1 and 4 < 3 do not.
    EXPECT_EQ(std::vector<int>(k.begin(), k.begin() + 4), (std::vector<int>{-1, 0, -1, 0}));
    // all() fails on the lane holding 1, because only the top bit of each lane counts. 1e-40 is a
    // denormal float and so not normal.
    EXPECT_EQ(std::vector<int>(k.begin() + 4, k.begin() + 11), (std::vector<int>{1, 1, 1, 1, 0, 0, 0}));
    // The vector select also looks at the top bit alone: the conditions 0 and 1 keep the first
    // operand, while -1 and 0x80000000 take the second. The kernel stores this vector at offset 3,
    // so it starts at k[12] and k[11] is never written.
    EXPECT_EQ(std::vector<int>(k.begin() + 12, k.begin() + 16), (std::vector<int>{1, 6, 7, 4}));
    // bitselect takes the second operand where the mask bit is 1 and the first where it is 0, here
    // 0x0f700f70.
    EXPECT_EQ(k[16], (0x0f0f0f0f & ~0x00ff00ff) | (0x70707070 & 0x00ff00ff));
}

TEST_F(MemoryAndCommon, FormsWithoutAnOpenCLOverloadActAsTheirDeclaredKin)
{
    // The kernel updates some slots in place, so these starting values are part of the
    // expectations: k[1], k[5], f[1], big and word are atomic targets, and h[6] is what
    // vloada_half(2, h + 4) reads.
    std::vector<int> k(20);
    k[1] = 10;
    k[5] = 1;
    std::vector<float> f(8);
    f[1] = 2.5f;
    std::vector<double> d(2);
    std::vector<_Float16> h(8);
    h[6] = _Float16(1.5f);
    uint64_t big = 2;
    int word = 1;
    Fn<void(int*, float*, double*, _Float16*, uint64_t*, int*)>(*s_jit, "no_overload")(
        k.data(), f.data(), d.data(), h.data(), &big, &word);
    // The atomics return the value from before the operation: the add returns 10 and leaves 13,
    // and the maximum of 2 and 3 returns 2 and leaves 3.
    EXPECT_EQ(k[0], 10);
    EXPECT_EQ(k[1], 13);
    EXPECT_EQ(k[2], 5);
    EXPECT_EQ(k[3], 9);
    EXPECT_EQ(k[4], 1);
    EXPECT_EQ(k[5], 7);
    EXPECT_EQ(f[0], 2.5f);
    EXPECT_EQ(f[1], 4.0f);
    EXPECT_EQ(d[0], 2.0);
    EXPECT_EQ(big, 3u);
    EXPECT_EQ(k[6], 1);
    EXPECT_EQ(word, 8);
    // The exchange succeeds because word equals the expected 1, so the expected value is not
    // overwritten.
    EXPECT_EQ(k[7], 1);
    // all() reads the sign bits.
    EXPECT_EQ(std::vector<int>(k.begin() + 8, k.begin() + 13), (std::vector<int>{1, 0, 1, 0, 1}));
    // Saturation to a floating type: overflow gives the largest value, an
    // infinity stays.
    EXPECT_EQ(f[2], FLT_MAX);
    EXPECT_EQ(f[3], -FLT_MAX);
    EXPECT_EQ(f[4], INFINITY);
    EXPECT_EQ(f[5], 0.1f);
    // 1e10 and -70000 are outside the half range, so saturation clamps them to plus and minus
    // 65504.
    EXPECT_EQ(float(h[0]), 65504.0f);
    EXPECT_EQ(float(h[1]), -65504.0f);
    EXPECT_EQ(d[1], 120.0);
    EXPECT_EQ(f[6], 1.5f);
    // Near 1/3 halves are 2^-12 apart, and 4096 / 3 is about 1365.33. Rounding -1/3 toward minus
    // infinity therefore gives -1366 / 4096, not the nearer -1365 / 4096.
    EXPECT_EQ(HalfBits(h[3]), HalfBits(_Float16(-0.33349609375f))) << "-1/3 rounded down";
    EXPECT_EQ(k[13], 7) << "x / 0 is x";
    // The true quotient 2147483648 does not fit an int, so the division is expected to wrap to
    // INT32_MIN and not trap as a hardware division may.
    EXPECT_EQ(k[14], INT32_MIN);
    // The first lane divides by zero and expects remainder 0; the others are 8 % 3 and 9 % 4.
    EXPECT_EQ(std::vector<int>(k.begin() + 15, k.begin() + 18), (std::vector<int>{0, 2, 1}));
}

} // namespace
} // namespace Zemyx::OpenCL::Tests

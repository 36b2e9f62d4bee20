//===- RelaxedMathTest.cpp - native_ and _rm forms of float math ----------===//
//
// The relaxed forms the math selection and relaxed-math passes redirect to:
// every float native_ function stays within 4096 ulp over its whole domain
// (sampled across every binade, specials included), sin and cos on [-pi, pi]
// within 2^-11 absolute, and the _rm twin of a function gives the same bits
// as the native_ form the program can call itself (one body); the relaxed
// bounds of exp, exp2, exp10, log and log2 over their whole ranges.
//
//===----------------------------------------------------------------------===//

#include "BuiltinHarness.h"
#include "FloatCompare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <sstream>

namespace Zemyx::OpenCL::Tests
{
namespace
{

struct Relaxed
{
    const char* name;
    long double (*ref)(long double, long double);
    bool two;
    const char* rm; ///< the _rm twin, when there is one
};

long double Sin(long double x, long double) { return sinl(x); }
long double Cos(long double x, long double) { return cosl(x); }
long double Tan(long double x, long double) { return tanl(x); }
long double Exp(long double x, long double) { return expl(x); }
long double Exp2(long double x, long double) { return exp2l(x); }
long double Exp10(long double x, long double) { return exp10l(x); }
long double Log(long double x, long double) { return logl(x); }
long double Log2(long double x, long double) { return log2l(x); }
long double Log10(long double x, long double) { return log10l(x); }
long double Sqrt(long double x, long double) { return sqrtl(x); }
long double Rsqrt(long double x, long double) { return 1.0L / sqrtl(x); }
long double Recip(long double x, long double) { return 1.0L / x; }
long double Divide(long double x, long double y) { return x / y; }
long double Acos(long double x, long double) { return acosl(x); }
long double Cbrt(long double x, long double) { return cbrtl(x); }
long double Atan2(long double y, long double x) { return atan2l(y, x); }
long double Pow(long double x, long double y) { return powl(x, y); }

const std::vector<Relaxed>& Forms()
{
    static const std::vector<Relaxed> forms = {
        {"sin", Sin, false, "sin_rm"},     {"cos", Cos, false, "cos_rm"},       {"tan", Tan, false, "tan_rm"},
        {"exp", Exp, false, "exp_rm"},     {"exp2", Exp2, false, "exp2_rm"},    {"exp10", Exp10, false, "exp10_rm"},
        {"log", Log, false, "log_rm"},     {"log2", Log2, false, "log2_rm"},    {"log10", Log10, false, nullptr},
        {"sqrt", Sqrt, false, nullptr},    {"rsqrt", Rsqrt, false, nullptr},    {"recip", Recip, false, nullptr},
        {"divide", Divide, true, "divide_rm"}, {"powr", Powr, true, nullptr},   {"acos", Acos, false, nullptr},
        {"cbrt", Cbrt, false, nullptr},    {"atan2", Atan2, true, nullptr},     {"pow", Pow, true, "pow_rm"},
    };
    return forms;
}

/// Every binade of float, both signs, a few values each, and the specials.
std::vector<float> Inputs(std::mt19937& rng)
{
    std::vector<float> v = {0.0f, -0.0f, INFINITY, -INFINITY, NAN, 1.0f, -1.0f, 0x1p-149f, -0x1p-149f,
                            0x1p-126f, 3.4028235e38f, -3.4028235e38f, 0.5f, 2.0f, 3.14159265f, -3.14159265f};
    for (int e = -149; e <= 127; ++e)
        for (int k = 0; k < 24; ++k)
        {
            float m = 1.0f + float(rng() % (1u << 23)) / float(1u << 23);
            float x = std::ldexp(m, e);
            v.push_back(rng() % 2 ? x : -x);
        }
    // sin and cos's range.
    for (int k = 0; k < 4096; ++k)
        v.push_back(float(-M_PI + 2 * M_PI * (k + 0.5) / 4096));
    while (v.size() % 16)
        v.push_back(1.0f);
    return v;
}

TEST(RelaxedMath, NativeFormsStayWithin4096UlpAndRmTwinsShareTheirBody)
{
    std::ostringstream src;
    src << "#define OVL __attribute__((overloadable))\n";
    for (const Relaxed& f : Forms())
    {
        std::string args = f.two ? "(x, y)" : "(x)";
        std::string params = f.two ? "float16, float16" : "float16";
        if (f.rm)
            src << "OVL float16 " << f.rm << "(" << params << ");\n";
        std::string base = f.name;
        if (base == "acos" || base == "cbrt" || base == "atan2" || base == "pow")
            src << "OVL float16 native_" << f.name << "(" << params << ");\n";
        for (std::string form : {std::string("native_") + f.name, std::string(f.rm ? f.rm : "")})
        {
            if (form.empty())
                continue;
            src << "kernel void k_" << form << "(global const float *a, global const float *b, global float *r, uint n) {"
                << " for (uint i = 0; i < n / 16; ++i) { float16 x = vload16(i, a), y = vload16(i, b);"
                << " vstore16(" << form << args << ", i, r); } }\n";
        }
    }
    std::string bc = CompileOpenCL(src.str());
    ASSERT_FALSE(bc.empty());
    std::mt19937 rng(4096);
    std::vector<float> a = Inputs(rng), b(a.size());
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = a[(i * 7919) % a.size()];
    for (const BuiltinTier* runnable : RunnableTiers())
    {
        const BuiltinTier& tier = *runnable;
        TierJIT jit(tier, bc);
        ASSERT_TRUE(jit.Error().empty()) << jit.Error();
        for (const Relaxed& f : Forms())
        {
            auto run = [&](const std::string& form) {
                auto k = reinterpret_cast<void (*)(const float*, const float*, float*, unsigned)>(
                    jit.Lookup("k_" + form));
                std::vector<float> r(a.size());
                if (k)
                    k(a.data(), b.data(), r.data(), unsigned(a.size()));
                else
                    ADD_FAILURE() << form << ": " << jit.Error();
                return r;
            };
            std::vector<float> native = run(std::string("native_") + f.name);
            int failures = 0;
            std::string name = f.name;
            for (size_t i = 0; i < a.size() && failures < 3; ++i)
            {
                long double ref = f.ref(a[i], b[i]);
                double e = UlpError<float>(native[i], ref);
                // A zero of either sign is as good as the other here.
                if (native[i] == 0 && ref == 0)
                    e = 0;
                bool ok = e <= 4096;
                if ((name == "sin" || name == "cos") && std::fabs(a[i]) <= 3.14159265f)
                    ok = ok || std::fabs((long double)native[i] - ref) <= 0x1p-11L;
                // Results below the normal range may be flushed.
                ok = ok || (std::fabs(ref) < 0x1p-126L && std::fabs(native[i]) < 0x1p-126f);
                if (!ok)
                {
                    ++failures;
                    ADD_FAILURE() << tier.suffix << " native_" << name << "(" << Show(a[i])
                                  << (f.two ? ", " + Show(b[i]) : std::string()) << ") = " << Show(native[i])
                                  << ", reference " << (double)ref << ": " << e << " ulp";
                }
            }
            if (f.rm)
            {
                std::vector<float> rm = run(f.rm);
                EXPECT_EQ(std::memcmp(rm.data(), native.data(), rm.size() * sizeof(float)), 0)
                    << tier.suffix << " " << f.rm << " and native_" << name << " differ";
            }
        }
    }
}

/// Runs float16 kernel k_<name>(a, r) of `jit` over `in`.
std::vector<float> RunUnary(TierJIT& jit, const std::string& name, const std::vector<float>& in)
{
    std::vector<float> r(in.size());
    auto k = reinterpret_cast<void (*)(const float*, float*, unsigned)>(jit.Lookup("k_" + name));
    if (!k)
        ADD_FAILURE() << name << ": " << jit.Error();
    else
        k(in.data(), r.data(), unsigned(in.size()));
    return r;
}

// OpenCL's relaxed bounds: exp, exp2 and exp10 within 3 + floor(|2x|) ulp;
// log and log2 within 2^-21 absolute on [0.5, 2] and 3 ulp elsewhere. Every
// binade of the finite results' range, a dense walk near 0 (exp) and over
// [0.5, 2] (log), and the ends of the range.
TEST(RelaxedMath, ExpAndLogFormsMeetTheRelaxedBounds)
{
    std::ostringstream src;
    for (const char* fn : {"exp", "exp2", "exp10", "log", "log2"})
        src << "kernel void k_" << fn << "(global const float *a, global float *r, uint n) {"
            << " for (uint i = 0; i < n / 16; ++i) vstore16(native_" << fn << "(vload16(i, a)), i, r); }\n";
    std::string bc = CompileOpenCL(src.str());
    ASSERT_FALSE(bc.empty());
    std::mt19937 rng(21);
    auto mantissa = [&] { return 1.0f + float(rng() % (1u << 23)) / float(1u << 23); };
    std::vector<float> expIn = {88.72f, 88.0f, 127.99f, 128.75f, 38.5f, -87.33f, -103.9f, -149.0f, -44.8f}, logIn;
    for (int e = -149; e <= 7; ++e)
        for (int k = 0; k < 64; ++k)
        {
            float x = std::ldexp(mantissa(), e);
            expIn.push_back(x);
            expIn.push_back(-x);
        }
    for (int k = 0; k < 1 << 16; ++k)
        expIn.push_back(-2.0f + 4.0f * float(k) / float(1 << 16));
    for (int e = -126; e <= 127; ++e)
        for (int k = 0; k < 64; ++k)
            logIn.push_back(std::ldexp(mantissa(), e));
    for (int k = 0; k <= 1 << 16; ++k)
        logIn.push_back(0.5f + 1.5f * float(k) / float(1 << 16));
    for (auto* v : {&expIn, &logIn})
        while (v->size() % 16)
            v->push_back(1.0f);
    auto ref = [](const std::string& fn, float x) -> long double {
        if (fn == "exp")
            return expl(x);
        if (fn == "exp2")
            return exp2l(x);
        if (fn == "exp10")
            return exp10l(x);
        return fn == "log" ? logl(x) : log2l(x);
    };
    for (const BuiltinTier* runnable : RunnableTiers())
    {
        const BuiltinTier& tier = *runnable;
        TierJIT jit(tier, bc);
        ASSERT_TRUE(jit.Error().empty()) << jit.Error();
        for (std::string fn : {"exp", "exp2", "exp10", "log", "log2"})
        {
            bool isExp = fn.compare(0, 3, "exp") == 0;
            const std::vector<float>& in = isExp ? expIn : logIn;
            std::vector<float> out = RunUnary(jit, fn, in);
            int failures = 0;
            for (size_t i = 0; i < in.size() && failures < 3; ++i)
            {
                float x = in[i];
                long double want = ref(fn, x);
                // exp and exp2 keep denormal results, as the device keeps
                // denormals; exp10's below the normal range may be flushed.
                if (fn == "exp10" && std::fabs(want) < 0x1p-126L && std::fabs(out[i]) < 0x1p-126f)
                    continue;
                double e = UlpError<float>(out[i], want);
                bool ok = isExp ? e <= 3 + std::floor(std::fabs(2.0 * x))
                          : x >= 0.5f && x <= 2.0f ? std::fabs((long double)out[i] - want) <= 0x1p-21L
                                                   : e <= 3;
                if (!ok)
                {
                    ++failures;
                    ADD_FAILURE() << tier.suffix << " native_" << fn << "(" << Show(x) << ") = " << Show(out[i])
                                  << ", reference " << (double)want << ": " << e << " ulp";
                }
            }
        }
    }
}

// A float vector of 2, 3, 4 or 8 lanes gives each lane the bits the 16-lane
// form gives it: a form that pads a narrow vector to the vector-math
// layer's register must not let the padding send the caller's lanes down
// another road, and a form with a short road for ordinary lanes must give
// what its general road gives. The ordinary inputs (positive, normal, well
// inside every range) reach the relaxed roads of log, log2, pow and exp10,
// which decide per register; the mixed ones add zeros, infinities, NaN,
// negatives, denormals and overflowing exponents to the forms whose lanes
// are computed apart.
TEST(RelaxedMath, NarrowVectorsGiveEachLaneTheBitsOfTheWideForm)
{
    struct Form
    {
        const char* expression;
        bool mixed; ///< each lane apart: run over the mixed inputs too
    };
    const Form forms[] = {
        {"native_rsqrt(x)", true}, {"half_rsqrt(x)", true},  {"native_exp(x)", true},
        {"native_exp2(x)", true},  {"native_exp10(x)", false}, {"native_log(x)", false},
        {"native_log2(x)", false}, {"native_powr(x, y)", false}, {"native_sin(x)", false},
        {"log(x)", false},         {"exp10(x)", false},
    };
    const int widths[] = {2, 3, 4, 8, 16};
    std::ostringstream src;
    for (size_t f = 0; f < std::size(forms); ++f)
        for (int w : widths)
        {
            const std::string n = std::to_string(w);
            src << "kernel void k" << f << "_" << w
                << "(global const float *a, global const float *b, global float *r, uint count) {"
                << " for (uint i = 0; i < count / " << w << "; ++i) { float" << n << " x = vload" << n
                << "(i, a), y = vload" << n << "(i, b); vstore" << n << "(" << forms[f].expression
                << ", i, r); } }\n";
        }
    std::string bc = CompileOpenCL(src.str());
    ASSERT_FALSE(bc.empty());

    std::mt19937 rng(48);
    std::vector<float> ordinary, mixed;
    for (int k = 0; k < 480; ++k)
    {
        // The exponent before the mantissa, in a statement of its own: a
        // call's arguments come in no fixed order.
        const int exponent = int(rng() % 12) - 6;
        ordinary.push_back(std::ldexp(1.0f + float(rng() % (1u << 23)) / float(1u << 23), exponent));
    }
    const float specials[] = {0.0f,     -0.0f,     INFINITY,  -INFINITY, NAN,     -2.5f,
                              1e-40f,   0x1p-149f, 0x1p-126f, 3e38f,     150.0f,  -150.0f,
                              88.5f,    -87.5f,    126.5f,    -127.0f,   300.0f,  -300.0f};
    for (int k = 0; k < 480; ++k)
        mixed.push_back(k % 5 == 0 ? specials[rng() % std::size(specials)] : ordinary[k]);
    std::vector<float> second(ordinary.size());
    for (size_t i = 0; i < second.size(); ++i)
        second[i] = ordinary[(i * 37) % ordinary.size()] * 0.25f;

    auto sameBits = [](float p, float q) { return std::memcmp(&p, &q, sizeof p) == 0 || (p != p && q != q); };
    for (const BuiltinTier* runnable : RunnableTiers())
    {
        const BuiltinTier& tier = *runnable;
        TierJIT jit(tier, bc);
        ASSERT_TRUE(jit.Error().empty()) << jit.Error();
        for (size_t f = 0; f < std::size(forms); ++f)
            for (const std::vector<float>* in : {&ordinary, &mixed})
            {
                if (in == &mixed && !forms[f].mixed)
                    continue;
                auto run = [&](int w) {
                    std::vector<float> r(in->size());
                    auto k = reinterpret_cast<void (*)(const float*, const float*, float*, unsigned)>(
                        jit.Lookup("k" + std::to_string(f) + "_" + std::to_string(w)));
                    if (k)
                        k(in->data(), second.data(), r.data(), unsigned(in->size()));
                    else
                        ADD_FAILURE() << forms[f].expression << ": " << jit.Error();
                    return r;
                };
                const std::vector<float> wide = run(16);
                for (int w : widths)
                {
                    const std::vector<float> narrow = run(w);
                    for (size_t i = 0; i < in->size(); ++i)
                        if (!sameBits(narrow[i], wide[i]))
                        {
                            ADD_FAILURE() << tier.suffix << " " << forms[f].expression << " at width " << w
                                          << ", x = " << Show((*in)[i]) << ": " << Show(narrow[i])
                                          << ", the 16-lane form " << Show(wide[i]);
                            break;
                        }
                }
            }
    }
}

} // namespace
} // namespace Zemyx::OpenCL::Tests

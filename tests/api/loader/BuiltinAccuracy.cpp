//===- BuiltinAccuracy.cpp - Math built-ins within OpenCL's limits --------===//
//
// Through the ICD loader alone, with the library's real back end: kernels
// calling every math function the built-in call lowering may redirect (the
// relaxed and native base names, x / y, 1 / x, sincos, and the program's own
// native_ and half_ forms) are built with each option set, at CL1.2 and
// CL3.0, at the default level and with -cl-opt-disable, and every result is
// held to OpenCL's limits against a long double reference: the full-profile
// rows, the relaxed rows for float under -cl-fast-relaxed-math or
// -cl-unsafe-math-optimizations, the flush-to-zero choices under
// -cl-denorms-are-zero. The processor tier comes from the environment
// (CL_CONFIG_CPU_TARGET_ARCH), one process per tier. Float runs at widths 1,
// 3, 4 and 16, double and half at 1 and 4, the width turning with the build.
//
// With ZEMYX_ACCURACY_ENV_RELAXED=1 the process runs with
// CL_CONFIG_USE_FAST_RELAXED_MATH=1 and builds without options: the relaxed
// rows apply as if the program asked for them.
//
//===----------------------------------------------------------------------===//

#include "FloatCompare.h"
#include "HostTier.h"
#include "MathReference.h"

#include <CL/cl.h>
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace Zemyx::OpenCL::Tests
{
namespace
{

enum class Shape
{
    Unary,      ///< f(x)
    Binary,     ///< f(x, y)
    IntResult,  ///< int f(x), stored converted
    PointerOut, ///< f(x, &o): o is a second result
    Operator    ///< an expression of x and y
};

/// How relaxed options bound a float function (OpenCL's relaxed rows).
enum class Relaxed
{
    Full,     ///< keeps its full-profile row
    Trig,     ///< 2^-11 absolute on [-pi, pi]
    Exp,      ///< 3 + floor(|2x|) ulp
    Log,      ///< 2^-21 absolute on [0.5, 2], else 3 ulp
    Division, ///< 2.5 ulp for |y| in [2^-62, 2^62]
    Derived   ///< 8192 ulp where the result is defined for a derived form
};

struct Function
{
    const char* name;   ///< kernel name part
    const char* call;   ///< the expression, of x, y and o
    Shape shape;
    long double (*ref)(long double, long double);
    double ulpFloat, ulpDouble, ulpHalf; ///< full-profile rows
    Relaxed relaxed;
    long double (*second)(long double) = nullptr; ///< what o holds
    bool floatOnly = false;                       ///< native_ and half_ forms
};

/// fma(x, y, x), rounded once to long double.
long double FmaOfXYX(long double x, long double y) { return fmal(x, y, x); }

const std::vector<Function>& Table()
{
    using S = Shape;
    using R = Relaxed;
    static const std::vector<Function> table = {
        {"acos", "acos(x)", S::Unary, Acos, 4, 4, 2, R::Derived},
        {"acosh", "acosh(x)", S::Unary, Acosh, 4, 4, 2, R::Derived},
        {"acospi", "acospi(x)", S::Unary, Acospi, 5, 5, 2, R::Derived},
        {"asin", "asin(x)", S::Unary, Asin, 4, 4, 2, R::Derived},
        {"asinh", "asinh(x)", S::Unary, Asinh, 4, 4, 2, R::Derived},
        {"asinpi", "asinpi(x)", S::Unary, Asinpi, 5, 5, 2, R::Derived},
        {"atan", "atan(x)", S::Unary, Atan, 5, 5, 2, R::Derived},
        {"atanh", "atanh(x)", S::Unary, Atanh, 5, 5, 2, R::Derived},
        {"atanpi", "atanpi(x)", S::Unary, Atanpi, 5, 5, 2, R::Derived},
        {"atan2", "atan2(x, y)", S::Binary, Atan2, 6, 6, 2, R::Derived},
        {"atan2pi", "atan2pi(x, y)", S::Binary, Atan2pi, 6, 6, 2, R::Derived},
        {"cbrt", "cbrt(x)", S::Unary, Cbrt, 2, 2, 2, R::Derived},
        {"cos", "cos(x)", S::Unary, Cos, 4, 4, 2, R::Trig},
        {"cospi", "cospi(x)", S::Unary, Cospi, 4, 4, 2, R::Derived},
        {"erf", "erf(x)", S::Unary, Erf, 16, 16, 4, R::Derived},
        {"erfc", "erfc(x)", S::Unary, Erfc, 16, 16, 4, R::Derived},
        {"exp", "exp(x)", S::Unary, Exp, 3, 3, 2, R::Exp},
        {"exp2", "exp2(x)", S::Unary, Exp2, 3, 3, 2, R::Exp},
        {"exp10", "exp10(x)", S::Unary, Exp10, 3, 3, 2, R::Derived},
        {"expm1", "expm1(x)", S::Unary, Expm1, 3, 3, 2, R::Derived},
        {"fdim", "fdim(x, y)", S::Binary, Fdim, 0, 0, 0, R::Full},
        {"fmax", "fmax(x, y)", S::Binary, Fmax, 0, 0, 0, R::Full},
        {"fmin", "fmin(x, y)", S::Binary, Fmin, 0, 0, 0, R::Full},
        // Tiers without FMA instructions call the C library's fma and fmaf.
        {"fma", "fma(x, y, x)", S::Operator, FmaOfXYX, 0, 0, 0, R::Full},
        {"fmod", "fmod(x, y)", S::Binary, Fmod, 0, 0, 0, R::Full},
        {"fract", "fract(x, &o)", S::PointerOut, Fract, 0, 0, 0, R::Full, FloorOf},
        {"hypot", "hypot(x, y)", S::Binary, Hypot, 4, 4, 2, R::Derived},
        {"ilogb", "ilogb(x)", S::IntResult, Ilogb, 0, 0, 0, R::Full},
        {"log", "log(x)", S::Unary, Log, 3, 3, 2, R::Log},
        {"log2", "log2(x)", S::Unary, Log2, 3, 3, 2, R::Log},
        {"log10", "log10(x)", S::Unary, Log10, 3, 3, 2, R::Derived},
        {"log1p", "log1p(x)", S::Unary, Log1p, 2, 2, 2, R::Derived},
        {"logb", "logb(x)", S::Unary, Logb, 0, 0, 0, R::Full},
        {"pow", "pow(x, y)", S::Binary, Pow, 16, 16, 4, R::Derived},
        {"powr", "powr(x, y)", S::Binary, PowrRef, 16, 16, 4, R::Derived},
        {"rsqrt", "rsqrt(x)", S::Unary, Rsqrt, 2, 2, 1, R::Derived},
        {"sin", "sin(x)", S::Unary, Sin, 4, 4, 2, R::Trig},
        {"sincos", "sincos(x, &o)", S::PointerOut, Sin, 4, 4, 2, R::Trig, CosOf},
        {"sinpi", "sinpi(x)", S::Unary, Sinpi, 4, 4, 2, R::Derived},
        {"sqrt", "sqrt(x)", S::Unary, Sqrt, 3, 0, 1, R::Derived},
        {"tan", "tan(x)", S::Unary, Tan, 5, 5, 2, R::Derived},
        {"tanpi", "tanpi(x)", S::Unary, Tanpi, 6, 6, 2, R::Derived},
        {"divide", "x / y", S::Operator, Divide, 2.5, 0, 1, R::Division},
        {"recip", "1 / x", S::Operator, Recip, 2.5, 0, 1, R::Division},
        // The program's own relaxed forms: the relaxed rows, or 8192 ulp.
        {"native_sin", "native_sin(x)", S::Unary, Sin, 0, 0, 0, R::Trig, nullptr, true},
        {"native_cos", "native_cos(x)", S::Unary, Cos, 0, 0, 0, R::Trig, nullptr, true},
        {"native_exp", "native_exp(x)", S::Unary, Exp, 0, 0, 0, R::Exp, nullptr, true},
        {"native_exp2", "native_exp2(x)", S::Unary, Exp2, 0, 0, 0, R::Exp, nullptr, true},
        {"native_log", "native_log(x)", S::Unary, Log, 0, 0, 0, R::Log, nullptr, true},
        {"native_log2", "native_log2(x)", S::Unary, Log2, 0, 0, 0, R::Log, nullptr, true},
        {"native_rsqrt", "native_rsqrt(x)", S::Unary, Rsqrt, 0, 0, 0, R::Derived, nullptr, true},
        {"native_divide", "native_divide(x, y)", S::Binary, Divide, 0, 0, 0, R::Division, nullptr, true},
        {"native_recip", "native_recip(x)", S::Unary, Recip, 0, 0, 0, R::Division, nullptr, true},
        {"native_tan", "native_tan(x)", S::Unary, Tan, 0, 0, 0, R::Derived, nullptr, true},
        {"native_sqrt", "native_sqrt(x)", S::Unary, Sqrt, 0, 0, 0, R::Derived, nullptr, true},
        {"half_sin", "half_sin(x)", S::Unary, Sin, 8192, 0, 0, R::Full, nullptr, true},
        {"half_exp", "half_exp(x)", S::Unary, Exp, 8192, 0, 0, R::Full, nullptr, true},
        {"half_log", "half_log(x)", S::Unary, Log, 8192, 0, 0, R::Full, nullptr, true},
        {"half_divide", "half_divide(x, y)", S::Binary, Divide, 8192, 0, 0, R::Full, nullptr, true},
        {"half_rsqrt", "half_rsqrt(x)", S::Unary, Rsqrt, 8192, 0, 0, R::Full, nullptr, true},
    };
    return table;
}

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

struct OptionSet
{
    const char* options;
    bool relaxed; ///< the relaxed rows apply to float
    bool daz;     ///< denormals may be flushed
    bool finite;  ///< NaN and infinities are out of scope
};

const char* TypeName(int type) { return type == 0 ? "float" : type == 1 ? "double" : "half"; }

/// The kernels of one build: k_<name>_<type>(a, b, r, r2), one vector of
/// `widths[type]` per work-item.
std::string Source(const int widths[3], bool withHalf)
{
    std::ostringstream src;
    src << "#pragma OPENCL EXTENSION cl_khr_fp64 : enable\n";
    if (withHalf)
        src << "#pragma OPENCL EXTENSION cl_khr_fp16 : enable\n";
    for (int type = 0; type < 3; ++type)
    {
        if (type == 2 && !withHalf)
            continue;
        const std::string t = TypeName(type), w = std::to_string(widths[type]);
        const std::string v = widths[type] == 1 ? t : t + w;
        for (const Function& f : Table())
        {
            if (f.floatOnly && type != 0)
                continue;
            src << "kernel void k_" << f.name << "_" << t << "(global const " << t << "* a, global const " << t
                << "* b, global " << t << "* r, global " << t << "* r2) {\n  size_t i = get_global_id(0);\n";
            if (widths[type] == 1)
                src << "  " << v << " x = a[i], y = b[i], o = 0;\n";
            else
                src << "  " << v << " x = vload" << w << "(i, a), y = vload" << w << "(i, b), o = 0;\n";
            std::string value = f.call;
            if (f.shape == Shape::IntResult)
                value = "convert_" + v + "(" + value + ")";
            else if (f.shape == Shape::Operator)
                value = "(" + v + ")(" + value + ")";
            if (widths[type] == 1)
                src << "  r[i] = " << value << ";\n  r2[i] = o;\n}\n";
            else
                src << "  vstore" << w << "(" << value << ", i, r);\n  vstore" << w << "(o, i, r2);\n}\n";
        }
    }
    return src.str();
}

/// 2^16 inputs per type: uniform in bits, uniform in [-100, 100] and
/// [-pi, pi], and the specials (zeros, denormals, extremes, pi multiples,
/// the ends of the functions' domains).
template <typename T> std::vector<T> Inputs(uint64_t seed)
{
    using Tr = FloatTraits<T>;
    std::mt19937_64 rng(seed);
    std::vector<T> v = Tr::Specials();
    for (long double d : {0.5L, -0.5L, 1.0L, -1.0L, 2.0L, 0.25L, 1e-3L, 0x1p-62L, 0x1p62L, 0x1p-63L, 88.0L, -87.0L,
                          -95.5L, -103.2L, -130.5L, -148.5L,
                          128.0L, -126.0L, 38.0L, -37.0L})
        v.push_back(static_cast<T>(d));
    const size_t count = size_t(1) << 16;
    while (v.size() < count)
    {
        const size_t k = v.size() % 3;
        if (k == 0)
            v.push_back(Tr::FromBits(rng()));
        else if (k == 1)
            v.push_back(static_cast<T>(-100.0L + 200.0L * (long double)(rng() >> 11) * 0x1p-53L));
        else
            v.push_back(static_cast<T>(-M_PIl + 2 * M_PIl * (long double)(rng() >> 11) * 0x1p-53L));
    }
    return v;
}

template <typename T> long double Flushed(long double x)
{
    return fabsl(x) < ldexpl(1.0L, FloatTraits<T>::kEmin) ? copysignl(0.0L, x) : x;
}

struct Judge
{
    const Function& f;
    const OptionSet& set;
    int type;

    /// Whether `got` is within the limit for f(x, y) = `want`.
    template <typename T> bool Within(T got, long double x, long double y, long double want) const
    {
        const bool relaxedFloat = type == 0 && (set.relaxed || StartsWith(f.name, "native_"));
        // Under -cl-finite-math-only, and for the relaxed forms, inputs or
        // results that are not finite in T are out of scope.
        if ((set.finite || relaxedFloat) &&
            (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite((long double)static_cast<T>(want))))
            return true;
        if (got == T(0) && want == 0)
            return true;
        // Results below the normal range may come back flushed in float,
        // except from the exponentials, which keep them as the device keeps
        // denormals (under -cl-denorms-are-zero the flushed reading below
        // accepts them).
        if (type == 0 && !(f.relaxed == Relaxed::Exp && !set.daz) &&
            fabsl(want) < ldexpl(1.0L, FloatTraits<T>::kEmin) &&
            fabsl((long double)got) < (long double)std::numeric_limits<T>::min())
            return true;
        const double e = UlpError<T>(got, want);
        const long double absolute = fabsl((long double)got - want);
        const double full = type == 0 ? f.ulpFloat : type == 1 ? f.ulpDouble : f.ulpHalf;
        // Rows of 0 ulp are correctly rounded; the reference itself is off by
        // 2^-11 ulp of double at most.
        const double slack = type == 1 ? 0x1p-10 : 0;
        if (!relaxedFloat || f.relaxed == Relaxed::Full)
            return e <= std::max(full, 0.5) + slack;
        switch (f.relaxed)
        {
        case Relaxed::Trig:
            return fabsl(x) > M_PIl || absolute <= 0x1p-11L;
        case Relaxed::Exp:
            return e <= 3 + std::floor(std::fabs(2 * (double)x));
        case Relaxed::Log:
            return x >= 0.5L && x <= 2 ? absolute <= 0x1p-21L : e <= 3;
        case Relaxed::Division: {
            // Both operands of x / y, or x of 1 / x, in [2^-62, 2^62].
            auto inDomain = [](long double v) { return fabsl(v) >= 0x1p-62L && fabsl(v) <= 0x1p62L; };
            const bool binary = f.shape == Shape::Binary || StartsWith(f.name, "divide");
            return !inDomain(x) || (binary && !inDomain(y)) || e <= 2.5;
        }
        case Relaxed::Derived:
            // pow and powr of a non-positive base are undefined there.
            if ((std::strstr(f.name, "pow") != nullptr) && x <= 0)
                return true;
            return e <= 8192;
        case Relaxed::Full:
            break;
        }
        return e <= full;
    }
};

cl_device_id Device()
{
    static cl_device_id device = [] {
        cl_platform_id platform = nullptr;
        cl_device_id found = nullptr;
        cl_uint count = 0;
        if (clGetPlatformIDs(1, &platform, &count) == CL_SUCCESS && count > 0)
            clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &found, nullptr);
        return found;
    }();
    return device;
}

bool DeviceHas(const char* extension)
{
    char text[8192] = "";
    clGetDeviceInfo(Device(), CL_DEVICE_EXTENSIONS, sizeof(text) - 1, text, nullptr);
    return std::strstr(text, extension) != nullptr;
}

class Accuracy : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_NE(Device(), nullptr) << "no CPU device through the loader";
    }

    void SetUp() override
    {
        if (!ZemyxHostRunsForcedTier())
            GTEST_SKIP() << "this processor cannot run the forced tier";
        cl_int error = CL_SUCCESS;
        m_context = clCreateContext(nullptr, 1, &m_device, nullptr, nullptr, &error);
        ASSERT_EQ(error, CL_SUCCESS);
        m_queue = clCreateCommandQueueWithProperties(m_context, m_device, nullptr, &error);
        ASSERT_EQ(error, CL_SUCCESS);
    }

    void TearDown() override
    {
        if (m_queue)
            clReleaseCommandQueue(m_queue);
        if (m_context)
            clReleaseContext(m_context);
    }

    /// Runs k_<f>_<type> over `a`, `b` (`count` elements, `width` per item).
    template <typename T>
    bool Run(cl_program program, const Function& f, int type, int width, const std::vector<T>& a,
             const std::vector<T>& b, std::vector<T>& r, std::vector<T>& r2)
    {
        const std::string name = std::string("k_") + f.name + "_" + TypeName(type);
        cl_int error = CL_SUCCESS;
        cl_kernel kernel = clCreateKernel(program, name.c_str(), &error);
        if (!kernel)
        {
            ADD_FAILURE() << name << ": clCreateKernel " << error;
            return false;
        }
        const size_t items = a.size() / width, bytes = items * width * sizeof(T);
        cl_mem buffers[4];
        buffers[0] = clCreateBuffer(m_context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, bytes, (void*)a.data(),
                                    &error);
        buffers[1] = clCreateBuffer(m_context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, bytes, (void*)b.data(),
                                    &error);
        buffers[2] = clCreateBuffer(m_context, CL_MEM_WRITE_ONLY, bytes, nullptr, &error);
        buffers[3] = clCreateBuffer(m_context, CL_MEM_WRITE_ONLY, bytes, nullptr, &error);
        for (cl_uint i = 0; i < 4; ++i)
            clSetKernelArg(kernel, i, sizeof(cl_mem), &buffers[i]);
        r.assign(a.size(), T(0));
        r2.assign(a.size(), T(0));
        error = clEnqueueNDRangeKernel(m_queue, kernel, 1, nullptr, &items, nullptr, 0, nullptr, nullptr);
        if (error == CL_SUCCESS)
            error = clEnqueueReadBuffer(m_queue, buffers[2], CL_FALSE, 0, bytes, r.data(), 0, nullptr, nullptr);
        if (error == CL_SUCCESS)
            error = clEnqueueReadBuffer(m_queue, buffers[3], CL_TRUE, 0, bytes, r2.data(), 0, nullptr, nullptr);
        for (cl_mem buffer : buffers)
            clReleaseMemObject(buffer);
        clReleaseKernel(kernel);
        EXPECT_EQ(error, CL_SUCCESS) << name;
        return error == CL_SUCCESS;
    }

    template <typename T>
    void Check(cl_program program, const OptionSet& set, const std::string& where, int type, int width)
    {
        std::vector<T> a = Inputs<T>(1000 + type), b(a.size());
        for (size_t i = 0; i < a.size(); ++i)
            b[i] = a[(i * 7919 + 13) % a.size()];
        const size_t used = a.size() / width * width;
        for (const Function& f : Table())
        {
            if (f.floatOnly && type != 0)
                continue;
            std::vector<T> r, r2;
            if (!Run<T>(program, f, type, width, a, b, r, r2))
                continue;
            const Judge judge{f, set, type};
            int failures = 0;
            for (size_t i = 0; i < used && failures < 3; ++i)
            {
                long double x = a[i], y = b[i];
                const bool binary = f.shape == Shape::Binary || f.shape == Shape::Operator;
                auto accepted = [&](T got, long double (*ref)(long double, long double), long double (*second)(long double)) {
                    auto value = [&](long double px, long double py) {
                        long double v = second ? second(px) : ref(px, py);
                        // fract's result stays below 1 where it would round
                        // to it.
                        if (ref == Fract && !second && static_cast<T>(v) == T(1))
                            v = static_cast<long double>(NextAfter(T(1), T(0)));
                        return f.shape == Shape::IntResult ? (long double)static_cast<T>(v) : v;
                    };
                    if (judge.Within<T>(got, x, y, value(x, y)))
                        return true;
                    // Under -cl-denorms-are-zero a float input or result
                    // may be flushed.
                    if (!set.daz)
                        return false;
                    const long double fx = Flushed<T>(x), fy = Flushed<T>(y);
                    for (long double want : {value(fx, fy), Flushed<T>(value(x, y)), Flushed<T>(value(fx, fy))})
                        if (judge.Within<T>(got, fx, fy, want))
                            return true;
                    return false;
                };
                auto report = [&](const char* what, T got, long double want) {
                    ++failures;
                    ADD_FAILURE() << where << " " << TypeName(type) << width << " " << f.call << what
                                  << ": x = " << Show(a[i]) << (binary ? ", y = " + Show(b[i]) : std::string())
                                  << " gives " << Show(got) << ", reference " << (double)want;
                };
                if (!accepted(r[i], f.ref, nullptr))
                    report("", r[i], f.ref(x, y));
                if (f.second && !accepted(r2[i], f.ref, f.second))
                    report(" (second result)", r2[i], f.second(x));
            }
        }
    }

    cl_device_id m_device = Device();
    cl_context m_context = nullptr;
    cl_command_queue m_queue = nullptr;
};

TEST_F(Accuracy, EveryRedirectedFunctionMeetsItsRowUnderEveryOptionSet)
{
    const bool envRelaxed = std::getenv("ZEMYX_ACCURACY_ENV_RELAXED") != nullptr;
    std::vector<OptionSet> sets;
    if (envRelaxed)
        sets = {{"", true, false, true}};
    else
        sets = {{"", false, false, false},
                {"-cl-fast-relaxed-math", true, false, true},
                {"-cl-unsafe-math-optimizations", true, false, false},
                {"-cl-denorms-are-zero", false, true, false},
                {"-cl-fast-relaxed-math -cl-denorms-are-zero", true, true, true}};
    const bool withHalf = DeviceHas("cl_khr_fp16");
    const int floatWidths[] = {1, 3, 4, 16}, otherWidths[] = {1, 4};
    int build = 0;
    for (const OptionSet& set : sets)
        for (const char* standard : {"-cl-std=CL1.2", "-cl-std=CL3.0"})
            for (const char* level : {"", "-cl-opt-disable"})
            {
                const int widths[3] = {floatWidths[build % 4], otherWidths[build % 2], otherWidths[(build / 2) % 2]};
                ++build;
                const std::string options = std::string(standard) + " " + set.options + " " + level;
                SCOPED_TRACE(options);
                const std::string source = Source(widths, withHalf);
                const char* text = source.c_str();
                cl_int error = CL_SUCCESS;
                cl_program program = clCreateProgramWithSource(m_context, 1, &text, nullptr, &error);
                ASSERT_EQ(error, CL_SUCCESS);
                error = clBuildProgram(program, 1, &m_device, options.c_str(), nullptr, nullptr);
                if (error != CL_SUCCESS)
                {
                    std::string log(1 << 16, '\0');
                    clGetProgramBuildInfo(program, m_device, CL_PROGRAM_BUILD_LOG, log.size() - 1, log.data(),
                                          nullptr);
                    ADD_FAILURE() << "build with \"" << options << "\": " << error << "\n" << log.c_str();
                    clReleaseProgram(program);
                    continue;
                }
                Check<float>(program, set, options, 0, widths[0]);
                Check<double>(program, set, options, 1, widths[1]);
                if (withHalf)
                    Check<_Float16>(program, set, options, 2, widths[2]);
                clReleaseProgram(program);
            }
}

// Relaxed float pow near the overflow edge: every width takes a body with
// the same bounds, so a result that is finite stays finite and within the
// derived 8192 ulp at widths 1 to 16 (the vectorised scalar kernel binds the
// vector-math layer's relaxed routine, the wide vectors split into it, the
// narrow ones pad it).
TEST_F(Accuracy, RelaxedPowNearTheOverflowEdgeAgreesAtEveryWidth)
{
    const std::vector<std::pair<float, float>> edges = {
        {0x1.fffffep+127f, 1.0f}, {0x1.fffffcp+127f, 1.0f}, {0x1.fffffep+63f, 2.0f}, {0x1.6a09e6p+63f, 2.0f},
        {2.0f, 127.99f},          {4.0f, 63.999f},          {0x1.fffffep+31f, 4.0f}, {0.5f, -127.9f},
        {2.0f, -149.0f},          {3.0f, 80.0f},            {1.5f, 218.0f},          {10.0f, 38.5f}};
    // 16 copies of each pair, so that every register of every width holds
    // one case in all its lanes.
    std::vector<float> a, b;
    for (auto [x, y] : edges)
        for (int k = 0; k < 16; ++k)
        {
            a.push_back(x);
            b.push_back(y);
        }
    for (int width : {1, 2, 3, 4, 8, 16})
    {
        const std::string v = width == 1 ? "float" : "float" + std::to_string(width), w = std::to_string(width);
        std::ostringstream src;
        for (const char* fn : {"pow", "powr"})
        {
            src << "kernel void k_" << fn << "_float(global const float* a, global const float* b, global float* r,"
                << " global float* r2) {\n  size_t i = get_global_id(0);\n";
            if (width == 1)
                src << "  r[i] = " << fn << "(a[i], b[i]);\n}\n";
            else
                src << "  vstore" << w << "(" << fn << "(vload" << w << "(i, a), vload" << w << "(i, b)), i, r);\n}\n";
        }
        const std::string text = src.str();
        const char* p = text.c_str();
        cl_int error = CL_SUCCESS;
        cl_program program = clCreateProgramWithSource(m_context, 1, &p, nullptr, &error);
        ASSERT_EQ(error, CL_SUCCESS);
        ASSERT_EQ(clBuildProgram(program, 1, &m_device, "-cl-fast-relaxed-math", nullptr, nullptr), CL_SUCCESS);
        for (const char* fn : {"pow", "powr"})
        {
            const Function f{fn, "", Shape::Binary, Pow, 16, 16, 4, Relaxed::Derived};
            // A 3-vector reads and writes three elements per work-item.
            std::vector<float> ua = a, ub = b;
            ua.resize(a.size() / width * width);
            ub.resize(ua.size());
            std::vector<float> r, r2;
            if (!Run<float>(program, f, 0, width, ua, ub, r, r2))
                continue;
            for (size_t i = 0; i < ua.size(); ++i)
            {
                const long double want = powl(ua[i], ub[i]);
                const double e = UlpError<float>(r[i], want);
                // Infinity is off by one ulp at the top: count it as wrong
                // where the exact result rounds to a finite float.
                const bool overflowed = std::isinf(r[i]) && std::isfinite(static_cast<float>(want));
                EXPECT_TRUE(!overflowed && (e <= 8192 || (fabsl(want) < 0x1p-126L && fabsl(r[i]) < 0x1p-126f)))
                    << fn << " float" << width << "(" << Show(ua[i]) << ", " << Show(ub[i]) << ") = " << Show(r[i])
                    << ", reference " << (double)want;
            }
        }
        clReleaseProgram(program);
    }
}

/// Whether a result within `ulps` of `want` may be a denormal, which the
/// device then flushes to zero. A correctly rounded result is one only when
/// `want` rounds below the normal range: flushing follows rounding.
template <typename T> bool MayFlushToZero(long double want, double ulps)
{
    const long double least = ldexpl(1.0L, FloatTraits<T>::kEmin);
    if (ulps == 0)
        return fabsl((long double)static_cast<T>(want)) < least;
    return fabsl(want) <= least + (ulps - 1) * (long double)std::numeric_limits<T>::denorm_min();
}

/// The candidates a result may take under -cl-denorms-are-zero: the exact
/// result of the inputs as given or flushed, itself as given or, rounded,
/// flushed.
template <typename T> bool FlushedOrExact(T got, long double x, long double y, long double (*ref)(long double, long double),
                                           double ulps)
{
    for (long double fx : {x, Flushed<T>(x)})
        for (long double fy : {y, Flushed<T>(y)})
        {
            const long double want = ref(fx, fy);
            if (got == T(0) && (want == 0 || MayFlushToZero<T>(want, ulps)))
                return true;
            if (UlpError<T>(got, want) <= ulps)
                return true;
        }
    return false;
}

long double NextafterFloat(long double x, long double y) { return NextAfter<float>(float(x), float(y)); }
long double NextafterDouble(long double x, long double y) { return NextAfter<double>(double(x), double(y)); }

// Under -cl-denorms-are-zero a denormal input may be read as a zero of its
// sign, but the result is still one that the flushed or the exact
// arithmetic gives: rootn of a denormal is not the denormal itself, nor is
// nextafter(0, y) the denormal y. Widths 1 and 4.
TEST_F(Accuracy, DenormalsAreZeroResultsComeFromFlushedOrExactArithmetic)
{
    const std::vector<double> xs = {0x0.fffffffffffffp-1022, -0x0.0000000000001p-1022, 0x0.8p-1022, 0x1p-1022, 0.0,
                                    -0.0, 1.0, 0x1.8p-1040};
    const std::vector<int> ns = {7, 3, 2, -3, 1, 5, -7, 9};
    const std::vector<float> fx = {0.0f, 0.0f, -0.0f, 0x1p-126f, 0x1p-149f, 0x1.fffffcp-127f, 1.0f, -0x1p-140f};
    const std::vector<float> fy = {0x1.fffffcp-127f, -0x1p-149f, 0x1p-140f, 0.0f, 0.0f, 1.0f, 0x1p-149f, -0.0f};
    for (int width : {1, 4})
    {
        const std::string w = std::to_string(width), sfx = width == 1 ? "" : w;
        std::ostringstream src;
        src << "#pragma OPENCL EXTENSION cl_khr_fp64 : enable\n";
        auto kernel = [&](const char* name, const char* t, const char* ty, const std::string& call) {
            src << "kernel void " << name << "(global const " << t << "* a, global const " << ty << "* b, global " << t
                << "* r) {\n  size_t i = get_global_id(0);\n";
            if (width == 1)
                src << "  " << t << " x = a[i]; " << ty << " y = b[i];\n  r[i] = " << call << ";\n}\n";
            else
                src << "  " << t << w << " x = vload" << w << "(i, a); " << ty << w << " y = vload" << w
                    << "(i, b);\n  vstore" << w << "(" << call << ", i, r);\n}\n";
        };
        kernel("k_rootn", "double", "int", "rootn(x, y)");
        kernel("k_nextafter_d", "double", "double", "nextafter(x, y)");
        kernel("k_nextafter_f", "float", "float", "nextafter(x, y)");
        const std::string text = src.str();
        const char* p = text.c_str();
        cl_int error = CL_SUCCESS;
        cl_program program = clCreateProgramWithSource(m_context, 1, &p, nullptr, &error);
        ASSERT_EQ(error, CL_SUCCESS);
        ASSERT_EQ(clBuildProgram(program, 1, &m_device, "-cl-denorms-are-zero", nullptr, nullptr), CL_SUCCESS);
        auto run = [&](const char* name, const void* a, const void* b, void* r, size_t bytesA, size_t bytesB,
                       size_t bytesR, size_t items) {
            cl_kernel k = clCreateKernel(program, name, &error);
            ASSERT_EQ(error, CL_SUCCESS) << name;
            cl_mem buffers[3] = {
                clCreateBuffer(m_context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, bytesA, const_cast<void*>(a), &error),
                clCreateBuffer(m_context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, bytesB, const_cast<void*>(b), &error),
                clCreateBuffer(m_context, CL_MEM_WRITE_ONLY, bytesR, nullptr, &error)};
            for (cl_uint i = 0; i < 3; ++i)
                clSetKernelArg(k, i, sizeof(cl_mem), &buffers[i]);
            EXPECT_EQ(clEnqueueNDRangeKernel(m_queue, k, 1, nullptr, &items, nullptr, 0, nullptr, nullptr), CL_SUCCESS);
            EXPECT_EQ(clEnqueueReadBuffer(m_queue, buffers[2], CL_TRUE, 0, bytesR, r, 0, nullptr, nullptr), CL_SUCCESS);
            for (cl_mem buffer : buffers)
                clReleaseMemObject(buffer);
            clReleaseKernel(k);
        };
        const size_t items = xs.size() / width;
        std::vector<double> rd(xs.size()), ys(xs.size());
        run("k_rootn", xs.data(), ns.data(), rd.data(), xs.size() * 8, ns.size() * 4, rd.size() * 8, items);
        for (size_t i = 0; i < xs.size(); ++i)
            EXPECT_TRUE(FlushedOrExact<double>(rd[i], xs[i], ns[i], Rootn, 16))
                << "double" << sfx << " rootn(" << Show(xs[i]) << ", " << ns[i] << ") = " << Show(rd[i]);
        for (size_t i = 0; i < xs.size(); ++i)
            ys[i] = xs[(i + 3) % xs.size()];
        run("k_nextafter_d", xs.data(), ys.data(), rd.data(), xs.size() * 8, ys.size() * 8, rd.size() * 8, items);
        for (size_t i = 0; i < xs.size(); ++i)
            EXPECT_TRUE(FlushedOrExact<double>(rd[i], xs[i], ys[i], NextafterDouble, 0))
                << "double" << sfx << " nextafter(" << Show(xs[i]) << ", " << Show(ys[i]) << ") = " << Show(rd[i]);
        std::vector<float> rf(fx.size());
        run("k_nextafter_f", fx.data(), fy.data(), rf.data(), fx.size() * 4, fy.size() * 4, rf.size() * 4,
            fx.size() / width);
        for (size_t i = 0; i < fx.size(); ++i)
            EXPECT_TRUE(FlushedOrExact<float>(rf[i], fx[i], fy[i], NextafterFloat, 0))
                << "float" << sfx << " nextafter(" << Show(fx[i]) << ", " << Show(fy[i]) << ") = " << Show(rf[i]);
        clReleaseProgram(program);
    }
}

/// fma(x, y, z) in long double: the product of two floats is exact there.
long double FmaExact(long double x, long double y, long double z) { return x * y + z; }

// With denormals flushed, a float fma whose exact result lies just below
// 2^-126 but rounds to it gives +-2^-126, not 0 (the processor flushes it
// before rounding); results that round to a denormal may be 0. mad is fma
// here. Widths 1 and 4; with the option off, fma and mad of normal inputs
// and results give the same bits as with it on.
TEST_F(Accuracy, DenormalsAreZeroFmaRoundsBeforeItFlushes)
{
    const std::vector<float> edgeX = {-0x1p-126f, 0x1p-126f, 0x1p-126f, -0x1p-126f,
                                      0x1p-126f, 1.0f,       1.5f,      0x1.000002p0f};
    const std::vector<float> edgeY = {-0x1.fffffep-1f, -0x1.fffffep-1f, 0x1.fffffep-1f, 0x1.fffffep-1f,
                                      0x1.fffffcp-1f,  0x1p-126f,       2.0f,           0x1.000002p0f};
    const std::vector<float> edgeZ = {0x1p-149f, -0x1p-149f, 0.0f, 0x1p-149f, 0.0f, -0x1p-149f, -3.0f, -0x1.000004p0f};
    const bool relaxed = std::getenv("ZEMYX_ACCURACY_ENV_RELAXED") != nullptr;
    std::mt19937 rng(68);
    std::uniform_real_distribution<float> uniform(-4.0f, 4.0f);
    std::vector<float> normalX(4096), normalY(4096), normalZ(4096);
    for (size_t i = 0; i < normalX.size(); ++i)
    {
        normalX[i] = uniform(rng);
        normalY[i] = uniform(rng);
        // Every eighth sum nearly cancels: a result far below 1 but normal.
        normalZ[i] = i % 8 == 0 ? -normalX[i] * normalY[i] * (1.0f + 0x1p-20f) : uniform(rng);
    }
    for (int width : {1, 4})
    {
        const std::string w = std::to_string(width);
        std::ostringstream src;
        for (const char* fn : {"fma", "mad"})
        {
            src << "kernel void k_" << fn << "(global const float* a, global const float* b, global const float* c,"
                << " global float* r) {\n  size_t i = get_global_id(0);\n";
            if (width == 1)
                src << "  r[i] = " << fn << "(a[i], b[i], c[i]);\n}\n";
            else
                src << "  vstore" << w << "(" << fn << "(vload" << w << "(i, a), vload" << w << "(i, b), vload" << w
                    << "(i, c)), i, r);\n}\n";
        }
        // Built-ins whose bodies call fma: their fix-ups meet only normal
        // values here.
        const std::string t = width == 1 ? "float" : "float" + w;
        auto load = [&](const char* p) { return width == 1 ? std::string(p) + "[i]" : "vload" + w + "(i, " + p + ")"; };
        src << "kernel void k_chain(global const float* a, global const float* b, global const float* c,"
            << " global float* r) {\n  size_t i = get_global_id(0);\n  " << t << " x = " << load("a") << ", y = "
            << load("b") << ", z = " << load("c") << ";\n  " << t
            << " v = fma(sin(x), cos(y), exp(z) * 0.5f) + pow(fabs(x) + 1.0f, y) + cbrt(z) + atan2(x, y) + "
            << "mad(hypot(x, z), y, log(fabs(y) + 2.0f));\n";
        if (width == 1)
            src << "  r[i] = v;\n}\n";
        else
            src << "  vstore" << w << "(v, i, r);\n}\n";
        const std::string text = src.str();
        auto run = [&](const char* options, const char* name, const std::vector<float>& x, const std::vector<float>& y,
                       const std::vector<float>& z) {
            std::vector<float> r(x.size(), -1.0f);
            const char* p = text.c_str();
            cl_int error = CL_SUCCESS;
            cl_program program = clCreateProgramWithSource(m_context, 1, &p, nullptr, &error);
            EXPECT_EQ(error, CL_SUCCESS);
            EXPECT_EQ(clBuildProgram(program, 1, &m_device, options, nullptr, nullptr), CL_SUCCESS) << options;
            cl_kernel k = clCreateKernel(program, name, &error);
            EXPECT_EQ(error, CL_SUCCESS) << name;
            const size_t bytes = x.size() * sizeof(float), items = x.size() / width;
            cl_mem buffers[4] = {
                clCreateBuffer(m_context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, bytes, const_cast<float*>(x.data()), &error),
                clCreateBuffer(m_context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, bytes, const_cast<float*>(y.data()), &error),
                clCreateBuffer(m_context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, bytes, const_cast<float*>(z.data()), &error),
                clCreateBuffer(m_context, CL_MEM_WRITE_ONLY, bytes, nullptr, &error)};
            for (cl_uint i = 0; i < 4; ++i)
                clSetKernelArg(k, i, sizeof(cl_mem), &buffers[i]);
            EXPECT_EQ(clEnqueueNDRangeKernel(m_queue, k, 1, nullptr, &items, nullptr, 0, nullptr, nullptr), CL_SUCCESS);
            EXPECT_EQ(clEnqueueReadBuffer(m_queue, buffers[3], CL_TRUE, 0, bytes, r.data(), 0, nullptr, nullptr),
                      CL_SUCCESS);
            for (cl_mem buffer : buffers)
                clReleaseMemObject(buffer);
            clReleaseKernel(k);
            clReleaseProgram(program);
            return r;
        };
        for (const char* fn : {"k_fma", "k_mad", "k_chain"})
        {
            const std::vector<float> flushed = run("-cl-denorms-are-zero", fn, normalX, normalY, normalZ);
            const std::vector<float> kept = run("", fn, normalX, normalY, normalZ);
            // Relaxed math may reassociate the sum around an fma, and the
            // fix-up's select changes what the code generator can fold:
            // there the sums agree to a few ulp.
            const bool chain = std::string(fn) == "k_chain";
            const float slack = chain && relaxed ? 0x1p-16f : 0.0f;
            for (size_t i = 0; i < normalX.size(); ++i)
                EXPECT_TRUE(Show(flushed[i]) == Show(kept[i]) ||
                            std::fabs(flushed[i] - kept[i]) <= slack * (1.0f + std::fabs(kept[i])))
                    << fn << " float" << (width == 1 ? "" : w) << "(" << Show(normalX[i]) << ", " << Show(normalY[i])
                    << ", " << Show(normalZ[i]) << ") = " << Show(flushed[i]) << " with the option, " << Show(kept[i])
                    << " without";
            if (chain)
                continue;
            const std::vector<float> r = run("-cl-denorms-are-zero", fn, edgeX, edgeY, edgeZ);
            for (size_t i = 0; i < edgeX.size(); ++i)
            {
                bool accepted = false;
                for (long double fz : {(long double)edgeZ[i], Flushed<float>(edgeZ[i])})
                {
                    const long double want = FmaExact(Flushed<float>(edgeX[i]), Flushed<float>(edgeY[i]), fz);
                    accepted |= (r[i] == 0 && (want == 0 || MayFlushToZero<float>(want, 0))) ||
                                (long double)r[i] == (long double)static_cast<float>(want);
                }
                EXPECT_TRUE(accepted) << fn << " float" << (width == 1 ? "" : w) << "(" << Show(edgeX[i]) << ", "
                                      << Show(edgeY[i]) << ", " << Show(edgeZ[i]) << ") = " << Show(r[i]);
            }
        }
    }
}

} // namespace
} // namespace Zemyx::OpenCL::Tests

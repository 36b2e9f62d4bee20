// The fourteen native_ functions of float (sqrt, rsqrt, recip, divide, sin,
// cos, tan, exp, exp2, exp10, log, log2, log10, powr) at widths 1, 2, 4, 8
// and 16 beside their full-precision forms, through the ICD loader with the
// library's real back end, so that the vectoriser widens the calls as it
// does in an application's kernel. Each work-item of 2^15 sums 32 calls of
// one form over x in [0.5, 2.7], its lanes apart. A row launches the full kernel and the
// native_ one in turn and keeps the best time of each; "vs_full" is the
// full form's time over the native_ form's: at least 1 at every width.
//
//   OCL_ICD_VENDORS=<build>/icd api_native_math_bench
//
// CL_CONFIG_CPU_TARGET_ARCH picks the tier, CL_CONFIG_USE_VECTORIZER=false
// times the kernels as written, CL_CONFIG_CPU_TBB_NUM_WORKERS the workers.

#include "ApiBenchSession.h"

#include <benchmark/benchmark.h>

#include <CL/cl.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace
{

constexpr size_t kItems = size_t(1) << 15;

const char* const kForms[][3] = {
    // name, full expression, native_ expression
    {"sqrt", "sqrt(x)", "native_sqrt(x)"},
    {"rsqrt", "rsqrt(x)", "native_rsqrt(x)"},
    {"recip", "1.0f / x", "native_recip(x)"},
    {"divide", "x / y", "native_divide(x, y)"},
    {"sin", "sin(x)", "native_sin(x)"},
    {"cos", "cos(x)", "native_cos(x)"},
    {"tan", "tan(x)", "native_tan(x)"},
    {"exp", "exp(x)", "native_exp(x)"},
    {"exp2", "exp2(x)", "native_exp2(x)"},
    {"exp10", "exp10(x)", "native_exp10(x)"},
    {"log", "log(x)", "native_log(x)"},
    {"log2", "log2(x)", "native_log2(x)"},
    {"log10", "log10(x)", "native_log10(x)"},
    {"powr", "powr(x, y)", "native_powr(x, y)"},
};
const int kWidths[] = {1, 2, 4, 8, 16};

std::string KernelName(const char* form, int width, bool native)
{
    return std::string("k_") + form + (native ? "_native" : "_full") + std::to_string(width);
}

std::string Source()
{
    std::string s;
    for (const auto& form : kForms)
        for (int width : kWidths)
            for (bool native : {false, true})
            {
                const std::string type = "float" + (width == 1 ? std::string() : std::to_string(width));
                // The lanes start apart, so that none of them folds into
                // another, and are summed, so that every one is live.
                std::string sum = "acc", offsets;
                if (width > 1)
                {
                    sum = "acc.s0";
                    offsets = " + (" + type + ")(0.0f";
                    for (int lane = 1; lane < width; ++lane)
                    {
                        sum += std::string(" + acc.s") + "0123456789abcdef"[lane];
                        offsets += ", " + std::to_string(lane) + " * 0.0078125f";
                    }
                    offsets += ")";
                }
                s += "kernel void " + KernelName(form[0], width, native) +
                     "(global const float* a, global float* r) {\n"
                     "  size_t i = get_global_id(0);\n"
                     "  " + type + " acc = 0.0f, b = (" + type + ")(a[i])" + offsets + ";\n"
                     "  for (int k = 0; k < 32; ++k) {\n"
                     "    " + type + " x = b + (" + type + ")((float)k * 0.03125f), y = x + 0.5f;\n"
                     "    acc += " + form[native ? 2 : 1] + ";\n"
                     "  }\n"
                     "  r[i] = " + sum + ";\n"
                     "}\n";
            }
    return s;
}

struct Setup
{
    ApiBenchSession session;
    cl_program program = nullptr;
    cl_mem in = nullptr, out = nullptr;

    Setup()
    {
        const std::string source = Source();
        program = session.Build(source.c_str(), "");
        std::vector<float> a(kItems);
        for (size_t i = 0; i < kItems; ++i)
            a[i] = 0.5f + float(i % 1000) / 1000.0f;
        in = session.Buffer(kItems * sizeof(float), a.data());
        out = session.Buffer(kItems * sizeof(float));
    }
};

Setup& Session()
{
    static Setup setup;
    return setup;
}

void Run(benchmark::State& state, const char* form, int width)
{
    Setup& s = Session();
    cl_kernel kernels[2];
    for (int native = 0; native < 2; ++native)
    {
        kernels[native] = clCreateKernel(s.program, KernelName(form, width, native).c_str(), nullptr);
        clSetKernelArg(kernels[native], 0, sizeof(cl_mem), &s.in);
        clSetKernelArg(kernels[native], 1, sizeof(cl_mem), &s.out);
        // The first launch takes the work-group set-up out of the timing.
        if (!s.session.Launch(kernels[native], kItems, 64))
        {
            state.SkipWithError("launch failed");
            return;
        }
    }
    double best[2] = {1e9, 1e9};
    for (auto _ : state)
        for (int native = 0; native < 2; ++native)
        {
            const auto start = std::chrono::steady_clock::now();
            s.session.Launch(kernels[native], kItems, 64);
            best[native] = std::min(
                best[native],
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    state.counters["full_us"] = best[0] * 1e6;
    state.counters["native_us"] = best[1] * 1e6;
    state.counters["vs_full"] = best[0] / best[1];
    for (cl_kernel kernel : kernels)
        clReleaseKernel(kernel);
}

int Register()
{
    for (const auto& form : kForms)
        for (int width : kWidths)
        {
            const std::string label = std::string("native/") + form[0] + "/" + std::to_string(width);
            const char* name = form[0];
            benchmark::RegisterBenchmark(label.c_str(), [=](benchmark::State& state) {
                Run(state, name, width);
            })->Unit(benchmark::kMicrosecond)->Iterations(15);
        }
    return 0;
}
const int kRegistered = Register();

} // namespace

BENCHMARK_MAIN();

// A small kernel through the front end, with Clang's built-in tables (the
// shipped setting) and re-parsing opencl-c.h: the tables should be at least
// twice as fast. Also the whole driver path, device options included.
#include "ClangCompileJob.h"
#include "ClangFECompiler.h"

#include <benchmark/benchmark.h>

using namespace Zemyx::OpenCL;

namespace {

// Calls get_global_id and fma without declaring them, so it compiles only when the front end
// supplies the built-in declarations being compared.
constexpr const char* kKernel = R"(
kernel void saxpy(global const float* x, global float* y, float a) {
  size_t i = get_global_id(0);
  y[i] = fma(a, x[i], y[i]);
})";

// The adjacent literals join into one string, so the comma ending the first keeps the extension
// list unbroken. "-all" comes first to clear everything, and the "+" entries then switch single
// features back on.
constexpr const char* kDeviceOptions =
    " -mstackrealign -cl-ext=-all,+cl_khr_fp64,+cl_khr_fp16,+cl_khr_3d_image_writes,+__opencl_c_fp64,"
    "+__opencl_c_images,+__opencl_c_3d_image_writes,+__opencl_c_generic_address_space";

void CompileWith(benchmark::State& state, Krestfe::BuiltinDeclarations declarations)
{
  for (auto _ : state) {
    // The job and its output strings are made anew in each iteration, so their construction is
    // part of the measured time and no output carries over.
    Krestfe::ClangCompileJob job(kKernel, {}, "-cl-std=CL3.0", kDeviceOptions, "300", declarations);
    std::string ir, log;
    if (job.Run(ir, log) != 0)
      state.SkipWithError(log.c_str());
    benchmark::DoNotOptimize(ir.data());
  }
}

void BM_CompileWithBuiltinTables(benchmark::State& state)
{
  CompileWith(state, Krestfe::BuiltinDeclarations::Tables);
}
BENCHMARK(BM_CompileWithBuiltinTables)->Unit(benchmark::kMillisecond);

void BM_CompileParsingOpenCLHeader(benchmark::State& state)
{
  CompileWith(state, Krestfe::BuiltinDeclarations::FullHeader);
}
BENCHMARK(BM_CompileParsingOpenCLHeader)->Unit(benchmark::kMillisecond);

void BM_DriverCompile(benchmark::State& state)
{
  FECompilerAPI::CLANG_DEV_INFO info{"cl_khr_fp64 cl_khr_fp16 cl_khr_3d_image_writes",
                                     "__opencl_c_fp64 __opencl_c_images __opencl_c_3d_image_writes",
                                     true, true, true, false};
  FECompilerAPI::IOCLFECompiler* compiler = nullptr;
  // One compiler instance serves all iterations, which keeps its creation out of the timing.
  if (ClangFE::CreateFrontEndInstance(&info, sizeof(info), &compiler) != 0) {
    state.SkipWithError("no front end");
    return;
  }
  for (auto _ : state) {
    FECompilerAPI::FECompileProgramDescriptor descriptor{kKernel, 0, nullptr, nullptr, "-cl-std=CL3.0"};
    // Reset to null each time, so a compile that fails without producing a result is told apart
    // below and gets the fixed message instead of a log.
    ClangFE::IOCLFEBinaryResult* result = nullptr;
    if (compiler->CompileProgram(&descriptor, &result) != 0)
      state.SkipWithError(result ? result->GetErrorLog() : "compile failed");
    // A failed compile may still hand back a result holding the log, so the release depends on the
    // pointer and not on the return code.
    if (result)
      result->Release();
  }
  compiler->Release();
}
BENCHMARK(BM_DriverCompile)->Unit(benchmark::kMillisecond);

} // namespace

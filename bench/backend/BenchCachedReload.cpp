// A program of four kernels calling math built-ins through the back end's
// compile service: CreateProgram, BuildProgram and FinalizeProgram from the
// front end's bitcode (pipeline, built-in import, code generation, JIT),
// against the same three calls on the cached executable that build wrote
// (the reload parses the program's bitcode for its metadata and links the
// stored object). Goal: BM_ReloadFromCachedExecutable at least 20x faster
// than BM_BuildFromBitcode (time per program). The built-in files are read
// from this executable's folder.

#include "FrontEndBitcode.h"
#include "cl_dev_backend_api.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace Zemyx::OpenCL;
using namespace Zemyx::OpenCL::DeviceBackend;

namespace {

const char* const kSource = R"(
__kernel void waves(__global const float* in, __global float* out) {
  size_t i = get_global_id(0);
  float x = in[i];
  out[i] = sin(x) * cos(2.0f * x) + tan(x * 0.25f);
}
__kernel void growth(__global const float* in, __global float* out, float rate) {
  size_t i = get_global_id(0);
  float x = in[i];
  out[i] = exp(rate * x) - log1p(fabs(x)) + pow(fabs(x) + 1.0f, rate);
}
__kernel void norms(__global const float4* in, __global float* out) {
  size_t i = get_global_id(0);
  float4 v = in[i];
  out[i] = sqrt(dot(v, v)) + hypot(v.x, v.y) + rsqrt(fabs(v.z) + 1.0f);
}
__kernel void angles(__global const double* in, __global double* out) {
  size_t i = get_global_id(0);
  double x = in[i];
  out[i] = atan2(x, 1.0 + x * x) + asin(x / (1.0 + fabs(x))) + cbrt(x);
}
)";

struct Session {
  ICLDevBackendCompilationService* service = nullptr;
  std::string bitcode;
  std::string container;
  std::string error;

  Session() {
    if (InitDeviceBackend(nullptr) != CL_DEV_SUCCESS ||
        GetDeviceBackendFactory()->GetCompilationService(nullptr, &service) != CL_DEV_SUCCESS) {
      error = "no compile service";
      return;
    }
    bitcode = BenchSupport::FrontEndBitcode(kSource, error);
    if (bitcode.empty())
      return;

    ICLDevBackendProgram_* program = nullptr;
    error = Load(bitcode, &program);
    if (!error.empty())
      return;
    const ICLDevBackendCodeContainer* code = program->GetProgramCodeContainer();
    if (code)
      container.assign(static_cast<const char*>(code->GetCode()), code->GetCodeSize());
    service->ReleaseProgram(program);
    if (container.empty()) {
      error = "the build wrote no cached executable";
      return;
    }
    // The timed reloads must take the cached road, not build again.
    error = Load(container, &program);
    if (!error.empty())
      return;
    const char* log = program->GetBuildLog();
    if (!log || std::string(log) != "Reload Program Binary Object.")
      error = std::string("the cached executable was built again: ") + (log ? log : "");
    service->ReleaseProgram(program);
  }

  /// CreateProgram, BuildProgram and FinalizeProgram of `bytes`; an empty
  /// answer when all three succeed.
  std::string Load(const std::string& bytes, ICLDevBackendProgram_** program) {
    if (service->CreateProgram(bytes.data(), bytes.size(), program) != CL_DEV_SUCCESS)
      return "not created";
    if (service->BuildProgram(*program, nullptr, "") != CL_DEV_SUCCESS) {
      std::string log = (*program)->GetBuildLog() ? (*program)->GetBuildLog() : "";
      service->ReleaseProgram(*program);
      return "build failed: " + log;
    }
    if (service->FinalizeProgram(*program) != CL_DEV_SUCCESS) {
      service->ReleaseProgram(*program);
      return "not finalized";
    }
    return std::string();
  }
};

Session& TheSession() {
  static Session* session = new Session;
  return *session;
}

void LoadEach(benchmark::State& state, bool fromContainer) {
  Session& session = TheSession();
  if (!session.error.empty()) {
    state.SkipWithError(session.error.c_str());
    return;
  }
  const std::string& bytes = fromContainer ? session.container : session.bitcode;
  for (auto _ : state) {
    ICLDevBackendProgram_* program = nullptr;
    const std::string failure = session.Load(bytes, &program);
    if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      return;
    }
    // The goal times the three calls; the release is not one of them.
    state.PauseTiming();
    session.service->ReleaseProgram(program);
    state.ResumeTiming();
  }
  state.counters["bytes_in"] = double(bytes.size());
}

void BM_BuildFromBitcode(benchmark::State& state) { LoadEach(state, false); }
void BM_ReloadFromCachedExecutable(benchmark::State& state) { LoadEach(state, true); }

BENCHMARK(BM_BuildFromBitcode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadFromCachedExecutable)->Unit(benchmark::kMillisecond);

} // namespace

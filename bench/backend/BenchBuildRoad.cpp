// The cost of the bounded build road on the twenty-kernel corpus of
// bench/support: each run takes every kernel from OpenCL C to finalised
// kernels (front-end compile, CreateProgram, BuildProgram, FinalizeProgram),
// once with the front end and the device build in this process, once with
// each in its bounded worker process (the road applications take), which
// answers the bitcode and the cached executable this process then loads.
// Goal: the worker road within 5% of the in-process one (time per corpus).
// A second pair times the device builds alone, from the same bitcode; a
// third, the first build of a process, where each worker starts: a new front
// end and a new compile service build one kernel.
// BM_VectorRoadBuild/<kernel>: each milestone kernel (bench/support/
// MilestoneKernels.h) built from bitcode in this process with the vectoriser
// on and with it off (transpose size 1), the two builds alternating in the
// same run; "on_ms", "off_ms" and "on_over_off". Goal: at most 2x per kernel.

#include "ClangFECompilerCompileTask.h"
#include "CPUDetect.h"
#include "FrontEndBitcode.h"
#include "MilestoneKernels.h"
#include "EmbeddedHeaders.h"
#include "Krestfe.h"
#include "PipelineCorpus.h"
#include "cl_dev_backend_api.h"
#include "config/BackendConfiguration.h"
#include "services/CPUCompileService.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace Zemyx::OpenCL;
using namespace Zemyx::OpenCL::DeviceBackend;

namespace {

const FECompilerAPI::CLANG_DEV_INFO kDevice{"cl_khr_fp64", "__opencl_c_fp64 __opencl_c_int64", true, true, true,
                                            false};

/// The corpus's bitcode, and a compile service of each road.
struct Corpus {
  std::vector<std::string> sources;
  std::vector<std::string> bitcode;
  std::unique_ptr<CPUCompileService> inProcess;
  std::unique_ptr<CPUCompileService> worker;
  std::string error;

  Corpus() {
    if (InitDeviceBackend(nullptr) != CL_DEV_SUCCESS) {
      error = "no back end";
      return;
    }
    auto config = [] { return BackendConfiguration::GetInstance()->GetCPUCompilerConfig(nullptr, false); };
    inProcess = std::make_unique<CPUCompileService>(config(), std::string(), BuildRoad::InProcess);
    worker = std::make_unique<CPUCompileService>(config(), std::string(), BuildRoad::Worker);
    for (int index = 0; index < BenchSupport::kPipelineCorpusKernels; ++index) {
      sources.push_back(BenchSupport::PipelineCorpusKernel(index));
      bitcode.push_back(BenchSupport::FrontEndBitcode(sources.back(), error));
      if (bitcode.back().empty())
        return;
    }
  }
};

Corpus& TheCorpus() {
  static Corpus* corpus = new Corpus;
  return *corpus;
}

/// The front end in this process, with what the driver's compile task hands
/// its worker.
std::string CompileInProcess(const std::string& source) {
  const std::string internal =
      ClangFE::ClangFECompilerCompileTask::BuildInternalOptions(kDevice, Utils::CPUDetect::GetInstance()->GetCPU());
  const char* headers[] = {Krestfe::kPreReleaseHeader};
  const char* names[] = {Krestfe::kPreReleaseHeaderName};
  const std::string directory = ClangFE::GetCurrentDir();
  ClangFE::IOCLFEBinaryResult* result = nullptr;
  std::string bitcode;
  if (Krestfe::Compile(source.c_str(), headers, 1, names, nullptr, 0, "-cl-std=CL3.0", internal.c_str(), "300",
                       &result, directory.c_str()) == 0 &&
      result)
    bitcode.assign(result->GetIR(), result->GetIRSize());
  if (result)
    result->Release();
  return bitcode;
}

bool BuildOne(CPUCompileService& service, const std::string& bitcode) {
  ICLDevBackendProgram_* program = nullptr;
  if (service.CreateProgram(bitcode.data(), bitcode.size(), &program) != CL_DEV_SUCCESS)
    return false;
  const bool built = service.BuildProgram(program, nullptr, "") == CL_DEV_SUCCESS &&
                     service.FinalizeProgram(program) == CL_DEV_SUCCESS;
  service.ReleaseProgram(program);
  return built;
}

/// state.range(0): 0 in this process, 1 in the workers; with `fromSource`
/// the front end runs too.
void BuildCorpus(benchmark::State& state, bool fromSource) {
  Corpus& corpus = TheCorpus();
  if (!corpus.error.empty()) {
    state.SkipWithError(corpus.error.c_str());
    return;
  }
  const bool worker = state.range(0) == 1;
  CPUCompileService& service = worker ? *corpus.worker : *corpus.inProcess;
  for (auto _ : state) {
    for (size_t index = 0; index < corpus.sources.size(); ++index) {
      std::string error;
      const std::string bitcode = !fromSource ? corpus.bitcode[index]
                                  : worker    ? BenchSupport::FrontEndBitcode(corpus.sources[index], error)
                                              : CompileInProcess(corpus.sources[index]);
      if (bitcode.empty() || !BuildOne(service, bitcode)) {
        state.SkipWithError("a corpus kernel did not build");
        return;
      }
    }
  }
  state.SetLabel(worker ? "worker road" : "in process");
}

/// The worker road's front end: a new instance, whose worker starts on its
/// first compile.
std::string CompileInNewFrontEnd(const std::string& source) {
  FECompilerAPI::IOCLFECompiler* compiler = nullptr;
  if (ClangFE::CreateFrontEndInstance(&kDevice, sizeof(kDevice), &compiler) != 0 || !compiler)
    return std::string();
  FECompilerAPI::FECompileProgramDescriptor descriptor{source.c_str(), 0, nullptr, nullptr, "-cl-std=CL3.0"};
  ClangFE::IOCLFEBinaryResult* result = nullptr;
  std::string bitcode;
  if (compiler->CompileProgram(&descriptor, &result) == 0 && result && result->GetIRSize())
    bitcode.assign(static_cast<const char*>(result->GetIR()), result->GetIRSize());
  if (result)
    result->Release();
  compiler->Release();
  return bitcode;
}

/// state.range(0): 0 in this process, 1 in workers started for the build.
void BM_FirstBuild(benchmark::State& state) {
  Corpus& corpus = TheCorpus();
  if (!corpus.error.empty()) {
    state.SkipWithError(corpus.error.c_str());
    return;
  }
  const bool worker = state.range(0) == 1;
  const std::string& source = corpus.sources[0];
  for (auto _ : state) {
    const std::string bitcode = worker ? CompileInNewFrontEnd(source) : CompileInProcess(source);
    CPUCompileService service(BackendConfiguration::GetInstance()->GetCPUCompilerConfig(nullptr, false),
                              std::string(), worker ? BuildRoad::Worker : BuildRoad::InProcess);
    if (bitcode.empty() || !BuildOne(service, bitcode)) {
      state.SkipWithError("the kernel did not build");
      return;
    }
  }
  state.SetLabel(worker ? "worker road" : "in process");
}

/// Back-end options that turn the vectoriser off: transpose size 1.
struct VectorizerOffOptions : ICLDevBackendOptions {
  bool GetBooleanValue(int, bool value) const override { return value; }
  int GetIntValue(int id, int value) const override {
    return id == CL_DEV_BACKEND_OPTION_TRANSPOSE_SIZE ? 1 : value;
  }
  const char* GetStringValue(int, const char* value) const override { return value; }
  bool GetValue(int, void*, size_t*) const override { return false; }
};

/// The milestone kernels' bitcode and an in-process compile service with the
/// vectoriser on and one with it off.
struct Milestones {
  std::vector<std::string> bitcode;
  std::unique_ptr<CPUCompileService> on;
  std::unique_ptr<CPUCompileService> off;
  std::string error;

  Milestones() {
    error = TheCorpus().error;
    if (!error.empty())
      return;
    const VectorizerOffOptions offOptions;
    on = std::make_unique<CPUCompileService>(
        BackendConfiguration::GetInstance()->GetCPUCompilerConfig(nullptr, false), std::string(),
        BuildRoad::InProcess);
    off = std::make_unique<CPUCompileService>(
        BackendConfiguration::GetInstance()->GetCPUCompilerConfig(&offOptions, false),
        std::string(), BuildRoad::InProcess);
    for (const BenchSupport::MilestoneKernel& kernel : BenchSupport::kMilestoneKernels) {
      bitcode.push_back(BenchSupport::FrontEndBitcode(kernel.source, error));
      if (bitcode.back().empty())
        return;
    }
  }
};

void BM_VectorRoadBuild(benchmark::State& state) {
  static Milestones* milestones = new Milestones;
  if (!milestones->error.empty()) {
    state.SkipWithError(milestones->error.c_str());
    return;
  }
  const std::string& bitcode = milestones->bitcode[state.range(0)];
  using Clock = std::chrono::steady_clock;
  double onSeconds = 0, offSeconds = 0;
  for (auto _ : state) {
    for (const bool vectorizer : {true, false}) {
      const Clock::time_point start = Clock::now();
      if (!BuildOne(vectorizer ? *milestones->on : *milestones->off, bitcode)) {
        state.SkipWithError("the kernel did not build");
        return;
      }
      (vectorizer ? onSeconds : offSeconds) +=
          std::chrono::duration<double>(Clock::now() - start).count();
    }
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["on_ms"] = onSeconds * 1e3 / iterations;
  state.counters["off_ms"] = offSeconds * 1e3 / iterations;
  state.counters["on_over_off"] = offSeconds > 0 ? onSeconds / offSeconds : 0;
  state.SetLabel(BenchSupport::kMilestoneKernels[state.range(0)].name);
}

void BM_CorpusFromSource(benchmark::State& state) { BuildCorpus(state, true); }
void BM_CorpusFromBitcode(benchmark::State& state) { BuildCorpus(state, false); }

BENCHMARK(BM_CorpusFromSource)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(5.0);
BENCHMARK(BM_CorpusFromBitcode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(5.0);
BENCHMARK(BM_FirstBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_VectorRoadBuild)
    ->DenseRange(0, BenchSupport::kMilestoneKernelCount - 1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

} // namespace

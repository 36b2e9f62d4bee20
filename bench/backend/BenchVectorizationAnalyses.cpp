// What the vectorisation decisions cost against the optimiser: the
// vectorisation-factor analysis (with the weighted instruction count of
// every kernel it asks), the vectorisation-dimension analysis (with the
// work-item dependencies along each dimension it tries) and the weighted
// count of every function, on the twenty pipeline-corpus kernels and on a
// generated kernel of about 50,000 instructions and its double. Each
// analysis run starts from fresh analysis managers on the module as the
// pipeline hands it to them (optimised, kernels analysed). Goals: the
// analyses at most 10% of the default pipeline's time per kernel; the
// doubled generated kernel at most 2.5 times the analyses' time of the
// single one.

#include "FrontEndBitcode.h"
#include "PipelineCorpus.h"

#include "BuiltinLibInfoAnalysis.h"
#include "CPUDetect.h"
#include "KernelTransformsRegistry.h"
#include "VFAnalysis.h"
#include "VectorizationDimensionAnalysis.h"
#include "WeightedInstCountAnalysis.h"
#include "compiler/OptimizerLTO.h"

#include <benchmark/benchmark.h>
#include <llvm/AsmParser/Parser.h>
#include <llvm/Bitcode/BitcodeReader.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/MC/TargetRegistry.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Support/MemoryBuffer.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Support/TargetSelect.h>
#include <llvm/Support/raw_ostream.h>
#include <llvm/Target/TargetMachine.h>
#include <llvm/TargetParser/Host.h>
#include <llvm/Transforms/Utils/Cloning.h>

#include <memory>
#include <string>
#include <vector>

using namespace Zemyx::OpenCL;
using namespace Zemyx::OpenCL::DeviceBackend;

namespace {

/// A kernel of `units` blocks of about eleven instructions each: a load at
/// the work-item's address, float arithmetic, a branch on the value (a
/// divergent one) and its join; every 64th unit also runs a counted loop.
std::string GeneratedKernel(int units) {
  std::string text =
      "define spir_kernel void @generated(ptr addrspace(1) %in, ptr addrspace(1) %out, i64 %n) "
      "!kernel_arg_addr_space !1 {\nentry:\n"
      "  %gid = call spir_func i64 @_Z13get_global_idj(i32 0)\n  br label %b0\n";
  std::string acc = "0.0";
  for (int i = 0; i < units; ++i) {
    const std::string n = std::to_string(i), next = std::to_string(i + 1);
    text += "b" + n + ":\n  %i" + n + " = add i64 %gid, " + n + "\n  %p" + n +
            " = getelementptr float, ptr addrspace(1) %in, i64 %i" + n + "\n  %v" + n +
            " = load float, ptr addrspace(1) %p" + n + "\n  %m" + n + " = fmul float %v" + n +
            ", " + acc + "\n  %a" + n + " = fadd float %m" + n + ", 1.0\n  %c" + n +
            " = fcmp olt float %a" + n + ", 0.5\n  br i1 %c" + n + ", label %t" + n +
            ", label %j" + n + "\nt" + n + ":\n  %s" + n + " = fsub float %a" + n +
            ", 2.0\n  br label %j" + n + "\nj" + n + ":\n  %acc" + n + " = phi float [ %a" + n +
            ", %b" + n + " ], [ %s" + n + ", %t" + n + " ]\n";
    acc = "%acc" + n;
    if (i % 64 == 63) {
      text += "  br label %l" + n + "\nl" + n + ":\n  %k" + n + " = phi i64 [ 0, %j" + n +
              " ], [ %k" + n + ".next, %l" + n + " ]\n  %q" + n +
              " = getelementptr float, ptr addrspace(1) %out, i64 %k" + n + "\n  store float " +
              acc + ", ptr addrspace(1) %q" + n + "\n  %k" + n + ".next = add i64 %k" + n +
              ", 1\n  %e" + n + " = icmp eq i64 %k" + n + ".next, %n\n  br i1 %e" + n +
              ", label %b" + next + ", label %l" + n + "\n";
    } else {
      text += "  br label %b" + next + "\n";
    }
  }
  text += "b" + std::to_string(units) + ":\n  %o = getelementptr float, ptr addrspace(1) %out, "
          "i64 %gid\n  store float " + acc + ", ptr addrspace(1) %o\n  ret void\n}\n"
          "declare spir_func i64 @_Z13get_global_idj(i32)\n"
          "!opencl.ocl.version = !{!0}\n!0 = !{i32 3, i32 0}\n!1 = !{i32 1, i32 1}\n";
  return text;
}

struct Inputs {
  llvm::LLVMContext context;
  std::unique_ptr<llvm::TargetMachine> machine;
  llvm::VFISAKind isa = llvm::VFISAKind::SSE;
  /// The front end's modules, then the generated kernel at 50,000 and
  /// 100,000 instructions.
  std::vector<std::unique_ptr<llvm::Module>> original;
  /// The same after the passes that run before the decisions.
  std::vector<std::unique_ptr<llvm::Module>> prepared;
  std::string error;

  Inputs() {
    machine = BenchSupport::HostTargetMachine(error);
    if (!machine)
      return;
    isa = Optimizer::getCPUIdISA(Utils::CPUDetect::GetInstance());
    for (int index = 0; index < BenchSupport::kPipelineCorpusKernels; ++index) {
      auto module = BenchSupport::FrontEndModule(BenchSupport::PipelineCorpusKernel(index),
                                                 context, *machine, error);
      if (!module)
        return;
      add(std::move(module));
    }
    for (int units : {6500, 13000}) {
      llvm::SMDiagnostic diagnostic;
      auto module = llvm::parseAssemblyString(GeneratedKernel(units), diagnostic, context);
      if (!module) {
        error = diagnostic.getMessage().str();
        return;
      }
      add(std::move(module));
    }
  }

  void add(std::unique_ptr<llvm::Module> module) {
    module->setTargetTriple(machine->getTargetTriple());
    module->setDataLayout(machine->createDataLayout());
    std::unique_ptr<llvm::Module> copy = llvm::CloneModule(*module);
    // What the pipelines run before the decisions: the kernel list,
    // LLVM's simplification, the kernel analysis.
    llvm::KernelTransformsOptions options;
    if (llvm::Error failure = llvm::runKernelPassPipeline(
            *copy, "sycl-kernel-equalizer,default<O2>,sycl-kernel-analysis", options,
            machine.get()))
      error = llvm::toString(std::move(failure));
    original.push_back(std::move(module));
    prepared.push_back(std::move(copy));
  }
};

Inputs& TheInputs() {
  static Inputs inputs;
  return inputs;
}

void BM_VectorizationAnalyses(benchmark::State& state) {
  Inputs& inputs = TheInputs();
  if (!inputs.error.empty()) {
    state.SkipWithError(inputs.error.c_str());
    return;
  }
  llvm::Module& module = *inputs.prepared[state.range(0)];
  size_t instructions = 0;
  for (llvm::Function& F : module)
    instructions += F.getInstructionCount();
  for (auto _ : state) {
    llvm::LoopAnalysisManager LAM;
    llvm::FunctionAnalysisManager FAM;
    llvm::CGSCCAnalysisManager CGAM;
    llvm::ModuleAnalysisManager MAM;
    llvm::PassBuilder PB(inputs.machine.get());
    llvm::KernelTransformsOptions options;
    options.ISA = inputs.isa;
    llvm::registerKernelTransforms(PB, options);
    PB.registerModuleAnalyses(MAM);
    PB.registerCGSCCAnalyses(CGAM);
    PB.registerFunctionAnalyses(FAM);
    PB.registerLoopAnalyses(LAM);
    PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);
    MAM.getResult<llvm::BuiltinLibInfoAnalysis>(module);
    benchmark::DoNotOptimize(&MAM.getResult<llvm::VFAnalysis>(module));
    benchmark::DoNotOptimize(&MAM.getResult<llvm::VectorizationDimensionAnalysis>(module));
    for (llvm::Function& F : module)
      if (!F.isDeclaration())
        benchmark::DoNotOptimize(FAM.getResult<llvm::WeightedInstCountAnalysis>(F).getWeight());
  }
  state.counters["instructions"] = static_cast<double>(instructions);
}

/// The default pipeline over a fresh copy of the front end's module.
void BM_DefaultPipelineOfTheSameKernel(benchmark::State& state) {
  Inputs& inputs = TheInputs();
  if (!inputs.error.empty()) {
    state.SkipWithError(inputs.error.c_str());
    return;
  }
  const llvm::Module& original = *inputs.original[state.range(0)];
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<llvm::Module> copy = llvm::CloneModule(original);
    state.ResumeTiming();
    llvm::SmallVector<llvm::Module*, 2> builtins;
    zemyx::OptimizerConfig config;
    config.m_TargetMachine = inputs.machine.get();
    config.m_CPU = Utils::CPUDetect::GetInstance();
    std::string log;
    llvm::raw_string_ostream stream(log);
    OptimizerLTO optimizer(*copy, builtins, config);
    optimizer.Optimize(stream);
    if (optimizer.hasFatalError())
      state.SkipWithError(log.c_str());
    state.PauseTiming();
    copy.reset();
    state.ResumeTiming();
  }
}

// 0 to 19: the corpus; 20: the generated kernel; 21: it doubled.
BENCHMARK(BM_VectorizationAnalyses)->DenseRange(0, 21)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DefaultPipelineOfTheSameKernel)->DenseRange(0, 21)->Unit(benchmark::kMillisecond);

} // namespace

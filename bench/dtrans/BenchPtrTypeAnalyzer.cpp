// The pointer-type analysis on generated whole programs (the generator of
// the soundness test: structs with pointer and array fields, allocations,
// address computations of the three forms, phis, selects, direct and
// indirect calls) of about 25,000 and 50,000 instructions. Goals: the
// larger module at most 2.2 times the time of the smaller, and each at most
// 10% of what LLVM's default<O2> takes on the same module
// (BM_DefaultO2OnGeneratedProgram). That pipeline is built without a target
// machine, so its cost queries are LLVM's defaults (no vector registers);
// BM_DefaultO2ForTierOnGeneratedProgram builds it for the target machine
// the kernel compiler makes for this host's tier, as every build of the
// platform does.

#include "AnalysisManagers.h"
#include "DefaultO2Runs.h"
#include "PageFaults.h"
#include "CPUDetect.h"
#include "DTransTypeManager.h"
#include "PointerProgramGenerator.h"
#include "PtrTypeAnalyzer.h"
#include "TypeMetadataReader.h"

#include <benchmark/benchmark.h>
#include <llvm/Analysis/TargetLibraryInfo.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/MC/TargetRegistry.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Support/TargetSelect.h>
#include <llvm/Target/TargetMachine.h>
#include <llvm/Transforms/Utils/Cloning.h>

#include <memory>

using namespace llvm;
using namespace llvm::dtransOP;

namespace {

/// Generator sizes that give about the instruction counts of the goals.
constexpr unsigned kSmall = 16000;
constexpr unsigned kLarge = 32000;

void BM_PtrTypeAnalysisOnGeneratedProgram(benchmark::State& state)
{
  LLVMContext context;
  DTransTest::GeneratedProgram program =
      DTransTest::GeneratePointerProgram(context, 7, static_cast<unsigned>(state.range(0)));
  Module& module = *program.module;
  TargetLibraryInfoImpl impl(module.getTargetTriple());
  TargetLibraryInfo info(impl);
  const PageFaultCount faults;
  for (auto _ : state) {
    DTransTypeManager manager(context);
    TypeMetadataReader reader(manager);
    reader.initialize(module);
    PtrTypeAnalyzer analyzer(context, manager, reader, module.getDataLayout(),
                             [&info](const Function&) -> const TargetLibraryInfo& { return info; });
    analyzer.run(module);
    benchmark::DoNotOptimize(analyzer.getUnsupportedAddressSpaceSeen());
  }
  faults.report(state);
  state.counters["instructions"] = program.instructions;
}
BENCHMARK(BM_PtrTypeAnalysisOnGeneratedProgram)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

void BM_DefaultO2OnGeneratedProgram(benchmark::State& state)
{
  LLVMContext context;
  DTransTest::GeneratedProgram program =
      DTransTest::GeneratePointerProgram(context, 7, static_cast<unsigned>(state.range(0)));
  TimeDefaultO2(state, *program.module);
  state.counters["instructions"] = program.instructions;
}
BENCHMARK(BM_DefaultO2OnGeneratedProgram)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

/// The kernel compiler's target machine for a tier: its generic processor
/// and features, whatever this host has (so that a run under an emulator
/// measures the same pipeline); null, with `error` set, when there is none.
std::unique_ptr<TargetMachine> TierTargetMachine(const Triple& triple, int tier,
                                                 std::string& error)
{
  InitializeNativeTarget();
  const Target* target = TargetRegistry::lookupTarget(triple, error);
  if (!target)
    return nullptr;
  const Zemyx::OpenCL::Utils::LLVMTargetCPU cpu =
      Zemyx::OpenCL::Utils::CPUDetect::GetLLVMTargetCPU(static_cast<Zemyx::OpenCL::Utils::ECPU>(tier));
  return std::unique_ptr<TargetMachine>(target->createTargetMachine(
      triple, cpu.cpu, cpu.FeatureString(), TargetOptions(), std::nullopt));
}

/// Arguments: generator size, tier (3: 256-bit, 4: 512-bit, whose code
/// prefers 512-bit vectors as the platform's builds for it do).
void BM_DefaultO2ForTierOnGeneratedProgram(benchmark::State& state)
{
  LLVMContext context;
  DTransTest::GeneratedProgram program =
      DTransTest::GeneratePointerProgram(context, 7, static_cast<unsigned>(state.range(0)));
  const int tier = static_cast<int>(state.range(1));
  std::string error;
  std::unique_ptr<TargetMachine> machine =
      TierTargetMachine(program.module->getTargetTriple(), tier, error);
  if (!machine) {
    state.SkipWithError(error.c_str());
    return;
  }
  if (tier >= Zemyx::OpenCL::Utils::CPU_TARVO4)
    for (Function& function : *program.module)
      if (!function.isDeclaration())
        function.addFnAttr("prefer-vector-width", "512");
  TimeDefaultO2(state, *program.module, machine.get());
  state.counters["instructions"] = program.instructions;
  state.SetLabel(machine->getTargetCPU().str());
}
BENCHMARK(BM_DefaultO2ForTierOnGeneratedProgram)
    ->Args({kSmall, 3})
    ->Args({kSmall, 4})
    ->Args({kLarge, 3})
    ->Args({kLarge, 4})
    ->Unit(benchmark::kMillisecond);

} // namespace

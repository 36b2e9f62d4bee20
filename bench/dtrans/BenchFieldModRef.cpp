// The field mod/ref analyzer with its input, the safety analysis, on the
// generated whole programs of the pointer-type benchmark (about 25,000 and
// 50,000 instructions). Goals: the larger at most 2.2 times the smaller,
// and each at most 25% of LLVM's default<O2> on the same module
// (BM_DefaultO2OnGeneratedProgram in this binary, and
// BM_DefaultO2ForTierOnGeneratedProgram built for a tier's target machine).
// Then 10,000 queries on a module of 2,000 functions that call each other,
// against the analyzer's time on that module: goal, under a tenth.
// Argument 0 asks a holder whose reach summary is built; 1 a fresh copy,
// whose first query builds it.

#include "DTransFieldModRefAnalysis.h"
#include "DTransFieldModRefResult.h"
#include "DTransMetadataNames.h"
#include "DTransSafetyAnalyzer.h"
#include "DTransTypeManager.h"
#include "DTransTypeMetadataBuilder.h"
#include "DTransTypes.h"
#include "DTransWholeProgramAnswers.h"
#include "PageFaults.h"
#include "PointerProgramGenerator.h"

#include <benchmark/benchmark.h>
#include <llvm/Analysis/MemoryLocation.h>
#include <llvm/Analysis/TargetLibraryInfo.h>
#include <llvm/IR/IRBuilder.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>

#include <memory>
#include <random>
#include <vector>

using namespace llvm;
using namespace llvm::dtransOP;

namespace {

constexpr unsigned kSmall = 16000;
constexpr unsigned kLarge = 32000;

/// Safety analysis and analyzer, as a pipeline asking for the analyzer runs
/// them.
bool Analyze(Module& module, const TargetLibraryInfo& info, FieldModRefResult& holder)
{
  DTransSafetyInfo safety;
  safety.analyzeModule(
      module, [&info](const Function&) -> const TargetLibraryInfo& { return info; }, true, true,
      nullptr, nullptr);
  if (safety.getStopReason() != DTransSafetyInfo::StopReason::Completed)
    return false;
  DTransModRefAnalyzer::runAnalysis(module, safety, WholeProgramAnswers{true, true}, holder);
  return true;
}

void BM_FieldModRefOnGeneratedProgram(benchmark::State& state)
{
  LLVMContext context;
  DTransTest::GeneratedProgram program =
      DTransTest::GeneratePointerProgram(context, 7, static_cast<unsigned>(state.range(0)));
  TargetLibraryInfoImpl impl(program.module->getTargetTriple());
  TargetLibraryInfo info(impl);
  const PageFaultCount faults;
  for (auto _ : state) {
    FieldModRefResult holder;
    if (!Analyze(*program.module, info, holder)) {
      state.SkipWithError("the safety analysis stopped early");
      return;
    }
    benchmark::DoNotOptimize(holder);
  }
  faults.report(state);
  state.counters["instructions"] = program.instructions;
}
BENCHMARK(BM_FieldModRefOnGeneratedProgram)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

/// 2,000 functions over two structures: each calls three others at random
/// and reads or writes one field; @query calls every function once.
struct CallGraphModule {
  LLVMContext context;
  std::unique_ptr<Module> module;
  std::vector<StructType*> structs;
  std::vector<Instruction*> locations;

  CallGraphModule()
  {
    module = std::make_unique<Module>("calls", context);
    module->setDataLayout(
        "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128");
    module->setTargetTriple(Triple("x86_64-pc-linux"));
    DTransTypeManager types(context);
    Type* i32 = Type::getInt32Ty(context);
    NamedMDNode* descriptors = module->getOrInsertNamedMetadata(DTransTypesMDName);
    std::vector<DTransType*> pointers;
    for (const char* name : {"struct.A", "struct.B"}) {
      StructType* st = StructType::create(context, {i32, i32, i32, i32}, name);
      DTransStructType* s = types.getOrCreateStructType(st);
      DTransType* field = types.getOrCreateAtomicType(i32);
      s->setBody({field, field, field, field});
      descriptors->addOperand(s->createMetadataStructureDescriptor());
      structs.push_back(st);
      pointers.push_back(types.getOrCreatePointerType(s));
    }
    DTransFunctionType* type = types.getOrCreateFunctionType(
        types.getOrCreateAtomicType(Type::getVoidTy(context)), pointers, false);
    auto* llvmType = cast<FunctionType>(type->getLLVMType());
    std::mt19937 rng(11);
    std::vector<Function*> functions;
    for (unsigned i = 0; i != 2000; ++i) {
      functions.push_back(
          Function::Create(llvmType, GlobalValue::InternalLinkage, "f" + Twine(i), *module));
      DTransTypeMetadataBuilder::setDTransFuncMetadata(functions.back(), type);
    }
    for (Function* f : functions) {
      IRBuilder<> b(BasicBlock::Create(context, "entry", f));
      const unsigned which = rng() % 2;
      Value* field = b.CreateStructGEP(structs[which], f->getArg(which), rng() % 4);
      if (rng() % 2)
        b.CreateLoad(i32, field);
      else
        b.CreateStore(b.getInt32(1), field);
      for (int c = 0; c != 3; ++c)
        b.CreateCall(functions[rng() % functions.size()], {f->getArg(0), f->getArg(1)});
      b.CreateRetVoid();
    }
    Function* query = Function::Create(llvmType, GlobalValue::ExternalLinkage, "query", *module);
    DTransTypeMetadataBuilder::setDTransFuncMetadata(query, type);
    IRBuilder<> b(BasicBlock::Create(context, "entry", query));
    for (unsigned s = 0; s != 2; ++s)
      for (unsigned k = 0; k != 4; ++k)
        locations.push_back(cast<Instruction>(b.CreateStructGEP(structs[s], query->getArg(s), k)));
    for (Function* f : functions)
      b.CreateCall(f, {query->getArg(0), query->getArg(1)});
    b.CreateRetVoid();
  }
};

CallGraphModule& Graph()
{
  static CallGraphModule graph;
  return graph;
}

void BM_FieldModRefOnCallGraph(benchmark::State& state)
{
  CallGraphModule& graph = Graph();
  TargetLibraryInfoImpl impl(graph.module->getTargetTriple());
  TargetLibraryInfo info(impl);
  const PageFaultCount faults;
  for (auto _ : state) {
    FieldModRefResult holder;
    if (!Analyze(*graph.module, info, holder)) {
      state.SkipWithError("the safety analysis stopped early");
      return;
    }
    benchmark::DoNotOptimize(holder);
  }
}
BENCHMARK(BM_FieldModRefOnCallGraph)->Unit(benchmark::kMillisecond);

void BM_TenThousandFieldModRefQueries(benchmark::State& state)
{
  CallGraphModule& graph = Graph();
  TargetLibraryInfoImpl impl(graph.module->getTargetTriple());
  TargetLibraryInfo info(impl);
  FieldModRefResult holder;
  if (!Analyze(*graph.module, info, holder)) {
    state.SkipWithError("the safety analysis stopped early");
    return;
  }
  std::vector<CallBase*> calls;
  for (Instruction& inst : graph.module->getFunction("query")->getEntryBlock())
    if (auto* call = dyn_cast<CallBase>(&inst))
      calls.push_back(call);
  unsigned mod = 0;
  const bool fresh = state.range(0) != 0;
  for (auto _ : state) {
    // A copy builds its own reach summary at its first query.
    state.PauseTiming();
    FieldModRefResult copy = holder;
    state.ResumeTiming();
    FieldModRefResult& asked = fresh ? copy : holder;
    for (unsigned q = 0; q != 10000; ++q) {
      Instruction* location = graph.locations[q % graph.locations.size()];
      ModRefInfo answer = asked.getModRefInfo(
          calls[q % calls.size()], MemoryLocation(location, LocationSize::precise(4)));
      mod += isModSet(answer);
    }
  }
  benchmark::DoNotOptimize(mod);
}
BENCHMARK(BM_TenThousandFieldModRefQueries)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

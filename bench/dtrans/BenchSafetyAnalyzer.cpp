// The safety analysis (the pointer-type analysis included) on the generated
// whole programs of the pointer-type benchmark, about 25,000 and 50,000
// instructions. Goals: the larger at most 2.2 times the time of the smaller,
// and each at most 20% of LLVM's default<O2> on the same module
// (BM_DefaultO2OnGeneratedProgram in this binary, and
// BM_DefaultO2ForTierOnGeneratedProgram built for a tier's target machine);
// the pointer-type analysis alone is BM_PtrTypeAnalysisOnGeneratedProgram.
// And the stop at "no type metadata" on the twenty pipeline-corpus kernels
// as the front end makes them: goal, nothing measurable next to the kernel
// pipeline (bench/backend, BM_DefaultPipeline).
// And 2,000 structure types, each passed through a function pointer, with
// "dtrans-usecrulecompat" on (BM_SafetyAnalysisCRuleOnManyTypes): every
// indirect call asks which types have a C-compatible twin among all the
// others, and the answer is kept per type. Goal: within 20% of
// default<O2> on the same module (BM_DefaultO2OnManyTypes); the option off
// is the third row.

#include "AllocationCounter.h"
#include "AnalysisManagers.h"
#include "DefaultO2Runs.h"
#include "DTransCommon.h"
#include "DTransMetadataNames.h"
#include "DTransSafetyAnalyzer.h"
#include "DTransTypeManager.h"
#include "DTransTypeMetadataBuilder.h"
#include "DTransTypes.h"
#include "FrontEndBitcode.h"
#include "PipelineCorpus.h"
#include "PointerProgramGenerator.h"

#include <benchmark/benchmark.h>
#include <llvm/Analysis/TargetLibraryInfo.h>
#include <llvm/IR/IRBuilder.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Target/TargetMachine.h>
#include <llvm/Transforms/Utils/Cloning.h>

#include <memory>
#include <string>
#include <vector>

using namespace llvm;
using namespace llvm::dtransOP;

namespace {

/// The generator sizes of the pointer-type benchmark.
constexpr unsigned kSmall = 16000;
constexpr unsigned kLarge = 32000;

/// Times the whole safety analysis of `module`, once per iteration; an
/// analysis that stops early is an error of the row. "allocs" counts the
/// heap allocations of an iteration, the result's teardown included.
void TimeSafetyAnalysis(benchmark::State& state, Module& module)
{
  TargetLibraryInfoImpl impl(module.getTargetTriple());
  TargetLibraryInfo info(impl);
  const PageFaultCount faults;
  const uint64_t allocationsBefore = BenchSupport::AllocationCount();
  for (auto _ : state) {
    DTransSafetyInfo result;
    result.analyzeModule(
        module, [&info](const Function&) -> const TargetLibraryInfo& { return info; }, true,
        true, nullptr, nullptr);
    if (result.getStopReason() != DTransSafetyInfo::StopReason::Completed) {
      state.SkipWithError("the analysis stopped early");
      break;
    }
    benchmark::DoNotOptimize(result.typeInfos().size());
  }
  state.counters["allocs"] = benchmark::Counter(
      static_cast<double>(BenchSupport::AllocationCount() - allocationsBefore),
      benchmark::Counter::kAvgIterations);
  faults.report(state);
}

void BM_SafetyAnalysisOnGeneratedProgram(benchmark::State& state)
{
  LLVMContext context;
  DTransTest::GeneratedProgram program =
      DTransTest::GeneratePointerProgram(context, 7, static_cast<unsigned>(state.range(0)));
  TimeSafetyAnalysis(state, *program.module);
  state.counters["instructions"] = program.instructions;
}
BENCHMARK(BM_SafetyAnalysisOnGeneratedProgram)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

struct PlainCorpus {
  LLVMContext context;
  std::vector<std::unique_ptr<Module>> modules;
  std::string error;

  PlainCorpus()
  {
    std::unique_ptr<TargetMachine> machine = BenchSupport::HostTargetMachine(error);
    if (!machine)
      return;
    for (int index = 0; index < BenchSupport::kPipelineCorpusKernels; ++index) {
      auto module = BenchSupport::FrontEndModule(BenchSupport::PipelineCorpusKernel(index), context,
                                                 *machine, error);
      if (!module)
        return;
      modules.push_back(std::move(module));
    }
  }
};

void BM_SafetyAnalysisStopOnCorpusKernel(benchmark::State& state)
{
  static PlainCorpus corpus;
  if (corpus.modules.size() != BenchSupport::kPipelineCorpusKernels) {
    state.SkipWithError(corpus.error.c_str());
    return;
  }
  Module& module = *corpus.modules[state.range(0)];
  TargetLibraryInfoImpl impl(module.getTargetTriple());
  TargetLibraryInfo info(impl);
  const PageFaultCount faults;
  for (auto _ : state) {
    DTransSafetyInfo result;
    result.analyzeModule(
        module, [&info](const Function&) -> const TargetLibraryInfo& { return info; }, true,
        true, nullptr, nullptr);
    if (result.getStopReason() != DTransSafetyInfo::StopReason::NoTypeMetadata) {
      state.SkipWithError("a kernel with type metadata");
      return;
    }
  }
}
BENCHMARK(BM_SafetyAnalysisStopOnCorpusKernel)->DenseRange(0, 19)->Unit(benchmark::kMicrosecond);

/// `count` structure types of one to six fields (integers of two widths,
/// floats and pointers to other structures, in patterns that give some
/// types C-compatible twins and leave most without one), a function per
/// type that reads and writes its first field, and a caller per type that
/// calls such a function through a pointer it is given.
struct ManyTypes {
  LLVMContext context;
  std::unique_ptr<Module> module;
  std::unique_ptr<DTransTypeManager> types;

  explicit ManyTypes(unsigned count)
  {
    module = std::make_unique<Module>("many.types", context);
    module->setDataLayout(
        "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128");
    module->setTargetTriple(Triple("x86_64-pc-linux"));
    types = std::make_unique<DTransTypeManager>(context);
    Type* ptr = PointerType::get(context, 0);
    Type* i32 = Type::getInt32Ty(context);
    Type* i64 = Type::getInt64Ty(context);
    Type* f64 = Type::getDoubleTy(context);
    DTransType* d32 = types->getOrCreateAtomicType(i32);
    DTransType* d64 = types->getOrCreateAtomicType(i64);
    DTransType* df64 = types->getOrCreateAtomicType(f64);
    DTransType* voidTy = types->getOrCreateAtomicType(Type::getVoidTy(context));
    std::vector<StructType*> ir;
    std::vector<DTransStructType*> structs;
    for (unsigned i = 0; i != count; ++i) {
      ir.push_back(StructType::create(context, "struct.T" + std::to_string(i)));
      structs.push_back(types->getOrCreateStructType(ir.back()));
    }
    NamedMDNode* descriptors = module->getOrInsertNamedMetadata(DTransTypesMDName);
    for (unsigned i = 0; i != count; ++i) {
      std::vector<Type*> irFields;
      std::vector<DTransType*> fields;
      // The first field is an integer, so that every type has a scalar to
      // read; the pattern of the others comes from the bits of i.
      irFields.push_back(i % 2 ? i64 : i32);
      fields.push_back(i % 2 ? d64 : d32);
      for (unsigned f = 1, n = 1 + i % 6; f != n; ++f) {
        switch ((i >> (2 * f)) % 4) {
        case 0:
          irFields.push_back(i32);
          fields.push_back(d32);
          break;
        case 1:
          irFields.push_back(f64);
          fields.push_back(df64);
          break;
        default:
          irFields.push_back(ptr);
          fields.push_back(types->getOrCreatePointerType(structs[(i * 7 + f) % count]));
          break;
        }
      }
      ir[i]->setBody(irFields);
      structs[i]->growFields(fields.size());
      structs[i]->setBody(fields);
      descriptors->addOperand(structs[i]->createMetadataStructureDescriptor());
    }
    for (unsigned i = 0; i != count; ++i) {
      DTransType* param = types->getOrCreatePointerType(structs[i]);
      DTransFunctionType* useType = types->getOrCreateFunctionType(voidTy, {param}, false);
      Function* use = Function::Create(cast<FunctionType>(useType->getLLVMType()),
                                       GlobalValue::InternalLinkage, "use" + std::to_string(i),
                                       *module);
      DTransTypeMetadataBuilder::setDTransFuncMetadata(use, useType);
      {
        IRBuilder<> b(BasicBlock::Create(context, "entry", use));
        Value* field = b.CreateStructGEP(ir[i], use->getArg(0), 0, "first");
        Type* scalar = ir[i]->getElementType(0);
        Value* value = b.CreateLoad(scalar, field, "value");
        b.CreateStore(b.CreateAdd(value, ConstantInt::get(scalar, 1)), field);
        b.CreateRetVoid();
      }
      DTransFunctionType* callerType = types->getOrCreateFunctionType(
          voidTy, {types->getOrCreatePointerType(useType), param}, false);
      Function* caller = Function::Create(cast<FunctionType>(callerType->getLLVMType()),
                                          GlobalValue::ExternalLinkage,
                                          "call" + std::to_string(i), *module);
      DTransTypeMetadataBuilder::setDTransFuncMetadata(caller, callerType);
      IRBuilder<> b(BasicBlock::Create(context, "entry", caller));
      CallInst* call =
          b.CreateCall(use->getFunctionType(), caller->getArg(0), {caller->getArg(1)});
      DTransTypeMetadataBuilder::addDTransMDNode(*call, useType->createMetadataReference());
      // The callers also call their own type's function directly, so that
      // every function is used.
      b.CreateCall(use, {caller->getArg(1)});
      b.CreateRetVoid();
    }
  }
};

constexpr unsigned kManyTypes = 2000;

void SafetyOnManyTypes(benchmark::State& state, bool cRule)
{
  ManyTypes program(kManyTypes);
  const bool saved = dtrans::DTransUseCRuleCompat;
  dtrans::DTransUseCRuleCompat = cRule;
  TimeSafetyAnalysis(state, *program.module);
  dtrans::DTransUseCRuleCompat = saved;
  state.counters["types"] = kManyTypes;
}

void BM_SafetyAnalysisCRuleOnManyTypes(benchmark::State& state)
{
  SafetyOnManyTypes(state, true);
}
BENCHMARK(BM_SafetyAnalysisCRuleOnManyTypes)->Unit(benchmark::kMillisecond);

void BM_SafetyAnalysisWithoutCRuleOnManyTypes(benchmark::State& state)
{
  SafetyOnManyTypes(state, false);
}
BENCHMARK(BM_SafetyAnalysisWithoutCRuleOnManyTypes)->Unit(benchmark::kMillisecond);

void BM_DefaultO2OnManyTypes(benchmark::State& state)
{
  ManyTypes program(kManyTypes);
  TimeDefaultO2(state, *program.module);
  state.counters["types"] = kManyTypes;
}
BENCHMARK(BM_DefaultO2OnManyTypes)->Unit(benchmark::kMillisecond);

} // namespace

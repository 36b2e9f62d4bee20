// Reading DTrans type metadata. Generated modules of S described structs
// (each with a pointer to itself, a pointer to the struct before it and an
// array of pointers) and 4*S functions taking and returning such pointers:
// one run reads every descriptor and builds the function table. Goal: the
// module of 2*S structs at most 2.2 times the time of S. The counter
// "allocs" is the operator-new calls of one run (LLVM's table buffers
// included).
//
// The twenty pipeline-corpus kernels, compiled by the front end, with every
// pointer-bearing signature annotated: one run reads the module and prints
// its DTrans types. Goal: together at most 1% of the kernel pipeline's
// time on the same kernels (bench/backend, BM_DefaultPipeline). The
// pointer-type analysis on the same annotated kernels: goal, at most 5% of
// the optimiser's time on them. BM_PtrTypeAnalysisOnImportedCorpusKernel
// runs it on the kernels after the built-in import (this build's shared and
// a3 tier libraries, as the back end imports them), then annotated the same
// way: the analysis then walks every imported body. With
// ZEMYX_BENCH_DUMP_IR=<directory> the imported, annotated modules are
// written there as corpus_imported_<kernel>.ll, so that the analyses'
// printed results of two builds can be compared on them (zemyx-opt
// -passes='print<dtrans-ptrtypes>').

#include "AllocationCounter.h"
#include "DTransMetadataNames.h"
#include "DTransTypeManager.h"
#include "DTransTypeMetadataBuilder.h"
#include "DTransTypes.h"
#include "DTransTypesPrinter.h"
#include "FrontEndBitcode.h"
#include "KernelTransformsRegistry.h"
#include "PipelineCorpus.h"
#include "PtrTypeAnalyzer.h"
#include "TypeMetadataReader.h"

#include <benchmark/benchmark.h>
#include <llvm/Analysis/TargetLibraryInfo.h>
#include <llvm/IR/Constants.h>
#include <llvm/IR/DerivedTypes.h>
#include <llvm/IR/Function.h>
#include <llvm/IR/IRBuilder.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Metadata.h>
#include <llvm/IR/Module.h>
#include <llvm/IRReader/IRReader.h>
#include <llvm/Support/FileSystem.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Support/raw_ostream.h>
#include <llvm/Target/TargetMachine.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace llvm;
using namespace llvm::dtransOP;

namespace {

Metadata* PointerRef(LLVMContext& context, StructType* target)
{
  return MDNode::get(context, {ConstantAsMetadata::get(Constant::getNullValue(target)),
                               ConstantAsMetadata::get(ConstantInt::get(Type::getInt32Ty(context), 1))});
}

/// S structs %s<i> = { i64, ptr, ptr, [4 x ptr] } described as
/// { i64, %s<i>*, %s<i-1>*, [4 x i8*] }, and 4*S functions
/// ptr f<j>(ptr, i64, ptr) typed %s*(%s*, i64, %t*).
std::unique_ptr<Module> GeneratedModule(LLVMContext& context, unsigned structs)
{
  auto module = std::make_unique<Module>("generated", context);
  Type* i64 = Type::getInt64Ty(context);
  Type* i32 = Type::getInt32Ty(context);
  Type* ptr = PointerType::get(context, 0);
  auto integer = [&](Type* type, uint64_t value) { return ConstantAsMetadata::get(ConstantInt::get(type, value)); };
  Metadata* i64Ref = MDNode::get(context, {integer(i64, 0), integer(i32, 0)});
  Metadata* i8Ptr = MDNode::get(context, {integer(Type::getInt8Ty(context), 0), integer(i32, 1)});
  Metadata* arrayRef = MDNode::get(context, {MDString::get(context, "A"), integer(i32, 4), i8Ptr});
  NamedMDNode* types = module->getOrInsertNamedMetadata(DTransTypesMDName);
  std::vector<StructType*> all;
  for (unsigned i = 0; i != structs; ++i) {
    StructType* type = StructType::create(context, {i64, ptr, ptr, ArrayType::get(ptr, 4)},
                                          "struct.s" + std::to_string(i));
    StructType* before = i ? all.back() : type;
    all.push_back(type);
    types->addOperand(MDNode::get(
        context, {MDString::get(context, "S"), ConstantAsMetadata::get(Constant::getNullValue(type)),
                  integer(i32, 4), i64Ref, PointerRef(context, type), PointerRef(context, before),
                  arrayRef}));
    // Keeps the type in the module's identified structs.
    new GlobalVariable(*module, type, false, GlobalValue::ExternalLinkage, nullptr,
                       "g" + Twine(i));
  }
  FunctionType* signature = FunctionType::get(ptr, {ptr, i64, ptr}, false);
  for (unsigned j = 0; j != 4 * structs; ++j) {
    Function* function = Function::Create(signature, GlobalValue::ExternalLinkage,
                                          "f" + Twine(j), *module);
    BasicBlock* entry = BasicBlock::Create(context, "entry", function);
    IRBuilder<>(entry).CreateRet(function->getArg(0));
    StructType* own = all[j % structs];
    StructType* other = all[(j * 7 + 1) % structs];
    SmallVector<Metadata*, 3> refs;
    DTransTypeAttributeUtil::AddDTransFuncIndexAttribute(function, PointerRef(context, own), 0, refs);
    DTransTypeAttributeUtil::AddDTransFuncIndexAttribute(function, PointerRef(context, own), 1, refs);
    DTransTypeAttributeUtil::AddDTransFuncIndexAttribute(function, PointerRef(context, other), 3, refs);
    function->setMetadata(DTransFuncTypeMDKind, MDNode::getDistinct(context, refs));
  }
  return module;
}

void BM_ReadGeneratedModule(benchmark::State& state)
{
  LLVMContext context;
  std::unique_ptr<Module> module = GeneratedModule(context, static_cast<unsigned>(state.range(0)));
  const uint64_t allocationsBefore = BenchSupport::AllocationCount();
  for (auto _ : state) {
    DTransTypeManager manager(context);
    TypeMetadataReader reader(manager);
    const bool verdict = reader.initialize(*module);
    unsigned typed = 0;
    for (Function& function : *module)
      typed += reader.getDTransTypeFromMD(&function) != nullptr;
    if (!verdict || typed != module->size()) {
      state.SkipWithError(("not read: " + reader.getVerdictReason()).c_str());
      return;
    }
    benchmark::DoNotOptimize(typed);
  }
  state.counters["allocs"] = static_cast<double>(BenchSupport::AllocationCount() - allocationsBefore) /
                             static_cast<double>(state.iterations());
  state.counters["structs"] = static_cast<double>(state.range(0));
  state.counters["functions"] = static_cast<double>(module->size());
}
BENCHMARK(BM_ReadGeneratedModule)->Arg(625)->Arg(1250)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

struct Corpus {
  LLVMContext context;
  std::vector<std::unique_ptr<Module>> modules;
  std::string error;

  Corpus()
  {
    std::unique_ptr<TargetMachine> machine = BenchSupport::HostTargetMachine(error);
    if (!machine)
      return;
    for (int index = 0; index < BenchSupport::kPipelineCorpusKernels; ++index) {
      auto module = BenchSupport::FrontEndModule(BenchSupport::PipelineCorpusKernel(index), context,
                                                 *machine, error);
      if (!module)
        return;
      Annotate(*module);
      modules.push_back(std::move(module));
    }
  }

  /// Every pointer position of every signature gets a pointer to i8, so
  /// that the reader decodes each function's node.
  static void Annotate(Module& module)
  {
    DTransTypeManager manager(module.getContext());
    DTransTypeBuilder builder(manager);
    DTransType* i8Ptr = builder.getPointerToTy(builder.getIntNTy(8));
    module.getOrInsertNamedMetadata(DTransTypesMDName);
    for (Function& function : module) {
      auto simple = [&](Type* type) -> DTransType* {
        return type->isPointerTy() ? i8Ptr : manager.getOrCreateSimpleType(type);
      };
      DTransType* result = simple(function.getReturnType());
      SmallVector<DTransType*, 8> parameters;
      for (Argument& argument : function.args())
        parameters.push_back(simple(argument.getType()));
      if (!result || is_contained(parameters, nullptr))
        continue;
      DTransTypeMetadataBuilder::setDTransFuncMetadata(
          &function, builder.getFunctionType(result, parameters, function.isVarArg()));
    }
  }
};

Corpus& TheCorpus()
{
  static Corpus corpus;
  return corpus;
}

void BM_ReadAndPrintCorpusKernel(benchmark::State& state)
{
  Corpus& corpus = TheCorpus();
  if (corpus.modules.size() != BenchSupport::kPipelineCorpusKernels) {
    state.SkipWithError(corpus.error.c_str());
    return;
  }
  Module& module = *corpus.modules[state.range(0)];
  for (auto _ : state) {
    std::string printed;
    raw_string_ostream stream(printed);
    printDTransTypes(module, stream);
    benchmark::DoNotOptimize(printed.size());
  }
}
BENCHMARK(BM_ReadAndPrintCorpusKernel)->DenseRange(0, 19)->Unit(benchmark::kMillisecond);

/// The reader and the pointer-type analysis on one annotated module, once
/// per iteration.
void RunPtrTypeAnalysis(benchmark::State& state, Module& module)
{
  TargetLibraryInfoImpl impl(module.getTargetTriple());
  TargetLibraryInfo info(impl);
  for (auto _ : state) {
    DTransTypeManager manager(module.getContext());
    TypeMetadataReader reader(manager);
    reader.initialize(module);
    PtrTypeAnalyzer analyzer(module.getContext(), manager, reader, module.getDataLayout(),
                             [&info](const Function&) -> const TargetLibraryInfo& { return info; });
    analyzer.run(module);
    if (!analyzer.getUnsupportedAddressSpaceSeen()) {
      state.SkipWithError("a kernel without the address-space flag");
      return;
    }
  }
}

void BM_PtrTypeAnalysisOnCorpusKernel(benchmark::State& state)
{
  Corpus& corpus = TheCorpus();
  if (corpus.modules.size() != BenchSupport::kPipelineCorpusKernels) {
    state.SkipWithError(corpus.error.c_str());
    return;
  }
  RunPtrTypeAnalysis(state, *corpus.modules[state.range(0)]);
}
BENCHMARK(BM_PtrTypeAnalysisOnCorpusKernel)->DenseRange(0, 19)->Unit(benchmark::kMicrosecond);

/// The corpus after the built-in import, annotated as Corpus annotates.
struct ImportedCorpus {
  LLVMContext context;
  std::vector<std::unique_ptr<Module>> builtins;
  std::vector<std::unique_ptr<Module>> modules;
  std::string error;

  ImportedCorpus()
  {
    std::unique_ptr<TargetMachine> machine = BenchSupport::HostTargetMachine(error);
    if (!machine)
      return;
    KernelTransformsOptions options;
    options.CPUPrefix = "a3";
    for (const char* file : {"vexabifshared.rtl", "vexabifa3.rtl"}) {
      SMDiagnostic diagnostic;
      std::unique_ptr<Module> library =
          parseIRFile(std::string(ZEMYX_BENCH_LIBRARY_DIR) + "/" + file, diagnostic, context);
      if (!library) {
        error = "built-in library not built: " + diagnostic.getMessage().str();
        return;
      }
      options.BuiltinModules.push_back(library.get());
      builtins.push_back(std::move(library));
    }
    const char* dump = std::getenv("ZEMYX_BENCH_DUMP_IR");
    for (int index = 0; index < BenchSupport::kPipelineCorpusKernels; ++index) {
      auto module = BenchSupport::FrontEndModule(BenchSupport::PipelineCorpusKernel(index), context,
                                                 *machine, error);
      if (!module)
        return;
      if (Error failure = runKernelPassPipeline(*module, "sycl-kernel-builtin-import", options)) {
        error = toString(std::move(failure));
        return;
      }
      Corpus::Annotate(*module);
      if (dump) {
        std::error_code code;
        raw_fd_ostream out(std::string(dump) + "/corpus_imported_" + std::to_string(index) + ".ll",
                           code, sys::fs::OF_Text);
        if (!code)
          module->print(out, nullptr);
      }
      modules.push_back(std::move(module));
    }
  }
};

void BM_PtrTypeAnalysisOnImportedCorpusKernel(benchmark::State& state)
{
  static ImportedCorpus corpus;
  if (corpus.modules.size() != BenchSupport::kPipelineCorpusKernels) {
    state.SkipWithError(corpus.error.c_str());
    return;
  }
  Module& module = *corpus.modules[state.range(0)];
  size_t instructions = 0;
  for (const Function& function : module)
    instructions += function.getInstructionCount();
  RunPtrTypeAnalysis(state, module);
  state.counters["instructions"] = static_cast<double>(instructions);
}
BENCHMARK(BM_PtrTypeAnalysisOnImportedCorpusKernel)->DenseRange(0, 19)->Unit(benchmark::kMicrosecond);

} // namespace

//===- BenchRuntimeService.cpp - Service queries over every built-in ------===//
//
// hasNoSideEffect and isSafeToSpeculativeExecute over every built-in name of
// the header against the built-in library modules, so that a change that
// demangles or allocates per query shows.
//
//===----------------------------------------------------------------------===//

#include "BenchCorpus.h"

#include "Utils/RuntimeService.h"

#include "llvm/ADT/StringExtras.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IRReader/IRReader.h"
#include "llvm/Support/SourceMgr.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

using namespace llvm;

namespace {

// Context is declared before Owned, so it is destroyed after the modules that live in it. List
// holds non-owning pointers to the modules in Owned.
struct BuiltinModules {
  LLVMContext Context;
  std::vector<std::unique_ptr<Module>> Owned;
  std::vector<Module *> List;
  bool Real = false;

  BuiltinModules() {
    const char *paths = std::getenv("ZEMYX_BENCH_BUILTIN_MODULES");
    SmallVector<StringRef, 4> files;
    // The -1 sets no limit on splits and false drops empty pieces, so "a.bc,,b.bc" gives two
    // files. The pieces point into the original string.
    StringRef(paths ? paths : ZEMYX_BENCH_DEFAULT_BUILTIN_MODULES)
        .split(files, ',', -1, false);
    for (StringRef file : files) {
      SMDiagnostic error;
      // A file that fails to parse is passed over and its diagnostic dropped; one good file is
      // enough to make Real true.
      if (std::unique_ptr<Module> M = parseIRFile(file, error, Context))
        Owned.push_back(std::move(M));
    }
    Real = !Owned.empty();
    if (!Real)
      Owned.push_back(declareCorpus());
    for (auto &M : Owned)
      List.push_back(M.get());
  }

  /// Without a built library: every corpus name declared, every other one
  /// pure, so the queries still reach the attribute tests.
  std::unique_ptr<Module> declareCorpus() {
    auto M = std::make_unique<Module>("declared-builtins", Context);
    FunctionType *type = FunctionType::get(Type::getVoidTy(Context), false);
    bool pure = false;
    for (const std::string &name : getBenchNames()) {
      Function *F = Function::Create(type, GlobalValue::ExternalLinkage, name, M.get());
      F->addFnAttr(Attribute::NoUnwind);
      // The flag flips before it is tested, so the first, third and fifth names are marked as
      // touching no memory, the second and fourth not.
      if ((pure = !pure))
        F->setDoesNotAccessMemory();
    }
    return M;
  }
};

// Built on first use and shared by both benchmarks, so the modules are loaded once, ahead of the
// timed loops.
BuiltinModules &getModules() {
  static BuiltinModules modules;
  return modules;
}

// One iteration asks about the whole name list, while items count single queries: 10 iterations
// over 500 names give 5000 items. The service is built before the timed loop, so its construction
// is not measured.
void BM_HasNoSideEffect(benchmark::State &state) {
  BuiltinModules &modules = getModules();
  RuntimeService service(modules.List);
  const std::vector<std::string> &names = getBenchNames();
  size_t answers = 0;
  for (auto _ : state)
    for (const std::string &name : names)
      answers += service.hasNoSideEffect(name);
  benchmark::DoNotOptimize(answers);
  state.SetItemsProcessed(state.iterations() * names.size());
  state.SetLabel(modules.Real ? "built-in library" : "declared corpus (no library built)");
}
BENCHMARK(BM_HasNoSideEffect)->Unit(benchmark::kMillisecond);

void BM_IsSafeToSpeculativeExecute(benchmark::State &state) {
  BuiltinModules &modules = getModules();
  RuntimeService service(modules.List);
  const std::vector<std::string> &names = getBenchNames();
  size_t answers = 0;
  for (auto _ : state)
    for (const std::string &name : names)
      answers += service.isSafeToSpeculativeExecute(name);
  // Keeping the total in use stops the compiler from discarding the summed answers.
  benchmark::DoNotOptimize(answers);
  state.SetItemsProcessed(state.iterations() * names.size());
  // The label records which modules were queried, since timings from the two sources are not
  // comparable.
  state.SetLabel(modules.Real ? "built-in library" : "declared corpus (no library built)");
}
BENCHMARK(BM_IsSafeToSpeculativeExecute)->Unit(benchmark::kMillisecond);

} // namespace

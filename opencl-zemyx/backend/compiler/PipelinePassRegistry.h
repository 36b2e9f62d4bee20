#pragma once

// The passes the pipeline extensions add that belong to other parts of the
// compiler, by insertion point and pass name. The builder asks for a pass
// by name; the registry adds the registered pass or, until it exists, its
// stand-in. A pass joins the pipelines by registering its factory under the
// stand-in's name: nothing else changes.

#include "LoopOptLimiter.h"

#include <llvm/ADT/ArrayRef.h>
#include <llvm/ADT/StringMap.h>
#include <llvm/ADT/StringRef.h>
#include <llvm/IR/PassManager.h>
#include <llvm/Passes/OptimizationLevel.h>

#include <cstdint>
#include <functional>
#include <string>

namespace llvm {

class Function;
class TargetMachine;

/// Where in the standard pipelines the extensions add passes.
enum class PipelineInsertionPoint : uint8_t {
  /// Any point that has no entry of its own for the name.
  Anywhere,
  /// Early module simplification: parallel-region set-up, the loop-optimiser
  /// marker or subscript lowering, parallel-region lowering before inlining.
  ModuleSimplification,
  /// Parallel-region lowering after the extra early inliner.
  InlinerPipeline,
  /// The block of the optimisation function pipeline: vector-function
  /// cloning, vectorisers, the loop optimiser.
  LoopOptAndVPO,
  /// After the module optimisation pipeline of the per-module pipeline.
  PerModuleEnd,
  /// The O0 pipeline's additions.
  O0Pipeline,
  /// The report emitters at the end of module optimisation and of O0.
  OptReportEmitters,
};

/// What a pass is constructed with. Each pass reads the fields it takes;
/// stand-ins read none.
struct PipelinePassArgs {
  OptimizationLevel Level = OptimizationLevel::O0;
  /// Function passes only: the functions the pass runs on.
  LoopOptLimiter Limiter = LoopOptLimiter::None;
  /// A pass's first integer field (a masked "paropt" value, a target code,
  /// a speed level).
  uint32_t Value = 0;
  /// A pass's first and second flags.
  bool Flag = false;
  bool SecondFlag = false;
  TargetMachine *TM = nullptr;
  /// Where limited passes report the functions they skip; none when null.
  raw_ostream *SkipLog = nullptr;
  /// The vectoriser's error hook: marks a function it gave up on (kind 0)
  /// or failed in; none when empty.
  std::function<void(Function &, unsigned)> VecErrorHandler = nullptr;
};

class PipelinePassRegistry {
public:
  using ModulePassFactory = std::function<void(ModulePassManager &, const PipelinePassArgs &)>;
  using FunctionPassFactory =
      std::function<void(FunctionPassManager &, const PipelinePassArgs &)>;

  /// The registry of the kernel pipelines: every pass built so far, the
  /// stand-ins for the others. Built once, read-only after.
  static const PipelinePassRegistry &getDefault();

  /// The stand-ins of every pass the extensions add, each at Anywhere.
  static PipelinePassRegistry withStandIns();

  /// The default registry, except that those of the passes `Names` that
  /// have stand-ins are their stand-ins again, at every point: the road a
  /// benchmark or a differential test compares the built passes against.
  static PipelinePassRegistry withStandInsFor(ArrayRef<StringRef> Names);

  /// The scalar passes of the default road that have stand-ins (speculation,
  /// TBAA propagation and its clean-up, container cliques, subscripts, the
  /// loop-optimiser marker).
  static ArrayRef<StringRef> getScalarPassNames();

  /// `Factory` adds the pass `Name` at `Point`; replaces what was there.
  void registerModulePass(StringRef Name, ModulePassFactory Factory,
                          PipelineInsertionPoint Point = PipelineInsertionPoint::Anywhere,
                          bool IsStandIn = false);
  void registerFunctionPass(StringRef Name, FunctionPassFactory Factory,
                            PipelineInsertionPoint Point = PipelineInsertionPoint::Anywhere,
                            bool IsStandIn = false);

  /// Adds the pass `Name` at `Point` (the entry for the point, else the one
  /// for Anywhere). False when no entry exists; nothing is added then.
  bool addModulePass(ModulePassManager &MPM, PipelineInsertionPoint Point, StringRef Name,
                     const PipelinePassArgs &Args = {}) const;
  bool addFunctionPass(FunctionPassManager &FPM, PipelineInsertionPoint Point, StringRef Name,
                       const PipelinePassArgs &Args = {}) const;

  /// Whether what `Point` gets for `Name` is a stand-in (also when nothing
  /// is registered).
  bool isStandIn(PipelineInsertionPoint Point, StringRef Name) const;

private:
  template <typename FactoryT> struct Entry {
    FactoryT Factory;
    bool IsStandIn = false;
  };
  template <typename FactoryT>
  static const Entry<FactoryT> *find(const StringMap<Entry<FactoryT>> &Map,
                                     PipelineInsertionPoint Point, StringRef Name);
  static std::string key(PipelineInsertionPoint Point, StringRef Name);

  StringMap<Entry<ModulePassFactory>> ModulePasses;
  StringMap<Entry<FunctionPassFactory>> FunctionPasses;
};

/// A factory for the function pass `make(args)`, added under the limiter of
/// its arguments.
template <typename MakePass>
PipelinePassRegistry::FunctionPassFactory limitedFunctionPassFactory(MakePass Make) {
  return [Make](FunctionPassManager &FPM, const PipelinePassArgs &Args) {
    addLimitedPass(FPM, Make(Args), Args.Limiter, Args.SkipLog);
  };
}

} // namespace llvm

//===- KeltoOptLevel.h - The optimisation level passes consult --*- C++ -*-===//
//
// Every module and function has an optimisation level that passes can ask
// for: 2 unless the O0 pipeline's initialisation pass set the module's level,
// or "kelto-opt-level" forces one.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_IPO_KELTOOPTLEVEL_H
#define ZEMYX_IPO_KELTOOPTLEVEL_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class KeltoOptLevel {
public:
  /// `Level`, unless "kelto-opt-level" gives another.
  explicit KeltoOptLevel(unsigned Level);
  unsigned getOptLevel() const { return Level; }
  void setOptLevel(unsigned L) { Level = L; }

  /// A module's level is set, not computed from the IR: it survives every
  /// transformation.
  bool invalidate(Module &, const PreservedAnalyses &, ModuleAnalysisManager::Invalidator &) {
    return false;
  }
  /// A function's level is a copy of its module's: dropped as any result is.
  bool invalidate(Function &, const PreservedAnalyses &PA,
                  FunctionAnalysisManager::Invalidator &);

private:
  unsigned Level;
};

/// One key, offered as a module and as a function analysis.
class KeltoOptLevelAnalysis : public AnalysisInfoMixin<KeltoOptLevelAnalysis> {
  friend AnalysisInfoMixin<KeltoOptLevelAnalysis>;
  static AnalysisKey Key;

public:
  using Result = KeltoOptLevel;
  KeltoOptLevel run(Module &M, ModuleAnalysisManager &MAM);
  /// The module's cached level (2 without one); never computes it.
  KeltoOptLevel run(Function &F, FunctionAnalysisManager &FAM);
};

/// Sets the module's level to the one given, as it is.
class KeltoOptLevelAnalysisInit : public PassInfoMixin<KeltoOptLevelAnalysisInit> {
public:
  explicit KeltoOptLevelAnalysisInit(unsigned Level) : Level(Level) {}
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  static bool isRequired() { return true; }

private:
  unsigned Level;
};

} // namespace llvm

#endif // ZEMYX_IPO_KELTOOPTLEVEL_H

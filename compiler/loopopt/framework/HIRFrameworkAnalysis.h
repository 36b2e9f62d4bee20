//===- HIRFrameworkAnalysis.h - The framework as a function analysis -*- C++ -*-===//
//
// "hir-framework" builds a function's HIR once, on the first request, and
// keeps it until a pass does not preserve it. "print<hir-framework>" and
// "print<hir>" print every region; "verify<hir-framework>" and
// "verify<hir>" check it and fail with an error diagnostic.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_HIRFRAMEWORKANALYSIS_H
#define ZEMYX_LOOPOPT_HIRFRAMEWORKANALYSIS_H

#include "framework/HIRFramework.h"

#include "llvm/IR/PassManager.h"

#include <memory>

namespace llvm {

class raw_ostream;

namespace loopopt {

class HIRFrameworkAnalysis : public AnalysisInfoMixin<HIRFrameworkAnalysis> {
  friend AnalysisInfoMixin<HIRFrameworkAnalysis>;
  static AnalysisKey Key;

public:
  /// Owns the framework: nodes, phases and factories point back at it, so
  /// the analysis manager moves the owner, never the framework.
  class Result {
  public:
    explicit Result(std::unique_ptr<HIRFramework> FW) : FW(std::move(FW)) {}
    HIRFramework &get() const { return *FW; }
    HIRFramework *operator->() const { return FW.get(); }
    /// Dropped when not preserved, or when an analysis it was built from
    /// goes.
    bool invalidate(Function &F, const PreservedAnalyses &PA,
                    FunctionAnalysisManager::Invalidator &Inv);

  private:
    std::unique_ptr<HIRFramework> FW;
  };

  Result run(Function &F, FunctionAnalysisManager &FAM);
};

class HIRFrameworkPrinterPass : public PassInfoMixin<HIRFrameworkPrinterPass> {
public:
  explicit HIRFrameworkPrinterPass(raw_ostream &OS) : OS(OS) {}
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);
  static bool isRequired() { return true; }

private:
  raw_ostream &OS;
};

class HIRFrameworkVerifierPass : public PassInfoMixin<HIRFrameworkVerifierPass> {
public:
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);
  static bool isRequired() { return true; }
};

} // namespace loopopt
} // namespace llvm

#endif

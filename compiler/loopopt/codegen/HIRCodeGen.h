//===- HIRCodeGen.h - From HIR back to LLVM IR ------------------*- C++ -*-===//
//
// The pass that ends the loop optimiser's pipeline of a function that SSA
// deconstruction prepared ("hir_ssa_deconstructed"). It chooses, region by
// region, whether the region's HIR is lowered back into IR: a region that a
// transform changed is, and the options below force or veto the choice by
// function name and region number. A region that is not lowered keeps its
// old code, freed of SSA deconstruction's copies and marks. Afterwards the
// placeholder instructions of the node factory and the function's markers
// ("hir_ssa_deconstructed", "pre_loopopt") are gone.
//
// A chosen region is lowered by `CGVisitor`. One it cannot lower yet keeps
// its old code when no transform changed it; a changed one fails the build
// with an error naming the function and the region, and so does any region
// holding an instruction of a kind that has no lowering. A lowered region
// hands its optimisation report on to the function's.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_CODEGEN_HIRCODEGEN_H
#define ZEMYX_LOOPOPT_CODEGEN_HIRCODEGEN_H

#include "llvm/IR/PassManager.h"

namespace llvm {
namespace loopopt {

class HIRFramework;

/// What the force and disable options say about one function.
class ShouldCodeGenUtils {
public:
  explicit ShouldCodeGenUtils(const Function &F);
  /// The options veto lowering region `RegionNum`.
  bool codeGenHasBeenDisabled(unsigned RegionNum) const;
  /// Whether region `RegionNum` is lowered; `Modified` is its
  /// generate-code flag. False with "disable-hir-cg".
  bool shouldLower(unsigned RegionNum, bool Modified) const;

  bool FuncDisabled = false;
  bool FuncForced = false;
  bool HasForcedRegions = false;
  bool HasDisabledRegions = false;
};

class HIRCodeGenPass : public PassInfoMixin<HIRCodeGenPass> {
public:
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);
  static bool isRequired() { return true; }
};

} // namespace loopopt
} // namespace llvm

#endif

//===- HIRFramework.h - Owner of one function's HIR -------------*- C++ -*-===//
//
// The framework owns everything the HIR of one function is made of: the
// blob table, the factories of expressions and references, and the symbase
// counter. Destroying it frees every object its factories still own.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_HIRFRAMEWORK_H
#define ZEMYX_LOOPOPT_HIRFRAMEWORK_H

#include "DDRefUtils.h"
#include "framework/HIRBlobTable.h"

#include <optional>

namespace llvm {

class DataLayout;
class Function;
class LLVMContext;
class LoopInfo;
class Module;
class ScalarEvolution;

namespace loopopt {

class HIRAnalysisProvider;

class HIRFramework {
public:
  /// `BaseScalars` (may be null) names the value of each scalar symbase.
  HIRFramework(Function &F, ScalarEvolution &SE,
               const HIRBaseScalarSource *BaseScalars = nullptr, LoopInfo *LI = nullptr);
  HIRFramework(const HIRFramework &) = delete;
  HIRFramework &operator=(const HIRFramework &) = delete;
  ~HIRFramework();

  Function &getFunction() const { return F; }
  Module &getModule() const;
  LLVMContext &getContext() const;
  const DataLayout &getDataLayout() const;
  ScalarEvolution &getSE() const { return SE; }
  /// The function's loops; null when the framework was made without them.
  LoopInfo *getLoopInfo() const { return LI; }
  /// Computed on the first call and kept: later CFG changes do not change
  /// the answer.
  bool functionHasIrreducibleCFG();

  HIRBlobTable &getBlobTable() { return Blobs; }
  DDRefUtils &getDDRefUtils() { return DDRU; }
  CanonExprUtils &getCanonExprUtils() { return DDRU.getCanonExprUtils(); }
  BlobUtils &getBlobUtils() { return DDRU.getBlobUtils(); }

  /// The largest symbase handed out so far in the function.
  unsigned getMaxSymbase() const { return MaxSymbase; }
  void setMaxSymbase(unsigned Symbase) { MaxSymbase = Symbase; }
  /// A fresh symbase: the counter + 1, stored back.
  unsigned getNewSymbase() { return ++MaxSymbase; }
  /// The cached analyses' provider; null until one is connected, and then
  /// every invalidation finds no analysis.
  const HIRAnalysisProvider *getAnalysisProvider() const { return AnalysisProvider; }
  void setAnalysisProvider(const HIRAnalysisProvider *P) { AnalysisProvider = P; }

private:
  Function &F;
  ScalarEvolution &SE;
  LoopInfo *LI;
  std::optional<bool> IrreducibleCFG;
  /// Symbases 1 (constants) and 2 (computed terminal expressions) are
  /// reserved, so the first temp or memory class is 3.
  unsigned MaxSymbase = 2;
  const HIRAnalysisProvider *AnalysisProvider = nullptr;
  // The table outlives the factories, whose objects name its entries.
  HIRBlobTable Blobs;
  DDRefUtils DDRU;
};

} // namespace loopopt
} // namespace llvm

#endif

//===- PragmaOmpSimdIfPass.h - SIMD regions versioned on their if -*- C++ -*-===//
//
// A SIMD region whose directive carries an if clause is duplicated: the
// region runs when the condition holds and keeps its SIMD semantics, the
// copy runs otherwise with a SIMD length of 1, which the vectoriser leaves
// scalar.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_TRANSFORMS_PRAGMAOMPSIMDIFPASS_H
#define ZEMYX_VPO_TRANSFORMS_PRAGMAOMPSIMDIFPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class DominatorTree;
class LoopInfo;

class PragmaOmpSimdIfImpl {
public:
  /// Whether a region was versioned.
  bool runImpl(Function &F, DominatorTree *DT, LoopInfo *LI);
};

class PragmaOmpSimdIfPass : public PassInfoMixin<PragmaOmpSimdIfPass> {
public:
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);
};

} // namespace llvm

#endif // ZEMYX_VPO_TRANSFORMS_PRAGMAOMPSIMDIFPASS_H

//===- TbaaMDPropagation.h - Access tags from annotations and fake loads -*- C++ -*-===//
//
// Two function passes over the same annotations of input IR:
// "zemyx-tbaa" access tags on address computations, and calls of
// llvm.zemyx.fakeload(P, tag), which return P and tag the accesses made
// through it. TbaaMDPropagationPass ("tbaa-prop") makes loads' and stores'
// !tbaa more specific from both, drops tags that would separate a store from
// a load of the same address, and removes the fake loads it exploited;
// CleanupFakeLoadsPass ("cleanup-fakeloads") only removes fake loads.
// A malformed fake load is an error of its function.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_SCALAR_TBAAMDPROPAGATION_H
#define ZEMYX_SCALAR_TBAAMDPROPAGATION_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class GetElementPtrInst;
class Instruction;
class MDNode;
class Value;

class TbaaMDPropagationPass : public PassInfoMixin<TbaaMDPropagationPass> {
public:
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);
};

class CleanupFakeLoadsPass : public PassInfoMixin<CleanupFakeLoadsPass> {
public:
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);
};

/// The tag the chain of annotated address computations ending at `GEP`
/// gives, or null.
MDNode *getGepChainTBAA(const GetElementPtrInst *GEP);

/// Retags the load or store `I` through `Ptr` when the annotations of
/// `Ptr`'s address computations say more than its own tag; true when it
/// changed the tag.
bool propagateZemyxTBAAToMemInst(Instruction &I, Value *Ptr);

/// The steps of a propagation run over one function.
class TbaaMDPropagationImpl {
public:
  /// The walk over the reachable blocks, then removeBadArgMD; true when
  /// anything changed.
  static bool runTbaaMDPropagation(Function &F);
  /// An internal function (p, q) whose q is loaded and stored once, called
  /// with second arguments whose "pointer@" type names differ: q's accesses
  /// lose their !tbaa. True when it removed any.
  static bool removeBadArgMD(Function &F);
};

/// Replaces every fake load of `F`'s reachable blocks by its pointer (and
/// those of unreachable blocks as well); true when it removed any.
bool runCleanupFakeLoads(Function &F);

} // namespace llvm

#endif // ZEMYX_SCALAR_TBAAMDPROPAGATION_H

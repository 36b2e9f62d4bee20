//===- Zemyx_AggressiveSpeculation.h - Straight code behind unpredictable branches -*- C++ -*-===//
//
// AggressiveSpeculationPass ("aggressive-speculation") hoists short if-then
// and if-then-else regions behind branches marked !unpredictable into the
// branch's block, so that CFG simplification can replace the branch by
// selects. Beyond the usual speculation rules it accepts loads a related
// access proves safe, makes divisions and private loads and stores safe by
// selecting harmless operands on the path the branch would not have taken
// (when sanitization is allowed), and merges two calls of equivalent
// functions on the two sides into one call with selected arguments.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_SCALAR_ZEMYX_AGGRESSIVESPECULATION_H
#define ZEMYX_SCALAR_ZEMYX_AGGRESSIVESPECULATION_H

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Analysis/AliasAnalysis.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/PassManager.h"
#include "llvm/Support/Error.h"

namespace llvm {

class AllocaInst;
class DominatorTree;
class LoadInst;

class AggressiveSpeculationPass : public PassInfoMixin<AggressiveSpeculationPass> {
public:
  /// `SanitizationAllowed`: unsafe instructions may be made safe (the late
  /// run); without it only "aggressive-speculation-always-do-sanitization"
  /// does.
  explicit AggressiveSpeculationPass(bool SanitizationAllowed = false)
      : SanitizationAllowed(SanitizationAllowed) {}

  PreservedAnalyses run(Function &F, FunctionAnalysisManager &AM);

private:
  bool SanitizationAllowed;
};

/// The pipeline-text parameters of "aggressive-speculation": "sanitize"
/// allows sanitization.
Expected<bool> parseAggressiveSpeculationOptions(StringRef Params);

/// Speculates `BB`'s successor region into `BB`; `Slots` holds the stack
/// slot of each type sanitized memory operations use. True when it changed
/// the IR.
bool speculateSuccessors(BasicBlock *BB, const DominatorTree *DT, bool Sanitize,
                         DenseMap<Type *, AllocaInst *> &Slots);

/// The join of `BB`'s region, with the blocks to speculate in `Succs` (the
/// true side first); null when `BB`'s successors form no region.
BasicBlock *getConvergencePoint(BasicBlock *BB, SmallVector<BasicBlock *, 2> &Succs);

/// An access before `ScanFrom` in its block proves that `Load` (of `Ty` at
/// alignment `Alignment`) may execute anywhere the block does.
bool loadHasSafeRelatedAccess(LoadInst *Load, Type *Ty, Align Alignment, Instruction *ScanFrom,
                              const DataLayout &DL);

/// The two addresses are constant field offsets of one object of one
/// structure type, and the accesses' struct-path tags have one base type.
bool accessesAreRelated(Value *Ptr1, Value *Ptr2, AAMDNodes &AA1, AAMDNodes &AA2,
                        const DataLayout &DL);

/// `I` can be made safe to execute on either path.
bool canSanitize(Instruction *I);

/// Makes `I` harmless where `Cond` is false: a divisor of 1, an address in
/// the type's stack slot.
void sanitizeInstruction(Instruction *I, Value *Cond, DenseMap<Type *, AllocaInst *> &Slots);

/// The function both calls may call instead of their own callees, or null.
Function *calleesAreEquivalent(CallBase *C0, CallBase *C1);

/// The function `F` only forwards its arguments to, or null.
Function *getTrivialCallSiteFunction(Function *F);

/// The condition under which `BB`'s branch goes to `Succ` (its negation is
/// made before the branch when `Succ` is the false side).
Value *getPredicateForSucc(BasicBlock *Succ, BasicBlock *BB);

/// A select carrying "unpredictable" metadata.
Value *createUnpredictableSelect(IRBuilderBase &Builder, Value *C, Value *T, Value *F,
                                 const Twine &Name);

} // namespace llvm

#endif // ZEMYX_SCALAR_ZEMYX_AGGRESSIVESPECULATION_H

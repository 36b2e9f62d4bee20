//===- Zemyx_LoopCarriedCSE.h - Values computed one iteration late -*- C++ -*-===//
//
// LoopCarriedCSEPass ("loop-carried-cse") removes a combination of two
// header PHIs that the loop already computes, one iteration earlier, on the
// values the PHIs receive from the latch: that value is carried into the
// next iteration by a new header PHI instead.
//
//   P1 = phi [a0, preheader], [a1, latch]
//   P2 = phi [b0, preheader], [b1, latch]
//   ... P1 + P2 ...                  ; replaced by sum.lccse
//   ... a1 + b1 ... (before latch)
//
// becomes sum.lccse = phi [a0 + b0, preheader], [a1 + b1, latch].
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_SCALAR_ZEMYX_LOOPCARRIEDCSE_H
#define ZEMYX_SCALAR_ZEMYX_LOOPCARRIEDCSE_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class BasicBlock;
class BinaryOperator;
class DominatorTree;
class FPMathOperator;
class Instruction;
class LoopInfo;
class PHINode;
class Value;

class LoopCarriedCSEPass : public PassInfoMixin<LoopCarriedCSEPass> {
public:
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);

  /// Rewrites every innermost loop of `LI` that has a preheader and one
  /// latch; true when the IR changed.
  static bool runImpl(LoopInfo &LI, DominatorTree &DT);
};

/// The header PHI found, at most four levels below `V`, as an operand of
/// a single-use associative `Opcode` operation (returned in `BO`); null
/// when there is none.
PHINode *findSecondHeaderPhiInDef(Value *V, unsigned Opcode, BasicBlock *Header, unsigned Depth,
                                  BinaryOperator *&BO);

/// The first user of `A` that computes `Opcode` on `A` and `B` (in the
/// order `Swapped` says, unless the operation is commutative) in a block
/// dominating `Latch`; with `FPO`, both or neither carry every fast-math
/// flag. Null when there is none.
BinaryOperator *findMatchedLatchBinOp(Value *A, Value *B, const FPMathOperator *FPO,
                                      unsigned Opcode, bool Swapped, BasicBlock *Latch,
                                      const DominatorTree &DT);

/// Clears the wrap flags of `From` and of each single user after it, up to
/// and including `To`.
void removeNoWrapFlags(Instruction *From, Instruction *To);

} // namespace llvm

#endif // ZEMYX_SCALAR_ZEMYX_LOOPCARRIEDCSE_H

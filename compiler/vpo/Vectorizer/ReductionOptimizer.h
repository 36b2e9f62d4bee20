//===- ReductionOptimizer.h - Accumulators kept across merged loops -*- C++ -*-===//
//
// In a plan merged from its peel, main and remainder loops every loop
// reduces its accumulator to a scalar and the next loop starts a vector
// from it again. `ReductionOptimizer` keeps the accumulator a vector along
// each such chain while its consumers run at a factor that can take it,
// narrows it with a partial final where the factor drops, widens it with a
// partial initialisation where it grows, and reduces it once, with the
// start value, where a scalar is needed.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_REDUCTIONOPTIMIZER_H
#define ZEMYX_VPO_VECTORIZER_REDUCTIONOPTIMIZER_H

#include "Vectorizer/VPLoopEntityInstructions.h"

#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"

namespace llvm {
namespace vpo {

class VPLoopInfo;
class VPPHINode;
class VPlanVector;

/// A reduction's accumulator narrowed to `getTargetVF()` lanes by combining
/// its lane groups; the reduction and signedness of the final it is made
/// from.
class VPReductionFinalPartial : public VPReductionFinal {
public:
  VPReductionFinalPartial(const VPReductionFinal &From, VPValue *Vector, unsigned TargetVF);
  unsigned getTargetVF() const { return TargetVF; }

  static bool classof(const VPInstruction *I) {
    return I->getOpcode() == VPInstruction::ReductionFinalPartial;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPInstruction *cloneImpl() const override { return nullptr; }

private:
  unsigned TargetVF;
};

/// A narrower accumulator (operand 1) widened to the factor of the loop it
/// starts, the new lanes at the identity (operand 0).
class VPReductionInitPartial : public VPInstruction {
public:
  VPReductionInitPartial(VPValue *Identity, VPValue *Narrow);

  static bool classof(const VPInstruction *I) {
    return I->getOpcode() == VPInstruction::ReductionInitPartial;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPInstruction *cloneImpl() const override { return nullptr; }
};

/// The final that closes the loop `Init` starts: reached from the
/// initialisation's header phi through the values the loop carries; null
/// when there is none.
VPReductionFinal *getRedFinal(const VPReductionInit &Init, const VPLoopInfo &VPLI);

class ReductionOptimizer {
public:
  explicit ReductionOptimizer(VPlanVector &Plan) : Plan(Plan) {}
  void run();

private:
  /// Any factor: an operand that is the start value itself.
  static constexpr unsigned AnyVF = ~0u;

  struct RedItem {
    unsigned VF = 0;
    VPReductionInit *Init = nullptr;
    VPReductionFinal *Final = nullptr;
    /// The start value comes from outside the plan: a chain starts here.
    bool IsHead = false;
    VPValue *getStartValue() const;
  };

  struct RedChainDescr {
    unsigned VF = 0;
    unsigned MinOperandVF = 0;
    unsigned MinUserVF = AnyVF;
    unsigned AssignedVF = 0;
    SmallVector<unsigned, 4> OperandVFs;
    SmallVector<unsigned, 4> UserVFs;
  };
  using ChainTy = MapVector<VPInstruction *, RedChainDescr>;

  void collectReductions();
  static bool isSupported(const VPReductionFinal &Final);
  unsigned getVFFor(const VPValue *V) const;
  void collectRedInstrs(ChainTy &Chain, VPInstruction *V);
  void collectOperandVFs(ChainTy &Chain, RedChainDescr &D, VPPHINode *Phi);
  void propagate(ChainTy &Chain, VPPHINode *Phi, unsigned V);
  unsigned getUserVF(const ChainTy &Chain, VPInstruction *Entry, const VPUser *U) const;
  /// False when a final of the chain has no item or no factor was decided
  /// for it: such a chain is left as it is.
  bool canGenerateCode(const ChainTy &Chain) const;
  void generateCode(ChainTy &Chain);
  RedItem *findItemByFinal(const VPInstruction *F);
  static VPPHINode *findMergePhi(const ChainTy &Chain, const VPReductionInit &Init);

  VPlanVector &Plan;
  SmallVector<RedItem, 8> Items;
  /// Phis whose operands were already walked in the current chain.
  SmallPtrSet<VPPHINode *, 8> Expanded;
  const VPLoopInfo *LoopInfo = nullptr;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_REDUCTIONOPTIMIZER_H

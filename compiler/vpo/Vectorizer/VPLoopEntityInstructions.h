//===- VPLoopEntityInstructions.h - Instructions of loop entities -*- C++ -*-===//
//
// Plan instructions that stand for the vector form of a loop entity.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPLOOPENTITYINSTRUCTIONS_H
#define ZEMYX_VPO_VECTORIZER_VPLOOPENTITYINSTRUCTIONS_H

#include "Vectorizer/VPlan/VPInstruction.h"

namespace llvm {
namespace vpo {

/// The per-lane start vector of an induction. Operands: start, step; the
/// result has the start's type.
class VPInductionInit : public VPInstruction {
public:
  VPInductionInit(VPValue *Start, VPValue *Step, VPValue *StartVal, VPValue *EndVal,
                  unsigned BinOpcode);

  unsigned getBinOpcode() const { return BinOpcode; }
  VPValue *getStartVal() const { return StartVal; }
  VPValue *getEndVal() const { return EndVal; }
  bool isMainLoopIV() const { return IsMainLoopIV; }
  void setIsMainLoopIV(bool B) { IsMainLoopIV = B; }
  bool isStartValPrivate() const { return IsStartValPrivate; }
  void setIsStartValPrivate(bool B) { IsStartValPrivate = B; }
  /// Swaps operand 0 for `Start`.
  void replaceStartValue(VPValue *Start) { setOperand(0, Start); }

  static bool classof(const VPInstruction *I) {
    return I->getOpcode() == VPInstruction::InductionInit;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPInstruction *cloneImpl() const override;

private:
  unsigned BinOpcode;
  VPValue *StartVal;
  VPValue *EndVal;
  bool IsMainLoopIV = false;
  bool IsStartValPrivate = false;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLOOPENTITYINSTRUCTIONS_H

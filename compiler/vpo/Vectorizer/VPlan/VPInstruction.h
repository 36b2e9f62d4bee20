//===- VPInstruction.h - Instructions of the plan IR ------------*- C++ -*-===//
//
// One scalar operation of the source loop or one vectoriser operation. The
// opcode space keeps LLVM's instruction opcodes (below
// Instruction::OtherOpsEnd) and appends the plan's own from 69 on; the
// opcode alone decides what an instruction does, subclasses only carry data
// that is not an operand.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPLAN_VPINSTRUCTION_H
#define ZEMYX_VPO_VECTORIZER_VPLAN_VPINSTRUCTION_H

#include "Vectorizer/VPlan/VPOperandHIR.h"
#include "Vectorizer/VPlan/VPValue.h"

#include "llvm/ADT/ilist_node.h"
#include "llvm/ADT/simple_ilist.h"
#include "llvm/IR/DebugLoc.h"
#include "llvm/IR/FMF.h"
#include "llvm/IR/Instruction.h"

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <new>

namespace llvm {
namespace vpo {

class VPBasicBlock;
class VPlan;

using VPInstructionListNode =
    ilist_node<class VPInstruction, ilist_sentinel_tracking<true>>;

class VPInstruction : public VPUser, public VPInstructionListNode {
public:
  static_assert(Instruction::OtherOpsEnd <= 69,
                "the plan's own opcodes start at 69");

  enum PlanOpcode : unsigned {
#define VPLAN_OPCODE(Number, Enumerator, Class, OperatorKind, SideEffects, SVAInstBits,        \
                     SVARetValBits, SVAOperandBits)                                            \
  Enumerator = Number,
#include "Vectorizer/VPlan/VPInstructionOpcodes.def"
  };
  static constexpr unsigned FirstPlanOpcode = 69;
  static constexpr unsigned LastPlanOpcode = 167;

  /// What the operator-flags word holds.
  enum OperatorKind : unsigned {
    NoOperatorKind = 0,
    FPMathOperatorKind = 1,
    OverflowingBinaryOperatorKind = 2,
    PossiblyExactOperatorKind = 3,
  };
  /// Bits of the flags word for kinds 2 and 3.
  static constexpr unsigned NoSignedWrapBit = 1, NoUnsignedWrapBit = 2,
                            ExactBit = 1;

  VPInstruction(unsigned Opcode, Type *Ty, ArrayRef<VPValue *> Operands);
  VPInstruction(unsigned Opcode, Type *Ty,
                std::initializer_list<VPValue *> Operands)
      : VPInstruction(Opcode, Ty, ArrayRef<VPValue *>(Operands)) {}
  ~VPInstruction() override;

  /// From the armed VPRecordSlab of this thread, else from the heap.
  static void *operator new(size_t Size);
  /// Destroys `I` and gives its memory back to the heap or to its slab.
  static void operator delete(VPInstruction *I, std::destroying_delete_t);
  /// Only for a record whose constructor did not complete.
  static void operator delete(void *Record);

  unsigned getOpcode() const { return InstOpcode; }
  VPBasicBlock *getParent() const { return Parent; }
  const DebugLoc &getDebugLocation() const { return DL; }
  void setDebugLocation(const DebugLoc &Loc);

  /// True for opcodes below LLVM's end of range.
  static bool isLLVMOpcode(unsigned Opcode) {
    return Opcode < Instruction::OtherOpsEnd;
  }
  /// The LLVM name of an LLVM opcode or the enumerator of a plan opcode.
  static const char *getOpcodeName(unsigned Opcode);
  const char *getOpcodeName() const { return getOpcodeName(InstOpcode); }
  /// Kind 1 for the type-dependent opcodes only when `Ty` is or contains
  /// floating point.
  static OperatorKind getOperatorKind(unsigned Opcode, Type *Ty);
  OperatorKind getOperatorKind() const {
    return getOperatorKind(InstOpcode, getType());
  }
  /// A floating-point type, a vector of one, or arrays or homogeneous
  /// structures of one.
  static bool isOrContainsFloatingPoint(Type *Ty);

  // The operator-flags word.
  unsigned getOperatorFlags() const { return InstOperatorFlags; }
  /// Bits above the low byte are defined by no operator kind: dropped.
  void setOperatorFlags(unsigned Flags) {
    InstOperatorFlags = static_cast<unsigned char>(Flags);
  }
  bool hasNoSignedWrap() const;
  bool hasNoUnsignedWrap() const;
  bool isExact() const;
  void setHasNoSignedWrap(bool B);
  void setHasNoUnsignedWrap(bool B);
  void setIsExact(bool B);
  FastMathFlags getFastMathFlags() const;
  void setFastMathFlags(FastMathFlags FMF);
  bool hasFastMathFlags() const;
  void copyOperatorFlagsFrom(const Instruction *I);
  void copyOperatorFlagsTo(Instruction *I) const;

  /// A new unlinked copy: same class, opcode, type and operands, with the
  /// underlying value, its validity, the HIR data, the debug location and
  /// the operator flags. Null for classes that cannot be cloned (asserts in
  /// debug builds when the class must never be cloned).
  VPInstruction *clone() const;
  /// clone() named `Name` before the underlying value is copied, so an
  /// unnamed copy is not first named after the underlying value (which
  /// reads the LLVM value's name); an empty `Name` gives clone()'s name.
  VPInstruction *clone(StringRef Name) const;
  void copyAttributesFrom(const VPInstruction &Other);
  void copyUnderlyingFrom(const VPInstruction &Other);

  bool isUnderlyingIRValid() const;
  void invalidateUnderlyingIR();

  /// Made on first request: only plans of the loop optimiser's IR use it.
  HIRSpecificsData &getHIRData();
  /// An empty record when none was made.
  const HIRSpecificsData &getHIRData() const;
  bool hasHIRData() const { return HIR != nullptr; }

  /// Moves this instruction just before `Other`, in `Other`'s block.
  void moveBefore(VPInstruction &Other);
  void moveBefore(VPBasicBlock &Block, simple_ilist<VPInstruction,
                                                    ilist_sentinel_tracking<true>>::iterator Pos);

  /// For branches: 2 with three operands, else the number of operands.
  unsigned getNumSuccessors() const;
  bool mayHaveSideEffects() const;

  bool isBranch() const { return InstOpcode == Instruction::Br; }
  /// The plan that holds this instruction's block, or null.
  VPlan *getPlan() const;

  static bool classof(const VPValue *V) {
    return V->getVPValueID() == VPValue::VPInstructionSC;
  }

protected:
  /// The class-specific half of clone().
  virtual VPInstruction *cloneImpl() const;

  /// For subclasses that fix their opcode from their predicate.
  void setOpcode(unsigned NewOpcode) { InstOpcode = static_cast<unsigned char>(NewOpcode); }

private:
  friend class VPBasicBlock;
  friend class VPRecordSlab;
  template <typename, typename> friend struct VPParentListTraits;

  void markInRecordSlab() { setInRecordSlab(); }

  void setParent(VPBasicBlock *BB) { Parent = BB; }

  // The opcode and the operator flags live in the value's header.
  VPBasicBlock *Parent = nullptr;
  DebugLoc DL;
  std::unique_ptr<HIRSpecificsData> HIR;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLAN_VPINSTRUCTION_H

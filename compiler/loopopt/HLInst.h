//===- HLInst.h - Instruction node of the HIR -------------------*- C++ -*-===//
//
// One LLVM instruction in the HIR tree. `Inst` fixes the operation (opcode,
// callee, types, flags, aggregate indices); the values are the node's
// references, never the instruction's own operands. The instruction is
// either one of the region's IR or a dummy made by the creators of
// HLNodeUtils, whose value operands are placeholders.
//
// Operand layout: the lvalue first (when the instruction has one), then the
// operation's inputs:
//   store          dest memref, value
//   load           lvalue, source memref
//   cmp            lvalue, left, right                (kind in the predicate)
//   select         lvalue, left, right, true, false   (kind in the predicate)
//   GEP, subscript lvalue, the address as one AddressOf memref
//   shufflevector  lvalue, vector 1, vector 2, mask
//   calls          (lvalue,) arguments, bundle operands, (called pointer)
//   others         (lvalue,) the instruction's operands in order
// then the fake lvalues, then the fake rvalues.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_HLINST_H
#define ZEMYX_LOOPOPT_HLINST_H

#include "HLDDNode.h"
#include "HLPredicate.h"

#include <llvm/IR/FMF.h>

namespace llvm {

class CallInst;
class Instruction;
class Type;
class Value;
enum class RecurKind;

namespace loopopt {

class HLInst final : public HLDDNode {
public:
  static bool classof(const HLNode *N) { return N->getHLNodeID() == HLInstVal; }

  Instruction *getLLVMInstruction() const { return Inst; }
  const HLPredicate &getPredicate() const { return Pred; }
  /// Copies kind and flags; the location is tracked anew.
  void setPredicate(const HLPredicate &P);
  bool isSinked() const { return IsSinked; }
  void setIsSinked(bool V) { IsSinked = V; }

  HLNode *cloneImpl(HLGotoList *GotoList, HLLabelMap *LabelMap,
                    HLNodeMapper *Mapper) const override;
  HLInst *clone(HLNodeMapper *Mapper = nullptr) const override;
  void print(formatted_raw_ostream &, unsigned, bool) const override {}
  void verify() const override;
  DebugLoc getDebugLoc() const override;
  unsigned getNumOperands() const override { return getNumOperandsInternal(); }
  void setDebugLoc(const DebugLoc &Loc) override;
  bool hasLval() const override;
  bool hasRval() const override;
  bool isLval(const RegDDRef *R) const override;
  RegDDRef *getLvalDDRef() override;
  using HLDDNode::getLvalDDRef;
  void setLvalDDRef(RegDDRef *R) override;
  RegDDRef *removeLvalDDRef() override;
  RegDDRef *getRvalDDRef() override;
  using HLDDNode::getRvalDDRef;
  void setRvalDDRef(RegDDRef *R) override;
  RegDDRef *removeRvalDDRef() override;

  /// Operand slot `Pos` of the layout above; the old reference is detached.
  void setOperandDDRef(RegDDRef *R, unsigned Pos) { setOperandDDRefImpl(R, Pos); }
  RegDDRef *getOperandDDRef(unsigned Pos) const { return getDDRef(Pos); }

  /// The number of regular operand slots of the layout.
  unsigned getNumOperandsInternal() const;
  unsigned getLvalBlobIndex() const;

  /// `llvm.ssa.copy`, a GEP or a subscript call.
  bool isCopyInst() const;
  /// A copy, a GEP or a subscript call: the instruction forwards a value.
  bool isCopyLike() const { return isCopyInst(); }
  /// A store, freeze, fneg, alloca, load, va_arg, extractvalue, cast or copy.
  bool isSingleRvalKind() const;
  bool isIntrinCall(unsigned &ID) const;
  const CallInst *getIntrinCall() const;
  bool isDirective(int DirID) const;
  bool isIndirectCallInst() const;
  /// The call of a call node that is not copy-like, else null.
  const CallInst *getCallInst() const;
  unsigned getNumNonBundleOperands() const;
  unsigned getNumOperandBundles() const;
  unsigned bundle_op_ddref_begin(unsigned N) const;
  unsigned bundle_op_ddref_end(unsigned N) const;
  FastMathFlags getFastMathFlags() const;

  /// False for the side-effect-free intrinsics and for calls of nothing
  /// with side effects.
  static bool hasSideEffects(const CallInst *Call);
  /// A direct call of one of the intrinsics that neither have side effects
  /// nor dereference their pointer arguments (markers, annotations, debug
  /// records, scope declarations), matched by name with overloads.
  static bool isSideEffectFreeIntrinsicCall(const CallInst *Call);
  bool isSideEffectsCallInst() const;
  bool isUnsafeSideEffectsCallInst() const;
  static bool hasUnknownAliasing(const CallInst *Call);
  bool isUnknownAliasingCallInst() const;
  bool isVectorizableCall(bool *Flag = nullptr) const;

  bool checkMinMax(bool IsMin, bool IsMax) const;
  bool isMin() const { return checkMinMax(true, false); }
  bool isMax() const { return checkMinMax(false, true); }
  bool isMinOrMax() const { return checkMinMax(true, true); }
  RecurKind getMinMaxReductionKind() const;
  RecurKind getReductionKind() const;
  bool isReductionOp(unsigned *Opcode) const;
  static Value *getRecurrenceIdentity(unsigned Opcode, Type *Ty, FastMathFlags FMF, bool IsMin,
                                      bool IsSigned);
  bool isAbs() const;
  bool isSameOperationAs(const HLInst *Other, bool MatchCopyWithGEP = false) const;

  /// Whether the instruction sits in `Lp`'s preheader or postexit; a null
  /// `Lp` stands for the parent, which must then be a loop.
  bool isInPreheaderOrPostexit(const HLLoop *Lp = nullptr) const;
  bool isInPreheader(const HLLoop *Lp = nullptr) const {
    return isInPreheaderPostexitImpl(true, Lp);
  }
  bool isInPostexit(const HLLoop *Lp = nullptr) const {
    return isInPreheaderPostexitImpl(false, Lp);
  }

private:
  friend class HLNodeUtils;
  HLInst(HLNodeUtils &Owner, Instruction *I);
  HLInst(const HLInst &Other);
  void initialize();
  bool isInPreheaderPostexitImpl(bool IsPreheader, const HLLoop *Lp) const;
  /// The reference whose location stands for the instruction's, if any.
  const RegDDRef *getDebugLocRef() const;

  Instruction *Inst;
  HLPredicate Pred;
  bool IsSinked = false;
};

} // namespace loopopt
} // namespace llvm

#endif

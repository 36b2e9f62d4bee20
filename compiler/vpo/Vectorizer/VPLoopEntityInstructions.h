//===- VPLoopEntityInstructions.h - Instructions of loop entities -*- C++ -*-===//
//
// Plan instructions that stand for the vector form of a loop entity.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPLOOPENTITYINSTRUCTIONS_H
#define ZEMYX_VPO_VECTORIZER_VPLOOPENTITYINSTRUCTIONS_H

#include "Vectorizer/VPlan/VPInstruction.h"

#include "llvm/IR/DerivedTypes.h"
#include "llvm/Support/Alignment.h"

namespace llvm {
class Function;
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

/// The per-iteration vector step of an induction. Operand: step.
class VPInductionInitStep : public VPInstruction {
public:
  VPInductionInitStep(VPValue *Step, unsigned BinOpcode);

  unsigned getBinOpcode() const { return BinOpcode; }
  bool isMainLoopIV() const { return IsMainLoopIV; }
  void setIsMainLoopIV(bool B) { IsMainLoopIV = B; }

  static bool classof(const VPInstruction *I) {
    return I->getOpcode() == VPInstruction::InductionInitStep;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPInstruction *cloneImpl() const override;

private:
  unsigned BinOpcode;
  bool IsMainLoopIV = false;
};

/// The value of an induction after the loop: either the last lane of its
/// exit value (one operand) or start combined with step times the
/// iteration count (two operands: start, step).
class VPInductionFinal : public VPInstruction {
public:
  /// The exit-value form.
  VPInductionFinal(VPValue *ExitValue, unsigned BinOpcode);
  /// The start-and-step form.
  VPInductionFinal(VPValue *Start, VPValue *Step, unsigned BinOpcode);

  bool isLastValPreIncrement() const { return LastValPreIncrement; }
  void setLastValPreIncrement(bool B) { LastValPreIncrement = B; }
  unsigned getBinOpcode() const { return BinOpcode; }
  bool isFromExitValue() const { return FromExitValue; }
  bool isMainLoopIV() const { return IsMainLoopIV; }
  void setIsMainLoopIV(bool B) { IsMainLoopIV = B; }
  /// The extract form of early-exit loops: the operands become (`Value`,
  /// `Lane`), the value being `Value` in lane `Lane`.
  void setExtractOperands(VPValue *Value, VPValue *Lane);
  bool isExtract() const { return Extract; }

  static bool classof(const VPInstruction *I) {
    return I->getOpcode() == VPInstruction::InductionFinal;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPInstruction *cloneImpl() const override;

private:
  VPInductionFinal(ArrayRef<VPValue *> Ops, unsigned BinOpcode, bool FromExitValue);

  bool LastValPreIncrement = false;
  unsigned BinOpcode;
  bool FromExitValue;
  bool IsMainLoopIV = false;
  bool Extract = false;
};

/// The initial vector of a reduction's partial results. Operands: the
/// identity and, optionally, the start value.
class VPReductionInit : public VPInstruction {
public:
  /// The two-operand form: use-start set, complex clear.
  VPReductionInit(VPValue *Identity, VPValue *Start, bool ForInscan, bool ReductionFlag);
  /// The one-operand form.
  VPReductionInit(VPValue *Identity, bool UseStart, bool ForInscan, bool Complex,
                  bool ReductionFlag);

  bool usesStartValue() const { return UseStart; }
  bool isForInscan() const { return ForInscan; }
  bool isComplex() const { return Complex; }
  bool getReductionFlag() const { return ReductionFlag; }
  /// The initialiser of one partial sum of an unrolled loop, which the
  /// reduction optimizer leaves alone.
  bool isPartialSumInit() const { return PartialSum; }
  void setIsPartialSumInit(bool B = true) { PartialSum = B; }

  static bool classof(const VPInstruction *I) {
    return I->getOpcode() == VPInstruction::ReductionInit;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPInstruction *cloneImpl() const override;

private:
  bool UseStart;
  bool ForInscan;
  bool Complex;
  bool ReductionFlag;
  bool PartialSum = false;
};

/// The horizontal reduction of a reduction's vector, combined with the
/// start value where the start is an operand.
class VPReductionFinal : public VPInstruction {
public:
  /// The one-operand form; signed clear.
  VPReductionFinal(unsigned BinOpcode, VPValue *Vector);
  VPReductionFinal(unsigned BinOpcode, VPValue *Vector, VPValue *Start, bool Signed);
  VPReductionFinal(unsigned BinOpcode, VPValue *Vector, VPValue *Start, VPValue *Third,
                   bool Signed);
  /// An index reduction's final: its lanes, its start, the lanes of the
  /// reduction it belongs to and that reduction's final; the index kept is
  /// that of a lane whose parent value equals the parent's final.
  VPReductionFinal(unsigned BinOpcode, VPValue *Vector, VPValue *Start, VPValue *ParentVector,
                   VPValue *ParentFinal, bool Signed);

  unsigned getBinOpcode() const { return BinOpcode; }
  bool isSigned() const { return Signed; }
  bool isLinearIndex() const { return LinearIndex; }
  void setIsLinearIndex(bool B) { LinearIndex = B; }

  static bool classof(const VPInstruction *I) {
    return I->getOpcode() == VPInstruction::ReductionFinal ||
           I->getOpcode() == VPInstruction::ReductionFinalInscan;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPReductionFinal(unsigned Opcode, unsigned BinOpcode, ArrayRef<VPValue *> Ops, bool Signed);
  VPInstruction *cloneImpl() const override;

private:
  unsigned BinOpcode;
  bool Signed;
  bool LinearIndex = false;
};

/// The final of an in-scan reduction: the running value after the last
/// vector iteration, already combined with the start. Operand: that value.
class VPReductionFinalInscan : public VPReductionFinal {
public:
  VPReductionFinalInscan(unsigned BinOpcode, VPValue *Total)
      : VPReductionFinal(VPInstruction::ReductionFinalInscan, BinOpcode, {Total}, false) {}

  static bool classof(const VPInstruction *I) {
    return I->getOpcode() == VPInstruction::ReductionFinalInscan;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }
};

/// A running (prefix) reduction over the lanes of one vector iteration.
/// Operands: this iteration's values, the running value carried in from
/// the previous vector iteration, and the identity. Lane i of the inclusive
/// form combines the carried value with the values of lanes 0 to i; of the
/// exclusive form, with those of lanes 0 to i - 1.
template <unsigned Opc> class VPRunningReduction : public VPInstruction {
public:
  VPRunningReduction(unsigned BinOpcode, VPValue *Value, VPValue *Carried, VPValue *Identity)
      : VPInstruction(Opc, Value->getType(), {Value, Carried, Identity}), BinOpcode(BinOpcode) {}

  /// The combining operation: an LLVM binary opcode or a plan min/max
  /// opcode.
  unsigned getBinOpcode() const { return BinOpcode; }

  static bool classof(const VPInstruction *I) { return I->getOpcode() == Opc; }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPInstruction *cloneImpl() const override {
    return new VPRunningReduction(BinOpcode, getOperand(0), getOperand(1), getOperand(2));
  }

private:
  unsigned BinOpcode;
};

using VPRunningInclusiveReduction = VPRunningReduction<VPInstruction::RunningInclusiveReduction>;
using VPRunningExclusiveReduction = VPRunningReduction<VPInstruction::RunningExclusiveReduction>;

/// A running user-defined scan over the lanes of one vector iteration
/// (opcodes 155 and 156). Operands: the lanes' private copies, the running
/// value (the original variable, which carries the scan across vector
/// iterations), and for the exclusive form a temporary copy. After it each
/// lane's copy holds the running value including (inclusive) or before
/// (exclusive) the lane's own element, and the running value includes
/// every lane.
template <unsigned Opc> class VPRunningUDS : public VPInstruction {
public:
  VPRunningUDS(ArrayRef<VPValue *> Operands, Function *Combiner, Function *Initializer,
               Function *Ctor, Function *Dtor)
      : VPInstruction(Opc, Type::getVoidTy(Operands[0]->getType()->getContext()), Operands),
        Combiner(Combiner), Initializer(Initializer), Ctor(Ctor), Dtor(Dtor) {}

  /// Combines its second argument into its first.
  Function *getCombiner() const { return Combiner; }
  /// Makes its first argument the identity, given the original second.
  Function *getInitializer() const { return Initializer; }
  /// Either may be null.
  Function *getCtor() const { return Ctor; }
  Function *getDtor() const { return Dtor; }

  static bool classof(const VPInstruction *I) { return I->getOpcode() == Opc; }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPInstruction *cloneImpl() const override {
    return new VPRunningUDS(operands(), Combiner, Initializer, Ctor, Dtor);
  }

private:
  Function *Combiner;
  Function *Initializer;
  Function *Ctor;
  Function *Dtor;
};

using VPRunningInclusiveUDS = VPRunningUDS<VPInstruction::RunningInclusiveUDS>;
using VPRunningExclusiveUDS = VPRunningUDS<VPInstruction::RunningExclusiveUDS>;

/// Private memory of a loop entity: one copy of the allocated type per
/// lane, allocated by the code generator in the function's entry block.
class VPAllocatePrivate : public VPInstruction {
public:
  VPAllocatePrivate(Type *ResultTy, Type *AllocatedTy, Align Alignment, unsigned char EntityKind);

  Type *getAllocatedType() const { return AllocatedTy; }
  Align getAlignment() const { return Alignment; }
  unsigned char getEntityKind() const { return EntityKind; }
  /// The structure-of-arrays layout flags of the private memory analysis.
  bool isSOASafe() const { return SOASafe; }
  bool isSOAProfitable() const { return SOAProfitable; }
  void setSOASafe(bool B = true) { SOASafe = B; }
  void setSOAProfitable(bool B = true) { SOAProfitable = B; }

  static bool classof(const VPInstruction *I) {
    return I->getOpcode() == VPInstruction::AllocatePrivate;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPInstruction *cloneImpl() const override;

private:
  Type *AllocatedTy;
  bool SOASafe = false;
  bool SOAProfitable = false;
  Align Alignment;
  unsigned char EntityKind;
};

/// The data buffers of a dope-vector private: one array of VF times the
/// count elements, lane L's data from element L times the count. Operand:
/// the element count of one lane's data.
class VPAllocateDVBuffer : public VPInstruction {
public:
  VPAllocateDVBuffer(Type *ResultTy, Type *ElementTy, Align Alignment, VPValue *Count)
      : VPInstruction(VPInstruction::AllocateDVBuffer, ResultTy, {Count}),
        ElementTy(ElementTy), Alignment(Alignment) {}

  Type *getElementType() const { return ElementTy; }
  Align getAlignment() const { return Alignment; }
  unsigned getFlags() const { return Flags; }
  void setFlags(unsigned F) { Flags = F; }

  static bool classof(const VPInstruction *I) {
    return I->getOpcode() == VPInstruction::AllocateDVBuffer;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPInstruction *cloneImpl() const override {
    auto *Copy = new VPAllocateDVBuffer(getType(), ElementTy, Alignment, getOperand(0));
    Copy->Flags = Flags;
    return Copy;
  }

private:
  Type *ElementTy;
  Align Alignment;
  unsigned Flags = 0;
};

/// The final value of a conditional last private: the value of the lane
/// whose index of the last assignment is the largest. Operands: the
/// private's value, that index (-1 on a lane that never assigned it), and
/// the value before the loop, or the original memory in the memory form
/// whose private has no exit instruction.
template <unsigned Opc> class VPPrivateFinalC : public VPInstruction {
public:
  VPPrivateFinalC(VPValue *Value, VPValue *Index, VPValue *Orig)
      : VPInstruction(Opc, Value->getType(), {Value, Index, Orig}) {}

  static bool classof(const VPInstruction *I) { return I->getOpcode() == Opc; }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPInstruction *cloneImpl() const override {
    return new VPPrivateFinalC(getOperand(0), getOperand(1), getOperand(2));
  }
};

/// A helper of non-POD privates: constructor, destructor or copy-assignment
/// `F` over the private copies; the opcode tells which.
template <unsigned Opc> class VPPrivateNonPODInstImpl : public VPInstruction {
public:
  VPPrivateNonPODInstImpl(LLVMContext &Ctx, ArrayRef<VPValue *> Ops, Function *F)
      : VPInstruction(Opc, Type::getVoidTy(Ctx), Ops), F(F) {}
  Function *getFunction() const { return F; }

  static bool classof(const VPInstruction *I) { return I->getOpcode() == Opc; }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPInstruction *cloneImpl() const override {
    return new VPPrivateNonPODInstImpl(getType()->getContext(), operands(), F);
  }

private:
  Function *F;
};

/// The initialisation of every lane's copy of an array reduction: each
/// element of each copy takes the identity (operand 0); operand 1 is the
/// private memory.
class VPReductionInitArray : public VPInstruction {
public:
  VPReductionInitArray(VPValue *Identity, VPValue *PrivateMem)
      : VPInstruction(VPInstruction::ReductionInitArray,
                      Type::getVoidTy(PrivateMem->getType()->getContext()),
                      {Identity, PrivateMem}) {}
  /// A user-defined reduction of an array: operand 0 is the original
  /// array; each element of each lane's copy is built by the constructor
  /// and then set by the initializer from the original element.
  VPReductionInitArray(VPValue *OrigMem, VPValue *PrivateMem, Function *Ctor,
                       Function *Initializer)
      : VPReductionInitArray(OrigMem, PrivateMem) {
    this->Ctor = Ctor;
    this->Initializer = Initializer;
  }

  /// Null for plain arrays, or when the type has none.
  Function *getCtor() const { return Ctor; }
  Function *getInitializer() const { return Initializer; }
  /// Whether the elements are the user's objects (operand 0 the original).
  bool isUserDefined() const { return Ctor || Initializer; }

  static bool classof(const VPInstruction *I) {
    return I->getOpcode() == VPInstruction::ReductionInitArray;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPInstruction *cloneImpl() const override {
    return new VPReductionInitArray(getOperand(0), getOperand(1), Ctor, Initializer);
  }

private:
  Function *Ctor = nullptr;
  Function *Initializer = nullptr;
};

/// The final of an array (opcode 94) or complex (opcode 95) reduction:
/// the lanes' copies in the private memory (operand 0) are combined, by
/// the reduction's operation, element by element into the original
/// memory (operand 1). The result type is the recurrence type; nothing
/// reads the result.
template <unsigned Opc> class VPReductionFinalArrayCmplxImpl : public VPInstruction {
public:
  VPReductionFinalArrayCmplxImpl(Type *RecurTy, VPValue *PrivateMem, VPValue *OrigMem,
                                 unsigned BinOpcode)
      : VPInstruction(Opc, RecurTy, {PrivateMem, OrigMem}), BinOpcode(BinOpcode) {}

  /// An LLVM binary opcode or a plan min/max opcode.
  unsigned getBinOpcode() const { return BinOpcode; }

  static bool classof(const VPInstruction *I) { return I->getOpcode() == Opc; }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPInstruction *cloneImpl() const override {
    return new VPReductionFinalArrayCmplxImpl(getType(), getOperand(0), getOperand(1), BinOpcode);
  }

private:
  unsigned BinOpcode;
};

using VPReductionFinalArray = VPReductionFinalArrayCmplxImpl<VPInstruction::ReductionFinalArray>;
using VPReductionFinalCmplx = VPReductionFinalArrayCmplxImpl<VPInstruction::ReductionFinalCmplx>;

/// Whether `F` can be called with `N` pointers, as the functions a
/// private or a reduction of objects names are.
bool takesPointers(const Function *F, unsigned N);

/// The final of a user-defined reduction: every lane's private copy is
/// combined, in lane order, into the original with the combiner, and then
/// destroyed when there is a destructor. Operands: the private memory and
/// the original memory.
class VPReductionFinalUDR : public VPInstruction {
public:
  VPReductionFinalUDR(VPValue *PrivateMem, VPValue *OrigMem, Function *Combiner, Function *Dtor)
      : VPInstruction(VPInstruction::ReductionFinalUDR,
                      Type::getVoidTy(PrivateMem->getType()->getContext()),
                      {PrivateMem, OrigMem}),
        Combiner(Combiner), Dtor(Dtor) {}

  /// Combines its second argument into its first.
  Function *getCombiner() const { return Combiner; }
  /// Null when the type has none.
  Function *getDestructor() const { return Dtor; }

  static bool classof(const VPInstruction *I) {
    return I->getOpcode() == VPInstruction::ReductionFinalUDR;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPInstruction *cloneImpl() const override {
    return new VPReductionFinalUDR(getOperand(0), getOperand(1), Combiner, Dtor);
  }

private:
  Function *Combiner;
  Function *Dtor;
};

/// A helper of dope-vector privates and reductions (opcodes 88, 160, 161
/// and 162), carrying the element type of the described data:
/// - 160, (byte size, private dope vector): gives every lane's dope vector
///   a data buffer of that size, or none when the size is 0;
/// - 88, (identity, private dope vector, element count): fills every lane's
///   data with the identity;
/// - 161, (private dope vector, original dope vector, byte size), and 162,
///   the same and a mask: copies the last (active) lane's data into the
///   original's.
template <unsigned Opc> class F90DVTemplInst : public VPInstruction {
public:
  F90DVTemplInst(Type *ElementType, ArrayRef<VPValue *> Ops)
      : VPInstruction(Opc, Type::getVoidTy(ElementType->getContext()), Ops),
        ElementType(ElementType) {}

  Type *getElementType() const { return ElementType; }

  static bool classof(const VPInstruction *I) { return I->getOpcode() == Opc; }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPInstruction *cloneImpl() const override { return new F90DVTemplInst(ElementType, operands()); }

private:
  Type *ElementType;
};

using VPF90DVPrivateInit = F90DVTemplInst<VPInstruction::F90DVPrivateInit>;
using VPF90DVReductionInit = F90DVTemplInst<VPInstruction::F90DVReductionInit>;
using VPF90DVPrivateFinal = F90DVTemplInst<VPInstruction::F90DVPrivateFinal>;
using VPF90DVPrivateFinalMasked = F90DVTemplInst<VPInstruction::F90DVPrivateFinalMasked>;

/// The final of a dope-vector reduction: element by element, every lane's
/// data is combined by the reduction's operation into the original's.
/// Operands: the private dope vector, the original dope vector and the
/// element count.
class VPReductionFinalF90DV : public VPInstruction {
public:
  VPReductionFinalF90DV(Type *ElementType, VPValue *PrivateDV, VPValue *OrigDV, VPValue *Count,
                        unsigned BinOpcode)
      : VPInstruction(VPInstruction::ReductionFinalF90DV, ElementType,
                      {PrivateDV, OrigDV, Count}),
        ElementType(ElementType), BinOpcode(BinOpcode) {}

  Type *getElementType() const { return ElementType; }
  /// An LLVM binary opcode or a plan min/max opcode.
  unsigned getBinOpcode() const { return BinOpcode; }

  static bool classof(const VPInstruction *I) {
    return I->getOpcode() == VPInstruction::ReductionFinalF90DV;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPInstruction *cloneImpl() const override {
    return new VPReductionFinalF90DV(ElementType, getOperand(0), getOperand(1), getOperand(2),
                                     BinOpcode);
  }

private:
  Type *ElementType;
  unsigned BinOpcode;
};

/// Assigns the last iteration's private object to the original.
template <unsigned Opc>
class VPPrivateLastValueNonPODTemplInst : public VPPrivateNonPODInstImpl<Opc> {
public:
  using VPPrivateNonPODInstImpl<Opc>::VPPrivateNonPODInstImpl;

protected:
  VPInstruction *cloneImpl() const override {
    return new VPPrivateLastValueNonPODTemplInst(this->getType()->getContext(), this->operands(),
                                                 this->getFunction());
  }
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLOOPENTITYINSTRUCTIONS_H

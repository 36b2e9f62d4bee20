//===- VPBuilder.h - Creating plan instructions at a place ------*- C++ -*-===//
//
// The one way code creates plan instructions: the builder remembers a block
// and a position (new instructions are linked before it) and a debug
// location given to every instruction it makes. Without a block, new
// instructions stay unlinked.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPLAN_VPBUILDER_H
#define ZEMYX_VPO_VECTORIZER_VPLAN_VPBUILDER_H

#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPInstructions.h"

#include "llvm/IR/DebugLoc.h"

#include <initializer_list>
#include <utility>

namespace llvm {

class CallInst;
class CmpInst;
class Function;

namespace vpo {

class VPBuilder {
public:
  /// Restores the builder's block, position and debug location when it
  /// goes out of scope.
  class InsertPointGuard {
  public:
    explicit InsertPointGuard(VPBuilder &B)
        : Builder(B), Block(B.getInsertBlock()), Point(B.getInsertPoint()),
          Loc(B.getCurrentDebugLocation()) {}
    InsertPointGuard(const InsertPointGuard &) = delete;
    InsertPointGuard &operator=(const InsertPointGuard &) = delete;
    ~InsertPointGuard() {
      if (Block)
        Builder.setInsertPoint(Block, Point);
      else
        Builder.clearInsertionPoint();
      Builder.setCurrentDebugLocation(Loc);
    }

  private:
    VPBuilder &Builder;
    VPBasicBlock *Block;
    VPBasicBlock::iterator Point;
    DebugLoc Loc;
  };

  VPBuilder() = default;
  /// At the end of `BB`.
  explicit VPBuilder(VPBasicBlock *BB) { setInsertPoint(BB); }
  /// Before `Pos` in `BB`.
  VPBuilder(VPBasicBlock *BB, VPBasicBlock::iterator Pos) {
    setInsertPoint(BB, Pos);
  }

  VPBasicBlock *getInsertBlock() const { return Block; }
  VPBasicBlock::iterator getInsertPoint() const { return Point; }
  void clearInsertionPoint() {
    Block = nullptr;
    Point = VPBasicBlock::iterator();
  }
  /// At the end of `BB`.
  void setInsertPoint(VPBasicBlock *BB) { setInsertPoint(BB, BB->end()); }
  void setInsertPoint(VPBasicBlock *BB, VPBasicBlock::iterator Pos) {
    Block = BB;
    Point = Pos;
  }
  /// Before `I`.
  void setInsertPoint(VPInstruction *I) {
    setInsertPoint(I->getParent(), I->getIterator());
  }
  void setInsertPointFirstNonPhi(VPBasicBlock *BB) {
    setInsertPoint(BB, BB->firstNonPhi());
  }

  const DebugLoc &getCurrentDebugLocation() const { return Loc; }
  void setCurrentDebugLocation(const DebugLoc &L) {
    if (&L != &Loc)
      Loc = L;
  }

  /// Links `I` at the insertion point (when there is one) and gives it the
  /// current debug location (when there is one).
  template <typename InstTy> InstTy *insert(InstTy *I) {
    if (Block)
      Block->insert(Point, I);
    if (Loc)
      I->setDebugLocation(Loc);
    return I;
  }

  /// Constructs `InstTy` from `Args`, names it and inserts it.
  template <typename InstTy, typename... ArgsTy>
  InstTy *create(const Twine &Name, ArgsTy &&...Args) {
    InstTy *I = insert(new InstTy(std::forward<ArgsTy>(Args)...));
    I->setName(Name);
    return I;
  }

  VPInstruction *createInstruction(unsigned Opcode, Type *Ty,
                                   ArrayRef<VPValue *> Operands,
                                   const Twine &Name = "");
  /// An unnamed instruction with an underlying value takes its name.
  VPInstruction *createNaryOp(unsigned Opcode, Type *Ty,
                              ArrayRef<VPValue *> Operands,
                              Value *Underlying = nullptr,
                              const Twine &Name = "");
  VPInstruction *createNaryOp(unsigned Opcode, Type *Ty,
                              std::initializer_list<VPValue *> Operands,
                              Value *Underlying = nullptr,
                              const Twine &Name = "") {
    return createNaryOp(Opcode, Ty, ArrayRef<VPValue *>(Operands), Underlying,
                        Name);
  }

  VPInstruction *createAdd(VPValue *LHS, VPValue *RHS, const Twine &Name = "");
  VPInstruction *createSub(VPValue *LHS, VPValue *RHS, const Twine &Name = "");
  VPInstruction *createSelect(VPValue *Cond, VPValue *TrueV, VPValue *FalseV,
                              const Twine &Name = "");
  VPInstruction *createNot(VPValue *V, const Twine &Name = "");
  VPInstruction *createAllZeroCheck(VPValue *Mask, const Twine &Name = "");
  VPInstruction *createPred(VPValue *Cond);

  VPCmpInst *createCmpInst(CmpInst::Predicate Pred, VPValue *LHS, VPValue *RHS,
                           const Twine &Name = "");
  /// With `Cmp`'s predicate; `Cmp` becomes the underlying value.
  VPCmpInst *createCmpInst(VPValue *LHS, VPValue *RHS, CmpInst *Cmp);

  VPPHINode *createPhiInstruction(Type *Ty, const Twine &Name = "");
  VPPHINode *createPhiInstruction(Instruction *Inst, const Twine &Name = "");

  /// With `Underlying`: its metadata is copied.
  VPLoadStoreInst *createLoad(Type *Ty, VPValue *Ptr,
                              Instruction *Underlying = nullptr,
                              const Twine &Name = "");
  VPLoadStoreInst *createStore(VPValue *Val, VPValue *Ptr,
                               Instruction *Underlying = nullptr,
                               const Twine &Name = "");
  /// Not in-bounds; the underlying value's type, else a pointer in address
  /// space 0.
  VPGEPInstruction *createGEP(Type *SourceElementTy, Type *ResultElementTy,
                              VPValue *Base, ArrayRef<VPValue *> Indices,
                              Value *Underlying = nullptr);

  /// A call of `F` through its plan constant; needs an insertion block in a
  /// plan.
  VPCallInstruction *createCall(Function *F, ArrayRef<VPValue *> Args);
  VPCallInstruction *createCall(VPValue *Callee, ArrayRef<VPValue *> Args,
                                CallInst *Call);

  /// `V` itself when it has type `Ty`; else a truncation or a sign
  /// extension.
  VPValue *createIntCast(VPValue *V, Type *Ty);
  VPValue *createFPCast(VPValue *V, Type *Ty);
  VPValue *createZExtOrTrunc(VPValue *V, Type *Ty);

private:
  VPBasicBlock *Block = nullptr;
  VPBasicBlock::iterator Point;
  DebugLoc Loc;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLAN_VPBUILDER_H

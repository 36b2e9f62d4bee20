//===- ZemyxVPMemRefTransform.cpp - Per-lane addresses into SOA privates --===//

#include "Vectorizer/ZemyxVPMemRefTransform.h"

#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPBlockUtils.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/ADT/SetVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"

namespace llvm {
namespace vpo {

VPMemRefTransform::VPMemRefTransform(VPlanVector &Plan)
    : Plan(Plan), DA(dyn_cast_or_null<DivergenceAnalysis>(Plan.getVPlanDA())) {}

/// The type `A` is accessed with: that of its first load or store.
static Type *getAccessedElementType(const VPValue &A) {
  for (const VPUser *U : A.users())
    if (auto *Mem = dyn_cast<VPLoadStoreInst>(U); Mem && Mem->getPointerOperand() == &A)
      return Mem->getValueType();
  return nullptr;
}

void VPMemRefTransform::transformSOAGEPs(unsigned NewVF) {
  VF = NewVF;
  if (!DA || VF < 2)
    return;
  SetVector<VPInstruction *> Addresses;
  for (VPBasicBlock &BB : Plan)
    for (VPInstruction &I : BB) {
      auto *Mem = dyn_cast<VPLoadStoreInst>(&I);
      if (!Mem)
        continue;
      VPVectorShape::ShapeKind Kind = DA->getVectorShape(*Mem->getPointerOperand()).getShapeKind();
      if (Kind != VPVectorShape::SOAStrided && Kind != VPVectorShape::SOARandom)
        continue;
      // Addresses come from the private's own address computations; any
      // other value keeps its address.
      if (auto *A = dyn_cast<VPInstruction>(Mem->getPointerOperand()))
        Addresses.insert(A);
    }
  if (Addresses.empty())
    return;
  // In a merged plan a loop of another factor (a vector remainder) runs in
  // the region its push opens: its addresses take that factor's lanes.
  DenseMap<const VPInstruction *, unsigned> FactorOf;
  VPBlockUtils::walkRegionFactors(Plan.getEntryBlock(), VF, [&](const VPInstruction &I, unsigned At) {
    if (Addresses.contains(const_cast<VPInstruction *>(&I)))
      FactorOf[&I] = At;
    return true;
  });
  LLVMContext &Ctx = Plan.getLLVMContext();
  Type *I32 = Type::getInt32Ty(Ctx);
  VPValue *Zero = Plan.getVPConstant(ConstantInt::get(I32, 0));
  for (VPInstruction *A : Addresses) {
    Type *ET = getAccessedElementType(*A);
    if (!ET)
      continue;
    VPBasicBlock *BB = A->getParent();
    if (isa<VPPHINode>(A) || isa<VPBlendInst>(A)) {
      auto Pos = BB->begin();
      while (Pos != BB->end() && (isa<VPPHINode>(*Pos) || isa<VPBlendInst>(*Pos)))
        ++Pos;
      Builder.setInsertPoint(BB, Pos);
    } else {
      Builder.setInsertPoint(BB, std::next(A->getIterator()));
    }
    Builder.setCurrentDebugLocation(A->getDebugLocation());
    const unsigned Lanes = FactorOf.lookup(A) ? FactorOf.lookup(A) : VF;
    auto *Step = Builder.create<VPConstStepVector>("const.step", I32, 0, 1, int(Lanes));
    DA->markDivergent(*Step);
    // The row of the region's lanes the address names: a scalar element
    // type cannot take the lane index, its row can.
    VPGEPInstruction *Lane =
        Builder.createGEP(ArrayType::get(ET, Lanes), ET, A, {Zero, Step});
    for (VPUser *U : SmallVector<VPUser *, 8>(A->users()))
      if (auto *Mem = dyn_cast<VPLoadStoreInst>(U); Mem && Mem->getPointerOperand() == A)
        Mem->setOperand(Mem->getPointerOperandIndex(), Lane);
    DA->updateVectorShape(Lane, VPVectorShape(VPVectorShape::SOAConverted));
  }
  Plan.clearSVA();
}

} // namespace vpo
} // namespace llvm

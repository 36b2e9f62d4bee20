//===- VPlanByValTransform.cpp - Private copies of by-value arguments -----===//

#include "Vectorizer/VPlanByValTransform.h"

#include "Vectorizer/Analysis/CallVecDecisions.h"
#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/VPLoopEntities.h"
#include "Vectorizer/VPLoopEntityInstructions.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPBuilder.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Intrinsics.h"
#include "llvm/IR/Module.h"

using namespace llvm;
using namespace llvm::vpo;

/// The attribute list of the call: the IR call's, else its callee's.
static AttributeList getCallAttributes(const VPCallInstruction &Call) {
  if (CallInst *CI = Call.getUnderlyingCallInst())
    return CI->getAttributes();
  if (Function *F = Call.getCalledFunction())
    return F->getAttributes();
  return AttributeList();
}

static bool hasByValArg(const VPCallInstruction &Call) {
  AttributeList Attrs = getCallAttributes(Call);
  for (unsigned I = 0, E = Call.getNumArgOperands(); I < E; ++I)
    if (Attrs.hasParamAttr(I, Attribute::ByVal))
      return true;
  return false;
}

void VPlanByValTransform::transformByValArgs() {
  VPCallInstruction *First = nullptr;
  for (VPBasicBlock &BB : Plan) {
    for (VPInstruction &I : BB)
      if (auto *Call = dyn_cast<VPCallInstruction>(&I); Call && hasByValArg(*Call)) {
        First = Call;
        break;
      }
    if (First)
      break;
  }
  if (!First)
    return;
  if (First->getVecProperties().VF != VF)
    CallVecDecisions(Plan).runForVF(VF, TLI, TTI);

  Module *M = Plan.getModule();
  const DataLayout &DL = M->getDataLayout();
  auto *DA = dyn_cast_or_null<DivergenceAnalysis>(Plan.getVPlanDA());
  VPLoopInfo *VPLI = Plan.getVPLoopInfo();
  LLVMContext &Ctx = Plan.getLLVMContext();
  SmallVector<VPCallInstruction *, 8> Calls;
  for (VPBasicBlock &BB : Plan)
    for (VPInstruction &I : BB)
      if (auto *Call = dyn_cast<VPCallInstruction>(&I))
        Calls.push_back(Call);
  for (VPCallInstruction *Call : Calls) {
    VPCallInstruction::CallVecScenariosTy Kind = Call->getVectorizationScenario();
    if (Kind != VPCallInstruction::VectorVariant &&
        Kind != VPCallInstruction::UnmaskedVectorVariant)
      continue;
    // An unmasked call without a matched variant has nothing to pass per
    // lane: it is left alone.
    const std::optional<VFInfo> &Variant = Call->getVecProperties().MatchedVecVariant;
    if (!Variant)
      continue;
    AttributeList Attrs = getCallAttributes(*Call);
    VPLoop *L = VPLI ? VPLI->getLoopFor(Call->getParent()) : nullptr;
    VPBasicBlock *Preheader = L ? L->getLoopPreheader() : nullptr;
    if (!Preheader)
      continue;
    const unsigned Begin = Call->isZemyxIndirectCall() ? 1 : 0;
    const unsigned End = Call->getNumArgOperands();
    for (unsigned I = Begin; I < End; ++I) {
      // The variant of the indirect-call routine encodes the arguments
      // after the function pointer.
      const unsigned Pos = I - Begin;
      if (!Attrs.hasParamAttr(I, Attribute::ByVal) || Pos >= Variant->Shape.Parameters.size())
        continue;
      VFParamKind PK = Variant->Shape.Parameters[Pos].ParamKind;
      if (PK != VFParamKind::Vector && PK != VFParamKind::GlobalPredicate)
        continue;
      Type *PT = Attrs.getParamByValType(I);
      if (!PT)
        continue;
      VPValue *Arg = Call->getArgOperand(I);
      uint64_t Size = DL.getTypeAllocSize(PT);
      Align Alignment = DL.getPrefTypeAlign(PT);
      VPBuilder B;
      B.setInsertPoint(Preheader, Preheader->begin());
      auto *Alloc = B.insert(new VPAllocatePrivate(PointerType::get(Ctx, 0), PT, Alignment,
                                                   VPLoopEntity::PrivateID));
      Alloc->setName(Arg->getName() + ".byval.alloc");
      Alloc->setDebugLocation(DebugLoc());
      if (DA)
        DA->markDivergent(*Alloc);
      B.setInsertPoint(Call);
      Function *MemCpy = Intrinsic::getOrInsertDeclaration(
          M, Intrinsic::memcpy, {Alloc->getType(), Arg->getType(), Type::getInt64Ty(Ctx)});
      VPExternalValues &Ext = Plan.getExternals();
      VPCallInstruction *Copy = B.createCall(
          MemCpy, {Alloc, Arg, Ext.getVPConstant(ConstantInt::get(Type::getInt64Ty(Ctx), Size)),
                   Ext.getVPConstant(ConstantInt::getFalse(Ctx))});
      Copy->setName("byval.memcpy");
      if (DA)
        DA->markDivergent(*Copy);
      Call->setOperand(I, Alloc);
    }
  }
}

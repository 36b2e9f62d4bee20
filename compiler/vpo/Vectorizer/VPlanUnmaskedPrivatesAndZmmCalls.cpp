//===- VPlanUnmaskedPrivatesAndZmmCalls.cpp - Two per-instruction queries ===//

#include "Vectorizer/VPlanUnmaskedPrivatesAndZmmCalls.h"

#include "Vectorizer/Analysis/CallVecDecisions.h"
#include "Vectorizer/VPLoopEntities.h"
#include "Vectorizer/VPLoopEntityInstructions.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPOTargetQueries.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"

namespace llvm {
namespace vpo {

// The code here answers two questions about single instructions and changes nothing in the plan.
// The first is settled in two steps: the accessed memory must be a plain non-array private, and
// then the block's predicate must be a compare in the outermost loop's header that matches the one
// controlling the latch. The second takes a representative type for a call, widens it to the
// requested number of lanes, asks the target how many registers that fills, and refuses a call
// that needs several on an AVX-512 target with narrow registers.
bool canPrivateBeUnmasked(const VPLoadStoreInst &I) {
  if (I.getOpcode() != Instruction::Load && I.getOpcode() != Instruction::Store)
    return false;
  const VPAllocatePrivate *M = getVPValuePrivateMemoryPtr(I.getPointerOperand(), false);
  if (!M || M->getAllocatedType()->isArrayTy() || M->getEntityKind() != VPLoopEntity::PrivateID)
    return false;
  return canPrivateBeUnmaskedInBB(I.getParent());
}

// The predicate is matched by structure. With a header PHI iv, a predicate comparing iv with n is
// accepted if the latch tests the next value of iv against the same n. Whatever cannot be matched
// yields false, which keeps the mask.
bool canPrivateBeUnmaskedInBB(const VPBasicBlock *BB) {
  if (!BB)
    return false;
  auto *Plan = dyn_cast_or_null<VPlanVector>(BB->getParent());
  auto *Cmp = dyn_cast_or_null<VPCmpInst>(BB->getPredicate());
  const VPLoopInfo *LI = Plan ? Plan->getVPLoopInfo() : nullptr;
  if (!Cmp || !LI)
    return false;
  VPLoop *L = LI->getLoopFor(BB);
  if (!L)
    return false;
  // The block may lie in an inner loop, but its predicate has to come from the outermost loop's
  // header.
  L = L->getOutermostLoop();
  VPBasicBlock *Header = L->getHeader();
  if (Cmp->getParent() != Header)
    return false;
  // In a masked plan a header compare is enough, and the latch is not examined.
  if (isa<VPlanMasked>(Plan))
    return true;

  VPBasicBlock *Latch = L->getLoopLatch();
  if (!Latch)
    return false;
  // A header that branches must have the latch as one of its successors.
  if (Header->getNumSuccessors() > 1 && !is_contained(Header->successors(), Latch))
    return false;
  // The PHI may be on either side of the compare; X becomes the other operand, the bound that the
  // latch must test as well.
  auto *P = dyn_cast<VPPHINode>(Cmp->getOperand(0));
  VPValue *X = Cmp->getOperand(1);
  if (!P || P->getParent() != Header) {
    P = dyn_cast<VPPHINode>(Cmp->getOperand(1));
    X = Cmp->getOperand(0);
  }
  if (!P || P->getParent() != Header)
    return false;
  VPBasicBlock *Preheader = L->getLoopPreheader();
  int PreIdx = Preheader ? P->getBlockIndex(Preheader) : -1;
  int LatchIdx = P->getBlockIndex(Latch);
  if (PreIdx < 0 || LatchIdx < 0 || !isa<VPInductionInit>(P->getIncomingValue(PreIdx)))
    return false;

  // The latch has to leave the loop on an all-zero check, that is, on whether any lane still has
  // its condition set. A negation below the check is looked through.
  auto *AZC = dyn_cast_or_null<VPInstruction>(Latch->getCondBit());
  if (!AZC || AZC->getOpcode() != VPInstruction::AllZeroCheck)
    return false;
  VPValue *Inner = AZC->getOperand(0);
  if (auto *Not = dyn_cast<VPInstruction>(Inner); Not && Not->getOpcode() == VPInstruction::Not)
    Inner = Not->getOperand(0);
  auto *C = dyn_cast<VPCmpInst>(Inner);
  if (!C)
    return false;
  // V is the value the PHI takes in the next iteration. Its compare with X may have the operands
  // in either order.
  VPValue *V = P->getIncomingValue(LatchIdx);
  return (C->getOperand(0) == V && C->getOperand(1) == X) ||
         (C->getOperand(0) == X && C->getOperand(1) == V);
}

/// The mangled OpenCL sin/cos built-ins: "_Z3sin...", "_Z6sincos..." and
/// the half, native and pi forms.
static bool isOpenCLSinCos(StringRef Name) {
  if (!Name.consume_front("_Z"))
    return false;
  // The decimal length delimits the name, so "_Z3sinf" gives "sin" while "_Z4sinhf" gives "sinh"
  // and is not matched. consumeInteger returns true on failure, and a length beyond the remaining
  // text is rejected.
  unsigned Len = 0;
  if (Name.consumeInteger(10, Len) || Len > Name.size())
    return false;
  StringRef Base = Name.take_front(Len);
  return Base == "sin" || Base == "cos" || Base == "sincos" || Base == "sinpi" ||
         Base == "cospi" || Base == "half_sin" || Base == "half_cos" || Base == "native_sin" ||
         Base == "native_cos";
}

/// The scalar math-library sin/cos functions.
static bool isLibrarySinCos(StringRef Name) {
  return Name == "sin" || Name == "sinf" || Name == "cos" || Name == "cosf" ||
         Name == "sincos" || Name == "sincosf" || Name == "llvm.sin.f32" ||
         Name == "llvm.sin.f64" || Name == "llvm.cos.f32" || Name == "llvm.cos.f64";
}

bool isAVX512WithNarrowRegistersMathISA(const Function &F, const TargetTransformInfo &TTI) {
  return VPOTargetQueries(F, TTI).isAVX512WithNarrowRegistersMathISA();
}

bool isUnsupportedZmmCall(const VPCallInstruction &Call, unsigned VF,
                          const TargetTransformInfo &TTI, const TargetLibraryInfo &TLI,
                          unsigned &NumParts) {
  const VPCallInstruction::CallVecProperties &P = Call.getVecProperties();
  unsigned D = P.VF, W = P.VecFnVF;
  // This is the pump factor: a call decided for 16 lanes with an 8-lane function is made 2 times.
  // An unknown width, or a function wider than the decision, counts as 1. NumParts is set here so
  // that early returns leave it defined.
  unsigned Factor = D == 0 || W == 0 || D < W ? 1 : D / W;
  NumParts = Factor;
  const Function *Callee = Call.getCalledFunction();
  StringRef Name = Callee ? Callee->getName() : StringRef();
  if (isOpenCLSinCos(Name) || Factor != 1)
    return false;

  auto Kind = Call.getVectorizationScenario();
  Type *T = nullptr;
  // A call returning void is measured by its first argument, if it has one.
  auto Default = [&] {
    return Call.getType()->isVoidTy() && Call.getNumArgOperands()
               ? Call.getArgOperand(0)->getType()
               : Call.getType();
  };
  if (Kind == VPCallInstruction::LibraryFunc) {
    // The sin/cos functions are measured by their angle, so a form that returns a pair is not
    // counted as twice the lanes.
    T = isLibrarySinCos(Name) && Call.getNumArgOperands() ? Call.getArgOperand(0)->getType()
                                                          : Default();
  } else if (Kind == VPCallInstruction::VectorVariant && P.MatchedVecVariant) {
    T = Call.getType();
    auto Bits = [](Type *Ty) {
      return Ty->isSized() ? Ty->getPrimitiveSizeInBits().getKnownMinValue() : 0;
    };
    // An indirect call has one extra leading operand, so parameter position 0 is operand 1 there.
    unsigned First = Call.isZemyxIndirectCall() ? 1 : 0;
    for (const VFParameter &Param : P.MatchedVecVariant->Shape.Parameters) {
      unsigned Op = First + Param.ParamPos;
      // Only parameters passed as vectors count; the widest of them and the result decides the
      // type.
      if (Param.ParamKind != VFParamKind::Vector || Op >= Call.getNumArgOperands())
        continue;
      Type *ArgTy = Call.getArgOperand(Op)->getType();
      if (T->isVoidTy() || Bits(ArgTy) > Bits(T))
        T = ArgTy;
    }
  } else {
    T = Default();
  }
  if (!T || T->isVoidTy())
    return false;
  unsigned Lanes = VF;
  // A struct is counted as two vectors of its first element's type: {float, float} at VF 16 gives
  // 32 floats.
  if (auto *ST = dyn_cast<StructType>(T)) {
    if (ST->getNumElements() == 0)
      return false;
    T = ST->getElementType(0);
    Lanes = 2 * VF;
  }
  if (auto *VT = dyn_cast<FixedVectorType>(T)) {
    // A vector value contributes all its elements per lane: <2 x double> at VF 8 gives 16 doubles,
    // or 4 parts on 256-bit registers.
    Lanes *= VT->getNumElements();
    T = VT->getElementType();
  }
  if (!VectorType::isValidElementType(T))
    return false;
  NumParts = TTI.getNumberOfParts(FixedVectorType::get(T, Lanes));

  // The caller's function decides the instruction set, so a call without an underlying IR call is
  // not refused.
  const CallInst *CI = Call.getUnderlyingCallInst();
  const Function *Caller = CI ? CI->getFunction() : nullptr;
  if (!Caller || NumParts <= 1 || !isAVX512WithNarrowRegistersMathISA(*Caller, TTI))
    return false;
  if (Kind != VPCallInstruction::LibraryFunc)
    return true;
  // A library call needing several registers passes only if the library can vectorize the function
  // and the chosen vector name has this prefix.
  return !(TLI.isFunctionVectorizable(Name) && P.VectorLibraryFn &&
           P.VectorLibraryFn->starts_with("__kvlm_"));
}

} // namespace vpo
} // namespace llvm

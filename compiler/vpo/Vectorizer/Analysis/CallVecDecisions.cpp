//===- CallVecDecisions.cpp - How each call runs in the vector loop -------===//

#include "Vectorizer/Analysis/CallVecDecisions.h"

#include "IndirectCallLowering.h"
#include "Utils/CompilationUtils.h"
#include "Utils/VFABIDemangle.h"
#include "Vectorizer/Analysis/VPlanAlignmentAnalysis.h"
#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/Analysis/VPlanValueTracking.h"
#include "Vectorizer/VPLoopEntityInstructions.h"
#include "Vectorizer/VPOTargetQueries.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlanTransformLibraryCalls.h"
#include "Vectorizer/VPlan/VPlan.h"
#include "Vectorizer/VPlan/VPlanCFG.h"

#include "llvm/ADT/PostOrderIterator.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/Analysis/VectorUtils.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/KnownBits.h"
#include "llvm/Support/raw_ostream.h"

#include <climits>

namespace llvm {
namespace vpo {

// Decides how each call of a vector plan runs at a given VF (left as it is, given to a vector
// function, an intrinsic or a SIMD variant, or serialised) and records the choice on the call
// itself. The plan is walked by runForVF, or by runForMergedCFG once PushVF or PopVF is met, and
// both hand their calls to analyzeCall, which takes the first choice that applies. For SIMD
// variants, the `vector-variants` list is decoded and filtered, the arguments are described from
// their shapes, and descriptions and variants are scored against each other. Decoded lists,
// library lookups and target classes are cached in the object, while the record of the last run
// lives in the plan.
static constexpr StringLiteral VectorVariantsAttr = "vector-variants";
static constexpr StringLiteral SincosName = "_Z6sincosfPf";

// Accepts the bare name or one followed by a dot and a suffix, such as
// `llvm.fpbuiltin.sincos.f32`. The test of the next character keeps out longer names with the same
// beginning: `llvm.fpbuiltin.sincospi.f32` leaves `pi.f32` and gives false. A call without a known
// callee also gives false.
bool intrinsicWithArgWidenedAsPtrToVector(const CallInst &CI) {
  const Function *Callee = CI.getCalledFunction();
  if (!Callee)
    return false;
  StringRef Name = Callee->getName();
  return Name.consume_front("llvm.fpbuiltin.sincos") && (Name.empty() || Name.front() == '.');
}

// --- Private memory -----------------------------------------------------------

VPAllocatePrivate *getVPValuePrivateMemoryPtr(const VPValue *V, bool LookThroughMemory) {
  if (auto *A = dyn_cast<VPAllocatePrivate>(V))
    return const_cast<VPAllocatePrivate *>(A);
  // A worklist walk from the value back to its base. Phis can form cycles, so `Visited` is what
  // makes the walk end. The first allocation reached is returned: the result says that one path
  // leads to it, not that every phi input does.
  SmallVector<const VPValue *, 8> Stack{V};
  SmallPtrSet<const VPValue *, 8> Visited{V};
  auto Push = [&](const VPValue *Next) {
    if (Next && Visited.insert(Next).second)
      Stack.push_back(Next);
  };
  while (!Stack.empty()) {
    const VPValue *Cur = Stack.pop_back_val();
    if (auto *A = dyn_cast<VPAllocatePrivate>(Cur))
      return const_cast<VPAllocatePrivate *>(A);
    auto *I = dyn_cast<VPInstruction>(Cur);
    if (!I || I->getNumOperands() == 0)
      continue;
    unsigned Op = I->getOpcode();
    // Only operand 0, the base, is followed here; the indices of an address computation do not say
    // which memory is addressed.
    if (Instruction::isCast(Op) || Op == Instruction::GetElementPtr ||
        Op == VPInstruction::Subscript) {
      Push(I->getOperand(0));
    } else if (LookThroughMemory && VPLoadStoreInst::isLoadLikeOpcode(Op)) {
      // A load goes on at its address, so a pointer loaded from a private slot resolves to the
      // slot, not to what the pointer refers to. The store case below does the same with operand
      // 1, its address.
      Push(I->getOperand(0));
    } else if (LookThroughMemory && VPLoadStoreInst::isStoreLikeOpcode(Op)) {
      if (I->getNumOperands() > 1)
        Push(I->getOperand(1));
    } else if (Op == Instruction::PHI) {
      for (const VPValue *In : I->operands())
        Push(In);
    }
  }
  return nullptr;
}

// Gathers the stores that write to `M` directly or through a subscript without dimensions; other
// users are passed over. The result is false only when such a subscript's address is itself
// stored. True with an empty `Stores` is possible, so a caller that needs a store must test for
// one.
bool getPrivateMemoryStoreUsers(const VPAllocatePrivate *M,
                                SmallVectorImpl<const VPLoadStoreInst *> &Stores) {
  for (const VPUser *U : M->users()) {
    auto *UI = dyn_cast<VPInstruction>(U);
    if (!UI)
      continue;
    if (UI->getOpcode() == Instruction::Store && UI->getOperand(1) == M) {
      Stores.push_back(cast<VPLoadStoreInst>(UI));
      continue;
    }
    auto *Sub = dyn_cast<VPSubscriptInst>(UI);
    if (!Sub || Sub->getNumDimensions() != 0)
      continue;
    for (const VPUser *SU : Sub->users()) {
      auto *St = dyn_cast<VPInstruction>(SU);
      if (!St || St->getOpcode() != Instruction::Store)
        continue;
      // Here the address is the value being stored, so the memory may be written through that
      // copy, and the stores gathered so far no longer tell what it holds.
      if (St->getOperand(0) == Sub)
        return false;
      Stores.push_back(cast<VPLoadStoreInst>(St));
    }
  }
  return true;
}

// The shape of a truncation, sharpened for results of type i32. When the known bits show that the
// operand already fits a signed i32, truncating changes no value, so the operand's shape, with its
// stride, holds for the result too. In all other cases the divergence analysis's own answer for
// the truncation stands.
VPVectorShape getShapeFromTrunc(const VPlanVector &Plan, const VPInstruction &T) {
  const DivergenceAnalysisBase *DA = Plan.getVPlanDA();
  VPVectorShape Own = DA ? DA->getVectorShape(T) : VPVectorShape(VPVectorShape::Uniform);
  const VPlanValueTracking *VT = Plan.getVPVT();
  if (!VT || T.getNumOperands() == 0)
    return Own;
  const VPValue *X = T.getOperand(0);
  if (!X->getType()->isIntegerTy() || !T.getType()->isIntegerTy(32) ||
      X->getType()->getIntegerBitWidth() < 32)
    return Own;
  KnownBits KB = VT->getKnownBits(X, &T, /*VF=*/1);
  if (KB.isUnknown())
    return Own;
  unsigned W = KB.getBitWidth();
  // The i32 limits are sign-extended to the operand's width because APInt compares only equal
  // widths. For an i64 known to lie in 0 to 1023 both tests pass and the operand's shape is used;
  // one that may reach 4294967295 fails the second test.
  if (KB.getSignedMinValue().sge(APInt::getSignedMinValue(32).sext(W)) &&
      KB.getSignedMaxValue().sle(APInt::getSignedMaxValue(32).sext(W)))
    return DA ? DA->getVectorShape(*X) : Own;
  return Own;
}

// Appends to `Out` each existing combination extended by each encoding: 2 combinations and 3
// encodings give 6. If `Existing` is empty nothing comes out, so the first round needs one empty
// combination to start from. `Existing` must not refer to `Out`, which may reallocate while it
// grows.
void getCartesianProduct(SmallVectorImpl<SmallVector<VFParameter, 4>> &Out,
                         ArrayRef<VFParameter> Encodings,
                         ArrayRef<SmallVector<VFParameter, 4>> Existing) {
  for (const SmallVector<VFParameter, 4> &Combination : Existing)
    for (const VFParameter &E : Encodings) {
      Out.push_back(Combination);
      Out.back().push_back(E);
    }
}

// --- Scores -------------------------------------------------------------------

static bool isConstantStepLinear(VFParamKind K) {
  // For these kinds `LinearStepOrPos` holds the step itself, so scoreParam can compare it between
  // call and variant.
  return K == VFParamKind::OMP_Linear || K == VFParamKind::OMP_LinearRef ||
         K == VFParamKind::OMP_LinearVal || K == VFParamKind::OMP_LinearUVal;
}

// For these kinds `LinearStepOrPos` holds a parameter position, not a step.
static bool isVariableStepLinear(VFParamKind K) {
  return K == VFParamKind::OMP_LinearPos || K == VFParamKind::OMP_LinearRefPos ||
         K == VFParamKind::OMP_LinearValPos || K == VFParamKind::OMP_LinearUValPos;
}

/// The linear family: 1 linear, 2 reference, 3 value, 4 unsigned value.
static unsigned linearFamily(VFParamKind K) {
  switch (K) {
  case VFParamKind::OMP_Linear:
  case VFParamKind::OMP_LinearPos:
    return 1;
  case VFParamKind::OMP_LinearRef:
  case VFParamKind::OMP_LinearRefPos:
    return 2;
  case VFParamKind::OMP_LinearVal:
  case VFParamKind::OMP_LinearValPos:
    return 3;
  case VFParamKind::OMP_LinearUVal:
  case VFParamKind::OMP_LinearUValPos:
    return 4;
  default:
    return 0;
  }
}

// Rates how well an argument described by `C` suits a variant's parameter `V`: -1 when it cannot
// be passed that way, otherwise higher is better. The arguments are not interchangeable: a vector
// parameter takes a uniform argument with score 2, while a uniform parameter refuses a vector
// argument.
int scoreParam(const VFParameter &C, const VFParameter &V, bool PointerParam) {
  VFParamKind CK = C.ParamKind, VK = V.ParamKind;
  auto IsVectorOrMask = [](VFParamKind K) {
    return K == VFParamKind::Vector || K == VFParamKind::GlobalPredicate;
  };
  if (IsVectorOrMask(VK))
    return IsVectorOrMask(CK) ? 4 : 2;
  // Uniform on both sides scores 3, or 4 for a pointer. Both beat the 2 that the same argument
  // gets from a vector parameter, so a variant that keeps it uniform is preferred if the rest is
  // equal.
  if (VK == VFParamKind::OMP_Uniform)
    return CK == VFParamKind::OMP_Uniform ? (PointerParam ? 4 : 3) : -1;
  unsigned Family = linearFamily(VK);
  if (!Family || linearFamily(CK) != Family)
    return -1;
  // The tables are indexed by linearFamily; entry 0 is a filler, as family 0 has already returned.
  // A constant step given to a parameter with a variable step scores one less than an exact match
  // (3 against 4 for family 1), so a variant built for that very step wins. With constant steps on
  // both sides the steps must be equal: 4 against 8 gives -1.
  static constexpr int ConstantExact[] = {0, 4, 2, 3, 4};
  static constexpr int VariableExact[] = {0, 4, 2, 3, 4};
  static constexpr int ConstantForVariable[] = {0, 3, 1, 2, 3};
  if (isConstantStepLinear(VK))
    return isConstantStepLinear(CK) && C.LinearStepOrPos == V.LinearStepOrPos
               ? ConstantExact[Family]
               : -1;
  // From here on the variant's step is variable and the families agree, so the call's kind is
  // either variable too or a constant step, which the last table rates.
  if (isVariableStepLinear(CK))
    return VariableExact[Family];
  return ConstantForVariable[Family];
}

// Rates the alignment a variant asks for against what is known of the argument, with 1 meaning
// none. A variant that asks for more than is known is refused: 16 known against 32 asked gives -1,
// 32 against 16 gives 4. Known alignment that the variant does not ask for scores 3, so a variant
// that makes use of it comes out ahead.
static int alignmentScore(const VFParameter &C, const VFParameter &V) {
  bool CHas = C.Alignment > Align(1), VHas = V.Alignment > Align(1);
  if (!CHas)
    return VHas ? -1 : 4;
  if (!VHas)
    return 3;
  return V.Alignment > C.Alignment ? -1 : 4;
}

/// The scalar parameter at `Pos` of the callee is a pointer (one further
/// for the indirect-call entry, whose first parameter is the target).
static bool isPointerParam(const Function *Callee, bool Indirect, unsigned Pos) {
  if (!Callee)
    return false;
  unsigned Idx = Pos + (Indirect ? 1 : 0);
  FunctionType *FTy = Callee->getFunctionType();
  // The bound covers arguments beyond the declared parameters, as in a variadic call; they count
  // as not being pointers.
  return Idx < FTy->getNumParams() && FTy->getParamType(Idx)->isPointerTy();
}

// Adds up alignment and kind scores over the variant's parameters, or gives -1 as soon as one does
// not fit. Lanes and masking must agree exactly. For a vector argument and a uniform integer, both
// matched exactly and without alignments, the total is (4 + 4) + (4 + 3) = 15. `BestPosition` is
// the parameter with the highest single score, here 0, and means something only when the result is
// not negative.
int getMatchingScore(const VFInfo &CallSite, const VFInfo &Variant, const Function *Callee,
                     bool Indirect, int &BestPosition) {
  BestPosition = 0;
  if (CallSite.Shape.VF != Variant.Shape.VF || CallSite.isMasked() != Variant.isMasked())
    return -1;
  ArrayRef<VFParameter> CP = CallSite.Shape.Parameters, VP = Variant.Shape.Parameters;
  if (CP.size() < VP.size())
    return -1;
  int Total = 0, BestPerPosition = INT_MIN;
  for (unsigned K = 0, E = VP.size(); K != E; ++K) {
    int A = alignmentScore(CP[K], VP[K]);
    int S = scoreParam(CP[K], VP[K], isPointerParam(Callee, Indirect, K));
    if (A < 0 || S < 0)
      return -1;
    int Position = A + S;
    Total += Position;
    // The strict comparison keeps the earliest position among equals.
    if (Position > BestPerPosition) {
      BestPerPosition = Position;
      BestPosition = K;
    }
  }
  return Total;
}

// Scores each description of the call against each variant usable on the target. The result is an
// index into `Usable`, or -1 when nothing fits.
int getMatchingVectorVariant(ArrayRef<VFInfo> CallSites, ArrayRef<VFInfo> Usable,
                             VFISAKind TargetISA, const Function *Callee, bool Indirect) {
  // Only the x86 classes are ordered; any other target or variant class is
  // never matched.
  if (!VPOTargetQueries::getVariantISARank(TargetISA))
    return -1;
  int Best = 0, Chosen = -1, ChosenRank = 0, ChosenT = 0;
  for (const VFInfo &C : CallSites)
    for (unsigned I = 0, E = Usable.size(); I != E; ++I) {
      if (!VPOTargetQueries::isVariantISAUsable(Usable[I].ISA, TargetISA))
        continue;
      int VRank = VPOTargetQueries::getVariantISARank(Usable[I].ISA);
      int T = 0;
      int Score = getMatchingScore(C, Usable[I], Callee, Indirect, T);
      if (Score < 0)
        continue;
      // Equal scores are settled by the higher ISA rank, then by the later best position; a
      // complete tie keeps the earlier choice. `Best` starts at 0, which is also the total of a
      // match without parameters, so the test for `Chosen < 0` is what lets such a variant be
      // taken.
      bool Wins = Score > Best;
      if (Score == Best)
        Wins = Chosen < 0 || VRank > ChosenRank || (VRank == ChosenRank && T > ChosenT);
      if (Wins) {
        Best = Score;
        Chosen = I;
        ChosenRank = VRank;
        ChosenT = T;
      }
    }
  return Chosen;
}

// Decodes a comma-separated list and keeps its order. Empty names and names that do not demangle
// are dropped, so an index into the result need not be the name's place in the list.
SmallVector<VFInfo, 4> getVectorVariantMappings(StringRef VariantList) {
  SmallVector<VFInfo, 4> Result;
  SmallVector<StringRef, 4> Names;
  VariantList.split(Names, ',', -1, /*KeepEmpty=*/false);
  for (StringRef Name : Names) {
    Name = Name.trim();
    if (Name.empty())
      continue;
    if (std::optional<VFInfo> Info = CompilationUtils::demangleForVFABI(Name))
      Result.push_back(std::move(*Info));
  }
  return Result;
}

// --- Call-site descriptions -----------------------------------------------------

void CallVecDecisions::getUniqueVariantEncodings(
    ArrayRef<VFInfo> Usable, unsigned NumArgs,
    SmallVectorImpl<SmallVector<VFParameter, 4>> &Out) {
  // `Out[J]` becomes the set of different encodings the variants have for argument `J`. Variants
  // (vector, uniform) and (vector, linear) give {vector} and {uniform, linear}. Parameters from
  // `NumArgs` on, such as a trailing mask, are left out.
  Out.assign(NumArgs, {});
  for (const VFInfo &V : Usable)
    for (unsigned J = 0; J < NumArgs && J < V.Shape.Parameters.size(); ++J) {
      const VFParameter &P = V.Shape.Parameters[J];
      if (!is_contained(Out[J], P))
        Out[J].push_back(P);
    }
}

// Reduces the ways of describing one argument to those the variants can tell apart: for each
// encoding in `Unique` the best-scoring candidate is kept. With candidates OMP_Linear and
// OMP_LinearRef, both of step 4, and variants asking for a vector or for OMP_Linear of step 4,
// OMP_Linear is picked both times (first of two equal 2s, then 4), and one entry remains.
void CallVecDecisions::filterParameterEncodings(ArrayRef<VFParameter> CallSite,
                                                ArrayRef<VFParameter> Unique,
                                                const Function *Callee, bool Indirect,
                                                unsigned ArgIdx,
                                                SmallVectorImpl<VFParameter> &Out) {
  bool Pointer = isPointerParam(Callee, Indirect, ArgIdx);
  for (const VFParameter &U : Unique) {
    const VFParameter *Pick = nullptr;
    int Best = INT_MIN;
    for (const VFParameter &C : CallSite) {
      int S = scoreParam(C, U, Pointer);
      // A score of -1 also beats the initial INT_MIN, so a candidate is picked even when none
      // fits; getMatchingScore rejects it later. `Out` therefore stays empty only when one of the
      // two input lists is empty.
      if (S > Best) {
        Best = S;
        Pick = &C;
      }
    }
    if (Pick && (Out.empty() || !(Out.back() == *Pick)))
      Out.push_back(*Pick);
  }
}

// Without a divergence analysis every value counts as uniform; getShape makes the same assumption.
bool CallVecDecisions::isUniform(const VPValue &V) const {
  const DivergenceAnalysisBase *DA = Plan.getVPlanDA();
  return !DA || !DA->isDivergent(V);
}

VPVectorShape CallVecDecisions::getShape(const VPValue &V) const {
  if (auto *I = dyn_cast<VPInstruction>(&V))
    if (I->getOpcode() == Instruction::Trunc)
      return getShapeFromTrunc(Plan, *I);
  const DivergenceAnalysisBase *DA = Plan.getVPlanDA();
  return DA ? DA->getVectorShape(V) : VPVectorShape(VPVectorShape::Uniform);
}

// For callers that hold only a list of variants: works out the distinct encodings and leaves the
// rest to getCallSiteVariants. matchVectorVariant calls that one directly with the encodings it
// has cached.
bool CallVecDecisions::getVectorVariantsForCallParameters(
    const VPCallInstruction &Call, bool Masked, unsigned VF,
    SmallVectorImpl<bool> &PrivateLinear, SmallVectorImpl<VFInfo> &CallSiteVariants,
    ArrayRef<VFInfo> Usable, const TargetTransformInfo *TTI) {
  unsigned First = Call.isZemyxIndirectCall() ? 1 : 0;
  unsigned NumArgs = Call.getNumArgOperands() > First ? Call.getNumArgOperands() - First : 0;
  SmallVector<SmallVector<VFParameter, 4>, 4> Unique;
  getUniqueVariantEncodings(Usable, NumArgs, Unique);
  return getCallSiteVariants(Call, Masked, VF, PrivateLinear, CallSiteVariants, Unique, TTI);
}

// Describes the call as a list of signatures a variant could have. Each argument's shape gives
// candidate encodings, the variants' own encodings thin them out, and the descriptions are all
// combinations of what is left. On false `CallSiteVariants` is untouched, but `PrivateLinear` may
// already hold entries for the first arguments. For an indirect call operand 0 is the target and
// is not described.
bool CallVecDecisions::getCallSiteVariants(const VPCallInstruction &Call, bool Masked,
                                           unsigned VF, SmallVectorImpl<bool> &PrivateLinear,
                                           SmallVectorImpl<VFInfo> &CallSiteVariants,
                                           ArrayRef<SmallVector<VFParameter, 4>> Unique,
                                           const TargetTransformInfo *TTI) {
  bool Indirect = Call.isZemyxIndirectCall();
  unsigned First = Indirect ? 1 : 0;
  unsigned NumArgs = Call.getNumArgOperands() > First ? Call.getNumArgOperands() - First : 0;
  const Function *Callee = Call.getCalledFunction();
  // A pointer argument's alignment is what its known bits say at this VF;
  // without the plan's value tracking, nothing is known.
  std::optional<VPlanAlignmentAnalysis> Alignments;
  if (Plan.getVPSE() && Plan.getVPVT())
    Alignments.emplace(*Plan.getVPSE(), *Plan.getVPVT(), TTI, VF);

  // One empty combination is the seed of the products below. A call without arguments keeps it and
  // so still gets one description.
  SmallVector<SmallVector<VFParameter, 4>, 16> Combinations(1);
  for (unsigned J = 0; J != NumArgs; ++J) {
    const VPValue *A = Call.getArgOperand(First + J);
    VPVectorShape S = getShape(*A);
    Align Alignment(1);
    if (Alignments && A->getType()->isPointerTy())
      Alignment = Alignments->tryGetKnownAlignment(A, &Call).value_or(Align(1));
    SmallVector<VFParameter, 6> Candidates;
    auto Add = [&](VFParamKind K, int StepOrPos) {
      Candidates.push_back({J, K, StepOrPos, Alignment});
    };
    bool IsPointer = A->getType()->isPointerTy();
    bool PrivatePtr = false;
    switch (S.getShapeKind()) {
    case VPVectorShape::Uniform:
    case VPVectorShape::SOARandom:
    case VPVectorShape::SOAConverted:
      Add(VFParamKind::OMP_Uniform, 0);
      break;
    case VPVectorShape::Periodic:
    case VPVectorShape::Random:
    case VPVectorShape::Undefined:
      Add(VFParamKind::Vector, 0);
      // The id argument of a sub-group broadcast is offered as uniform too, even though its shape
      // varies, so that variants taking a uniform id can match.
      if (isSubGroupBroadcastId(Call, First + J))
        Add(VFParamKind::OMP_Uniform, 0);
      break;
    default: {
      // The step has to fit the int field of VFParameter. A stride outside that range, an unknown
      // one or an SOA stride is described below by position instead.
      std::optional<int64_t> Stride = S.getConstantStride();
      bool Constant = Stride && S.getShapeKind() != VPVectorShape::SOAStrided &&
                      *Stride >= INT_MIN && *Stride <= INT_MAX;
      if (Constant) {
        Add(VFParamKind::OMP_Linear, int(*Stride));
        if (!IsPointer)
          break;
        Add(VFParamKind::OMP_LinearRef, int(*Stride));
        // What a pointer refers to is described only for private memory, where the stores into it
        // can be looked up; other pointers end with the two encodings above.
        if (!getVPValuePrivateMemoryPtr(A, false))
          break;
        PrivatePtr = true;
        SmallVector<const VPLoadStoreInst *, 4> Stores;
        std::optional<int64_t> Q;
        // The memory has a linear value only if there is a store and all stores write values of
        // the same constant stride. Two stores of stride 1 give step 1 for both kinds below;
        // strides 1 and 2, a uniform value, or no store at all lead to the position kinds.
        bool Equal = getPrivateMemoryStoreUsers(getVPValuePrivateMemoryPtr(A, false), Stores) &&
                     !Stores.empty();
        for (const VPLoadStoreInst *St : Stores) {
          if (!Equal)
            break;
          VPVectorShape SS = getShape(*St->getOperand(0));
          std::optional<int64_t> SStride = SS.getConstantStride();
          if (SS.isUniform() || SS.getShapeKind() == VPVectorShape::SOAStrided || !SStride ||
              *SStride < INT_MIN || *SStride > INT_MAX || (Q && *Q != *SStride)) {
            Equal = false;
            break;
          }
          Q = SStride;
        }
        if (Equal && Q) {
          Add(VFParamKind::OMP_LinearUVal, int(*Q));
          Add(VFParamKind::OMP_LinearVal, int(*Q));
        } else {
          Add(VFParamKind::OMP_LinearUValPos, int(J));
          Add(VFParamKind::OMP_LinearValPos, int(J));
        }
        break;
      }
      // Without a usable constant step, the argument's index `J` is recorded in place of one. Only
      // variants with a variable step or a vector parameter can then match.
      Add(VFParamKind::OMP_LinearPos, int(J));
      if (IsPointer)
        Add(VFParamKind::OMP_LinearRefPos, int(J));
      break;
    }
    }
    PrivateLinear.push_back(PrivatePtr);

    SmallVector<VFParameter, 4> Filtered;
    filterParameterEncodings(Candidates, Unique[J], Callee, Indirect, J, Filtered);
    // Happens when no variant has a parameter at this position, so there is nothing to match.
    if (Filtered.empty())
      return false;
    // The number of descriptions is the product of the encodings kept per argument, and each is
    // later scored against each variant. The limit is tested before the product is built, and
    // going over it means that no variant is used.
    if (Combinations.size() * Filtered.size() > MaxCallSiteVariants)
      return false;
    SmallVector<SmallVector<VFParameter, 4>, 16> Next;
    getCartesianProduct(Next, Filtered, Combinations);
    Combinations = std::move(Next);
  }

  std::string ScalarName = Callee ? Callee->getName().str() : std::string();
  for (SmallVector<VFParameter, 4> &Params : Combinations) {
    // The mask goes after all arguments, at position `NumArgs`, and makes isMasked() true for the
    // description, which getMatchingScore needs to pair it with masked variants.
    if (Masked)
      Params.push_back({NumArgs, VFParamKind::GlobalPredicate, 0, Align(1)});
    VFInfo Info;
    Info.Shape.VF = ElementCount::getFixed(VF);
    Info.Shape.Parameters.assign(Params.begin(), Params.end());
    Info.ScalarName = ScalarName;
    Info.ISA = VFISAKind::Unknown;
    CallSiteVariants.push_back(std::move(Info));
  }
  return true;
}

/// The number of parameters of `V` without its mask.
static unsigned numParamsWithoutMask(const VFInfo &V) {
  return count_if(V.Shape.Parameters, [](const VFParameter &P) {
    return P.ParamKind != VFParamKind::GlobalPredicate;
  });
}

// Finds the variant that suits the call best at this VF and masking. The result is a copy of the
// variant and its index in the filtered list from getUsableVariants, not in the attribute's text.
// Nothing is returned when the call has no list, when no variant has the right number of
// arguments, or when none fits.
std::optional<std::pair<VFInfo, unsigned>>
CallVecDecisions::matchVectorVariant(const VPCallInstruction &Call, bool Masked, unsigned VF,
                                     const TargetTransformInfo *TTI) {
  const CallInst *CI = Call.getUnderlyingCallInst();
  if (!CI)
    return std::nullopt;
  StringRef List;
  // The underlying call is asked first; the plan's callee is consulted only when no list is found
  // there.
  if (CI->hasFnAttr(VectorVariantsAttr))
    List = CI->getFnAttr(VectorVariantsAttr).getValueAsString();
  else if (const Function *F = Call.getCalledFunction();
           F && F->hasFnAttribute(VectorVariantsAttr))
    List = F->getFnAttribute(VectorVariantsAttr).getValueAsString();
  else
    return std::nullopt;

  bool Indirect = Call.isZemyxIndirectCall();
  unsigned First = Indirect ? 1 : 0;
  unsigned NumArgs = Call.getNumArgOperands() > First ? Call.getNumArgOperands() - First : 0;
  const Function *Caller = CI->getFunction();
  bool OptNone = Caller && Caller->hasOptNone();

  const UsableVariants &Usable = getUsableVariants(List, NumArgs, OptNone);
  if (Usable.Variants.empty())
    return std::nullopt;

  // If the lanes hold different targets, a call to one target may serve only the lanes that hold
  // it, so a masked variant is required even where the block has no predicate.
  if (Indirect && !isUniform(*Call.getArgOperand(0)))
    Masked = true;

  SmallVector<bool, 4> PrivateLinear;
  SmallVector<VFInfo, 16> CallSites;
  if (!getCallSiteVariants(Call, Masked, VF, PrivateLinear, CallSites, Usable.Unique, TTI))
    return std::nullopt;
  int Index = getMatchingVectorVariant(CallSites, Usable.Variants, getTargetISA(Caller),
                                       Call.getCalledFunction(), Indirect);
  if (Index < 0)
    return std::nullopt;
  return std::make_pair(Usable.Variants[Index], unsigned(Index));
}

// Caches at two levels: the decoded list, shared by all callers, and below it the variants that
// suit an argument count and optnone state. The key of the second holds the list's address rather
// than its text, which relies on attribute strings staying in place; they belong to the
// LLVMContext.
const CallVecDecisions::UsableVariants &
CallVecDecisions::getUsableVariants(StringRef List, unsigned NumArgs, bool OptNone) {
  auto [It, Inserted] = Usable.try_emplace({List.data(), List.size(), NumArgs, unsigned(OptNone)},
                                           UsableVariants());
  if (!Inserted)
    return It->second;
  auto Decoded = DecodedVariants.try_emplace(List);
  if (Decoded.second)
    Decoded.first->second = getVectorVariantMappings(List);
  SmallVector<VFInfo, 4> &Variants = It->second.Variants;
  for (const VFInfo &V : Decoded.first->second) {
    // The mask is not an argument of the scalar call, so a variant with two parameters and a mask
    // still suits a call with two arguments.
    if (numParamsWithoutMask(V) != NumArgs)
      continue;
    // For an optnone caller, variants with OMP_LinearUVal or OMP_LinearUValPos parameters are left
    // out, which is why the key includes that state.
    if (OptNone && any_of(V.Shape.Parameters, [](const VFParameter &P) {
          return P.ParamKind == VFParamKind::OMP_LinearUVal ||
                 P.ParamKind == VFParamKind::OMP_LinearUValPos;
        }))
      continue;
    Variants.push_back(V);
  }
  // Must come after the filtering, so that encodings of rejected variants do not add descriptions
  // of the call.
  getUniqueVariantEncodings(Variants, NumArgs, It->second.Unique);
  return It->second;
}

// Worked out once per caller and then kept. SSE is assumed when there is no caller to ask.
VFISAKind CallVecDecisions::getTargetISA(const Function *Caller) {
  if (!Caller)
    return VFISAKind::SSE;
  auto [It, Inserted] = TargetISAs.try_emplace(Caller, VFISAKind::SSE);
  if (Inserted)
    It->second = VPOTargetQueries::getTargetISAClass(*Caller);
  return It->second;
}

Type *CallVecDecisions::calcCharacteristicType(const VPCallInstruction &Call,
                                               const VFInfo &Variant) {
  const CallInst *CI = Call.getUnderlyingCallInst();
  if (!CI)
    return Call.getType();
  // The target of an indirect call is dropped so that the remaining arguments line up with the
  // variant's parameters.
  SmallVector<Value *, 4> Args(CI->args());
  if (Call.isZemyxIndirectCall() && !Args.empty())
    Args.erase(Args.begin());
  return IndirectCallLowering::calcCharacteristicType(CI->getType(), Args, Variant,
                                                      CI->getModule()->getDataLayout());
}

// --- Decisions ------------------------------------------------------------------

/// Whether `T` is a floating-point scalar or a fixed vector of them.
static bool isFloatValueType(const Type *T) {
  if (auto *V = dyn_cast<FixedVectorType>(T))
    T = V->getElementType();
  return T->isFloatingPointTy();
}

/// Whether `CI` calls a declaration, not an intrinsic, that touches no
/// memory, always returns and cannot throw: on any input it only computes
/// its result.
static bool onlyComputes(const CallInst &CI, const Function &Callee) {
  return Callee.isDeclaration() && !Callee.isIntrinsic() && CI.doesNotAccessMemory() &&
         CI.doesNotThrow() && CI.willReturn();
}

/// Whether the call takes floating-point values (at least one) and gives one.
static bool takesAndGivesFloats(const FunctionType &FTy) {
  return isFloatValueType(FTy.getReturnType()) && FTy.getNumParams() != 0 &&
         all_of(FTy.params(), isFloatValueType);
}

// True for the second argument of a direct two-argument call to one of three broadcast functions.
// The name is read as `_Z`, a decimal length and that many characters: `_Z19sub_group_broadcastij`
// gives 19 and `sub_group_broadcast`, and the parameter types after it are ignored. The length is
// checked against the rest of the name before it is used.
bool isSubGroupBroadcastId(const VPCallInstruction &Call, unsigned ArgIdx) {
  const Function *Callee = Call.getCalledFunction();
  if (ArgIdx != 1 || !Callee || Call.isZemyxIndirectCall() || Call.getNumArgOperands() != 2)
    return false;
  StringRef Rest = Callee->getName();
  unsigned Length = 0;
  if (!Rest.consume_front("_Z") || Rest.consumeInteger(10, Length) || Length > Rest.size())
    return false;
  StringRef Name = Rest.take_front(Length);
  return Name == "sub_group_broadcast" || Name == "sub_group_non_uniform_broadcast" ||
         Name == "zemyx_sub_group_broadcast";
}

// Tells whether a masked call may also be computed for lanes that are switched off. That takes a
// direct call with a variant list to a declaration that touches no memory, does not throw and
// returns. Beyond the four named functions, only callees with floating-point values throughout
// qualify; any other integer function gives false, since an unused lane may hold an input it
// cannot take.
bool isSafeToRunOnEveryLane(const VPCallInstruction &Call) {
  const CallInst *CI = Call.getUnderlyingCallInst();
  const Function *Callee = Call.getCalledFunction();
  if (!CI || !Callee || Call.isZemyxIndirectCall() || Call.isKernelCallOnce() ||
      !CI->hasFnAttr(VectorVariantsAttr) || !onlyComputes(*CI, *Callee))
    return false;
  // The library's integer divisions and remainders, which the division
  // replacement calls, never trap: a zero divisor and INT_MIN / -1 divide by
  // 1, at every width.
  const StringRef Name = Callee->getName();
  if (Name == "_Z4idivii" || Name == "_Z4iremii" || Name == "_Z4udivjj" || Name == "_Z4uremjj")
    return true;
  return takesAndGivesFloats(*CI->getFunctionType());
}

/// Whether `CI` only computes (see onlyComputes), on vectors of
/// floating-point values giving one.
static bool isPureFloatVectorCall(const CallInst &CI) {
  const Function *Callee = CI.getCalledFunction();
  const FunctionType *FTy = CI.getFunctionType();
  auto IsVector = [](const Type *T) { return isa<FixedVectorType>(T); };
  return Callee && onlyComputes(CI, *Callee) && takesAndGivesFloats(*FTy) &&
         IsVector(FTy->getReturnType()) && all_of(FTy->params(), IsVector);
}

/// The vector function of the call for (`VF`, `Masked`), or an empty name:
/// the target library's mapping of the callee's name, else a declared
/// function of the call's vector-function ABI variants of exactly that
/// shape.
static StringRef lookupVectorFunction(const TargetLibraryInfo *TLI, const CallInst *CI,
                                      StringRef Name, unsigned VF, bool Masked) {
  // A VF of 0 comes from runForMergedCFG for a call outside any PushVF region.
  if (Name.empty() || VF == 0)
    return {};
  if (TLI) {
    StringRef F = TLI->getVectorizedFunction(Name, ElementCount::getFixed(VF), Masked);
    if (!F.empty())
      return F;
  }
  if (!CI || !CI->hasFnAttr(VFABI::MappingsAttrName))
    return {};
  VFShape Shape = VFShape::get(CI->getFunctionType(), ElementCount::getFixed(VF), Masked);
  // A mapping counts only if its function exists in the module. The name returned is the
  // function's own, because the mappings are temporaries that end with this loop.
  for (const VFInfo &Info : VFDatabase::getMappings(*CI))
    if (Info.Shape == Shape)
      if (const Function *F = CI->getModule()->getFunction(Info.VectorName))
        return F->getName();
  return {};
}

// The number of calls to a narrower vector function that together cover `VF` lanes, or 1 when
// there is none.
unsigned CallVecDecisions::getPumpFactor(const CallInst &CI, bool Masked, unsigned VF,
                                         const TargetLibraryInfo *TLI) {
  const Function *F = CI.getCalledFunction();
  StringRef Name = F ? F->getName() : StringRef();
  if (Name == SincosName || VF <= 3)
    return 1;
  // Halves the width until a function is found, so the widest one wins. For VF 16 the widths 8, 4
  // and 2 are tried, giving 2, 4 or 8 calls; for VF 4 only 2 is tried. Stopping at 7 and below
  // keeps the search from reaching a single lane.
  for (unsigned E = VF;; E /= 2) {
    if (!lookupVectorFunction(TLI, &CI, Name, E / 2, Masked).empty())
      return VF / (E / 2);
    if (E <= 7)
      return 1;
  }
}

/// Whether `Name` is one of the sub-group queries without arguments: they
/// read the work-item's place in its work-group and nothing else, though
/// their declarations do not say so, and the sub-group resolution turns
/// them into arithmetic on the local id and sizes after vectorisation.
static bool isSubGroupQuery(StringRef Name) {
  return CompilationUtils::isGetSubGroupSize(Name) ||
         CompilationUtils::isGetMaxSubGroupSize(Name) ||
         CompilationUtils::isGetNumSubGroups(Name) ||
         CompilationUtils::isGetEnqueuedNumSubGroups(Name) ||
         CompilationUtils::isGetSubGroupId(Name);
}

// Takes back the decisions of all calls and forgets the last run, so that runForVF cannot answer
// from it.
void CallVecDecisions::reset() {
  Plan.DecisionsInScope = {};
  for (VPBasicBlock &BB : Plan)
    for (VPInstruction &I : BB)
      if (auto *Call = dyn_cast<VPCallInstruction>(&I))
        Call->resetVecScenario(0);
}

void printCallDecision(raw_ostream &OS, const VPCallInstruction &Call) {
  const VPCallInstruction::CallVecProperties &P = Call.getVecProperties();
  // Several calls are made only when the function is narrower than the loop: VF 16 with 8 lanes
  // prints 2, while VF 8 served by 16 lanes prints 1. The zero tests also guard the division.
  unsigned Pump = P.VF == 0 || P.VF < P.VecFnVF || P.VecFnVF == 0 ? 1 : P.VF / P.VecFnVF;
  OS << "kind " << Call.getVectorizationScenario();
  if (P.MatchedVecVariant)
    OS << " variant " << P.MatchedVecVariant->VectorName << " index "
       << P.MatchedVecVariantIndex;
  if (P.VectorLibraryFn)
    OS << " function " << *P.VectorLibraryFn;
  if (P.VectorIntrinsic)
    OS << " intrinsic " << Intrinsic::getBaseName(P.VectorIntrinsic);
  OS << " vf " << P.VecFnVF << " pump " << Pump;
  if (Call.hasSynthesizedMask())
    OS << " synthesized-mask";
  if (P.Remark)
    OS << " remark " << P.Remark;
}

// Decides all calls for one VF. The result is false if any call can be neither widened nor
// serialised, which rules out this VF.
bool CallVecDecisions::runForVF(unsigned VF, const TargetLibraryInfo *TLI,
                                const TargetTransformInfo *TTI) {
  // Inside an unchanged scope, a run for the VF and targets of the last run
  // finds every call as that run left it and would leave it so again: each
  // call's decision is made anew from the unchanged plan, or (kinds 5 and
  // 6) kept or refreshed with the same variant.
  VPlanVector::CallDecisionsInScope &Last = Plan.DecisionsInScope;
  if (Plan.UnchangedScopes && Last.Made && Last.VF == VF && Last.TLI == TLI && Last.TTI == TTI)
    return Last.Decided;
  bool Decided = true;
  bool Merged = false;
  for (VPBasicBlock &BB : Plan) {
    for (VPInstruction &I : BB) {
      VPlanUtils::prefetchRecordsAhead(&I);
      // A plan with these instructions holds regions of different VFs, so the single `VF` does not
      // apply to it. Calls met before this point were decided with that VF; they are reset and the
      // whole plan is walked again.
      if (I.getOpcode() == VPInstruction::PushVF || I.getOpcode() == VPInstruction::PopVF) {
        reset();
        Decided = runForMergedCFG(TLI, TTI);
        Merged = true;
        break;
      }
      // analyzeCall runs even after an earlier failure, so that every call gets its decision and
      // remark.
      if (auto *Call = dyn_cast<VPCallInstruction>(&I))
        Decided &= analyzeCall(*Call, VF, TLI, TTI, /*MergedCFG=*/false);
    }
    if (Merged)
      break;
  }
  // Has to follow the walk, because analyzeCall clears `Made` for each call it looks at.
  if (Plan.UnchangedScopes)
    Last = {/*Made=*/true, Decided, VF, TLI, TTI};
  return Decided;
}

// Decides the calls of a plan whose regions have their own VFs, keeping the current one on a
// stack: after PushVF 16 and PushVF 4 a call is decided for 4, and after one PopVF for 16 again.
bool CallVecDecisions::runForMergedCFG(const TargetLibraryInfo *TLI,
                                       const TargetTransformInfo *TTI) {
  if (Plan.empty())
    return true;
  bool Decided = true;
  SmallVector<unsigned, 4> VFs;
  // In reverse post-order a block comes after its predecessors, back edges aside, so a PushVF is
  // seen before the blocks it leads to. One stack serves the whole walk.
  ReversePostOrderTraversal<VPBasicBlock *> RPOT(&Plan.front());
  for (VPBasicBlock *BB : RPOT)
    for (VPInstruction &I : *BB) {
      if (auto *Push = dyn_cast<VPPushVF>(&I)) {
        VFs.push_back(Push->getVF());
        continue;
      }
      if (I.getOpcode() == VPInstruction::PopVF) {
        if (!VFs.empty())
          VFs.pop_back();
        continue;
      }
      if (auto *Call = dyn_cast<VPCallInstruction>(&I))
        Decided &= analyzeCall(*Call, VFs.empty() ? 0 : VFs.back(), TLI, TTI,
                               /*MergedCFG=*/true);
    }
  return Decided;
}

// Takes the first choice that applies: calls that stay as they are, a library function of the same
// or twice the width, a SIMD variant, one call for all lanes, several narrower library calls, a
// vector intrinsic, and last serialisation. The order matters, as later steps rely on earlier ones
// having returned. False means the call rules out this VF.
bool CallVecDecisions::analyzeCall(VPCallInstruction &Call, unsigned VF,
                                   const TargetLibraryInfo *TLI,
                                   const TargetTransformInfo *TTI, bool) {
  // One call decided on its own leaves the plan's calls as no run did.
  Plan.DecisionsInScope.Made = false;
  Call.resetVecScenario(VF);
  if (VF == 1)
    return true;
  const CallInst *CI = Call.getUnderlyingCallInst();
  Function *Callee = Call.getCalledFunction();
  Intrinsic::ID ID = Call.getIntrinsicID();

  // A call that can be neither widened nor serialised: the VF is lost.
  auto Undecidable = [&] {
    Call.setSerializationRemark(RemarkNoSuitableVariant);
    return false;
  };
  // The remark is set first and replaced by that of `Undecidable` if the call refuses to be
  // serialised.
  auto Serialize = [&](unsigned Remark) {
    Call.setSerializationRemark(Remark);
    return Call.setShouldBeSerialized() || Undecidable();
  };

  if (CI && (ID == Intrinsic::dbg_assign || ID == Intrinsic::dbg_declare ||
             ID == Intrinsic::dbg_label || ID == Intrinsic::dbg_value))
    return true;
  // Inline assembly has no callee function, so it has to be caught before the test for a missing
  // callee, which would serialise it.
  if (isa<VPInlineAsm>(Call.getCallee())) {
    Call.setDoNotWiden();
    return true;
  }
  if (Call.getVectorizationScenario() == VPCallInstruction::DoNotWiden)
    return true;
  if (ID == Intrinsic::prefetch) {
    Call.setDoNotWiden();
    return true;
  }
  // The variant kept so far belongs to an earlier VF, so one for the present VF is looked up. The
  // match is unmasked even in a predicated block, as this scenario demands, and there is no
  // fallback.
  if (Call.getVectorizationScenario() == VPCallInstruction::UnmaskedVectorVariant) {
    std::optional<std::pair<VFInfo, unsigned>> Match =
        matchVectorVariant(Call, /*Masked=*/false, VF, TTI);
    if (!Match)
      return Undecidable();
    Call.setUnmaskedVectorVariant(Match->first, Match->second);
    return true;
  }
  if (!Callee)
    return Serialize(RemarkIndirectCall);
  if (Call.isLifetimeStartOrEndIntrinsic()) {
    VPAllocatePrivate *M = getVPValuePrivateMemoryPtr(Call.getArgOperand(0), false);
    if (M && M->isSOASafe() && M->isSOAProfitable()) {
      Call.setDoNotWiden();
      return true;
    }
  }
  if (ID == Intrinsic::stacksave || ID == Intrinsic::stackrestore ||
      Callee->getName() == "llvm.zemyx.directive.elementsize") {
    Call.setDoNotWiden();
    return true;
  }
  // An assume may be reported as having side effects, yet when it is uniform one copy states the
  // fact for all lanes.
  bool IsAssume = ID == Intrinsic::assume;
  // A uniform sub-group query has one value for the lanes, which form one
  // sub-group: one scalar call serves them, as for any call without side
  // effects.
  if (isUniform(Call) && (!Call.mayHaveSideEffects() || IsAssume ||
                          (Call.getNumArgOperands() == 0 && isSubGroupQuery(Callee->getName())))) {
    Call.setDoNotWiden();
    return true;
  }

  bool Masked = Call.getParent() && Call.getParent()->getPredicate();
  StringRef Name = Callee->getName();
  // OpenCL C's built-in sincos takes the vector forms of the library's,
  // and so does the sincos intrinsic whose users each read one of the
  // pair's members; a pair used whole keeps its other decisions.
  StringRef LibraryName = VPlanTransformLibraryCalls::getBuiltinSincosLibraryName(Name);
  if (ID == Intrinsic::sincos && VPlanTransformLibraryCalls::hasOnlyElementUsers(Call))
    LibraryName = VPlanTransformLibraryCalls::getSincosLibraryName(Name);
  if (LibraryName.empty())
    LibraryName = Name;
  // Without mappings of the call's own, the answer depends on the name
  // alone, and the calls of one callee ask the same questions.
  const bool OwnMappings = CI && CI->hasFnAttr(VFABI::MappingsAttrName);
  auto Lookup = [&](unsigned LookupVF, bool LookupMasked) {
    if (OwnMappings)
      return lookupVectorFunction(TLI, CI, LibraryName, LookupVF, LookupMasked);
    auto [It, Inserted] = LibraryFunctions.try_emplace(
        {TLI, LibraryName.data(), LibraryName.size(), LookupVF, unsigned(LookupMasked)},
        StringRef());
    if (Inserted)
      It->second = lookupVectorFunction(TLI, CI, LibraryName, LookupVF, LookupMasked);
    return It->second;
  };
  // `W` and `FoundMasked` describe the function finally found; together they decide below whether
  // a mask has to be made up.
  unsigned W = VF;
  bool FoundMasked = Masked;
  StringRef F = Lookup(VF, Masked);
  // The library's overloads on vectors that the call's own mappings name
  // have no masked forms; a pure floating-point one serves the lanes a mask
  // leaves on by computing all of them, as the unmasked variants of such
  // functions do.
  const bool AnyLanes = Masked && OwnMappings && isPureFloatVectorCall(*CI);
  if (F.empty() && AnyLanes) {
    F = Lookup(VF, false);
    FoundMasked = false;
  }
  // Widens the search step by step. For VF 8, an unmasked call tries 8 lanes unmasked (above), 8
  // masked, then 16 masked; a masked call tries 8 masked (above), then 16 masked. At twice the
  // width only masked functions are asked for, because the spare lanes have to be switched off.
  if (F.empty()) {
    FoundMasked = true;
    if (Masked) {
      W = 2 * VF;
      F = Lookup(W, true);
    } else {
      F = Lookup(VF, true);
      if (F.empty()) {
        W = 2 * VF;
        F = Lookup(W, true);
      }
    }
  }

  if (F.empty()) {
    if (std::optional<std::pair<VFInfo, unsigned>> Match =
            matchVectorVariant(Call, Masked, VF, TTI)) {
      // An unmasked call gets a masked variant here only when matchVectorVariant asked for one
      // itself, for an indirect call whose target differs between lanes. The call then has no mask
      // of its own, and one must be made up.
      Call.setVectorizeWithVectorVariant(Match->first, Match->second,
                                         !Masked && Match->first.isMasked());
      return true;
    }
    // An unmasked call can still use a masked variant, provided a mask is made up for it.
    if (!Masked)
      if (std::optional<std::pair<VFInfo, unsigned>> Match =
              matchVectorVariant(Call, /*Masked=*/true, VF, TTI)) {
        Call.setVectorizeWithVectorVariant(Match->first, Match->second, true);
        return true;
      }
    // Lanes the mask leaves off may run a callee that can neither trap nor
    // touch memory: one unmasked call serves the lanes that are on, behind
    // a test that some are.
    if (Masked && isSafeToRunOnEveryLane(Call))
      if (std::optional<std::pair<VFInfo, unsigned>> Match =
              matchVectorVariant(Call, /*Masked=*/false, VF, TTI)) {
        Call.setVectorizeWithUnmaskedVariant(Match->first, Match->second);
        return true;
      }
  }

  // Comes before the library function is recorded, so for such a call a function found above is
  // not used; a matching SIMD variant has already won.
  if (Call.isKernelCallOnce()) {
    // One call serves every lane only when every lane passes the same.
    for (unsigned K = 0, E = Call.getNumArgOperands(); K != E; ++K)
      if (!isUniform(*Call.getArgOperand(K)))
        return Undecidable();
    Call.setCallOnceAtThisVF();
    return true;
  }
  // Only the tested value is checked, since the class mask of this intrinsic is a constant.
  if (ID == Intrinsic::is_fpclass) {
    if (!isUniform(*Call.getArgOperand(0)))
      Call.setVectorizeWithIntrinsic(ID);
    else
      Call.setDoNotWiden();
    return true;
  }
  // This function returns one result through its second argument. Unless that pointer leads to
  // private memory that can and should be laid out as SOA, the call is serialised even if a vector
  // function was found.
  if (Name == SincosName) {
    VPAllocatePrivate *M = Call.getNumArgOperands() > 1
                               ? getVPValuePrivateMemoryPtr(Call.getArgOperand(1), false)
                               : nullptr;
    if (!M || !M->isSOASafe() || !M->isSOAProfitable())
      return Serialize(RemarkCurrentContext);
  }
  if (!F.empty()) {
    // A masked function serving an unmasked call needs a made-up mask as
    // much as one of twice the lanes does.
    Call.setVectorizeWithLibraryFn(F, W, W > VF || (FoundMasked && !Masked));
    return true;
  }
  // The steps below read the underlying call. Without one, an undecided call is serialised, and
  // one that already has a scenario keeps it and only gets the remark.
  if (!CI) {
    if (Call.getVectorizationScenario() == VPCallInstruction::Undecided)
      return Serialize(RemarkCurrentContext);
    Call.setSerializationRemark(RemarkCurrentContext);
    return true;
  }

  // A call whose switched-off lanes may be computed can be split into unmasked narrower calls as
  // well.
  const bool PumpMasked = Masked && !AnyLanes;
  unsigned P = getPumpFactor(*CI, PumpMasked, VF, TLI);
  // With VF 16 and a factor of 2 this records the function for 8 lanes, found by the same lookup
  // that getPumpFactor made. The narrower calls cover the lanes exactly, so no mask is made up.
  if (P >= 2) {
    StringRef PF = lookupVectorFunction(TLI, CI, Name, VF / P, PumpMasked);
    Call.setVectorizeWithLibraryFn(PF, VF / P, false);
    return true;
  }
  Intrinsic::ID VecID = getVectorIntrinsicIDForCall(CI, TLI);
  if (VecID != Intrinsic::not_intrinsic && isTriviallyVectorizable(VecID)) {
    // Some vector intrinsics keep a scalar operand, such as the exponent of powi. One scalar
    // serves all lanes, so an operand that differs between them forces serialisation.
    for (unsigned K = 0, E = Call.getNumArgOperands(); K != E; ++K) {
      const VPValue *A = Call.getArgOperand(K);
      bool FirstSlot = true;
      for (unsigned J = 0; J < K && FirstSlot; ++J)
        FirstSlot = Call.getArgOperand(J) != A;
      if (FirstSlot && isVectorIntrinsicWithScalarOpAtArg(VecID, K, TTI) && !isUniform(*A))
        return Serialize(RemarkScalarOperand);
    }
    Call.setVectorizeWithIntrinsic(VecID);
    return true;
  }
  // This intrinsic only marks a scope for alias metadata and computes no value, so there is
  // nothing to widen.
  if (ID == Intrinsic::experimental_noalias_scope_decl) {
    Call.setDoNotWiden();
    return true;
  }
  return Serialize(RemarkNoSuitableVariant);
}

} // namespace vpo
} // namespace llvm

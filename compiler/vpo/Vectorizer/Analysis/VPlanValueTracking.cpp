//===- VPlanValueTracking.cpp - Known bits of plan values -----------------===//

#include "Vectorizer/Analysis/VPlanValueTracking.h"

#include "Vectorizer/Analysis/VPlanScalarEvolution.h"
#include "Vectorizer/VPLoopEntityInstructions.h"
#include "Vectorizer/VPlanAssumptionCache.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPDominatorTree.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/Analysis/ScalarEvolutionExpressions.h"
#include "llvm/Analysis/ValueTracking.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/IntrinsicInst.h"

using namespace llvm;
using namespace llvm::vpo;

// Computes which bits of a plan value are surely zero or one by walking recursively from the value
// through its operands. The walk ends at constants, at values handed to LLVM's own value tracking,
// or at an answer with no known bit. One read-only Query travels down the whole walk, and
// alignments stated by assumptions are merged into a value's bits after its own rule has run.
// Scalar-evolution expressions take a separate recursion at the end. This flag lets the plan walk
// consult underlying IR; the expression recursion does not read it.
bool VPlanValueTracking::UseUnderlyingValues = true;

VPlanValueTracking::~VPlanValueTracking() = default;

// Lets a plan context stand in for an IR context in LLVM queries. The result is null for a null
// input, for an instruction whose underlying IR is no longer valid, and for an underlying value
// that is not an instruction.
const Instruction *
VPlanValueTracking::tryToGetUnderlyingInst(const VPInstruction *I) {
  if (!I || !I->isUnderlyingIRValid())
    return nullptr;
  return dyn_cast_or_null<Instruction>(I->getUnderlyingValue());
}

namespace {

// Values at depths 0 to 5 are examined; at depth 6 anything but a constant is unknown. This also
// ends walks that run round a cycle of phis.
constexpr unsigned MaxDepth = 6;

// Context shared by one walk. AC, VPDT and CtxI may be null, which only loses facts. VF matters
// solely to phis of loops without a parent loop.
struct Query {
  const DataLayout &DL;
  const VPlanAssumptionCache *AC;
  const VPDominatorTree *VPDT;
  const DominatorTree *DT;
  const VPInstruction *CtxI;
  unsigned VF;
};

KnownBits computeKnownBits(const VPValue *V, unsigned Depth, const Query &Q,
                           const VPlan *Plan);

// Vectors are measured per element, so <4 x i32> gives 32. Unsized types give 0, which callers
// treat as "no answer".
unsigned widthOf(const VPValue *V, const Query &Q) {
  Type *Ty = V->getType();
  if (!Ty->isSized())
    return 0;
  return Q.DL.getTypeSizeInBits(Ty->getScalarType()).getFixedValue();
}

AssumptionCache *llvmAssumptions(const Query &Q) {
  return Q.AC ? Q.AC->getAssumptionCache() : nullptr;
}

/// The alignment an "align" bundle of two inputs states; 0 otherwise.
uint64_t extractAlignmentFromAssumption(const VPlanAssumptionCache::ResultElem &Elem) {
  if (Elem.Index == VPlanAssumptionCache::ConditionIndex)
    return 0;
  // Zero must be caught before the logarithm, since Log2_64(0) wraps and the shift would be
  // undefined. It becomes 1, which the caller turns into no known low bits.
  auto PowerOfTwoAtMost = [](uint64_t C) { return C ? uint64_t(1) << Log2_64(C) : 1; };
  if (auto *A = dyn_cast<const AssumeInst *>(Elem.Assume)) {
    if (Elem.Index >= A->getNumOperandBundles())
      return 0;
    OperandBundleUse B = A->getOperandBundleAt(Elem.Index);
    // Exactly two inputs are required: the pointer and its alignment. A third input would be an
    // offset, and the alignment would then describe the pointer minus that offset.
    if (B.getTagName() != "align" || B.Inputs.size() != 2)
      return 0;
    auto *C = dyn_cast<ConstantInt>(B.Inputs[1].get());
    return C ? PowerOfTwoAtMost(C->getZExtValue()) : 0;
  }
  auto *Call = cast<const VPCallInstruction *>(Elem.Assume);
  SmallVector<VPOperandBundle, 4> Bundles;
  getOperandBundles(*Call, Bundles);
  if (Elem.Index >= Bundles.size())
    return 0;
  const VPOperandBundle &B = Bundles[Elem.Index];
  if (B.Tag != "align" || B.Inputs.size() != 2)
    return 0;
  auto *C = dyn_cast<VPConstantInt>(B.Inputs[1]);
  return C ? PowerOfTwoAtMost(C->getZExtValue()) : 0;
}

// Handles scalar pointers only. The first element that yields an alignment ends the search, so
// later ones are not combined with it.
void computeKnownBitsFromAssume(const VPValue *V, KnownBits &Known, const Query &Q) {
  if (!Q.AC || !V->getType()->isPointerTy())
    return;
  for (const VPlanAssumptionCache::ResultElem &Elem : Q.AC->assumptionsFor(V)) {
    if (auto *Call = dyn_cast<const VPCallInstruction *>(Elem.Assume)) {
      // A plan assume holds where it dominates the context; without a
      // context or a plan dominator tree that cannot be shown.
      if (!Q.CtxI || !Q.VPDT || Call == Q.CtxI || !Call->getParent() ||
          !Q.CtxI->getParent())
        continue;
      const VPBasicBlock *AB = Call->getParent(), *CB = Q.CtxI->getParent();
      bool Dominates;
      if (AB != CB) {
        Dominates = Q.VPDT->dominates(AB, CB);
      } else {
        // Within one block, whichever of the two instructions is met first decides: the assume has
        // to come before the context.
        Dominates = false;
        for (const VPInstruction &I : *AB) {
          if (&I == Q.CtxI)
            break;
          if (&I == Call) {
            Dominates = true;
            break;
          }
        }
      }
      if (!Dominates)
        continue;
    }
    uint64_t Align = extractAlignmentFromAssumption(Elem);
    if (!Align)
      continue;
    // An alignment of 16 gives 4, so the low four bits become known zero. The width test keeps
    // setLowBits within range.
    unsigned Bits = Log2_64(Align);
    if (Bits && Bits <= Known.getBitWidth())
      Known.Zero.setLowBits(Bits);
    return;
  }
}

KnownBits addOffset(const KnownBits &K, const APInt &Offset) {
  return KnownBits::add(K, KnownBits::makeConstant(Offset.sextOrTrunc(K.getBitWidth())));
}

// Starts from the base pointer's bits, sums constant index contributions exactly in Offset, and
// adds each variable index as a product of known bits. With a 16-aligned base and an unknown index
// over i32, the product is a multiple of 4, so only the low two bits stay known zero.
KnownBits computeKnownBitsFromGEP(const VPGEPInstruction *G, unsigned Depth,
                                  const Query &Q) {
  KnownBits Known = computeKnownBits(G->getOperand(0), Depth, Q, nullptr);
  unsigned W = Known.getBitWidth();
  APInt Offset(W, 0);
  Type *Cur = G->getSourceElementType();
  for (unsigned Idx = 1, E = G->getNumOperands(); Idx < E; ++Idx) {
    // Adding anything to a wholly unknown value leaves it unknown, so the remaining indices cannot
    // help.
    if (Known.isUnknown())
      return Known;
    const VPValue *Index = G->getOperand(Idx);
    int64_t C = 0;
    bool IsConst = false;
    // getSExtValue needs a value that fits 64 bits. Wider constants go through computeKnownBits
    // below and are still folded exactly by the isConstant branch.
    if (auto *CI = dyn_cast<VPConstantInt>(Index);
        CI && CI->getConstantInt()->getBitWidth() <= 64) {
      IsConst = true;
      C = CI->getSExtValue();
    }
    // The first index steps over the source element type itself.
    Type *Indexed = Idx == 1 ? Cur : nullptr;
    if (Idx > 1) {
      if (auto *ST = dyn_cast<StructType>(Cur)) {
        // The field number selects both the offset and the next type, so without a constant the
        // walk cannot go on.
        if (!IsConst)
          return KnownBits(W);
        Offset += Q.DL.getStructLayout(ST)->getElementOffset(C);
        Cur = ST->getElementType(C);
        continue;
      }
      if (auto *AT = dyn_cast<ArrayType>(Cur))
        Cur = AT->getElementType();
      else if (auto *VT = dyn_cast<VectorType>(Cur))
        Cur = VT->getElementType();
      else
        return KnownBits(W);
      Indexed = Cur;
    }
    // Tested after Cur has moved into the element type, so a zero index still descends one level
    // although it adds no bytes.
    if (IsConst && C == 0)
      continue;
    uint64_t Size = Q.DL.getTypeAllocSize(Indexed).getFixedValue();
    if (IsConst) {
      // The index is signed: -1 over a 4-byte element adds -4, modulo the pointer width.
      Offset += APInt(W, static_cast<uint64_t>(C), true) * APInt(W, Size);
      continue;
    }
    KnownBits IK = computeKnownBits(Index, Depth, Q, nullptr);
    if (IK.getBitWidth() == 0)
      return KnownBits(W);
    if (IK.isConstant()) {
      Offset += IK.getConstant().sextOrTrunc(W) * APInt(W, Size);
      continue;
    }
    // Indices are signed, so a narrower one is sign-extended to the pointer width before scaling.
    IK = IK.sextOrTrunc(W);
    Known = KnownBits::add(Known, KnownBits::mul(IK, KnownBits::makeConstant(APInt(W, Size))));
  }
  if (!Offset.isZero())
    Known = addOffset(Known, Offset);
  return Known;
}

// A phi with one incoming value takes that value's bits. With two, it must be an add recurrence,
// whose bits come from the start, the step and, if present, the limit. Start 0, step 1 and VF 4 in
// a loop without a parent give 0 plus an unknown multiple of 4, so the low two bits are zero.
KnownBits computeKnownBitsFromPHI(const VPPHINode *P, unsigned Depth, const Query &Q) {
  unsigned W = widthOf(P, Q);
  KnownBits Nothing(W);
  if (P->getMergeId() != -1 || P->getNumIncomingValues() == 0 ||
      P->getNumIncomingValues() > 2)
    return Nothing;
  if (P->getNumIncomingValues() == 1)
    return computeKnownBits(P->getIncomingValue(0u), Depth, Q, nullptr);
  // A simple recurrence: one incoming value is `P op Step`.
  const VPInstruction *BinOp = nullptr;
  const VPValue *Start = nullptr, *Step = nullptr;
  for (unsigned In = 0; In < 2 && !BinOp; ++In) {
    auto *I = dyn_cast<VPInstruction>(P->getIncomingValue(In));
    if (!I || !Instruction::isBinaryOp(I->getOpcode()) || I->getNumOperands() != 2)
      continue;
    // The phi may be either operand. Losing the operand order does no harm because opcodes other
    // than Add are rejected below.
    if (I->getOperand(0) == P)
      Step = I->getOperand(1);
    else if (I->getOperand(1) == P)
      Step = I->getOperand(0);
    else
      continue;
    BinOp = I;
    Start = P->getIncomingValue(1 - In);
  }
  if (!BinOp)
    return Nothing;
  const VPBasicBlock *BB = P->getParent();
  VPlan *Plan = BB ? BB->getParent() : nullptr;
  auto *VecPlan = dyn_cast_or_null<VPlanVector>(Plan);
  const VPLoop *L = VecPlan && VecPlan->getVPLoopInfo()
                        ? VecPlan->getVPLoopInfo()->getLoopFor(BB)
                        : nullptr;
  // The step must be the same on every iteration: a constant, or a value defined outside the loop.
  // Without loop information only constants qualify.
  if (!isa<VPConstant>(Step) && (!L || !L->isDefOutside(Step)))
    return Nothing;
  const VPValue *Limit = nullptr;
  // An induction init carries the real start, step and end, which replace what was matched above.
  // Start can become null here, hence the test that follows.
  if (auto *Init = dyn_cast<VPInductionInit>(Start)) {
    Start = Init->getStartVal();
    Step = Init->getOperand(1);
    Limit = Init->getEndVal();
  }
  if (!Start || !Step || BinOp->getOpcode() != Instruction::Add)
    return Nothing;
  KnownBits KS = computeKnownBits(Start, Depth, Q, nullptr);
  if (KS.getBitWidth() != W || KS.isUnknown())
    return Nothing;
  KnownBits KT = computeKnownBits(Step, Depth, Q, nullptr);
  if (KT.getBitWidth() != W)
    return Nothing;
  if (L && !L->getParentLoop())
    KT = KnownBits::mul(KT, KnownBits::makeConstant(APInt(W, Q.VF)));
  bool NSW = BinOp->hasNoSignedWrap();
  // The unknown factor stands for any number of iterations. Multiplying by it keeps just the
  // trailing zeros of the step, which hold on each iteration.
  KnownBits Known =
      KnownBits::computeForAddSub(true, NSW, false, KS, KnownBits::mul(KnownBits(W), KT));
  KnownBits KL = Limit ? computeKnownBits(Limit, Depth, Q, nullptr) : KnownBits(W);
  if (KL.getBitWidth() != W)
    KL = KnownBits(W);
  // A non-negative start stays non-negative if the step is non-negative and the add cannot wrap,
  // or if the limit is non-negative.
  if (KS.isNonNegative() && ((NSW && KT.isNonNegative()) || KL.isNonNegative()))
    Known.makeNonNegative();
  if (KS.isNonNegative() && KL.isNonNegative()) {
    KnownBits M = KnownBits::umax(KS, KL);
    if (Known.isNonNegative() && M.isNonNegative()) {
      // The larger of start and limit bounds the high bits. For start 0 and limit 16 in 32 bits,
      // 16 has 27 leading zeros; being a power of two it earns one more, leaving four free bits
      // for 0 to 15.
      unsigned LZ = M.countMinLeadingZeros();
      if (M.isConstant() && M.getConstant().isPowerOf2())
        ++LZ;
      LZ = std::min(LZ, W);
      Known.Zero.setHighBits(LZ);
      // Keeps Zero and One disjoint: a bit set in both would be a contradiction.
      Known.One.clearHighBits(LZ);
    }
  }
  return Known;
}

KnownBits computeKnownBitsFromInst(const VPInstruction *I, unsigned Depth,
                                   const Query &Q) {
  unsigned W = widthOf(I, Q);
  KnownBits Nothing(W);
  const VPlan *Plan = I->getParent() ? I->getParent()->getParent() : nullptr;
  // Passes the enclosing plan along, which is what allows a live-in operand to be resolved to its
  // original IR value.
  auto Op = [&](unsigned N) { return computeKnownBits(I->getOperand(N), Depth, Q, Plan); };
  // KnownBits arithmetic requires equal widths, so a mismatch, including an unsized operand, has
  // to be turned away first.
  auto Same = [&](const KnownBits &A, const KnownBits &B) {
    return A.getBitWidth() == W && B.getBitWidth() == W;
  };
  switch (I->getOpcode()) {
  case Instruction::Add:
  case Instruction::Sub: {
    KnownBits A = Op(0), B = Op(1);
    if (!Same(A, B))
      return Nothing;
    return KnownBits::computeForAddSub(I->getOpcode() == Instruction::Add,
                                       I->hasNoSignedWrap(), false, A, B);
  }
  case Instruction::Mul:
  case Instruction::UDiv:
  case Instruction::URem:
  case Instruction::SRem:
  case Instruction::Shl:
  case Instruction::LShr:
  case Instruction::AShr:
  case Instruction::And:
  case Instruction::Or:
  case Instruction::Xor: {
    KnownBits A = Op(0), B = Op(1);
    if (!Same(A, B))
      return Nothing;
    switch (I->getOpcode()) {
    case Instruction::Mul:
      return KnownBits::mul(A, B);
    case Instruction::UDiv:
      return KnownBits::udiv(A, B);
    case Instruction::URem:
      return KnownBits::urem(A, B);
    case Instruction::SRem:
      return KnownBits::srem(A, B);
    case Instruction::Shl:
      return KnownBits::shl(A, B);
    case Instruction::LShr:
      return KnownBits::lshr(A, B);
    case Instruction::AShr:
      return KnownBits::ashr(A, B);
    case Instruction::And:
      return B & A;
    case Instruction::Or:
      return B | A;
    default:
      return B ^ A;
    }
  }
  case Instruction::GetElementPtr:
    return computeKnownBitsFromGEP(cast<VPGEPInstruction>(I), Depth, Q);
  case Instruction::Trunc:
  case Instruction::ZExt:
  case Instruction::SExt: {
    KnownBits A = Op(0);
    if (A.getBitWidth() == 0 || W == 0)
      return Nothing;
    if (I->getOpcode() == Instruction::Trunc)
      return A.getBitWidth() >= W ? A.trunc(W) : Nothing;
    if (A.getBitWidth() > W)
      return Nothing;
    // From i8 to i32, zext makes bits 8 to 31 known zero, while sext makes them known only if the
    // sign bit is.
    return I->getOpcode() == Instruction::ZExt ? A.zext(W) : A.sext(W);
  }
  case Instruction::PHI:
    return computeKnownBitsFromPHI(cast<VPPHINode>(I), Depth, Q);
  case VPInstruction::InductionInit: {
    auto *Init = cast<VPInductionInit>(I);
    if (!Init->getStartVal())
      return Nothing;
    KnownBits A = Op(0);
    return A.getBitWidth() == W ? A : Nothing;
  }
  // The step's bits pass through unscaled; computeKnownBitsFromPHI applies the factor VF itself.
  case VPInstruction::InductionInitStep: {
    KnownBits A = Op(0);
    return A.getBitWidth() == W ? A : Nothing;
  }
  // Unknown here is not final: the caller may still add low zero bits from an alignment
  // assumption.
  default:
    return Nothing;
  }
}

KnownBits computeKnownBits(const VPValue *V, unsigned Depth, const Query &Q,
                           const VPlan *Plan) {
  unsigned W = widthOf(V, Q);
  // Constants come before the depth test, so they stay exact however deep they are found.
  if (auto *C = dyn_cast<VPConstant>(V)) {
    if (auto *CI = dyn_cast<ConstantInt>(C->getConstant()))
      return KnownBits::makeConstant(CI->getValue());
    if (isa<ConstantPointerNull>(C->getConstant()))
      return KnownBits::makeConstant(APInt(W, 0));
  }
  KnownBits Known(W);
  if (Depth >= MaxDepth || W == 0)
    return Known;
  unsigned D = Depth + 1;
  if (isa<VPExternalDef>(V)) {
    if (VPlanValueTracking::UseUnderlyingValues && V->getUnderlyingValue()) {
      // Passing D makes LLVM's walk continue from the depth already used rather than start afresh.
      Known = llvm::computeKnownBits(
          V->getUnderlyingValue(), Q.DL, llvmAssumptions(Q),
          VPlanValueTracking::tryToGetUnderlyingInst(Q.CtxI), Q.DT, true, D);
    }
  } else if (auto *I = dyn_cast<VPInstruction>(V)) {
    Known = computeKnownBitsFromInst(I, D, Q);
  } else if (auto *LiveIn = dyn_cast<VPLiveInValue>(V)) {
    // Needs a plan to map the merge id back to the original value. The GEP and phi helpers pass
    // null, so a live-in they ask about directly gets no bits from IR.
    if (Plan && VPlanValueTracking::UseUnderlyingValues)
      if (VPValue *Orig = Plan->getExternals().getOriginalIncomingValue(
              LiveIn->getMergeId()))
        if (Value *UV = Orig->getUnderlyingValue())
          Known = llvm::computeKnownBits(UV, Q.DL, nullptr, nullptr, nullptr, true, D);
  }
  // Callers compare and combine widths, so an answer of another width is dropped rather than
  // converted.
  if (Known.getBitWidth() != W)
    Known = KnownBits(W);
  computeKnownBitsFromAssume(V, Known, Q);
  return Known;
}

} // namespace

// DL must be set, as it is dereferenced. The walk starts without a plan, so a live-in passed here
// directly can gain bits only from assumptions.
KnownBits VPlanValueTracking::getKnownBits(const VPValue *V,
                                           const VPInstruction *CtxI,
                                           unsigned VF) const {
  Query Q{*DL, AC, VPDT, DT, CtxI, VF};
  return computeKnownBits(V, 0, Q, nullptr);
}

KnownBits VPlanValueTrackingLLVM::getKnownBits(VPlanSCEV *Expr,
                                               const VPInstruction *CtxI) {
  return getKnownBitsImpl(VPlanScalarEvolutionLLVM::toSCEV(Expr),
                          tryToGetUnderlyingInst(CtxI));
}

// Recurses without a depth limit, since scalar-evolution expressions contain no cycles. A null
// expression gives a zero-width result. For 8 * x + 4 with x unknown, the product has three
// trailing zeros and the sum's low three bits are 100.
KnownBits VPlanValueTrackingLLVM::getKnownBitsImpl(const SCEV *S,
                                                   const Instruction *CtxI) const {
  if (!S)
    return KnownBits(0);
  unsigned W = DL->getTypeSizeInBits(S->getType()).getFixedValue();
  if (auto *C = dyn_cast<SCEVConstant>(S))
    return KnownBits::makeConstant(C->getAPInt());
  if (auto *Add = dyn_cast<SCEVAddExpr>(S)) {
    KnownBits Sum = KnownBits::makeConstant(APInt(W, 0));
    for (const SCEV *Op : Add->operands()) {
      KnownBits K = getKnownBitsImpl(Op, CtxI);
      if (K.getBitWidth() != W)
        return KnownBits(W);
      Sum = KnownBits::computeForAddSub(true, Add->hasNoSignedWrap(), false, Sum, K);
    }
    return Sum;
  }
  if (auto *Mul = dyn_cast<SCEVMulExpr>(S)) {
    // Trailing zeros of factors add up, and nothing else about the product is kept. The sum can
    // exceed the width, for example with two zero-valued factors, hence the clamp below.
    unsigned TZ = 0;
    for (const SCEV *Op : Mul->operands()) {
      KnownBits K = getKnownBitsImpl(Op, CtxI);
      TZ += K.getBitWidth() ? K.countMinTrailingZeros() : 0;
    }
    KnownBits K(W);
    K.Zero.setLowBits(std::min(W, TZ));
    return K;
  }
  if (auto *Cast = dyn_cast<SCEVPtrToIntExpr>(S)) {
    KnownBits K = getKnownBitsImpl(Cast->getOperand(), CtxI);
    return K.getBitWidth() == W ? K : KnownBits(W);
  }
  // The point where the expression meets IR: LLVM analyses the value itself, with the context,
  // dominator tree and any assumption cache.
  if (auto *U = dyn_cast<SCEVUnknown>(S)) {
    KnownBits K = llvm::computeKnownBits(
        U->getValue(), *DL, AC ? AC->getAssumptionCache() : nullptr, CtxI, DT);
    return K.getBitWidth() == W ? K : KnownBits(W);
  }
  // Remaining kinds of expression, such as recurrences and extensions, are reported as unknown at
  // the right width.
  return KnownBits(W);
}

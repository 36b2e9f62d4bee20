//===- HLLoopQueries.cpp - Trip counts, zero-trip tests and pragmas -------===//
//
// How often a loop runs and what its loop ID asks for. Counts are computed
// in the IV's width with checked arithmetic; a count that cannot be proven
// is not claimed.
//
//===----------------------------------------------------------------------===//

#include "CanonExprUtils.h"
#include "DDRefUtils.h"
#include "HLLoop.h"
#include "HLNodeUtils.h"
#include "HLNodeUtilsOptions.h"

#include <llvm/IR/Constants.h>
#include <llvm/IR/Metadata.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/MathExtras.h>

using namespace llvm;
using namespace llvm::loopopt;

static cl::opt<bool> AssumeIVDepInnermostLoop("hir-assume-ivdep-innermost-loop", cl::init(false),
                                              cl::Hidden,
                                              cl::desc("Assumes IVDEP is on for innermost loop"));
// Only one half of the permission: canNormalize also needs the caller's own flag before it relies
// on an explicit lower bound instruction.
cl::opt<bool> llvm::loopopt::AllowExplicitLowerBound(
    "hir-loop-normalize-allow-explicit-lower-bound", cl::init(true), cl::Hidden,
    cl::desc("Allow creation of explicit lower bound instruction when normalizing the loop"));
// Used when hasLikelySmallTripCount is called with threshold 0.
static cl::opt<unsigned> SmallTripCountThreshold(
    "hir-loop-small-trip-count-threshold", cl::init(16), cl::Hidden,
    cl::desc("Threshold for what should be considered small as the tripcount of loop."));

namespace {

const char *const UnrollEnable = "llvm.loop.unroll.enable";
const char *const UnrollDisable = "llvm.loop.unroll.disable";
const char *const UnrollRuntimeDisable = "llvm.loop.unroll.runtime.disable";
const char *const UnrollFull = "llvm.loop.unroll.full";
const char *const UnrollCount = "llvm.loop.unroll.count";
const char *const UnrollAndJamEnable = "llvm.loop.unroll_and_jam.enable";
const char *const UnrollAndJamDisable = "llvm.loop.unroll_and_jam.disable";
const char *const UnrollAndJamCount = "llvm.loop.unroll_and_jam.count";
const char *const VectorizeEnable = "llvm.loop.vectorize.enable";
const char *const VectorizeWidth = "llvm.loop.vectorize.width";
const char *const InterleaveCount = "llvm.loop.interleave.count";
const char *const IVDepLoop = "llvm.loop.vectorize.ivdep_loop";
const char *const IVDepBack = "llvm.loop.vectorize.ivdep_back";
const char *const FusionDisable = "llvm.loop.fusion.disable";
const char *const LoopCountMinimum = "llvm.loop.zemyx.loopcount_minimum";
const char *const LoopCountMaximum = "llvm.loop.zemyx.loopcount_maximum";
const char *const LoopCountAverage = "llvm.loop.zemyx.loopcount_average";

/// The integer operand 1 of a property node.
const ConstantInt *propertyValue(const MDNode *MD) {
  // Operand 0 is the property's name, so a bare property such as the unroll disable one has no
  // value and yields null.
  if (!MD || MD->getNumOperands() < 2)
    return nullptr;
  return mdconst::dyn_extract_or_null<ConstantInt>(MD->getOperand(1));
}

/// The low 32 bits of the property's value.
std::optional<unsigned> lowValue(const MDNode *MD) {
  // Masking first lets a 64-bit constant pass, but drops its high part: 2^32 + 1 reads as 1.
  if (const ConstantInt *C = propertyValue(MD))
    return unsigned(C->getValue().getLoBits(32).getZExtValue());
  return std::nullopt;
}

// Returns 0 for a missing or non-integer IV type, which isConstTripLoop takes as "no constant
// count".
unsigned ivBits(const HLLoop &L) {
  Type *Ty = L.getIVType();
  return Ty && Ty->isIntegerTy() ? Ty->getIntegerBitWidth() : 0;
}

// Reads the low `Bits` bits as a signed number. With 8 bits, 200 has its top bit set and becomes
// 200 - 256 = -56. `Bits` must not be 0, and 64 returns early because a shift by 64 is undefined.
int64_t wrapSigned(int64_t V, unsigned Bits) {
  if (Bits >= 64)
    return V;
  uint64_t Mask = (uint64_t(1) << Bits) - 1;
  uint64_t U = uint64_t(V) & Mask;
  return (U >> (Bits - 1)) ? int64_t(U | ~Mask) : int64_t(U);
}

// The unsigned reading of the same bits: -1 in 8 bits is 255.
uint64_t wrapUnsigned(int64_t V, unsigned Bits) {
  return Bits >= 64 ? uint64_t(V) : uint64_t(V) & ((uint64_t(1) << Bits) - 1);
}

/// The positive constant step of a counted loop.
std::optional<int64_t> positiveStep(const HLLoop &L) {
  const RegDDRef *S = L.getStrideDDRef();
  int64_t V;
  // The memory test comes before the expression is fetched, and `V` is compared only after
  // isIntConstant has filled it in.
  if (!S || S->isMemRef() || !S->getSingleCanonExpr()->isIntConstant(&V) || V <= 0)
    return std::nullopt;
  return V;
}

} // namespace

// Computes (upper - lower) / stride + 1, either from two constant bounds or from symbolic bounds a
// constant distance apart. `TripCount` is written only when the result is true.
bool HLLoop::isConstTripLoop(uint64_t *TripCount, bool) const {
  if (IsUnknown)
    return false;
  unsigned Bits = ivBits(*this);
  std::optional<int64_t> Step = positiveStep(*this);
  const RegDDRef *LowerRef = getLowerDDRef(), *UpperRef = getUpperDDRef();
  // The arithmetic below uses 64-bit integers, so wider IVs are declined. Rejecting width 0 here
  // also protects the wrap helpers' shifts.
  if (Bits == 0 || Bits > 64 || !Step || !LowerRef || !UpperRef || LowerRef->isMemRef() ||
      UpperRef->isMemRef())
    return false;
  const CanonExpr *Lower = LowerRef->getSingleCanonExpr();
  const CanonExpr *Upper = UpperRef->getSingleCanonExpr();
  // The distance as the IV's comparison sees it: signed without signed
  // wrap, unsigned otherwise.
  uint64_t Distance = 0;
  bool NoIteration = false;
  int64_t L, U;
  if (Lower->isIntConstant(&L) && Upper->isIntConstant(&U) && !Lower->hasCast() &&
      !Upper->hasCast()) {
    // Both readings are needed because the constants are only meaningful in the IV's width. For an
    // 8-bit IV, bounds 0 and 255 read as 0 and -1 signed, but as 0 and 255 unsigned.
    int64_t SL = wrapSigned(L, Bits), SU = wrapSigned(U, Bits);
    uint64_t UL = wrapUnsigned(L, Bits), UU = wrapUnsigned(U, Bits);
    int64_t D;
    // Can only happen for IVs close to 64 bits wide, for example with a large positive upper and a
    // large negative lower bound.
    if (SubOverflow(SU, SL, D))
      return false;
    // Without the no-signed-wrap flag both orders must agree. Bounds -1 and 1 in 8 bits give D =
    // 2, yet unsigned they are 255 and 1, so no count is claimed.
    if (D < 0) {
      if (!IsNSW)
        return false;
      NoIteration = true;
    } else if (!IsNSW && UU < UL) {
      // Signed and unsigned comparisons disagree on the order.
      return false;
    } else {
      Distance = uint64_t(D);
    }
  } else {
    // The constant distance holds in the IV's width only for plain sums: a
    // cast widens after the narrow sum may have wrapped, and a truncating
    // division does not keep differences ((n + 4) / 2 - n / 2 is 1 at n = -1).
    int64_t D;
    // Lower n and upper n + 7 are 7 apart whatever n is, so stride 2 gives 7 / 2 + 1 = 4
    // iterations.
    if (Lower->hasCast() || Upper->hasCast() || Lower->getDenominator() != 1 ||
        Upper->getDenominator() != 1 || !CanonExprUtils::getConstDistance(Upper, Lower, &D))
      return false;
    // The largest distance the IV can cover, 255 for 8 bits. The 64-bit case is split off to avoid
    // a shift by the full width.
    uint64_t Limit = Bits >= 64 ? UINT64_MAX : (uint64_t(1) << Bits) - 1;
    if (D < 0) {
      if (!IsNSW)
        return false;
      NoIteration = true;
    } else if (uint64_t(D) > Limit) {
      return false;
    } else {
      Distance = uint64_t(D);
    }
  }
  // The upper bound is inclusive, hence the + 1: DO 0, 9, 3 visits 0, 3, 6 and 9, and 9 / 3 + 1 =
  // 4. `Distance` comes from a non-negative signed value, so the addition cannot overflow. An
  // empty loop needs its own case, as distance 0 means one iteration.
  uint64_t Count = NoIteration ? 0 : Distance / uint64_t(*Step) + 1;
  if (TripCount)
    *TripCount = Count;
  return true;
}

// Builds (U - L) / S + 1 as one fraction by adding the whole denominator to the numerator's
// constant. The bounds themselves are never changed, since the work is done on a new expression.
CanonExpr *HLLoop::getTripCountCanonExpr() const {
  std::optional<int64_t> Step = positiveStep(*this);
  const RegDDRef *LowerRef = getLowerDDRef(), *UpperRef = getUpperDDRef();
  if (IsUnknown || !Step || !LowerRef || !UpperRef || LowerRef->isMemRef() ||
      UpperRef->isMemRef())
    return nullptr;
  const CanonExpr *Upper = UpperRef->getSingleCanonExpr();
  CanonExprUtils &CEU = getCanonExprUtils();
  // Folding the count into a divided bound needs a flooring division: a
  // truncating one gives (n + 2) / 2 = 0 for n / 2 + 1 = 1 at n = -1.
  if ((Upper->getDenominator() != 1 && !Upper->isUnsignedDiv()) ||
      (!isNormalized() && (Upper->getDenominator() != 1 ||
                           LowerRef->getSingleCanonExpr()->getDenominator() != 1)))
    return nullptr;
  // With lower 0 and stride 1 the count is U + 1. For an unsigned U = (n + 3) / 2 the constant
  // becomes 3 + 2 = 5, giving (n + 5) / 2.
  if (isNormalized()) {
    CanonExpr *E = Upper->clone();
    int64_t C;
    if (AddOverflow(E->getConstant(), E->getDenominator(), C)) {
      // The clone is not handed out on failure, so it has to be destroyed here.
      CEU.destroy(E);
      return nullptr;
    }
    E->setConstant(C);
    return E;
  }
  CanonExpr *E = CanonExprUtils::cloneAndSubtract(Upper, LowerRef->getSingleCanonExpr());
  if (!E)
    return nullptr;
  int64_t D, C;
  // For lower 2, upper n and stride 4 the difference is n - 2. The denominator becomes 4 and the
  // constant -2 + 4 = 2, so the count is (n + 2) / 4. Both values are checked before `E` is
  // modified.
  if (MulOverflow(E->getDenominator(), *Step, D) || AddOverflow(E->getConstant(), D, C)) {
    CEU.destroy(E);
    return nullptr;
  }
  E->setDenominator(D);
  E->setConstant(C);
  // Runs last so that it sees the finished fraction.
  E->simplify(true, true, false);
  return E;
}

RegDDRef *HLLoop::getTripCountDDRef(unsigned Level) const {
  CanonExpr *E = getTripCountCanonExpr();
  if (!E)
    return nullptr;
  // A non-null expression implies that the upper reference exists, so its symbase can be read
  // without another test.
  RegDDRef *Ref =
      getDDRefUtils().createScalarRegDDRef(getUpperDDRef()->getSymbase(), E);
  // The count is meant for use outside the loop, hence one level up: 2 for a loop at level 3.
  // Level 0 stays 0 instead of wrapping around.
  unsigned At = Level == NonLinearLevel ? (NestingLevel ? NestingLevel - 1 : 0) : Level;
  // The bounds and stride are passed along because the temps in the new expression come from them.
  Ref->makeConsistent({getLowerDDRef(), getStrideDDRef(), getUpperDDRef()}, At);
  return Ref;
}

bool HLLoop::hasLikelySmallTripCount(unsigned Threshold) const {
  if (Threshold == 0)
    Threshold = SmallTripCountThreshold;
  uint64_t TC;
  if (isConstTripLoop(&TC))
    return TC <= Threshold;
  if (MaxTripCountEstimate >= 1 && MaxTripCountEstimate <= Threshold)
    return true;
  unsigned Avg;
  return getPragmaBasedAverageTripCount(Avg) && Avg <= Threshold;
}

bool HLLoop::hasLikelyTripCountGreaterThan(unsigned N) const {
  if (N == 0)
    return true;
  uint64_t TC;
  // The comparison is strict: a loop of exactly N iterations answers false.
  if (isConstTripLoop(&TC))
    return N < TC;
  unsigned V;
  // `V` is read only after the getter before it succeeded, so sharing it between the two tests is
  // fine.
  return (getPragmaBasedMinimumTripCount(V) && V > N) ||
         (getPragmaBasedAverageTripCount(V) && V > N);
}

bool HLLoop::canNormalize(const CanonExpr *LowerCE, bool AllowExplicitBoundInst) const {
  if (IsUnknown)
    return false;
  // The lower bound can then be copied into an instruction, so the body needs no check.
  if (AllowExplicitLowerBound && AllowExplicitBoundInst)
    return true;
  if (!LowerCE) {
    const RegDDRef *L = getLowerDDRef();
    if (!L || L->isMemRef())
      return false;
    LowerCE = L->getSingleCanonExpr();
  }
  // Such a bound can be added to a body expression without a merge check, which makes the walk
  // unnecessary.
  if (LowerCE->isIntConstant() || LowerCE->canConvertToStandAloneBlobOrConstant())
    return true;
  unsigned Level = NestingLevel;
  if (Level == 0 || Level > MaxLoopNestLevel)
    return false;
  bool OK = true;
  // The cast is there for walkRange only; the callback below just reads.
  auto *Self = const_cast<HLLoop *>(this);
  HLNodeUtils::walkRange(Self, Self->child_begin(), Self->child_end(), [&](HLNode *N) {
    auto *DD = dyn_cast<HLDDNode>(N);
    if (!DD)
      return true;
    // Every reference of every body node must accept the new form, and one failure refuses the
    // loop. Operand slots can be empty, and dimensions are numbered from 1.
    for (const RegDDRef *R : DD->op_ddrefs()) {
      if (!R)
        continue;
      for (unsigned D = 1, E = R->getNumDimensions(); D <= E && OK; ++D) {
        const CanonExpr *CE = R->getDimensionIndex(D);
        // Only expressions that use this loop's IV would be rewritten, so others need not be
        // mergeable with the lower bound.
        if (CE->hasIV(Level) && !CanonExprUtils::mergeable(CE, LowerCE, true))
          OK = false;
        // A moving lower bound or stride of a dimension is not rewritten.
        if (R->isMemRef() &&
            (R->getDimensionLower(D)->hasIV(Level) || R->getDimensionStride(D)->hasIV(Level)))
          OK = false;
      }
      if (OK && R->isMemRef() && R->getBaseCE() && R->getBaseCE()->hasIV(Level))
        OK = false;
    }
    // Once a reference has failed this hands false back to the walk.
    return OK;
  });
  return OK;
}

bool HLLoop::canStripmine(unsigned StripmineSize, bool AllowExplicitBoundInst) const {
  uint64_t TC;
  // A loop that fits in a single strip passes before the checks on level and bounds.
  if (isConstTripLoop(&TC) && TC <= StripmineSize)
    return true;
  // A loop already at the deepest level is refused.
  if (NestingLevel >= MaxLoopNestLevel || NestingLevel == 0 || IsUnknown)
    return false;
  const RegDDRef *L = getLowerDDRef();
  if (!L || L->isMemRef())
    return false;
  CanonExprUtils &CEU = getCanonExprUtils();
  CanonExpr *Scratch = CEU.createCanonExpr(L->getSingleCanonExpr()->getDestType());
  // Models a strip's lower bound: size 64 gives 64 * i. canNormalize is then asked whether the
  // body could take this expression in place of the loop's own lower bound.
  Scratch->addIV(NestingLevel, 0, int64_t(StripmineSize));
  bool OK = canNormalize(Scratch, AllowExplicitBoundInst);
  // The expression served only for the question and must be released on both outcomes.
  CEU.destroy(Scratch);
  return OK;
}

bool HLLoop::isStripmineRequired(unsigned StripmineSize) const {
  uint64_t TC;
  // An unproven count has to be assumed larger than one strip. A count equal to the size needs no
  // strips.
  return !isConstTripLoop(&TC) || TC > StripmineSize;
}

void HLLoop::createZtt(bool, bool IsSigned) {
  if (isConstTripLoop())
    return;
  const RegDDRef *LowerRef = getLowerDDRef(), *UpperRef = getUpperDDRef();
  if (!LowerRef || !UpperRef || LowerRef->isMemRef() || UpperRef->isMemRef())
    return;
  const CanonExpr *Upper = UpperRef->getSingleCanonExpr();
  // Adding the denominator to the constant adds 1 to the value: n / 2 becomes (n + 2) / 2.
  int64_t Plus;
  // Upper + 1 must not wrap in the expression, or the test would skip a
  // loop that runs; an existing Ztt then stays.
  if (AddOverflow(Upper->getConstant(), Upper->getDenominator(), Plus))
    return;
  // Comes after all the early returns, so a declined call leaves the old test attached.
  removeZtt();
  // Clones are used because the originals stay in the loop's bound slots.
  RegDDRef *L = LowerRef->clone(), *U = UpperRef->clone();
  U->getSingleCanonExpr()->setConstant(Plus);
  // Lower < Upper + 1 stands for Lower <= Upper: DO 0, n - 1 gets the test 0 < n.
  HLIf *Z = getHLNodeUtils().createHLIf(
      HLPredicate(IsSigned ? CmpInst::ICMP_SLT : CmpInst::ICMP_ULT), L, U);
  setZtt(Z);
  // setZtt has moved the operands into the loop, so the changed right side is fetched through the
  // loop and not from `Z`.
  getZttPredicateOperandDDRef(Z->pred_begin(), false)->makeConsistent({UpperRef}, NestingLevel);
}

void HLLoop::createZtt(RegDDRef *LHS, CmpInst::Predicate Pred, RegDDRef *RHS, bool) {
  if (isConstTripLoop())
    return;
  // Unlike the other overload, this one does not detach an existing test; the caller must do so
  // first.
  assert(!Ztt && "the loop has a zero-trip test already");
  setZtt(getHLNodeUtils().createHLIf(HLPredicate(Pred), LHS, RHS));
}

bool HLLoop::isKnownZttPredicate(bool *IsTrue) const {
  if (!Ztt)
    return false;
  // The attached test keeps its own operand slots empty, so the callback supplies the operands
  // stored in the loop.
  if (HLNodeUtils::isKnownPredicateRange(
          Ztt->pred_begin(), Ztt->pred_end(), IsTrue,
          [&](const HLPredicate *P, bool IsLHS) { return getZttPredicateOperandDDRef(P, IsLHS); }))
    return true;
  // Reached only when the predicates alone do not decide the outcome.
  return isImpliedByParent(IsTrue);
}

void HLLoop::addInt32LoopMetadata(StringRef Name, unsigned Value) {
  LLVMContext &Ctx = getHLNodeUtils().getContext();
  // The property is a pair of name and i32 value, the shape propertyValue expects. Setting the
  // same name again replaces the earlier value.
  Metadata *Ops[] = {MDString::get(Ctx, Name),
                     ConstantAsMetadata::get(ConstantInt::get(Type::getInt32Ty(Ctx), Value))};
  MDNode *N = MDNode::get(Ctx, Ops);
  addRemoveLoopMetadataImpl(N, "");
}

unsigned HLLoop::getUnrollPragmaCount() const {
  // A missing property and one without an integer value both give 0.
  return lowValue(getLoopStringMetadata(UnrollCount)).value_or(0);
}

unsigned HLLoop::getUnrollAndJamPragmaCount() const {
  return lowValue(getLoopStringMetadata(UnrollAndJamCount)).value_or(0);
}

bool HLLoop::hasGeneralUnrollEnablingPragma() const {
  // A count of 1 asks for no unrolling, so it does not enable anything.
  return getLoopStringMetadata(UnrollEnable) || getUnrollPragmaCount() > 1;
}

bool HLLoop::hasUnrollEnablingPragma() const {
  return hasCompleteUnrollEnablingPragma() || hasGeneralUnrollEnablingPragma();
}

bool HLLoop::hasGeneralUnrollDisablingPragma() const {
  // A request for full unrolling also rules out general unrolling.
  if (getLoopStringMetadata(UnrollDisable) || getLoopStringMetadata(UnrollRuntimeDisable) ||
      getLoopStringMetadata(UnrollFull))
    return true;
  return getLoopStringMetadata(UnrollCount) && getUnrollPragmaCount() == 1;
}

bool HLLoop::hasCompleteUnrollEnablingPragma() const {
  uint64_t TC;
  // Complete unrolling needs a known number of iterations, so even an explicit request is not
  // reported without one.
  if (!isConstTripLoop(&TC))
    return false;
  if (getLoopStringMetadata(UnrollFull))
    return true;
  // The count must cover the whole loop: 8 is enough for 5 iterations, 4 is not.
  if (MDNode *Count = getLoopStringMetadata(UnrollCount))
    return TC <= lowValue(Count).value_or(0);
  // With neither property, only a loop proven to run 0 times qualifies.
  return TC == 0;
}

bool HLLoop::hasCompleteUnrollDisablingPragma() const {
  if (getLoopStringMetadata(UnrollDisable))
    return true;
  MDNode *CountMD = getLoopStringMetadata(UnrollCount);
  unsigned Count = lowValue(CountMD).value_or(0);
  // A count of 0 or without a value expresses no limit.
  if (!CountMD || Count == 0)
    return false;
  uint64_t TC;
  // A count of 4 on a loop of 10 iterations, or on one of unproven length, asks for partial
  // unrolling and so excludes complete unrolling.
  return !isConstTripLoop(&TC) || Count < TC;
}

bool HLLoop::hasUnrollAndJamEnablingPragma() const {
  return getLoopStringMetadata(UnrollAndJamEnable) || getUnrollAndJamPragmaCount() > 1;
}

bool HLLoop::hasUnrollAndJamDisablingPragma() const {
  // As with plain unrolling, a count of 1 means the transformation is unwanted.
  return getLoopStringMetadata(UnrollAndJamDisable) ||
         (getLoopStringMetadata(UnrollAndJamCount) && getUnrollAndJamPragmaCount() == 1);
}

bool HLLoop::hasVectorizeDisablingPragma() const {
  // Both tests read the full value, not its low 32 bits.
  const ConstantInt *Width = propertyValue(getLoopStringMetadata(VectorizeWidth));
  // A width of 2^32 + 1 would look like 1 in its low 32 bits and wrongly disable vectorization. A
  // property without an integer gives null and disables nothing.
  const ConstantInt *Enable = propertyValue(getLoopStringMetadata(VectorizeEnable));
  return (Width && Width->isOne()) || (Enable && Enable->isZero());
}

bool HLLoop::hasVectorizeEnablingPragma() const {
  MDNode *Width = getLoopStringMetadata(VectorizeWidth);
  MDNode *Enable = getLoopStringMetadata(VectorizeEnable);
  return (Width || Enable) && !hasVectorizeDisablingPragma();
}

bool HLLoop::hasVectorizeIVDepPragma() const {
  if (getLoopStringMetadata(IVDepLoop) || getLoopStringMetadata(IVDepBack))
    return true;
  // The option covers innermost loops only; an outer loop needs its own property.
  return AssumeIVDepInnermostLoop && IsInnermost;
}

bool HLLoop::hasFusionDisablingPragma() const { return getLoopStringMetadata(FusionDisable); }

void HLLoop::markDoNotUnroll() {
  // The enabling properties go first, so that the loop ID does not ask for both unrolling and no
  // unrolling.
  addRemoveLoopMetadataImpl({}, UnrollEnable);
  addRemoveLoopMetadataImpl({}, UnrollCount);
  LLVMContext &Ctx = getHLNodeUtils().getContext();
  addRemoveLoopMetadataImpl(MDNode::get(Ctx, MDString::get(Ctx, UnrollDisable)), "");
}

void HLLoop::markDoNotUnrollAndJam() {
  // Same order as in markDoNotUnroll, for the unroll-and-jam names.
  addRemoveLoopMetadataImpl({}, UnrollAndJamEnable);
  addRemoveLoopMetadataImpl({}, UnrollAndJamCount);
  LLVMContext &Ctx = getHLNodeUtils().getContext();
  addRemoveLoopMetadataImpl(MDNode::get(Ctx, MDString::get(Ctx, UnrollAndJamDisable)), "");
}

void HLLoop::markDoNotVectorize() {
  // Width 1 is what hasVectorizeDisablingPragma recognises, and it replaces a width set earlier.
  addInt32LoopMetadata(VectorizeWidth, 1);
  addInt32LoopMetadata(InterleaveCount, 1);
}

void HLLoop::markIVDepBack() {
  LLVMContext &Ctx = getHLNodeUtils().getContext();
  addRemoveLoopMetadataImpl(MDNode::get(Ctx, MDString::get(Ctx, IVDepBack)), "");
}

void HLLoop::setPragmaBasedMinimumTripCount(unsigned N) {
  addInt32LoopMetadata(LoopCountMinimum, N);
}
void HLLoop::setPragmaBasedMaximumTripCount(unsigned N) {
  addInt32LoopMetadata(LoopCountMaximum, N);
}
void HLLoop::setPragmaBasedAverageTripCount(unsigned N) {
  addInt32LoopMetadata(LoopCountAverage, N);
}

// `N` keeps its old value when the property is missing or has no integer, so callers must test the
// result first.
static bool getPragmaCount(const HLLoop &L, StringRef Name, unsigned &N) {
  MDNode *MD = L.getLoopStringMetadata(Name);
  if (!MD)
    return false;
  std::optional<unsigned> V = lowValue(MD);
  if (!V)
    return false;
  N = *V;
  return true;
}

bool HLLoop::getPragmaBasedMinimumTripCount(unsigned &N) const {
  return getPragmaCount(*this, LoopCountMinimum, N);
}
bool HLLoop::getPragmaBasedMaximumTripCount(unsigned &N) const {
  return getPragmaCount(*this, LoopCountMaximum, N);
}
bool HLLoop::getPragmaBasedAverageTripCount(unsigned &N) const {
  return getPragmaCount(*this, LoopCountAverage, N);
}

void HLLoop::dividePragmaBasedTripCount(unsigned Factor) {
  if (Factor == 0)
    return;
  unsigned N;
  // Each count is rounded down and written back under its own name. With factor 4, 10 becomes 2,
  // and 3 becomes a stored 0, not a removed property.
  if (getPragmaBasedMinimumTripCount(N))
    setPragmaBasedMinimumTripCount(N / Factor);
  if (getPragmaBasedMaximumTripCount(N))
    setPragmaBasedMaximumTripCount(N / Factor);
  if (getPragmaBasedAverageTripCount(N))
    setPragmaBasedAverageTripCount(N / Factor);
}

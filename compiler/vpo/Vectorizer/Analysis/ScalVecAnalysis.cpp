//===- ScalVecAnalysis.cpp - Scalar or vector code per instruction --------===//

#include "Vectorizer/Analysis/ScalVecAnalysis.h"

#include "Vectorizer/Analysis/CallVecDecisions.h"
#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/VPLoopEntityInstructions.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructionUtils.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"
#include "Vectorizer/VPlan/VPlanCFG.h"

#include "llvm/ADT/PostOrderIterator.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/Analysis/VectorUtils.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Support/CommandLine.h"

#include <iterator>
#include <type_traits>

namespace llvm {
namespace vpo {

/// When on, predicated divergent integer divisions by a divisor that may
/// trap are blended with a safe divisor instead of serialised.
cl::opt<bool> EnableBlendWithSafeValue(
    "vplan-enable-blend-with-safe-value", cl::init(true), cl::Hidden,
    cl::desc("Enable blend with safe value for specific operations."));

ScalVecAnalysisBase::~ScalVecAnalysisBase() = default;

// A plan's records are written once per instruction and dropped with the
// analysis: small, and with nothing to destroy one by one.
static_assert(sizeof(ScalVecAnalysisBase::VPInstSVABits) == 16 &&
                  std::is_trivially_destructible_v<ScalVecAnalysisBase::VPInstSVABits>,
              "records are 16 plain bytes");

namespace {

using SVA = ScalVecAnalysisBase;

/// One row of the fixed per-opcode rules.
struct SVARule {
  // Kept in the row so that findRule can check that the row it reached by position belongs to the
  // opcode it was asked about.
  unsigned Opcode;
  // Code forms of the instruction itself, one letter per form: F for the first lane's scalar, L
  // for the last lane's scalar, V for vector code. Several letters ask for several forms at once.
  const char *InstBits;
  // Forms in which the result is handed to users. When this sets no bit, getReturnValueBits
  // answers with the instruction's own bits instead.
  const char *RetValBits;
  // Pattern for the operand slots from slot 0 up: a letter sets that slot, '-' leaves it alone, a
  // letter followed by '*' sets every slot that remains, and '|' with a letter names the last
  // slot. applyTableRule reads it.
  const char *OperandBits;
};

/// The rules of the plan opcodes, in opcode order; an opcode of the
/// generic rule has no InstBits.
constexpr SVARule SVARules[] = {
#define VPLAN_OPCODE(Number, Enumerator, Class, OperatorKind, SideEffects, SVAInstBits,        \
                     SVARetValBits, SVAOperandBits)                                            \
  {VPInstruction::Enumerator, SVAInstBits, SVARetValBits, SVAOperandBits},
#include "Vectorizer/VPlan/VPInstructionOpcodes.def"
};
// The row is found by subtracting FirstPlanOpcode, so a missing or extra row would shift the rules
// of the opcodes after it. This checks the number of rows; the assertion in findRule checks their
// order.
static_assert(std::size(SVARules) ==
                  VPInstruction::LastPlanOpcode - VPInstruction::FirstPlanOpcode + 1,
              "one row per plan opcode");

// Null means that no table rule applies: the opcode lies outside the plan's own range, or its row
// is left to the generic rule. computeSpecialInstruction then answers false and compute falls back
// on setInstAndOperandBits.
const SVARule *findRule(unsigned Opcode) {
  if (Opcode < VPInstruction::FirstPlanOpcode || Opcode > VPInstruction::LastPlanOpcode)
    return nullptr;
  const SVARule &R = SVARules[Opcode - VPInstruction::FirstPlanOpcode];
  assert(R.Opcode == Opcode && "the opcode table has every plan opcode in order");
  return *R.InstBits ? &R : nullptr;
}

// Without assertions any letter other than F and L reads as Vector, so a '-' must be filtered out
// before it gets here.
unsigned kindOfLetter(char C) {
  switch (C) {
  case 'F':
    return SVA::FirstScalar;
  case 'L':
    return SVA::LastScalar;
  default:
    assert(C == 'V' && "code forms are F, L and V");
    return SVA::Vector;
  }
}

SVABits bitsOfString(const char *S) {
  SVABits B;
  for (; *S; ++S)
    B.set(kindOfLetter(*S));
  return B;
}

SVABits singleBit(unsigned Kind) {
  SVABits B;
  B.set(Kind);
  return B;
}

/// The first operand slot of `I` that holds `V`.
unsigned firstSlotOf(const VPInstruction *I, const VPValue *V) {
  // A value held in several slots is reported at its lowest one. When the value is absent the
  // result is the operand count, which setSVAKindForOperand ignores as out of range.
  for (unsigned K = 0, E = I->getNumOperands(); K != E; ++K)
    if (I->getOperand(K) == V)
      return K;
  return I->getNumOperands();
}

/// How many instructions ahead of the walk the data outside the plan's
/// records is asked for: far enough to hide a memory access behind the
/// work on the instructions in between.
constexpr unsigned SideDataPrefetchDistance = 8;

/// Asks for what the rules read of `I` outside its record: its user list,
/// which lies on the heap once it outgrows the record, and the instruction
/// it was imported from (a load's or store's atomicity). The records
/// themselves lie in the walk's order and are asked for by it.
void prefetchSideData(const VPInstruction &I) {
  // Prefetches are hints: they change no result and may be dropped or moved without touching the
  // analysis.
  if (I.getNumUsers())
    __builtin_prefetch(I.users().data());
  if (const Value *V = I.getUnderlyingValue())
    __builtin_prefetch(V);
}

// Looks at the block alone, not at the opcode, so the caller must already know that the
// instruction is a phi. A block outside every loop, or a plan without loop info, gives false.
bool isLoopHeaderPhi(const VPInstruction *I, const VPLoopInfo *LI) {
  if (!LI)
    return false;
  const VPBasicBlock *BB = I->getParent();
  const VPLoop *L = LI->getLoopFor(BB);
  return L && L->getHeader() == BB;
}

} // namespace

// --- Scalar plans -----------------------------------------------------------

ScalVecAnalysisScalar::ScalVecAnalysisScalar() : ScalVecAnalysisBase(ScalarKind) {
  Shared.InstBits.set(FirstScalar);
}

// Every instruction gets the same record, in which the instruction and all operands are first-lane
// scalars. The operand list grows to the largest count asked for so far and never shrinks: after
// an instruction with five operands, one with three still sees five entries. Callers must
// therefore take the operand count from the instruction and not from the record.
const ScalVecAnalysisBase::VPInstSVABits *
ScalVecAnalysisScalar::getInstructionBits(const VPInstruction *I) {
  unsigned N = I->getNumOperands();
  if (Shared.OperandBits.size() < N) {
    // The outside storage must have its final size before assign takes its address, because resize
    // may move it.
    if (N > SVAOperandBits::InlineCount)
      LongOperandBits.resize(N);
    Shared.OperandBits.assign(N, LongOperandBits.data(), singleBit(FirstScalar));
  }
  return &Shared;
}

// --- Records and queries ----------------------------------------------------

ScalVecAnalysis::VPInstSVABits &ScalVecAnalysis::getOrCreateRecord(const VPInstruction *I) {
  // The rules set several bits of one instruction in a row. The entry
  // stays where it is until the next insertion, which replaces the memo.
  if (I == LastInst)
    return *LastRecord;
  // An insertion may move the other records (an instruction numbered after
  // the table was sized), never this one before the next insertion.
  auto [R, Inserted] = SVABitsMap.insert(I);
  if (Inserted) {
    // The operand count is fixed here, when the record is made. Operands added to the instruction
    // later have no bits, which is why readers and writers elsewhere test the slot against the
    // record's size.
    unsigned N = I->getNumOperands();
    SVABits *Outside = nullptr;
    if (N > SVAOperandBits::InlineCount) {
      // One separate array per long instruction keeps its address when the owning vector grows or
      // the map moves the record, so the pointer held in the record stays good until clear.
      LongOperandBits.push_back(std::make_unique<SVABits[]>(N));
      Outside = LongOperandBits.back().get();
    }
    R->OperandBits.assign(N, Outside);
  }
  LastInst = I;
  LastRecord = R;
  return *R;
}

const ScalVecAnalysis::VPInstSVABits *ScalVecAnalysis::findRecord(const VPInstruction *I) const {
  return SVABitsMap.find(I);
}

const ScalVecAnalysis::VPInstSVABits *ScalVecAnalysis::getInstructionBits(const VPInstruction *I) {
  return findRecord(I);
}

SVABits ScalVecAnalysis::getInstBits(const VPInstruction *I) const {
  const VPInstSVABits *R = findRecord(I);
  return R ? R->InstBits : SVABits();
}

// An instruction without a record and a slot past the recorded ones both read as having no bits.
SVABits ScalVecAnalysis::getOperandBits(const VPInstruction *I, unsigned OpIdx) const {
  const VPInstSVABits *R = findRecord(I);
  return R && OpIdx < R->OperandBits.size() ? R->OperandBits[OpIdx] : SVABits();
}

// The result normally has the instruction's own forms. A rule sets separate bits when they differ:
// a ReductionFinal runs as vector code but hands out a first-lane scalar, so this gives F while
// getInstBits gives V.
SVABits ScalVecAnalysis::getReturnValueBits(const VPInstruction *I) const {
  const VPInstSVABits *R = findRecord(I);
  if (!R)
    return SVABits();
  return R->RetValBits.any() ? R->RetValBits : R->InstBits;
}

bool ScalVecAnalysis::instNeedsVectorCode(const VPInstruction *I) const {
  return getInstBits(I).test(Vector);
}
bool ScalVecAnalysis::instNeedsFirstScalarCode(const VPInstruction *I) const {
  return getInstBits(I).test(FirstScalar);
}
bool ScalVecAnalysis::instNeedsLastScalarCode(const VPInstruction *I) const {
  return getInstBits(I).test(LastScalar);
}
bool ScalVecAnalysis::operandNeedsVectorCode(const VPInstruction *I, unsigned OpIdx) const {
  return getOperandBits(I, OpIdx).test(Vector);
}
bool ScalVecAnalysis::operandNeedsFirstScalarCode(const VPInstruction *I,
                                                  unsigned OpIdx) const {
  return getOperandBits(I, OpIdx).test(FirstScalar);
}
bool ScalVecAnalysis::operandNeedsLastScalarCode(const VPInstruction *I,
                                                 unsigned OpIdx) const {
  return getOperandBits(I, OpIdx).test(LastScalar);
}
bool ScalVecAnalysis::retValNeedsVectorCode(const VPInstruction *I) const {
  return getReturnValueBits(I).test(Vector);
}
bool ScalVecAnalysis::retValNeedsFirstScalarCode(const VPInstruction *I) const {
  return getReturnValueBits(I).test(FirstScalar);
}
bool ScalVecAnalysis::retValNeedsLastScalarCode(const VPInstruction *I) const {
  return getReturnValueBits(I).test(LastScalar);
}

// The set may hold an instruction that gained vector code when a header phi's demand was
// propagated later. Testing the vector bit first keeps such a stale entry from asking for a
// broadcast of a value that already has a vector form.
bool ScalVecAnalysis::instNeedsBroadcast(const VPInstruction *I) const {
  return !instNeedsVectorCode(I) && BroadcastInsts.contains(I);
}

bool ScalVecAnalysis::instNeedsVectorCodeViaBcast(const VPInstruction *I) const {
  return instNeedsFirstScalarCode(I) && VecViaBcastInsts.contains(I);
}

// Tests every slot that holds the value, since one user may take it in two forms, for example as a
// scalar address and as a vector of stored values. Users that are not plan instructions have no
// bits and are passed over.
bool ScalVecAnalysis::checkSVAForInstUseSites(const VPInstruction *I,
                                              function_ref<bool(SVABits)> Pred) const {
  for (const VPUser *U : I->users()) {
    auto *UI = dyn_cast<VPInstruction>(U);
    if (!UI)
      continue;
    for (unsigned K = 0, E = UI->getNumOperands(); K != E; ++K)
      if (UI->getOperand(K) == I && Pred(getOperandBits(UI, K)))
        return true;
  }
  return false;
}

// An extraction is needed when some use reads the first lane's scalar but neither the instruction
// nor its result provides one. The result is tested as well because a ReductionFinal has vector
// code and yet returns a scalar, from which there is nothing to extract.
bool ScalVecAnalysis::instNeedsExtractFromFirstActiveLane(const VPInstruction *I) const {
  if (instNeedsFirstScalarCode(I) || getReturnValueBits(I).test(FirstScalar))
    return false;
  return checkSVAForInstUseSites(I, [](SVABits B) { return B.test(FirstScalar); });
}

bool ScalVecAnalysis::instNeedsExtractFromLastActiveLane(const VPInstruction *I) const {
  if (instNeedsLastScalarCode(I))
    return false;
  return checkSVAForInstUseSites(I, [](SVABits B) { return B.test(LastScalar); });
}

// A serialised user runs once per lane and so reads this value lane by lane, whatever its operand
// bits say. The answer depends on SerializedInsts and therefore on the VF.
bool ScalVecAnalysis::instNeedsExtractFromAllLanes(const VPInstruction *I) const {
  for (const VPUser *U : I->users())
    if (auto *UI = dyn_cast<VPInstruction>(U))
      if (SerializedInsts.contains(UI))
        return true;
  return false;
}

// --- Setting bits -----------------------------------------------------------

void ScalVecAnalysis::setSVAKindForInst(const VPInstruction *I, unsigned Kind) {
  getOrCreateRecord(I).InstBits.set(Kind);
}

void ScalVecAnalysis::setSVAKindForReturnValue(const VPInstruction *I, unsigned Kind) {
  getOrCreateRecord(I).RetValBits.set(Kind);
}

// A slot outside the record is ignored, so callers may pass what firstSlotOf returns without
// testing it.
void ScalVecAnalysis::setSVAKindForOperand(const VPInstruction *I, unsigned OpIdx,
                                           unsigned Kind) {
  VPInstSVABits &R = getOrCreateRecord(I);
  if (OpIdx < R.OperandBits.size())
    R.OperandBits[OpIdx].set(Kind);
}

void ScalVecAnalysis::setSVAKindForAllOperands(const VPInstruction *I, unsigned Kind) {
  for (SVABits &B : getOrCreateRecord(I).OperandBits)
    B.set(Kind);
}

void ScalVecAnalysis::setBitsForAllOperands(const VPInstruction *I, SVABits Bits) {
  for (SVABits &B : getOrCreateRecord(I).OperandBits)
    B |= Bits;
}

// Without a divergence analysis every instruction counts as uniform.
bool ScalVecAnalysis::isDivergent(const VPInstruction *I) const {
  const DivergenceAnalysisBase *DA = Plan->getVPlanDA();
  return DA && DA->isDivergent(*I);
}

void ScalVecAnalysis::handleDivergentIndexInstOperands(const VPInstruction *I) {
  const DivergenceAnalysisBase *DA = Plan->getVPlanDA();
  for (unsigned K = 0, E = I->getNumOperands(); K != E; ++K)
    setSVAKindForOperand(I, K,
                         DA && DA->isDivergent(*I->getOperand(K)) ? Vector : FirstScalar);
}

// Collects the forms in which users read this value, from the operand bits already recorded for
// them. The result is complete only once the users have been visited, which the bottom-up walk in
// compute arranges except around loop back edges. A use by the instruction itself is left out,
// because it would only repeat what was decided before.
SVABits ScalVecAnalysis::getDemand(const VPInstruction *I) const {
  SVABits D;
  for (const VPUser *U : I->users()) {
    auto *UI = dyn_cast<VPInstruction>(U);
    if (!UI || UI == I)
      continue;
    const VPInstSVABits *R = findRecord(UI);
    if (!R)
      continue;
    for (unsigned K = 0, E = UI->getNumOperands(); K != E && K < R->OperandBits.size(); ++K)
      if (UI->getOperand(K) == I)
        D |= R->OperandBits[K];
  }
  return D;
}

// --- The rules ----------------------------------------------------------------

void ScalVecAnalysis::setInstAndOperandBits(const VPInstruction *I, bool AddressHandling) {
  const DivergenceAnalysisBase *DA = Plan->getVPlanDA();
  bool IsDivergentIndexAddress = false;
  if (AddressHandling && DA) {
    if (I->getOpcode() == Instruction::GetElementPtr) {
      for (unsigned K = 1, E = I->getNumOperands(); K < E && !IsDivergentIndexAddress; ++K)
        IsDivergentIndexAddress = DA->isDivergent(*I->getOperand(K));
    } else if (auto *Sub = dyn_cast<VPSubscriptInst>(I)) {
      unsigned N = I->getNumOperands();
      for (unsigned D = 0, E = Sub->getNumDimensions(); D != E && !IsDivergentIndexAddress;
           ++D) {
        // The tested operands lie three slots apart, counted from the end: with seven operands and
        // two dimensions they are slots 6 and 3. The test keeps the slot at 1 or above, so slot 0
        // is never taken for an index and the unsigned subtraction cannot wrap.
        if (N < 1 + 3 * D + 1)
          break;
        IsDivergentIndexAddress = DA->isDivergent(*I->getOperand(N - 1 - 3 * D));
      }
    }
  }

  SVABits D = getDemand(I);
  bool Divergent = isDivergent(I);
  if (D.any()) {
    if (Divergent) {
      VPInstSVABits &R = getOrCreateRecord(I);
      // No instruction bits but a record that exists means a first visit, or a recomputation after
      // backPropagateSVABitsForRecurrentPHI cleared them. Operand bits from the earlier round must
      // go too, or the operands would keep a demand that no longer holds.
      if (R.InstBits.none()) {
        R.InstBits.clear();
        for (SVABits &B : R.OperandBits)
          B.clear();
      }
      R.InstBits |= D;
      // Example: a getelementptr with a uniform base and a divergent index, wanted as a vector,
      // gets V itself, F on the base and V on the index. Vector is then taken out of the demand so
      // that the line below does not put it on the base as well; scalar demands still reach every
      // operand.
      if (IsDivergentIndexAddress && D.test(Vector)) {
        handleDivergentIndexInstOperands(I);
        D.reset(Vector);
      }
      setBitsForAllOperands(I, D);
      return;
    }
    // A uniform instruction with side effects may not be reduced to one scalar copy, so it keeps
    // vector code even when its users would be content with a scalar.
    if (I->mayHaveSideEffects()) {
      setSVAKindForInst(I, Vector);
      setSVAKindForAllOperands(I, Vector);
      return;
    }
    if (D.test(Vector))
      BroadcastInsts.insert(I);
    setSVAKindForInst(I, FirstScalar);
    setSVAKindForAllOperands(I, FirstScalar);
    return;
  }

  // Nobody has asked for a form yet. This is also the state of a value that feeds only a header
  // phi the walk has not reached; the choice made here is revised when the phi propagates its
  // demand.
  unsigned K = I->mayHaveSideEffects() || Divergent ? Vector : FirstScalar;
  setSVAKindForInst(I, K);
  if (IsDivergentIndexAddress)
    handleDivergentIndexInstOperands(I);
  else
    setSVAKindForAllOperands(I, K);
}

// Adds the row's bits to the record. Example: "FV*|F" on four operands sets slot 0 to F and slots
// 1 to 3 to V, then replaces slot 3 by F. On fewer operands the surplus letters have no effect.
void ScalVecAnalysis::applyTableRule(const VPInstruction *I, const char *InstBits,
                                     const char *RetValBits, const char *OperandBits) {
  VPInstSVABits &R = getOrCreateRecord(I);
  R.InstBits |= bitsOfString(InstBits);
  R.RetValBits |= bitsOfString(RetValBits);
  unsigned N = I->getNumOperands();
  const char *P = OperandBits;
  unsigned Slot = 0;
  for (; *P && *P != '|'; ++P) {
    if (P[1] == '*') {
      for (; Slot < N; ++Slot)
        R.OperandBits[Slot].set(kindOfLetter(*P));
      // Steps over the '*'; the loop's own increment steps over the letter.
      ++P;
      continue;
    }
    if (Slot < N && *P != '-')
      R.OperandBits[Slot].set(kindOfLetter(*P));
    ++Slot;
  }
  if (*P == '|' && N) {
    // The named last slot replaces what the repeat gave it.
    R.OperandBits[N - 1].clear();
    R.OperandBits[N - 1].set(kindOfLetter(P[1]));
  }
}

void ScalVecAnalysis::computeLoadStore(const VPInstruction *I) {
  auto *Mem = cast<VPLoadStoreInst>(I);
  bool IsLoad = I->getOpcode() == Instruction::Load;
  unsigned PtrIdx = IsLoad ? 0 : 1;
  const VPValue *Ptr = I->getOperand(PtrIdx);
  const DivergenceAnalysisBase *DA = Plan->getVPlanDA();
  // A predicate matters here for stores only: a store that some lanes must not perform cannot
  // become one unconditional scalar store.
  bool Predicated = !IsLoad && I->getParent()->getPredicate();

  bool UnderlyingSimple = true;
  if (auto *LI = dyn_cast_or_null<LoadInst>(I->getUnderlyingValue()))
    UnderlyingSimple = LI->isSimple();
  else if (auto *SI = dyn_cast_or_null<StoreInst>(I->getUnderlyingValue()))
    UnderlyingSimple = SI->isSimple();

  // All lanes use one address, so one scalar access does. Atomic and volatile accesses are kept
  // out by isSimple; an access with no underlying instruction counts as simple.
  if (UnderlyingSimple && !Predicated && !(DA && DA->isDivergent(*Ptr))) {
    setSVAKindForOperand(I, PtrIdx, FirstScalar);
    if (IsLoad) {
      setSVAKindForInst(I, FirstScalar);
      return;
    }
    // When the lanes store different values to one address, the last lane's value is the one that
    // remains. With four lanes storing 10, 11, 12 and 13 memory ends with 13, so only the last
    // lane's scalar is needed.
    unsigned K = DA && DA->isDivergent(*I->getOperand(0)) ? LastScalar : FirstScalar;
    setSVAKindForOperand(I, 0, K);
    setSVAKindForInst(I, K);
    return;
  }

  auto *VecDA = dyn_cast_or_null<DivergenceAnalysis>(DA);
  bool Reversed = false;
  // Consecutive addresses need only the first lane's pointer, while the data is a vector. Whether
  // the stride runs backwards does not change the bits, so Reversed is not read afterwards.
  if (isVectorizableLoadStore(I) && VecDA && VecDA->isUnitStrideLoadStore(Mem, Reversed)) {
    setSVAKindForOperand(I, PtrIdx, FirstScalar);
    setSVAKindForInst(I, Vector);
    if (!IsLoad)
      setSVAKindForOperand(I, 0, Vector);
    return;
  }
  // What is left needs an address per lane or a mask, including a predicated store through a
  // uniform pointer.
  setSVAKindForAllOperands(I, Vector);
  setSVAKindForInst(I, Vector);
}

// The callee is the last operand and the arguments come before it. The bits follow the decision
// already recorded on the call, so the call decisions must be made before this analysis runs.
// getCallDecisionInputs has the same branches and must be changed together with this method.
void ScalVecAnalysis::computeCall(const VPInstruction *I) {
  auto *Call = cast<VPCallInstruction>(I);
  unsigned N = I->getNumOperands();
  unsigned Callee = N - 1;
  switch (Call->getVectorizationScenario()) {
  case VPCallInstruction::DoNotWiden:
    setSVAKindForInst(I, FirstScalar);
    setSVAKindForAllOperands(I, FirstScalar);
    return;
  case VPCallInstruction::VectorVariant: {
    setSVAKindForInst(I, Vector);
    setSVAKindForOperand(I, Callee, FirstScalar);
    unsigned First = 0;
    if (Call->isZemyxIndirectCall()) {
      const DivergenceAnalysisBase *DA = Plan->getVPlanDA();
      setSVAKindForOperand(I, 0,
                           DA && DA->isDivergent(*I->getOperand(0)) ? Vector : FirstScalar);
      // In an indirect call operand 0 is not matched with a variant parameter, so parameter P
      // belongs to operand P + 1.
      First = 1;
    }
    const std::optional<VFInfo> &Variant = Call->getVecProperties().MatchedVecVariant;
    if (!Variant)
      return;
    for (unsigned P = 0, E = Variant->Shape.Parameters.size(); P != E; ++P) {
      unsigned Op = First + P;
      // A variant may have more parameters than the call has arguments. With operands a, b and the
      // callee, a masked variant's third parameter maps to slot 2, which is the callee, and the
      // loop stops before overwriting its scalar bit.
      if (Op >= Callee)
        break;
      VFParamKind PK = Variant->Shape.Parameters[P].ParamKind;
      bool AsVector = PK == VFParamKind::Vector || PK == VFParamKind::GlobalPredicate;
      // A broadcast's id computed per lane is read from the first lane on.
      if (PK == VFParamKind::OMP_Uniform && isSubGroupBroadcastId(*Call, Op)) {
        const DivergenceAnalysisBase *DA = Plan->getVPlanDA();
        AsVector = DA && DA->isDivergent(*I->getOperand(Op));
      }
      setSVAKindForOperand(I, Op, AsVector ? Vector : FirstScalar);
    }
    return;
  }
  case VPCallInstruction::TrivialVectorIntrinsic: {
    setSVAKindForInst(I, Vector);
    auto ID = static_cast<Intrinsic::ID>(Call->getVecProperties().VectorIntrinsic);
    // Some intrinsics keep an argument scalar in their vector form. For ctlz the value in slot 0
    // becomes a vector, while the flag in slot 1 stays a scalar.
    for (unsigned K = 0; K < Callee; ++K)
      setSVAKindForOperand(I, K,
                           isVectorIntrinsicWithScalarOpAtArg(ID, K, nullptr) ? FirstScalar
                                                                               : Vector);
    setSVAKindForOperand(I, Callee, FirstScalar);
    return;
  }
  default:
    // Undecided, a library function, an unmasked variant or serialisation.
    setSVAKindForInst(I, Vector);
    for (unsigned K = 0; K < Callee; ++K)
      setSVAKindForOperand(I, K, Vector);
    setSVAKindForOperand(I, Callee, FirstScalar);
    return;
  }
}

// True means that the instruction has been dealt with here, even if a header phi was merely put on
// the pending list; false sends it to the generic rule.
bool ScalVecAnalysis::computeSpecialInstruction(const VPInstruction *I) {
  unsigned Op = I->getOpcode();
  switch (Op) {
  case Instruction::Load:
  case Instruction::Store:
    computeLoadStore(I);
    return true;
  case Instruction::GetElementPtr:
    // The base walks a unit-stride structure-of-arrays layout but the result does not: one scalar
    // base is enough, while the indices and the resulting addresses differ per lane.
    if (isNonUnitStrSOAGEPWithUnitStrPtr(*Plan, *I)) {
      setSVAKindForInst(I, Vector);
      setSVAKindForOperand(I, 0, FirstScalar);
      for (unsigned K = 1, E = I->getNumOperands(); K < E; ++K)
        setSVAKindForOperand(I, firstSlotOf(I, I->getOperand(K)), Vector);
    } else {
      setInstAndOperandBits(I, /*AddressHandling=*/true);
    }
    return true;
  case VPInstruction::Subscript:
    setInstAndOperandBits(I, /*AddressHandling=*/true);
    return true;
  case Instruction::PHI: {
    auto *Phi = cast<VPPHINode>(I);
    // The value coming round the back edge was visited before this phi and without its demand. The
    // phi therefore takes its form from its users, sets its operands to match, and has the values
    // that feed it recomputed.
    if (isLoopHeaderPhi(I, Plan->getVPLoopInfo())) {
      SVABits B = getDemand(I);
      if (I->getNumUsers() == 0)
        B = singleBit(Vector);
      // It has users, but none has stated a form yet, for example when they are other header phis
      // not visited so far. It waits until one of them propagates a demand, or until the end of
      // compute.
      if (B.none()) {
        PendingRecurrentPHIs.insert(Phi);
        return true;
      }
      // The operand bits must be written before the propagation starts, because getDemand reads
      // them when the incoming values are recomputed.
      VPInstSVABits &R = getOrCreateRecord(I);
      R.InstBits = B;
      for (SVABits &OB : R.OperandBits)
        OB = B;
      backPropagateSVABitsForRecurrentPHI(Phi, B);
      PendingRecurrentPHIs.erase(Phi);
      return true;
    }
    if (Phi->getVF()) {
      setSVAKindForInst(I, Vector);
      setSVAKindForAllOperands(I, Vector);
      return true;
    }
    return false;
  }
  case Instruction::Call:
    computeCall(I);
    return true;
  default:
    break;
  }

  if (VPInstruction::isLLVMOpcode(Op))
    return false;
  const SVARule *Rule = findRule(Op);
  if (!Rule)
    return false;

  switch (Op) {
  case VPInstruction::InductionInit: {
    VPInstSVABits &R = getOrCreateRecord(I);
    // Assigned rather than added, so that a recomputation after a change in the phi's demand
    // leaves no form from the earlier round.
    R.InstBits = I->getNumUsers() ? getDemand(I) : singleBit(Vector);
    setSVAKindForAllOperands(I, FirstScalar);
    return true;
  }
  case VPInstruction::InductionFinal:
    setSVAKindForInst(I, FirstScalar);
    setSVAKindForAllOperands(I, I->getNumOperands() == 2 ? FirstScalar : LastScalar);
    return true;
  case VPInstruction::ReductionInit:
    setSVAKindForInst(I, cast<VPReductionInit>(I)->isForInscan() ? FirstScalar : Vector);
    setSVAKindForAllOperands(I, FirstScalar);
    return true;
  case VPInstruction::ReductionFinal: {
    // Operand 0 is reduced as a vector to one scalar result, and operand 1 is a scalar. The
    // four-operand form repeats that pair in slots 2 and 3.
    setSVAKindForInst(I, Vector);
    setSVAKindForReturnValue(I, FirstScalar);
    unsigned N = I->getNumOperands();
    if (N)
      setSVAKindForOperand(I, 0, Vector);
    if (N >= 2)
      setSVAKindForOperand(I, firstSlotOf(I, I->getOperand(1)), FirstScalar);
    if (N == 4) {
      setSVAKindForOperand(I, firstSlotOf(I, I->getOperand(2)), Vector);
      setSVAKindForOperand(I, firstSlotOf(I, I->getOperand(3)), FirstScalar);
    }
    return true;
  }
  default:
    applyTableRule(I, Rule->InstBits, Rule->RetValBits, Rule->OperandBits);
    return true;
  }
}

void ScalVecAnalysis::compute(const VPInstruction *I) {
  // Creates the record even if no rule sets a bit, as with a pending phi. computeVFDependentSets
  // takes the existence of a record as the sign that the walk reached the instruction.
  getOrCreateRecord(I);
  if (!computeSpecialInstruction(I)) {
    setInstAndOperandBits(I, /*AddressHandling=*/false);
    return;
  }
  const VPInstSVABits *R = findRecord(I);
  // The special rules do not look at this themselves: a uniform load whose value feeds vector code
  // has one scalar and must be broadcast. The record is looked up again because phi propagation
  // may have inserted records and moved this one.
  if (R && R->InstBits == singleBit(FirstScalar) && getDemand(I).test(Vector))
    BroadcastInsts.insert(I);
}

// Pushes the phi's form B back through the values that feed it. The caller must have stored B in
// the phi's record first. An instruction is recomputed by the ordinary rules, and its own operands
// are queued only if its bits changed.
void ScalVecAnalysis::backPropagateSVABitsForRecurrentPHI(const VPPHINode *Phi, SVABits &B) {
  SetVector<const VPInstruction *, SmallVector<const VPInstruction *, 8>,
            SmallPtrSet<const VPInstruction *, 8>>
      Worklist;
  auto QueueOperands = [&](const VPInstruction *X) {
    for (unsigned K = 0, E = X->getNumOperands(); K != E; ++K) {
      const VPValue *O = X->getOperand(K);
      if (auto *OI = dyn_cast<VPInstruction>(O)) {
        const VPInstSVABits *R = findRecord(OI);
        bool HasBits = R && R->InstBits.any();
        auto *OPhi = dyn_cast<VPPHINode>(OI);
        // Queues operands decided with other bits than B, and phis still waiting for a demand. An
        // operand without bits that is not a pending phi has not been visited yet; the main walk
        // will find the new demand when it gets there.
        if ((HasBits && R->InstBits != B) ||
            (!HasBits && OPhi && PendingRecurrentPHIs.contains(OPhi)))
          Worklist.insert(OI);
        continue;
      }
      if (isa<VPBasicBlock>(O))
        continue;
      VPInstSVABits &XR = getOrCreateRecord(X);
      unsigned Slot = firstSlotOf(X, O);
      if (Slot < XR.OperandBits.size())
        XR.OperandBits[Slot] |= B;
    }
  };

  QueueOperands(Phi);
  while (!Worklist.empty()) {
    const VPInstruction *I = Worklist.pop_back_val();
    if (I == Phi)
      continue;
    // With the phi as its only user, the old bits were a default chosen without any demand.
    // Example: a divergent increment got V by default; if the phi wants F, clearing first leaves
    // F, whereas adding would leave both F and V.
    if (I->getNumUsers() == 1 && I->users().front() == Phi)
      getOrCreateRecord(I).InstBits.clear();
    // Read after the clearing above, so a cleared instruction counts as changed as soon as it gets
    // any bit, and its operands are looked at again.
    SVABits Before = getInstBits(I);
    compute(I);
    if (getInstBits(I) != Before)
      QueueOperands(I);
  }
}

// Decides from types, divergence, the recorded call decision and the current VF whether the
// instruction runs lane by lane. It adds to SerializedInsts and never removes, so a new VF needs
// an emptied set first.
void ScalVecAnalysis::checkIfInstWillBeSerialized(const VPInstruction *I) {
  unsigned Op = I->getOpcode();
  switch (Op) {
  case Instruction::UDiv:
  case Instruction::SDiv:
  case Instruction::URem:
  case Instruction::SRem:
    // A serialised division needs all of these: blending switched off, a predicated block, a
    // divisor that might trap on a lane the predicate leaves off, and a divergent result.
    if (!EnableBlendWithSafeValue && I->getParent()->getPredicate() &&
        !isDivisorSpeculationSafeForDivRem(Op, I->getOperand(1)) && isDivergent(I))
      setInstWillBeSerialized(I);
    return;
  case Instruction::Alloca:
  case Instruction::AtomicCmpXchg:
  case Instruction::AtomicRMW:
  case Instruction::ExtractValue:
  case Instruction::InsertValue:
  case VPInstruction::AllocateDVBuffer:
    setInstWillBeSerialized(I);
    return;
  case Instruction::Load:
  case Instruction::Store: {
    auto *Mem = cast<VPLoadStoreInst>(I);
    auto *VecDA = dyn_cast_or_null<DivergenceAnalysis>(Plan->getVPlanDA());
    bool Uniform = VecDA && VecDA->isUniformLoadStoreForVF(Mem, VF);
    if (isVectorizableLoadStore(I)) {
      if (Uniform)
        setInstWillBeSerialized(I);
      return;
    }
    const DivergenceAnalysisBase *DA = Plan->getVPlanDA();
    // With a type that has no vector form, a divergent address also forces one access per lane.
    if (Uniform || (DA && DA->isDivergent(*Mem->getPointerOperand())))
      setInstWillBeSerialized(I);
    return;
  }
  case Instruction::PHI:
    if (!isVectorizableTy(I->getType()))
      setInstWillBeSerialized(I);
    return;
  case Instruction::Call:
    if (cast<VPCallInstruction>(I)->getVectorizationScenario() ==
        VPCallInstruction::Serialization)
      setInstWillBeSerialized(I);
    return;
  case Instruction::Select:
    if (!isVectorizableTy(I->getOperand(1)->getType()))
      setInstWillBeSerialized(I);
    return;
  case Instruction::ExtractElement:
  case Instruction::InsertElement: {
    // The index is operand 1 of an extractelement and operand 2 of an insertelement. Without a
    // constant integer there, the lane to touch is not known at compile time.
    auto *C = dyn_cast<VPConstant>(I->getOperand(Op == Instruction::ExtractElement ? 1 : 2));
    if (!C || !isa<ConstantInt>(C->getConstant()))
      setInstWillBeSerialized(I);
    return;
  }
  default:
    return;
  }
}

// Finds the main induction phi of the plan's first outermost loop that is kept as a scalar but has
// a user repeating within one vector. At VF 8 a user of period 4 or 8 qualifies and one of period
// 16 does not. The scalar bit is read here, so the bits must be settled.
void ScalVecAnalysis::checkIfInstWillBeVecWithBcast(const VPInstruction *I) {
  if (I->getOpcode() != Instruction::PHI || !getInstBits(I).test(FirstScalar))
    return;
  const VPLoopInfo *LI = Plan->getVPLoopInfo();
  if (!LI || LI->empty() || (*LI->begin())->getHeader() != I->getParent())
    return;
  auto IsMainInit = [](const VPValue *V) {
    auto *Init = dyn_cast<VPInductionInit>(V);
    return Init && Init->isMainLoopIV();
  };
  if (I->getNumOperands() == 0)
    return;
  // The initial value may be either incoming operand. If operand 0 is an induction start it
  // decides alone, and operand 1 is not consulted.
  bool MainIV = isa<VPInductionInit>(I->getOperand(0))
                    ? IsMainInit(I->getOperand(0))
                    : I->getNumOperands() > 1 && IsMainInit(I->getOperand(1));
  if (!MainIV)
    return;
  const DivergenceAnalysisBase *DA = Plan->getVPlanDA();
  if (!DA)
    return;
  for (const VPUser *U : I->users()) {
    auto *UI = dyn_cast<VPInstruction>(U);
    if (!UI)
      continue;
    VPVectorShape S = DA->getVectorShape(*UI);
    if (S.getShapeKind() == VPVectorShape::Periodic && S.getPeriod() <= VF) {
      VecViaBcastInsts.insert(I);
      return;
    }
  }
}

void ScalVecAnalysis::clear() {
  // The memo points into SVABitsMap and must go with it; otherwise the next compute could write
  // through a stale pointer.
  LastInst = nullptr;
  LastRecord = nullptr;
  SVABitsMap.clear();
  LongOperandBits.clear();
  SerializedInsts.clear();
  BroadcastInsts.clear();
  VecViaBcastInsts.clear();
  PendingRecurrentPHIs.clear();
  CallInputs.clear();
}

// Computes all bits for the plan, with divergence and call decisions as they stand. Blocks are
// taken in post order and instructions from last to first, so that outside back edges users are
// visited before the values they use and getDemand finds their operand bits.
void ScalVecAnalysis::compute(VPlanVector *P) {
  clear();
  Plan = P;
  if (P->empty())
    return;
  // A slot for every number the plan has given: one sizing for a plan its
  // divergence analysis has walked.
  SVABitsMap.setPlan(P);
  SVABitsMap.reserveForPlan();
  // The serialisation test reads no bits: it runs on each instruction as
  // the walk reaches it, which is the one visit of the instructions that
  // get records, and the walk over the plan ends here. The broadcast-
  // induction test reads the bits of the outermost header's phis, the only
  // ones it can pass, once they are settled.
  const VPLoopInfo *LI = P->getVPLoopInfo();
  const VPBasicBlock *OuterHeader = LI && !LI->empty() ? (*LI->begin())->getHeader() : nullptr;
  SmallVector<const VPInstruction *, 8> OuterHeaderPhis;
  for (VPBasicBlock *BB : post_order(&P->front())) {
    auto Ahead = BB->rbegin(), End = BB->rend();
    for (unsigned K = 0; K != SideDataPrefetchDistance && Ahead != End; ++K, ++Ahead)
      prefetchSideData(*Ahead);
    for (VPInstruction &I : reverse(*BB)) {
      VPlanUtils::prefetchRecordsBehind(&I);
      if (Ahead != End)
        prefetchSideData(*Ahead++);
      compute(&I);
      unsigned Op = I.getOpcode();
      // Only plain calls are classified by their decision; other opcodes
      // of the call class follow their table rule.
      if (Op == Instruction::Call)
        CallInputs.push_back(getCallDecisionInputs(*cast<VPCallInstruction>(&I)));
      else if (Op == Instruction::PHI && BB == OuterHeader)
        OuterHeaderPhis.push_back(&I);
      checkIfInstWillBeSerialized(&I);
    }
  }

  // Header phis that only feed each other are never asked for a form:
  // they become vector code, and what feeds them is recomputed with that
  // demand. Block order keeps the result independent of set order. The
  // walk touches every instruction of the plan again, so it is skipped when
  // there are none.
  for (VPBasicBlock &BB : *P) {
    if (PendingRecurrentPHIs.empty())
      break;
    for (VPInstruction &I : BB) {
      auto *Phi = dyn_cast<VPPHINode>(&I);
      if (!Phi || !PendingRecurrentPHIs.contains(Phi))
        continue;
      // No user ever named a form, so Vector is chosen. The phi leaves the pending set before the
      // propagation, which may in turn settle other pending phis of the same cycle; the test at
      // the top of the loops then skips those.
      SVABits B = singleBit(Vector);
      VPInstSVABits &R = getOrCreateRecord(Phi);
      R.InstBits = B;
      for (SVABits &OB : R.OperandBits)
        OB = B;
      PendingRecurrentPHIs.erase(Phi);
      backPropagateSVABitsForRecurrentPHI(Phi, B);
    }
  }
  PendingRecurrentPHIs.clear();
  for (const VPInstruction *Phi : OuterHeaderPhis)
    checkIfInstWillBeVecWithBcast(Phi);
}

// Repeats the tests that depend on the VF without touching any bit. Instructions without a record
// are those the walk from the entry block did not reach; skipping them gives the same coverage as
// compute.
void ScalVecAnalysis::computeVFDependentSets() {
  for (VPBasicBlock &BB : *Plan)
    for (VPInstruction &I : BB) {
      VPlanUtils::prefetchRecordsAhead(&I);
      if (!findRecord(&I))
        continue;
      checkIfInstWillBeSerialized(&I);
      checkIfInstWillBeVecWithBcast(&I);
    }
}

ScalVecAnalysis::CallDecisionInputs
ScalVecAnalysis::getCallDecisionInputs(const VPCallInstruction &Call) {
  // Mirrors the branches of computeCall: decisions that take the same
  // branch with the same intrinsic or parameter kinds give the same bits.
  CallDecisionInputs In;
  In.Call = &Call;
  switch (Call.getVectorizationScenario()) {
  case VPCallInstruction::DoNotWiden:
    In.Branch = 1;
    break;
  case VPCallInstruction::VectorVariant: {
    In.Branch = 2;
    const std::optional<VFInfo> &Variant = Call.getVecProperties().MatchedVecVariant;
    // No variant reads as one without parameters: neither sets an
    // argument's kind.
    if (Variant)
      for (const VFParameter &P : Variant->Shape.Parameters)
        In.VectorParams.push_back(P.ParamKind == VFParamKind::Vector ||
                                  P.ParamKind == VFParamKind::GlobalPredicate);
    break;
  }
  case VPCallInstruction::TrivialVectorIntrinsic:
    In.Branch = 3;
    In.Intrinsic = Call.getVecProperties().VectorIntrinsic;
    break;
  default:
    break;
  }
  return In;
}

// Moves a finished analysis to another VF without redoing the bits. If a call's new decision would
// lead computeCall elsewhere, it answers false and changes nothing, so the stored bits do not
// stand for NewVF. Example: a call going from a library function to serialisation stays in the
// default branch, so its bits are kept and only SerializedInsts changes. The calls seen by compute
// must still exist.
bool ScalVecAnalysis::recomputeForVF(unsigned NewVF) {
  if (!Plan || Plan->empty())
    return false;
  for (const CallDecisionInputs &In : CallInputs)
    if (!(getCallDecisionInputs(*In.Call) == In))
      return false;
  // Both tests in computeVFDependentSets read VF, so it is set before they run. BroadcastInsts is
  // kept because it follows from the bits, not from the VF.
  VF = NewVF;
  SerializedInsts.clear();
  VecViaBcastInsts.clear();
  computeVFDependentSets();
  return true;
}

// Without a divergence analysis of the full vector kind the answer is false, and the getelementptr
// takes the generic address rule.
bool isNonUnitStrSOAGEPWithUnitStrPtr(const VPlanVector &Plan, const VPInstruction &GEP) {
  auto *DA = dyn_cast_or_null<DivergenceAnalysis>(Plan.getVPlanDA());
  return DA && GEP.getNumOperands() && !DA->isSOAUnitStride(&GEP) &&
         DA->isSOAUnitStride(GEP.getOperand(0));
}

} // namespace vpo
} // namespace llvm

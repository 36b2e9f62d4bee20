//===- VPlanPeelingAnalysis.cpp - Peeling for alignment -------------------===//

#include "Vectorizer/Analysis/VPlanPeelingAnalysis.h"

#include "Vectorizer/Analysis/VPlanCostQueries.h"
#include "Vectorizer/Analysis/VPlanValueTracking.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/MathExtras.h"

#include <algorithm>

using namespace llvm;
using namespace llvm::vpo;

// Picks how many scalar iterations to peel so that accesses in the vector loop become aligned.
// Collection must run first: it filters and sorts the candidates, then links those of equal step
// whose distance is a multiple of a larger power of two, and the selectors read these tables. The
// static selector scores each count below VF from known address bits, while the dynamic one scores
// each reference together with its linked partners. Both price alignments through the cost model
// passed in, and the final choice compares the two gains.
static cl::opt<bool> ForceDynamicAlignment("vplan-force-dyn-alignment", cl::init(false),
                                           cl::Hidden,
                                           cl::desc("Force dynamic peeling for alignment."));

static cl::opt<bool> CalcMinProfitableDynPeelTC(
    "vplan-calc-min-profitable-dyn-peel-tc", cl::init(true), cl::Hidden,
    cl::desc("Whether to calculate and emit a minimum trip count check when dynamic "
             "peeling. At runtime, if the real TC is less than the value computed for "
             "that particular loop, peeling will be skipped."));

static cl::opt<bool> ConsiderAllStoresNontemporal(
    "vplan-consider-all-stores-nontemporal-for-peeling", cl::init(false), cl::Hidden,
    cl::desc("Whether to treat all stores as if they were marked nontemporal."));

VPlanPeelingVariant::~VPlanPeelingVariant() = default;
VPlanPeelingCostModel::~VPlanPeelingCostModel() = default;
VPlanCostQueries::~VPlanCostQueries() = default;

uint64_t llvm::vpo::inverseModPowerOfTwo(uint64_t Q, uint64_t M) {
  assert(isPowerOf2_64(M) && (M == 1 || (Q & 1)) && "an odd number modulo a power of two");
  // Everything is 0 modulo 1. This case arises when the target alignment equals the step
  // alignment, and it leads to a multiplier of 0, so nothing is peeled.
  if (M <= 1)
    return 0;
  // Newton's iteration doubles the correct low bits: 3, 6, 12, 24, 48, 96.
  uint64_t X = Q;
  // An odd square is 1 modulo 8, so Q starts as its own inverse in the low 3 bits, and five rounds
  // cover all 64. Unsigned wrapping leaves the low bits intact. For Q = 3 and M = 8 the result is
  // 3, since 9 is 1 modulo 8.
  for (int Round = 0; Round != 5; ++Round)
    X *= 2 - Q * X;
  return X & (M - 1);
}

/// The lowest set bit of `V` as an alignment; 2^32 past a zero low word.
static Align lowestSetBit(int64_t V) {
  uint64_t U = static_cast<uint64_t>(V);
  if (U == 0)
    return Align(uint64_t(1) << Value::MaxAlignmentExponent);
  return Align(uint64_t(1) << std::min<unsigned>(countr_zero(U), Value::MaxAlignmentExponent));
}

VPlanDynamicPeeling::VPlanDynamicPeeling(VPLoadStoreInst *Memref, VPConstStepInduction Ind,
                                         Align TargetAlignment)
    : VPlanPeelingVariant(DynamicPeeling), Memref(Memref), Invariant(Ind.Invariant),
      StepAlignment(lowestSetBit(Ind.Step)), TargetAlignment(TargetAlignment) {
  assert(TargetAlignment >= StepAlignment && "peeling cannot lose alignment");
  uint64_t M = TargetAlignment.value() / StepAlignment.value();
  // Dividing by the step alignment leaves an odd step, which has an inverse modulo M; the
  // multiplier is minus that inverse. Step 12 and target 16 give M = 4, Q = 3, U = 3 and
  // multiplier 1, so address 20 peels (20 / 4) * 1 mod 4 = 1 iteration and reaches 32.
  int64_t Shifted = static_cast<int64_t>(static_cast<int32_t>(Ind.Step)) >> Log2(StepAlignment);
  uint64_t Q = static_cast<uint64_t>(Shifted) & (M - 1);
  uint64_t U = inverseModPowerOfTwo(Q, M);
  Multiplier = static_cast<int>(M - U) & static_cast<int>(M - 1);
}

// The count is a remainder modulo this quotient: target 16 with step alignment 4 peels at most 3.
unsigned VPlanDynamicPeeling::maxPeelCount() const {
  return static_cast<unsigned>(TargetAlignment.value() / StepAlignment.value() - 1);
}

bool VPlanDynamicPeeling::shouldCalcMinProfitablePeelTC() const {
  // An option given on the command line, even with its default value, overrides both nontemporal
  // tests below.
  if (CalcMinProfitableDynPeelTC.getNumOccurrences())
    return CalcMinProfitableDynPeelTC;
  // Returning false drops the trip count check, so peeling for a nontemporal reference is not
  // skipped on short loops.
  if (Memref->getMetadata(LLVMContext::MD_nontemporal))
    return false;
  if (ConsiderAllStoresNontemporal && Memref->getOpcode() == Instruction::Store)
    return false;
  return true;
}

VPInstructionCost VPlanPeelingCostModelSimple::getCost(VPLoadStoreInst *Memref, int VF,
                                                       Align Alignment) {
  uint64_t Size = DL->getTypeAllocSize(Memref->getValueType()).getKnownMinValue();
  if (Size == 0 || VF <= 0)
    return 0;
  // Only the power-of-two part of the element size counts: 12-byte elements at VF 4 ask for an
  // alignment of 16, not 48.
  uint64_t E = static_cast<uint64_t>(VF) * (Size & -Size);
  if (Log2(Alignment) < Log2_64(E))
    return Memref->getOpcode() == Instruction::Load ? 2 : 3;
  return 0;
}

VPInstructionCost VPlanPeelingCostModelGeneral::getCost(VPLoadStoreInst *Memref, int VF,
                                                        Align Alignment) {
  return CM->getLoadStoreCost(Memref, Alignment, static_cast<unsigned>(VF));
}

void VPlanPeelingAnalysis::collectMemrefs(VPlanVector &Plan) {
  collectCandidateMemrefs(Plan);
  computeCongruentMemrefs();
}

void VPlanPeelingAnalysis::collectCandidateMemrefs(VPlanVector &Plan) {
  CandidateMemrefs.clear();
  for (VPBasicBlock &BB : Plan)
    for (VPInstruction &I : BB) {
      auto *M = dyn_cast<VPLoadStoreInst>(&I);
      if (!M)
        continue;
      std::optional<VPConstStepInduction> Ind = VPSE.asConstStepInduction(M->getAddressSCEV());
      if (!Ind)
        continue;
      TypeSize Size = DL.getTypeAllocSize(M->getValueType());
      // A step equal to the allocation size means adjacent elements walked forwards. Later code
      // also relies on the step being positive, because it shifts by the step's trailing zero
      // count, which would be 64 for a zero step.
      if (Size.isScalable() || Ind->Step <= 0 ||
          static_cast<uint64_t>(Ind->Step) != Size.getFixedValue())
        continue;
      KnownBits KB = VPVT.getKnownBits(Ind->Invariant, M);
      // A known one below the step's lowest set bit: no whole number of
      // iterations can align the address.
      APInt Below = APInt::getLowBitsSet(KB.getBitWidth(),
                                         std::min<unsigned>(countr_zero(uint64_t(Ind->Step)),
                                                            KB.getBitWidth()));
      // Known bits of width zero carry no information, so such a reference stays a candidate.
      if (KB.getBitWidth() && (KB.One & Below) != 0)
        continue;
      CandidateMemrefs.push_back({M, *Ind, KB});
    }
  // The congruence pass finds runs of equal steps by binary search, which needs this order.
  llvm::sort(CandidateMemrefs, VPlanPeelingCandidate::ordByStep);
}

void VPlanPeelingAnalysis::computeCongruentMemrefs() {
  CongruentMemrefs.clear();
  CongruentMemrefs.reserve(CandidateMemrefs.size());
  for (const VPlanPeelingCandidate &C : CandidateMemrefs)
    CongruentMemrefs[C.Memref];
  for (auto RunBegin = CandidateMemrefs.begin(); RunBegin != CandidateMemrefs.end();) {
    auto RunEnd = std::upper_bound(RunBegin, CandidateMemrefs.end(), *RunBegin,
                                   VPlanPeelingCandidate::ordByStep);
    uint64_t StepBit = lowestSetBit(RunBegin->Ind.Step).value();
    for (auto A = RunBegin; A != RunEnd; ++A)
      for (auto B = std::next(A); B != RunEnd; ++B) {
        if (A->Ind.Invariant == B->Ind.Invariant)
          continue;
        VPlanSCEV *D = VPSE.getMinusExpr(B->Ind.Invariant, A->Ind.Invariant);
        if (!D)
          continue;
        KnownBits K = VPVT.getKnownBits(D, nullptr);
        if (K.getBitWidth() == 0 || K.Zero.isAllOnes())
          continue;
        unsigned T = std::min<unsigned>(K.countMinTrailingZeros(), Value::MaxAlignmentExponent);
        // With step 4 and starts 32 apart, T is 5, so aligning one reference to anything up to 32
        // aligns the other as well. A shared alignment of only 4 says nothing beyond the step
        // alignment, so that pair is not recorded.
        if ((uint64_t(1) << T) > StepBit) {
          CongruentMemrefs[B->Memref].push_back({A->Memref, Align(uint64_t(1) << T)});
          CongruentMemrefs[A->Memref].push_back({B->Memref, Align(uint64_t(1) << T)});
        }
      }
    RunBegin = RunEnd;
  }
}

ArrayRef<std::pair<VPLoadStoreInst *, Align>>
VPlanPeelingAnalysis::getCongruentMemrefs(VPLoadStoreInst *Memref) const {
  auto It = CongruentMemrefs.find(Memref);
  // The result is a view into the map, so it must not be kept across another collection. A
  // reference that is no candidate gets an empty view.
  if (It == CongruentMemrefs.end())
    return {};
  return It->second;
}

/// Costs that differ: another state, or both valid with other values.
static bool costsDiffer(const VPInstructionCost &A, const VPInstructionCost &B) {
  if (A.getState() != B.getState())
    return true;
  return A.isValid() && (A < B || B < A);
}

std::pair<int, VPInstructionCost>
VPlanPeelingAnalysis::selectBestStaticPeelCount(int VF, VPlanPeelingCostModel &CM) {
  if (VF <= 0)
    return {0, VPInstructionCost(0)};
  SmallVector<VPInstructionCost, 16> Benefit(VF, VPInstructionCost(0));
  unsigned L = Log2_32(static_cast<unsigned>(VF));
  for (const VPlanPeelingCandidate &C : CandidateMemrefs) {
    const KnownBits &KB = C.InvariantKnownBits;
    // H counts the low address bits that are known without a gap. Peeling cannot change the bits
    // below Low, so a count can be derived only if bit Low itself is known.
    unsigned H = KB.getBitWidth() ? (KB.Zero | KB.One).countr_one() : 0;
    unsigned Low = countr_zero(static_cast<uint64_t>(C.Ind.Step));
    if (Low >= H)
      continue;
    VPInstructionCost Prev = CM.getCost(C.Memref, VF, Align(uint64_t(1) << Low));
    uint64_t S = static_cast<uint64_t>(C.Ind.Step) >> Low;
    // One may include known ones above such a gap; masking with P - 1 below keeps only bits under
    // H, as Levels is at most H - Low.
    uint64_t One = KB.One.extractBitsAsZExtValue(std::min(64u, KB.getBitWidth() - Low), Low);
    unsigned Levels = std::min(L, H - Low);
    for (unsigned I = 1; I <= Levels; ++I) {
      if (Low + I > Value::MaxAlignmentExponent)
        break;
      VPInstructionCost Cost = CM.getCost(C.Memref, VF, Align(uint64_t(1) << (Low + I)));
      // Gain is credited only where an added alignment bit changes the price. Prev then moves
      // along, so the gains of one reference sum to its total saving without counting any part
      // twice.
      if (!costsDiffer(Cost, Prev))
        continue;
      VPInstructionCost Gain = Prev - Cost;
      Prev = Cost;
      uint64_t P = uint64_t(1) << I;
      uint64_t U = inverseModPowerOfTwo(S & (P - 1), P);
      // Z solves One + Z * S = 0 modulo P. For a 4-byte element at VF 4 whose low address bits are
      // 0100, One and S are 1; at P = 4, U is 1 and Z is 3, and 4 + 3 * 4 = 16. Counts that differ
      // by P align equally well.
      uint64_t Z = (One * (P - U)) & (P - 1);
      for (uint64_t K = Z; K < static_cast<uint64_t>(VF); K += P)
        Benefit[K] += Gain;
    }
  }
  int Best = 0;
  // The strict comparison keeps the smallest count on a tie, and 0 when no count brings a gain.
  for (int K = 1; K < VF; ++K)
    if (Benefit[Best] < Benefit[K])
      Best = K;
  return {Best, Benefit[Best]};
}

std::optional<std::pair<VPlanDynamicPeeling, VPInstructionCost>>
VPlanPeelingAnalysis::selectBestDynamicPeelingVariant(int VF, VPlanPeelingCostModel &CM) {
  if (CandidateMemrefs.empty() || VF <= 0)
    return std::nullopt;
  std::optional<std::pair<VPlanDynamicPeeling, VPInstructionCost>> Best;
  for (const VPlanPeelingCandidate &C : CandidateMemrefs) {
    unsigned D = countr_zero(static_cast<uint64_t>(C.Ind.Step));
    // The target is the alignment of a full vector: VF 4 with step 4 gives 16. The logarithm
    // rounds down when VF is not a power of two.
    unsigned A = std::min<unsigned>(Log2_64(uint64_t(VF) << D), Value::MaxAlignmentExponent);
    Align StepAlign(uint64_t(1) << D), Target(uint64_t(1) << A);
    VPInstructionCost Before = 0, After = 0;
    Before += CM.getCost(C.Memref, VF, StepAlign);
    After += CM.getCost(C.Memref, VF, Target);
    for (const auto &[R, AlignR] : getCongruentMemrefs(C.Memref)) {
      Before += CM.getCost(R, VF, StepAlign);
      // A partner is promised no more than the alignment it shares: sharing 8 under a target of
      // 16, it is priced at 8.
      After += CM.getCost(R, VF, std::min(AlignR, Target));
    }
    VPInstructionCost Benefit = Before - After;
    // The first candidate is taken even without a gain, so the caller has to weigh the benefit. On
    // equal gains a store displaces a non-store, but not the reverse.
    bool Replace = !Best || Best->second < Benefit ||
                   (!(Benefit < Best->second) && C.Memref->getOpcode() == Instruction::Store &&
                    Best->first.getMemref()->getOpcode() != Instruction::Store);
    if (Replace) {
      Best.reset();
      Best.emplace(VPlanDynamicPeeling(C.Memref, C.Ind, Target), Benefit);
    }
  }
  return Best;
}

std::unique_ptr<VPlanPeelingVariant>
VPlanPeelingAnalysis::selectBestPeelingVariant(int VF, VPlanPeelingCostModel &CM,
                                               bool EnableDynamic) {
  auto [Count, StaticBenefit] = selectBestStaticPeelCount(VF, CM);
  // On a tie the static count wins, which needs no run-time computation. The forcing option skips
  // only the comparison; EnableDynamic and at least one candidate are still required.
  if (EnableDynamic)
    if (auto Dynamic = selectBestDynamicPeelingVariant(VF, CM))
      if (ForceDynamicAlignment || StaticBenefit < Dynamic->second)
        return std::make_unique<VPlanDynamicPeeling>(Dynamic->first);
  if (Count != 0)
    return std::make_unique<VPlanStaticPeeling>(Count);
  return std::make_unique<VPlanNoPeeling>();
}

//===- ZemyxVPlanCostModel.cpp - Target costs of plan instructions --------===//

#include "planner/ZemyxVPlanCostModel.h"

#include "planner/HeuristicGatherScatter.h"
#include "planner/HeuristicKVLMIDivIRem.h"
#include "planner/HeuristicOVLSMember.h"
#include "planner/HeuristicPsadbw.h"
#include "planner/HeuristicSLP.h"
#include "planner/HeuristicSpillFill.h"
#include "planner/HeuristicUnroll.h"

#include "Vectorizer/Analysis/CallVecDecisions.h"
#include "Vectorizer/Analysis/ScalVecAnalysis.h"
#include "Vectorizer/Analysis/StoreForwardAnalysis.h"
#include "Vectorizer/Analysis/VPlanAlignmentAnalysis.h"
#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/Analysis/VPlanNoCostInstAnalysis.h"
#include "Vectorizer/Analysis/VPlanPeelingAnalysis.h"
#include "Vectorizer/Analysis/VPlanVLSAnalysis.h"
#include "Vectorizer/VPLoopEntityInstructions.h"
#include "Vectorizer/SESEIterator.h"
#include "Vectorizer/VPOTargetQueries.h"
#include "Vectorizer/VPlanUnmaskedPrivatesAndZmmCalls.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructionUtils.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/Analysis/ValueTracking.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/IntrinsicsX86.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/InstructionCost.h"
#include "llvm/Support/MathExtras.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;
using namespace llvm::vpo;

namespace {

// Read by getNonMaskedMemOpCostAdj alone, which takes 64 for a value that is not one of the powers
// of two from 16 to 512, so a value such as 48 acts as the default.
cl::opt<unsigned> CMCacheLineSize("vplan-cm-cache-line-size", cl::init(64), cl::Hidden,
                                  cl::desc("Defines size of a cache line (in bytes)"));

// Takes effect in getInstCost when a dump stream is given. It changes the printed text and no
// cost.
cl::opt<bool> CMPrintAnalysis("vplan-cm-print-analysis", cl::init(false), cl::Hidden,
                              cl::desc("Dump analysis avaiable for instruction in Cost Model "
                                       "dumps."));

// These kinds are asked of getTTICost when a dump is printed, so the extra figures carry none of
// the heuristics' changes that the main "Cost" figure has. Code size and size+latency come out as
// unknown for an instruction that hasZeroCost does not make free.
cl::list<TargetTransformInfo::TargetCostKind> CMPrintAdditionalCostKinds(
    "vplan-cm-print-additional-cost-kinds", cl::CommaSeparated, cl::Hidden,
    cl::desc("Additional cost kinds to display for each instruction in cost model dumps"),
    cl::values(clEnumValN(TargetTransformInfo::TCK_RecipThroughput, "throughput",
                          "Reciprocal Throughput"),
               clEnumValN(TargetTransformInfo::TCK_Latency, "latency", "Latency"),
               clEnumValN(TargetTransformInfo::TCK_CodeSize, "size", "Code size (in uOps)"),
               clEnumValN(TargetTransformInfo::TCK_SizeAndLatency, "size+latency",
                          "Weighted sum of size and latency")));

// Scales the line-crossing share that getNonMaskedMemOpCostAdj adds to a vector store, not the
// store's whole target cost. Zero turns that share off for stores. The load knob below works the
// same way.
cl::opt<float> CMStoreCostAdjustment("vplan-cm-store-cost-adjustment", cl::init(1.0f),
                                     cl::Hidden,
                                     cl::desc("Store cost adjustment on top of TTI value"));

cl::opt<float> CMLoadCostAdjustment("vplan-cm-load-cost-adjustment", cl::init(0.5f), cl::Hidden,
                                    cl::desc("Load cost adjustment on top of TTI value"));

cl::opt<float> CMDefaultCallCost("vplan-cm-default-call-cost", cl::init(100.0f), cl::Hidden,
                                 cl::desc("Default cost of a call"));

// Multiplied by the vector factor and added to the default call cost: with both defaults a call at
// VF 8 has the base 8 × 1 + 100 = 108.
cl::opt<float> CMCallCostVFBias("vplan-cm-call-cost-vf-bias", cl::init(1.0f), cl::Hidden,
                                cl::desc("VF bias is the cost of a call"));

// When this is off, getOtherCallCost prices such a call at its plain base cost instead of
// returning an invalid cost.
cl::opt<bool> CMProhibitZmmLowPumping(
    "vplan-cm-prohibit-zmm-low-pumping", cl::init(true), cl::Hidden,
    cl::desc("The flag to prohibit the calls vectorization with vector factors that lead to "
             "pumping on zmm targets when -mprefer-vector-width=256 is used. Kvlm functions are "
             "not affected"));

cl::opt<bool> CMCheckOptGathers(
    "vplan-cm-check-opt-gathers", cl::init(true), cl::Hidden,
    cl::desc("The flag to check whether a gather can be optimized during scalarization"));

// Compared with the byte scale of the one variable index of an address, whether that scale is the
// size of a struct, an array element or a constant subscript stride.
cl::opt<unsigned> CMMaxStructSizeWithDwordIndex(
    "vplan-cm-max-struct-size-with-dword-index", cl::init(8), cl::Hidden,
    cl::desc("Allows cost modelling to use 32 bits index size for structs of sizes less than or "
             "equal to the value specified by this knob"));

// Multiplied by the vector factor for a masked access that store-forward analysis marks: VF 8 with
// the default adds 24.
cl::opt<float> CMStoreFwdPenalty("vplan-cm-store-fwd-penalty", cl::init(3.0f), cl::Hidden,
                                 cl::desc("Store-forward penalty, for each element"));

using TTI = TargetTransformInfo;
// Most helpers below are fixed to this kind. The other kinds are turned away in getTTICostForVF
// before they could reach a helper that would answer them with a throughput figure.
constexpr TTI::TargetCostKind Throughput = TTI::TCK_RecipThroughput;

// Accepts null and returns null for it, so optional operands and strides can be passed without a
// test.
const VPConstantInt *asConstInt(const VPValue *V) { return dyn_cast_or_null<VPConstantInt>(V); }

bool isPlanConstant(const VPValue *V) { return V && isa<VPConstant>(V); }

// Describes an operand to the target. A null operand counts as an arbitrary value, which lets the
// unary cases pass nullptr for the second operand. The integer 8 gives a uniform constant that is
// a power of two, 6 a uniform constant without a property.
TTI::OperandValueInfo operandInfo(const VPValue *V) {
  if (!isPlanConstant(V))
    return {TTI::OK_AnyValue, TTI::OP_None};
  TTI::OperandValueInfo Info{TTI::OK_UniformConstantValue, TTI::OP_None};
  if (const VPConstantInt *C = asConstInt(V))
    if (C->getConstantInt()->getValue().isPowerOf2())
      Info.Properties = TTI::OP_PowerOf2;
  // Value ± 1 a power of two has no property of its own in this TTI.
  return Info;
}

/// The cast opcodes Trunc .. IntToPtr.
bool isCastOpcode(unsigned Opcode) {
  // BitCast and AddrSpaceCast come after IntToPtr in LLVM's numbering and so fail this test.
  // getTTICostForVF then hands them on to getPlanOpcodeCost, where they are unknown.
  return Opcode >= Instruction::Trunc && Opcode <= Instruction::IntToPtr;
}

// The opcodes for which a latency question is answered. An opcode added here must be priced by a
// path of getTTICostForVF that passes the cost kind on, since several of its cases use throughput
// whatever kind was asked for.
bool latencyIsDefined(unsigned Opcode) {
  switch (Opcode) {
  case Instruction::Add:
  case Instruction::FAdd:
  case Instruction::Sub:
  case Instruction::FSub:
  case Instruction::Mul:
  case Instruction::FMul:
  case Instruction::UDiv:
  case Instruction::SDiv:
  case Instruction::FDiv:
  case Instruction::URem:
  case Instruction::SRem:
  case Instruction::Shl:
  case Instruction::LShr:
  case Instruction::AShr:
  case Instruction::And:
  case Instruction::Or:
  case Instruction::Xor:
  case Instruction::Load:
  case Instruction::Store:
  case Instruction::ICmp:
  case Instruction::FCmp:
    return true;
  default:
    return isCastOpcode(Opcode);
  }
}

// LLVM numbers the binary operators as one run whose end marker is one past the last. FNeg is a
// unary operator outside that run, which is why getTTICostForVF has a case of its own for it.
bool isBinaryOpcode(unsigned Opcode) {
  return Opcode >= Instruction::BinaryOpsBegin && Opcode < Instruction::BinaryOpsEnd;
}

/// The single user of `V` that is a plan instruction, or null.
const VPInstruction *singleUser(const VPValue *V) {
  // A value with several users gives null, as does one whose single user is not an instruction.
  // getCastCost relies on this to be sure that a value feeds one chain and nothing else.
  if (V->getNumUsers() != 1)
    return nullptr;
  return dyn_cast<VPInstruction>(*V->users().begin());
}

/// The intrinsic of a minimum or maximum opcode other than 78.
Intrinsic::ID minMaxIntrinsic(unsigned Opcode) {
  // Callers compare the result with not_intrinsic to tell minimum and maximum opcodes from
  // ordinary binary ones.
  return Intrinsic::ID(getMinMaxIntrinsic(Opcode));
}

Intrinsic::ID vectorReduceIntrinsic(unsigned Opcode) {
  // An any-of reduction folds its compares with or.
  if (Opcode == Instruction::ICmp || Opcode == Instruction::FCmp)
    return Intrinsic::vector_reduce_or;
  return Intrinsic::ID(getVectorReduceIntrinsic(Opcode));
}

} // namespace

// Sets up everything the cost queries read. The call decisions, the scalar/vector analysis and the
// no-cost analysis are run on the plan, and the methods below fetch the analyses back from it. The
// chain analysis comes after them because it receives this model and may ask it for costs, so the
// members and analyses such a cost reads must be in place first.
VPlanTTICostModel::VPlanTTICostModel(VPlanVector *Plan, unsigned VF, unsigned UF,
                                     const TargetTransformInfo *TTI,
                                     const TargetLibraryInfo *TLI, const DataLayout *DL,
                                     VPlanVLSAnalysis *VLSA, VPInstructionCost ScalarCost)
    : Plan(Plan), VF(VF), UF(UF), TLI(TLI), DL(DL), TTI(TTI), VLSA(VLSA),
      ScalarCost(ScalarCost) {
  // Without the plan's scalar evolution and value tracking there is no alignment analysis, and
  // getMemInstAlignment falls back to the alignment recorded on the access.
  if (Plan->getVPSE() && Plan->getVPVT())
    AlignmentAnalysis =
        std::make_unique<VPlanAlignmentAnalysis>(*Plan->getVPSE(), *Plan->getVPVT(), TTI, VF);
  CallVecDecisions(*Plan).runForVF(VF, TLI, TTI);
  Plan->runSVA(VF);
  Plan->runNCIA();
  // There are no store-forward results for a scalar model. getLoadStoreCost tests for VF 1 and for
  // a null analysis before it charges the penalty.
  if (VF != 1)
    Plan->runSFwdA();
  // The chains are analysed as if no peeling took place, so costs asked for meanwhile see a
  // definite variant. The previous pointer is put back afterwards to leave the model's state as it
  // was.
  const VPlanPeelingVariant *Saved = PeelingVariant;
  PeelingVariant = &VPlanNoPeeling::LoopObject;
  Chains.analyze(Plan, this);
  PeelingVariant = Saved;
  if (VLSA)
    VLSA->getOVLSMemrefs(*Plan, VF, false);
  // A plan query asks for every instruction's cost once.
  for (const VPBasicBlock &BB : *Plan)
    PlanInstructions += BB.size();
  // Room for one entry per instruction up front, so that a query over the whole plan does not make
  // the map grow while it runs.
  QueryCosts.reserve(PlanInstructions);
}

// QueryCosts is keyed by the instruction alone, although a cost also depends on the peeling
// variant and the normalisation flag. It must therefore be emptied when either changes, which
// QueryStateGuard does. The TTIAnswers and WidenedTypes caches stay, as their entries do not
// depend on that state.
void VPlanTTICostModel::clearQueryCosts() {
  // Clearing a sparse map shrinks it; the next plan query would grow it
  // back step by step, moving its entries each time.
  QueryCosts.clear();
  QueryCosts.reserve(PlanInstructions);
}

// Defined here, where VPlanAlignmentAnalysis is a complete type: the unique_ptr that owns one
// needs that to delete it.
VPlanTTICostModel::~VPlanTTICostModel() = default;

// Mixes the fields of a question into 32 bits. The second type is shifted by one before the two
// are combined, so a question with its types swapped, such as the reverse cast, does not simply
// hash alike.
unsigned VPlanTTICostModel::TTIQuestionInfo::getHashValue(const TTIQuestion &Q) {
  // A multiplicative mix: the same few types and opcodes recur, and this
  // runs once per priced instruction.
  uint64_t H = uint64_t(reinterpret_cast<uintptr_t>(Q.Ty)) ^
               uint64_t(reinterpret_cast<uintptr_t>(Q.Ty2)) << 1;
  // The cost kind takes the low three bits, the query starts at bit 3 and the opcode at bit 8. A
  // query number of 32 or more would run into the opcode bits and cost some spread.
  H = (H ^ (uint64_t(Q.Opcode) << 8 | uint64_t(Q.Query) << 3 | Q.CostKind)) *
      0x9E3779B97F4A7C15ULL;
  H = (H ^ uint64_t(Q.A) ^ uint64_t(Q.B) << 17) * 0xC2B2AE3D27D4EB4FULL;
  // The high half is returned because a multiplication carries the low bits upwards, so the high
  // bits depend on more of the input than the low ones.
  return unsigned(H >> 32);
}

// Looks a target question up and asks the target on a miss. The question must hold everything the
// answer depends on, because entries outlive a cost query: an Ask that read the peeling variant or
// the normalisation flag would leave a stale answer. The answer is inserted after Ask returns, so
// no iterator into the map is held while it runs.
template <typename AskFn>
VPInstructionCost VPlanTTICostModel::answer(const TTIQuestion &Q, AskFn Ask) const {
  auto It = TTIAnswers.find(Q);
  if (It != TTIAnswers.end())
    return It->second;
  VPInstructionCost Answer = Ask();
  TTIAnswers.try_emplace(Q, Answer);
  return Answer;
}

// The memoised form of the target's insert and extract cost. VecTy is already widened here; no
// vector factor is applied.
VPInstructionCost VPlanTTICostModel::getVectorInstrCost(unsigned Opcode, Type *VecTy,
                                                        TTICostKind Kind, unsigned Index) const {
  return answer({TTIQuestion::VectorInstr, uint8_t(Kind), Opcode, VecTy, nullptr, Index, 0},
                [&] {
                  return VPInstructionCost(TTI->getVectorInstrCost(Opcode, VecTy, Kind, Index));
                });
}

// Memoises widening for the model's own vector factor. The cache key is the type alone, so a
// request for another factor, as getReductionOpCosts may make, has to bypass it.
Type *VPlanTTICostModel::getWidenedType(Type *Ty, unsigned AtVF) const {
  if (AtVF != VF)
    return widenedCostType(Ty, AtVF);
  auto [It, New] = WidenedTypes.try_emplace(Ty, nullptr);
  if (New)
    It->second = widenedCostType(Ty, VF);
  return It->second;
}

// Costs an instruction once per query. The map slot is taken before the cost is computed and
// written through the iterator afterwards, so nothing below getTTICost may call getQueryCost: an
// insertion could move the entries and leave the iterator dangling. The recursion for a conflict
// region uses getTTICostForVF, which does not touch this map.
VPInstructionCost VPlanTTICostModel::getQueryCost(const VPInstruction *I) {
  auto [It, New] = QueryCosts.try_emplace(I);
  if (New)
    It->second = getTTICost(I, Throughput);
  return It->second;
}

// Prices at the model's own vector factor and bypasses the per-query cache, which makes it usable
// for kinds other than throughput.
VPInstructionCost VPlanTTICostModel::getTTICost(const VPInstruction *I, TTICostKind Kind) {
  return getTTICostForVF(I, VF, Kind);
}

// An instruction that the analysis classes as an assumption is free in any query. One classed as
// masked-mode normalisation is free while the FreeNormalization flag is set, so the same
// instruction can have two prices in two getCost calls. Without the analysis nothing is free here.
bool VPlanTTICostModel::hasZeroCost(const VPInstruction *I) const {
  const VPlanNoCostInstAnalysis *NCIA = Plan->getVPlanNCIA();
  if (!NCIA)
    return false;
  std::optional<VPlanNoCostInstAnalysis::Scenario> S = NCIA->getScenario(I);
  return S && (*S == VPlanNoCostInstAnalysis::Assumption ||
               (*S == VPlanNoCostInstAnalysis::MaskedModeNormalization && FreeNormalization));
}

Type *VPlanTTICostModel::getMaskType(unsigned VF) const {
  return FixedVectorType::get(Type::getInt1Ty(Plan->getLLVMContext()), VF);
}

// An integer with one bit per lane, i8 for VF 8: the form a mask takes when it is cast to a scalar
// to count its bits or test it for zero.
Type *VPlanTTICostModel::getIVFType(unsigned VF) const {
  return IntegerType::get(Plan->getLLVMContext(), VF);
}

// The same vector type is passed as source and as result. SubTy may be null, for the kinds that
// have no subvector.
VPInstructionCost VPlanTTICostModel::getShuffle(TTI::ShuffleKind Kind, Type *Ty, int Index,
                                                Type *SubTy, TTICostKind CostKind) const {
  return answer({TTIQuestion::Shuffle, uint8_t(CostKind), unsigned(Kind), Ty, SubTy, Index, 0},
                [&] {
                  auto *VT = cast<VectorType>(Ty);
                  return VPInstructionCost(TTI->getShuffleCost(
                      Kind, VT, VT, {}, CostKind, Index, cast_or_null<VectorType>(SubTy)));
                });
}

// Prices an operation on Ty exactly as given, without widening and for throughput, so the caller
// chooses scalar or vector by the type it passes. getArithmeticInstructionCost is the counterpart
// that widens the type itself and uses the cache.
VPInstructionCost VPlanTTICostModel::getArith(unsigned Opcode, Type *Ty,
                                              TTI::OperandValueInfo Op1,
                                              TTI::OperandValueInfo Op2) const {
  return VPInstructionCost(TTI->getArithmeticInstrCost(Opcode, Ty, Throughput, Op1, Op2));
}

// Names the reductions whose operand and result types getIntrinsicCost has to check before it may
// ask the target.
static bool isVectorReduceIntrinsic(Intrinsic::ID ID) {
  switch (ID) {
  case Intrinsic::vector_reduce_add:
  case Intrinsic::vector_reduce_mul:
  case Intrinsic::vector_reduce_and:
  case Intrinsic::vector_reduce_or:
  case Intrinsic::vector_reduce_xor:
  case Intrinsic::vector_reduce_smax:
  case Intrinsic::vector_reduce_smin:
  case Intrinsic::vector_reduce_umax:
  case Intrinsic::vector_reduce_umin:
  case Intrinsic::vector_reduce_fadd:
  case Intrinsic::vector_reduce_fmul:
  case Intrinsic::vector_reduce_fmax:
  case Intrinsic::vector_reduce_fmin:
  case Intrinsic::vector_reduce_fmaximum:
  case Intrinsic::vector_reduce_fminimum:
    return true;
  default:
    return false;
  }
}

// Prices an intrinsic by its types and fast-math flags, with no argument values. An unknown cost
// stands for a question the target cannot be asked.
VPInstructionCost VPlanTTICostModel::getIntrinsicCost(Intrinsic::ID ID, Type *RetTy,
                                                      ArrayRef<Type *> Args,
                                                      FastMathFlags FMF) const {
  // A horizontal reduction yields one element of its vector operand; the
  // target cannot price one whose result is itself a vector (a reduction of
  // a vector-typed accumulator), so it has no cost here, as a call the model
  // does not know.
  if (isVectorReduceIntrinsic(ID)) {
    // The vector is the last argument, since fadd and fmul reductions may have the start value in
    // front of it. Reducing <8 x float> to float passes the test; a result of <2 x float> does not
    // and stays unknown.
    auto *VT = Args.empty() ? nullptr : dyn_cast<FixedVectorType>(Args.back());
    if (!VT || RetTy != VT->getElementType())
      return VPInstructionCost::getUnknown();
  }
  IntrinsicCostAttributes ICA(ID, RetTy, Args, FMF);
  return VPInstructionCost(TTI->getIntrinsicInstrCost(ICA, Throughput));
}

// A flat 5 on top of one integer compare of Ty.
VPInstructionCost VPlanTTICostModel::getZTTCost(Type *Ty) const {
  return VPInstructionCost(5) +
         VPInstructionCost(TTI->getCmpSelInstrCost(Instruction::ICmp, Ty, CmpInst::makeCmpResultType(Ty),
                                                   CmpInst::BAD_ICMP_PREDICATE, Throughput));
}

// Turns the two operands into what the target wants to know of them. Either may be null, which
// reads as an arbitrary value.
VPInstructionCost VPlanTTICostModel::getArithmeticInstructionCost(unsigned Opcode,
                                                                  const VPValue *Op1,
                                                                  const VPValue *Op2, Type *Ty,
                                                                  unsigned VF,
                                                                  TTICostKind Kind) const {
  return getArithmeticInstructionCost(Opcode, operandInfo(Op1), operandInfo(Op2), Ty, VF, Kind);
}

VPInstructionCost VPlanTTICostModel::getArithmeticInstructionCost(
    unsigned Opcode, TTI::OperandValueInfo Op1, TTI::OperandValueInfo Op2, Type *Ty, unsigned VF,
    TTICostKind Kind) const {
  // LLVM orders the kinds as throughput, latency, code size, size and latency, so this refuses the
  // last two.
  if (Kind > TTI::TCK_Latency)
    return VPInstructionCost::getUnknown();
  Type *VecTy = getWidenedType(Ty, VF);
  // The kind of each operand goes into the low byte of its key word and the properties above it.
  // Multiplying by 8 and by 6 are therefore separate questions, as the target may price a shift
  // and a multiply differently.
  return answer({TTIQuestion::Arithmetic, uint8_t(Kind), Opcode, VecTy, nullptr,
                 int64_t(Op1.Kind) | int64_t(Op1.Properties) << 8,
                 int64_t(Op2.Kind) | int64_t(Op2.Properties) << 8},
                [&] {
                  return VPInstructionCost(
                      TTI->getArithmeticInstrCost(Opcode, VecTy, Kind, Op1, Op2));
                });
}

// Prices an integer minimum or maximum as one vector select with an unsigned-less predicate,
// whatever the opcode's signedness. The sequential unsigned minimum adds two equality compares, a
// select on the masks and a select on the values. VecTy must be a fixed vector, as the cast for
// the mask type requires.
VPInstructionCost VPlanTTICostModel::getIntMinMaxInstCost(unsigned Opcode, Type *VecTy) const {
  VPInstructionCost Cost(TTI->getCmpSelInstrCost(Instruction::Select, VecTy, VecTy,
                                                 CmpInst::ICMP_ULT, Throughput));
  if (Opcode != VPInstruction::UMinSeq)
    return Cost;
  Type *MaskTy = getMaskType(cast<FixedVectorType>(VecTy)->getNumElements());
  InstructionCost Cmp =
      TTI->getCmpSelInstrCost(Instruction::ICmp, VecTy, VecTy, CmpInst::ICMP_EQ, Throughput);
  Cost += VPInstructionCost(Cmp * 2);
  Cost += VPInstructionCost(TTI->getCmpSelInstrCost(Instruction::Select, MaskTy, MaskTy,
                                                    CmpInst::ICMP_EQ, Throughput));
  Cost += VPInstructionCost(TTI->getCmpSelInstrCost(Instruction::Select, VecTy, MaskTy,
                                                    CmpInst::ICMP_EQ, Throughput));
  return Cost;
}

// Tests a mask for zero by casting the vector to one integer and comparing that. IntTy has to be
// as wide as VecTy for the cast to be valid: <8 x i1> goes with i8.
VPInstructionCost VPlanTTICostModel::getAllZeroCheckInstrCost(Type *VecTy, Type *IntTy,
                                                              TTICostKind Kind) const {
  if (Kind != Throughput)
    return VPInstructionCost::getUnknown();
  return VPInstructionCost(TTI->getCastInstrCost(Instruction::BitCast, IntTy, VecTy,
                                                 TTI::CastContextHint::None, Kind)) +
         VPInstructionCost(TTI->getCmpSelInstrCost(Instruction::ICmp, IntTy, CmpInst::makeCmpResultType(IntTy),
                                                   CmpInst::BAD_ICMP_PREDICATE, Kind));
}

// The cost of moving VF values into a vector or out of it, one lane at a time. Extraction sums the
// lanes 0 to VF - 1. Insertion prices the lanes of one register-sized part and multiplies by the
// number of parts.
VPInstructionCost VPlanTTICostModel::getInsertExtractElementsCost(unsigned Opcode, Type *Ty,
                                                                  unsigned VF,
                                                                  TTICostKind Kind) const {
  Type *VecTy = getWidenedType(Ty, VF);
  unsigned Parts = 1;
  if (Opcode == Instruction::InsertElement) {
    auto *FVT = cast<FixedVectorType>(VecTy);
    // A pointer reports a primitive size of zero bits, so its width has to come from the data
    // layout.
    uint64_t EltBits = FVT->getElementType()->isPointerTy()
                           ? DL->getPointerSizeInBits(FVT->getElementType()->getPointerAddressSpace())
                           : FVT->getElementType()->getPrimitiveSizeInBits().getFixedValue();
    uint64_t Size = EltBits * FVT->getNumElements();
    uint64_t RegBits = TTI->getMinVectorRegisterBitWidth();
    if (RegBits == 0)
      RegBits = Size;
    // With 128-bit registers, eight i32 take 256 bits and so two parts: lanes 0 to 3 are priced,
    // the sum is doubled, and one more is added for joining the parts. A vector smaller than a
    // register is one part, and so is one on a target that reports a register width of zero.
    Parts = (RegBits == 0 || Size < RegBits) ? 1 : unsigned(Size / RegBits);
  }
  InstructionCost Sum = 0;
  // A vector type widened to more parts than there are lanes leaves no lane to price. The sum then
  // stays zero and the joining cost alone remains.
  if (VF >= Parts)
    for (unsigned Lane = 0; Lane < VF / Parts; ++Lane)
      Sum += TTI->getVectorInstrCost(Opcode, VecTy, Kind, Lane);
  Sum *= Parts;
  Sum += Parts - 1;
  return VPInstructionCost(Sum);
}

// A fixed table by lane count and element width, where widths other than 32 share the second
// branch. VF 4 costs 15 with 32-bit elements, and VF 2 costs 3 with 64-bit ones. It does not check
// that the total width fits a register; the ConflictInsn case does so before it calls.
VPInstructionCost VPlanTTICostModel::getConflictInsnCost(unsigned VF, unsigned ElementBits) {
  int Cost;
  if (ElementBits == 32) {
    if (VF <= 7)
      Cost = 15;
    else if (VF == 8)
      Cost = 22;
    else if (VF == 16)
      Cost = 37;
    else if (VF == 32)
      Cost = 74;
    else
      Cost = 22;
  } else {
    if (VF <= 7)
      Cost = VF == 2 ? 3 : 15;
    else if (VF == 8)
      Cost = 22;
    else if (VF == 16)
      Cost = 44;
    else
      Cost = 88;
  }
  return VPInstructionCost(Cost);
}

// Sends an instruction to the helper for its opcode. VF may differ from the model's own, which is
// why helpers take it as a parameter. What no helper knows ends in getPlanOpcodeCost as unknown, a
// result that getBlockCost leaves out of its sum.
VPInstructionCost VPlanTTICostModel::getTTICostForVF(const VPInstruction *I, unsigned VF,
                                                     TTICostKind Kind) {
  // Tested before the cost kind, so a free instruction costs zero for the kinds that are otherwise
  // refused too.
  if (hasZeroCost(I))
    return VPInstructionCost(0);
  unsigned Opcode = I->getOpcode();
  // This keeps the throughput-only cases below sound. The opcodes that get past it with a latency
  // question are loads, stores, compares, casts and binary operators, and their cases pass Kind
  // on. Selects, calls and the plan's own opcodes are stopped here.
  if (Kind != Throughput && !(Kind == TTI::TCK_Latency && latencyIsDefined(Opcode)))
    return VPInstructionCost::getUnknown();

  switch (Opcode) {
  // Priced at nothing, so an address computation adds no cost of its own; its shape is taken into
  // account when the access that uses it is priced.
  case Instruction::Br:
  case Instruction::GetElementPtr:
  case VPInstruction::Pred:
  case VPInstruction::Subscript:
  case VPInstruction::ReductionFinalInscan:
  case VPInstruction::CompressExpandInit:
    return VPInstructionCost(0);
  case Instruction::FNeg:
    return getArithmeticInstructionCost(Instruction::FNeg, I->getOperand(0), nullptr,
                                        I->getType(), VF, Throughput);
  // A complement is an exclusive or with all ones. No second operand is described, so the target
  // sees an arbitrary value there.
  case VPInstruction::Not:
    return getArithmeticInstructionCost(Instruction::Xor, I->getOperand(0), nullptr,
                                        I->getType(), VF, Throughput);
  case Instruction::Load:
  case Instruction::Store: {
    const auto *LSI = cast<VPLoadStoreInst>(I);
    return getLoadStoreCost(LSI, getMemInstAlignment(LSI), VF, false, Kind);
  }
  case VPInstruction::CompressStore:
  case VPInstruction::CompressStoreNonu:
  case VPInstruction::ExpandLoad:
  case VPInstruction::ExpandLoadNonu:
    return getCompressExpandLoadStoreCost(cast<VPLoadStoreInst>(I), VF, false);
  case Instruction::ICmp:
  case Instruction::FCmp: {
    // The condition type is the compare's own result: LLVM's scalarised
    // one-element vectors read it.
    Type *VecTy = getWidenedType(I->getOperand(0)->getType(), VF);
    Type *CondTy = CmpInst::makeCmpResultType(VecTy);
    return answer({TTIQuestion::CmpSel, uint8_t(Kind), Opcode, VecTy, CondTy,
                   CmpInst::BAD_ICMP_PREDICATE, 0},
                  [&] {
                    return VPInstructionCost(TTI->getCmpSelInstrCost(
                        Opcode, VecTy, CondTy, CmpInst::BAD_ICMP_PREDICATE, Kind));
                  });
  }
  case Instruction::Call:
  case VPInstruction::TransformLibraryCall:
    return getCallCost(cast<VPCallInstruction>(I), VF);
  case Instruction::Select:
    return getSelectCost(I, VF);
  // Priced as a compare and a select on the widened operand, with no negation charged.
  case VPInstruction::Abs: {
    Type *VecTy = getWidenedType(I->getOperand(0)->getType(), VF);
    return VPInstructionCost(TTI->getCmpSelInstrCost(Instruction::ICmp, VecTy, CmpInst::makeCmpResultType(VecTy),
                                                     CmpInst::BAD_ICMP_PREDICATE, Throughput)) +
           VPInstructionCost(TTI->getCmpSelInstrCost(
               Instruction::Select, VecTy,
               getMaskType(cast<FixedVectorType>(VecTy)->getNumElements()),
               CmpInst::BAD_ICMP_PREDICATE, Throughput));
  }
  case VPInstruction::AllZeroCheck:
    return getAllZeroCheckInstrCost(widenedCostType(I->getOperand(0)->getType(), VF), getIVFType(VF));
  case VPInstruction::SMax:
  case VPInstruction::UMax:
  case VPInstruction::SMin:
  case VPInstruction::UMin:
  case VPInstruction::UMinSeq:
    return getIntMinMaxInstCost(Opcode, widenedCostType(I->getOperand(0)->getType(), VF));
  case VPInstruction::FMax:
  case VPInstruction::FMin:
  case VPInstruction::FMaximum:
  case VPInstruction::FMinimum: {
    Type *VecTy = widenedCostType(I->getType(), VF);
    return getIntrinsicCost(minMaxIntrinsic(Opcode), VecTy, {VecTy, VecTy},
                            I->hasFastMathFlags() ? I->getFastMathFlags() : FastMathFlags());
  }
  default:
    break;
  }
  // FRem is a binary operator to LLVM but is kept out here. It fails the cast test as well and
  // reaches getPlanOpcodeCost, where its cost is unknown.
  if (isBinaryOpcode(Opcode) && Opcode != Instruction::FRem)
    return getArithmeticInstructionCost(Opcode, I->getOperand(0), I->getOperand(1),
                                        I->getType(), VF, Kind);
  if (isCastOpcode(Opcode))
    return getCastCost(I, VF, Kind);
  return getPlanOpcodeCost(I, VF);
}

// Prices a cast by its widened types, except for the i64 round trip below, where the price of the
// whole pattern is put on the truncation and the extension is free.
VPInstructionCost VPlanTTICostModel::getCastCost(const VPInstruction *I, unsigned VF,
                                                 TTICostKind Kind) const {
  unsigned Opcode = I->getOpcode();
  Type *ResultTy = I->getType();
  Type *SrcTy = I->getOperand(0)->getType();
  Type *I64 = Type::getInt64Ty(Plan->getLLVMContext());
  if (VF >= 3) {
    // zext(add(trunc i64 X, ...)) back to i64: the add is done in i64 and
    // the zero extension is an And of the low bits, priced at the Trunc.
    auto IsTruncFromI64 = [&](const VPValue *V) {
      const auto *T = dyn_cast<VPInstruction>(V);
      return T && T->getOpcode() == Instruction::Trunc && T->getOperand(0)->getType() == I64;
    };
    // One truncated operand of the add is enough for this. The add itself keeps the price of an
    // add of its own narrow type.
    if (Opcode == Instruction::ZExt && ResultTy == I64) {
      const auto *Add = dyn_cast<VPInstruction>(I->getOperand(0));
      if (Add && Add->getOpcode() == Instruction::Add &&
          (IsTruncFromI64(Add->getOperand(0)) || IsTruncFromI64(Add->getOperand(1))))
        return VPInstructionCost(0);
    }
    // The mask is charged when the truncation feeds nothing but the add, and the add nothing but
    // the extension. If either has a second user, the narrow value is needed in its own right and
    // the truncation is priced as an ordinary cast.
    if (Opcode == Instruction::Trunc && SrcTy == I64) {
      const VPInstruction *Add = singleUser(I);
      const VPInstruction *ZExt =
          Add && Add->getOpcode() == Instruction::Add ? singleUser(Add) : nullptr;
      if (ZExt && ZExt->getOpcode() == Instruction::ZExt && ZExt->getType() == I64) {
        // The mask of the low bits is priced as the constant operand it
        // would be, without adding a constant to the plan.
        bool OneBit = ResultTy->getScalarSizeInBits() == 1;
        TTI::OperandValueInfo LowBits{TTI::OK_UniformConstantValue,
                                      OneBit ? TTI::OP_PowerOf2 : TTI::OP_None};
        return getArithmeticInstructionCost(Instruction::And, operandInfo(I->getOperand(0)),
                                            LowBits, ZExt->getType(), VF, Kind);
      }
    }
  }
  Type *Dst = getWidenedType(ResultTy, VF), *Src = getWidenedType(SrcTy, VF);
  return answer({TTIQuestion::Cast, uint8_t(Kind), Opcode, Dst, Src,
                 int64_t(TTI::CastContextHint::None), 0},
                [&] {
                  return VPInstructionCost(
                      TTI->getCastInstrCost(Opcode, Dst, Src, TTI::CastContextHint::None, Kind));
                });
}

// Chooses among three forms: an And for a boolean select against false, a vector select for values
// that can be widened, and a select lane by lane for structs. Other aggregates, such as arrays,
// are unknown.
VPInstructionCost VPlanTTICostModel::getSelectCost(const VPInstruction *I, unsigned VF) const {
  const VPValue *Cond = I->getOperand(0);
  Type *ValTy = I->getOperand(1)->getType();
  // select(c, x, false) on i1 yields x where c holds and false elsewhere, which is c and x.
  if (ValTy->isIntegerTy(1))
    if (const VPConstantInt *C = asConstInt(I->getOperand(2)); C && C->getZExtValue() == 0)
      return getArithmeticInstructionCost(Instruction::And, I->getOperand(0), I->getOperand(1),
                                          I->getType(), VF, Throughput);
  Type *CondVecTy = getWidenedType(Cond->getType(), VF);
  if (isWidenableCostType(ValTy))
    return VPInstructionCost(TTI->getCmpSelInstrCost(Instruction::Select, getWidenedType(ValTy, VF),
                                                     CondVecTy, CmpInst::BAD_ICMP_PREDICATE,
                                                     Throughput));
  if (auto *ST = dyn_cast<StructType>(ValTy)) {
    // A struct has no vector form, so the condition is extracted for each lane and every lane then
    // selects each member that can be vectorised. {float, float} at VF 4 gives four extracts and 4
    // × 2 = 8 scalar selects.
    VPInstructionCost Cost(0);
    for (unsigned Lane = 0; Lane < VF; ++Lane)
      Cost += VPInstructionCost(
          TTI->getVectorInstrCost(Instruction::ExtractElement, CondVecTy, Throughput, Lane));
    VPInstructionCost PerLane(0);
    for (Type *Member : ST->elements())
      if (isVectorizableTy(Member))
        PerLane += VPInstructionCost(TTI->getCmpSelInstrCost(
            Instruction::Select, Member, Cond->getType()->getScalarType(),
            CmpInst::BAD_ICMP_PREDICATE, Throughput));
    return Cost + VPInstructionCost(VF) * PerLane;
  }
  return VPInstructionCost::getUnknown();
}

//===----------------------------------------------------------------------===//
// Memory accesses
//===----------------------------------------------------------------------===//

bool VPlanTTICostModel::isUnitStrideLoadStore(const VPLoadStoreInst *LSI,
                                              bool &IsNegOneStride) const {
  // Cleared first, so the caller's flag has a defined value even when there is no divergence
  // analysis to ask.
  IsNegOneStride = false;
  const auto *DA = dyn_cast_or_null<DivergenceAnalysis>(Plan->getVPlanDA());
  return DA && DA->isUnitStrideLoadStore(LSI, IsNegOneStride);
}

// Uniform means that all lanes use the same address. Without divergence analysis the answer is no,
// and the access is priced by the other paths.
bool VPlanTTICostModel::isUniformLoadStore(const VPLoadStoreInst *LSI) const {
  const DivergenceAnalysisBase *DA = Plan->getVPlanDA();
  return DA && !DA->isDivergent(*LSI->getPointerOperand());
}

// The mask of an access is the predicate of its block. At VF 1 nothing counts as masked, so a
// scalar model prices a predicated access as a plain one.
bool VPlanTTICostModel::isMasked(const VPInstruction *I, unsigned VF) const {
  return VF >= 2 && I->getParent() && I->getParent()->getPredicate();
}

// Finds the alignment in order of precision: the analysis result for a unit-stride access under
// the current peeling variant, the alignment of the underlying IR access, the one recorded in the
// plan, and last the ABI alignment of the value type. The first step makes memory costs depend on
// the peeling variant, and so is a reason why query costs must be dropped when that changes.
Align VPlanTTICostModel::getMemInstAlignment(const VPLoadStoreInst *LSI) const {
  const ScalVecAnalysisBase *SVA = Plan->getVPlanSVA();
  bool Reversed = false;
  if (AlignmentAnalysis && SVA && SVA->instNeedsVectorCode(LSI) &&
      isUnitStrideLoadStore(LSI, Reversed))
    return AlignmentAnalysis->getAlignmentUnitStride(*LSI, PeelingVariant);
  // Instructions that the plan made itself have no underlying load or store and go on to the
  // recorded alignment.
  if (Value *V = LSI->getUnderlyingValue()) {
    if (auto *Load = dyn_cast<LoadInst>(V))
      return Load->getAlign();
    if (auto *Store = dyn_cast<StoreInst>(V))
      return Store->getAlign();
  }
  // A log2 of zero, which is an alignment of one byte, reads as not recorded and gives way to the
  // ABI alignment.
  if (LSI->getAlignmentLog2() != 0)
    return LSI->getAlignment();
  return DL->getABITypeAlign(LSI->getValueType());
}

VPInstructionCost VPlanTTICostModel::getLoadStoreCost(const VPLoadStoreInst *M, Align Alignment,
                                                      unsigned VF) {
  return getLoadStoreCost(M, Alignment, VF, false, Throughput);
}

VPInstructionCost VPlanTTICostModel::getLoadStoreCost(const VPLoadStoreInst *LSI, unsigned VF,
                                                      bool OnlyMemory, TTICostKind Kind) {
  return getLoadStoreCost(LSI, getMemInstAlignment(LSI), VF, OnlyMemory, Kind);
}

// Prices an access by its shape, and the order of the tests matters. Compress and expand go first,
// then a uniform address, then accesses made of consecutive or scalar operations, then a gather
// that the target would scalarise; the rest is a gather or scatter. A uniform address has to be
// caught before the stride test, or it would be priced as a wide access or a gather.
VPInstructionCost VPlanTTICostModel::getLoadStoreCost(const VPLoadStoreInst *LSI,
                                                      Align Alignment, unsigned VF,
                                                      bool OnlyMemory, TTICostKind Kind) {
  unsigned Opcode = LSI->getOpcode();
  bool Plain = Opcode == Instruction::Load || Opcode == Instruction::Store;
  if (Kind != Throughput && !(Kind == TTI::TCK_Latency && Plain))
    return VPInstructionCost::getUnknown();
  if (!Plain)
    return getCompressExpandLoadStoreCost(LSI, VF, OnlyMemory);

  Type *T = LSI->getValueType();
  // A type with no vector form keeps its own type and is accessed once per lane. N then holds VF,
  // which routes it to the middle path and multiplies the cost there.
  bool Widenable = isWidenableCostType(T);
  Type *W = Widenable ? getWidenedType(T, VF) : T;
  unsigned N = Widenable ? 1 : VF;
  unsigned AS = LSI->getPointerAddressSpace();
  bool Masked = isMasked(LSI, VF);

  if (VF >= 2 && Widenable && isUniformLoadStore(LSI)) {
    VPInstructionCost Cost = getMemoryOpCost(Opcode, T, Alignment, AS, Kind);
    // All lanes share one address, so a single scalar access will do. A load is then broadcast to
    // the lanes. A store takes the value of the last lane, the one that would remain after the
    // lanes had stored in turn.
    if (Opcode == Instruction::Load)
      Cost += getShuffle(TTI::SK_Broadcast, W, 0, nullptr, Kind);
    else
      Cost += getVectorInstrCost(Instruction::ExtractElement, W, Kind, VF - 1);
    // The scalar access may run if at least one lane is active, so the mask has to be tested for
    // zero first.
    if (Masked)
      Cost += getAllZeroCheckInstrCost(widenedCostType(LSI->getParent()->getPredicate()->getType(), VF),
                                       getIVFType(VF), Kind);
    return Cost;
  }

  bool Reversed = false;
  // The stride test comes last in this condition, so Reversed can be set only for a widenable
  // access at VF 2 or more. That is where the reversing shuffle below makes sense.
  if (VF == 1 || N > 1 || isUnitStrideLoadStore(LSI, Reversed)) {
    VPInstructionCost Cost(0);
    if (Reversed)
      Cost += getShuffle(TTI::SK_Reverse, W, 0, nullptr, Kind);
    if (Masked) {
      Intrinsic::ID ID =
          Opcode == Instruction::Load ? Intrinsic::masked_load : Intrinsic::masked_store;
      InstructionCost One = TTI->getMemIntrinsicInstrCost(
          MemIntrinsicCostAttributes(ID, W, Alignment, AS), Kind);
      Cost += VPInstructionCost(One * N);
    } else {
      Cost += VPInstructionCost(N) * getMemoryOpCost(Opcode, W, Alignment, AS, Kind);
    }
    // The penalty is for masked accesses alone. The VF test is needed because the analysis is not
    // run for a scalar model, while the plan may still hold the results of another.
    const StoreForwardAnalysis *SFA = Plan->getStoreForwardAnalysis();
    if (Masked && VF != 1 && SFA && SFA->isForwardedStore(LSI))
      Cost += VPInstructionCost(float(VF) * CMStoreFwdPenalty);
    return Cost;
  }

  // The gathered values are put into the vector lane by lane, with half as many scalar loads
  // charged as there are lanes: VF 8 gives eight inserts and four loads at the ABI alignment of
  // the element.
  if (Opcode == Instruction::Load && isOptimizableGather(LSI, Alignment, W))
    return getInsertExtractElementsCost(Instruction::InsertElement, T, VF, Kind) +
           VPInstructionCost(VF / 2) *
               getMemoryOpCost(Instruction::Load, T, DL->getABITypeAlign(T), AS, Kind);
  return getGatherScatterOpCost(Opcode, W, getLoadStoreIndexSize(LSI), Masked, Alignment, AS);
}

VPInstructionCost VPlanTTICostModel::getGatherScatterOpCost(unsigned Opcode, Type *DataTy,
                                                            unsigned IndexBits,
                                                            bool VariableMask, Align Alignment,
                                                            unsigned AddressSpace) const {
  return VPInstructionCost(VPOTargetQueries::getGatherScatterOpCost(
      *TTI, Opcode, DataTy, IndexBits, VariableMask, Alignment, AddressSpace));
}

// The target's cost of an unmasked access, plus, for a vector of more than one element, the share
// for crossing cache lines. That share is cached with the rest, which is sound because it depends
// on the opcode, type and alignment in the key and on options that are fixed during a run.
VPInstructionCost VPlanTTICostModel::getMemoryOpCost(unsigned Opcode, Type *Ty, Align Alignment,
                                                     unsigned AddressSpace,
                                                     TTICostKind Kind) const {
  return answer({TTIQuestion::Memory, uint8_t(Kind), Opcode, Ty, nullptr,
                 int64_t(Alignment.value()), AddressSpace},
                [&] {
                  VPInstructionCost Cost(
                      TTI->getMemoryOpCost(Opcode, Ty, Alignment, AddressSpace, Kind));
                  if (auto *VT = dyn_cast<FixedVectorType>(Ty); VT && VT->getNumElements() > 1)
                    Cost += getNonMaskedMemOpCostAdj(Opcode, Ty, Alignment);
                  return Cost;
                });
}

// Estimates how often an access crosses a cache line, taking the start to be equally likely at
// each aligned offset in the line. A 32-byte vector in one part, aligned to 4 in a 64-byte line,
// has 16 offsets. At (64 - 32) / 4 + 1 = 9 of them it fits, so 7/16 of the accesses cross. The
// default factors make that 7/32 for a load and 7/16 for a store.
VPInstructionCost VPlanTTICostModel::getNonMaskedMemOpCostAdj(unsigned Opcode, Type *VecTy,
                                                              Align Alignment) const {
  unsigned Parts = TTI->getNumberOfParts(VecTy);
  // No parts means that the target has no legal form for the type. Returning here also keeps the
  // division by Parts below from dividing by zero.
  if (Parts == 0)
    return VPInstructionCost(0);
  uint64_t Bits;
  if (VecTy->isPtrOrPtrVectorTy())
    Bits = uint64_t(DL->getPointerSizeInBits(VecTy->getPointerAddressSpace())) *
           cast<FixedVectorType>(VecTy)->getNumElements();
  else
    Bits = alignTo(DL->getTypeSizeInBits(VecTy).getFixedValue(), 8);
  uint64_t PartBytes = Bits / 8 / Parts;
  uint64_t Line = CMCacheLineSize;
  if (!is_contained({16u, 32u, 64u, 128u, 256u, 512u}, unsigned(Line)))
    Line = 64;
  uint64_t A = Alignment.value();
  VPInstructionCost Crossing(0);
  // A part longer than a line crosses wherever it starts. One that starts on a line boundary, or
  // is no larger than its alignment, stays within a line. The division below is left with
  // alignments smaller than the line.
  if (Line < PartBytes)
    Crossing = VPInstructionCost(1);
  else if (A >= Line || PartBytes <= A)
    Crossing = VPInstructionCost(0);
  else
    Crossing = VPInstructionCost(1) - VPInstructionCost((Line - PartBytes) / A + 1) /
                                          VPInstructionCost(Line / A);
  VPInstructionCost K(Opcode == Instruction::Store ? float(CMStoreCostAdjustment)
                                                   : float(CMLoadCostAdjustment));
  return K * Crossing * VPInstructionCost(Parts);
}

// The unit-stride forms are priced whole as one memory intrinsic. The Nonu forms are a masked
// gather or scatter plus a compress or expand within a register. OnlyMemory leaves out the second
// block, so it keeps the gather or scatter of a Nonu form and gives zero for the others.
VPInstructionCost VPlanTTICostModel::getCompressExpandLoadStoreCost(const VPLoadStoreInst *LSI,
                                                                    unsigned VF,
                                                                    bool OnlyMemory) const {
  Type *W = widenedCostType(LSI->getValueType(), VF);
  unsigned Opcode = LSI->getOpcode();
  Align A = LSI->getAlignment();
  VPInstructionCost Cost(0);
  if (Opcode == VPInstruction::CompressStoreNonu || Opcode == VPInstruction::ExpandLoadNonu)
    Cost += getGatherScatterOpCost(Opcode == VPInstruction::CompressStoreNonu
                                       ? Instruction::Store
                                       : Instruction::Load,
                                   W, getLoadStoreIndexSize(LSI), true, A,
                                   LSI->getPointerAddressSpace());
  if (!OnlyMemory) {
    Intrinsic::ID ID;
    switch (Opcode) {
    case VPInstruction::CompressStore:
      ID = Intrinsic::masked_compressstore;
      break;
    case VPInstruction::CompressStoreNonu:
      ID = Intrinsic::x86_avx512_mask_compress;
      break;
    case VPInstruction::ExpandLoad:
      ID = Intrinsic::masked_expandload;
      break;
    default:
      ID = Intrinsic::x86_avx512_mask_expand;
      break;
    }
    // The masked_ intrinsics access memory and need the alignment and a variable mask for their
    // price. The two x86 ones work on registers and are priced by type.
    if (ID == Intrinsic::masked_compressstore || ID == Intrinsic::masked_expandload)
      Cost += VPInstructionCost(TTI->getMemIntrinsicInstrCost(
          MemIntrinsicCostAttributes(ID, W, true, A), Throughput));
    else
      Cost += getIntrinsicCost(ID, W, {W});
  }
  return Cost;
}

// Recognises a load of the form a[b[i]], where b[i] is itself read forwards with unit stride, on a
// target that would split the gather into scalar loads anyway. A reversed index load does not
// qualify.
bool VPlanTTICostModel::isOptimizableGather(const VPLoadStoreInst *LSI, Align Alignment,
                                            Type *VecTy) const {
  if (!CMCheckOptGathers || LSI->getOpcode() != Instruction::Load)
    return false;
  auto *VT = dyn_cast<VectorType>(VecTy);
  if (!VT)
    return false;
  if (!VPOTargetQueries::shouldScalarizeMaskedGather(*TTI, VT, Alignment))
    return false;
  const DivergenceAnalysisBase *DA = Plan->getVPlanDA();
  const auto *Addr = dyn_cast<VPInstruction>(LSI->getPointerOperand());
  if (!DA || !Addr)
    return false;
  const VPValue *Index = nullptr;
  // The base has to be the same in all lanes. The index is then the second operand of a
  // two-operand address, or the last operand of a one-dimensional subscript.
  if (Addr->getOpcode() == Instruction::GetElementPtr && Addr->getNumOperands() == 2 &&
      !DA->isDivergent(*Addr->getOperand(0)))
    Index = Addr->getOperand(1);
  else if (const auto *Sub = dyn_cast<VPSubscriptInst>(Addr);
           Sub && Sub->getNumDimensions() == 1 && !DA->isDivergent(*Sub->getPointerOperand()))
    Index = Sub->getOperand(Sub->getNumOperands() - 1);
  const auto *IndexI = dyn_cast_or_null<VPInstruction>(Index);
  // Looks through a single conversion of the index, such as a sign extension to i64. Unlike
  // isCastOpcode, this range includes BitCast and AddrSpaceCast.
  if (IndexI && IndexI->getOpcode() >= Instruction::Trunc &&
      IndexI->getOpcode() <= Instruction::AddrSpaceCast)
    IndexI = dyn_cast<VPInstruction>(IndexI->getOperand(0));
  const auto *IndexLoad = dyn_cast_or_null<VPLoadStoreInst>(IndexI);
  bool Reversed = false;
  return IndexLoad && isUnitStrideLoadStore(IndexLoad, Reversed) && !Reversed;
}

// Decides how many index bits a gather or scatter needs: 32 if the address is a uniform base plus
// at most one narrow variable index with a small scale, otherwise the default width D. For a
// double array indexed by a sign-extended i32 the scale is 8 and the answer 32; with 16-byte
// elements it is D. Each return of D stands for something that could not be shown to fit.
unsigned VPlanTTICostModel::getLoadStoreIndexSize(const VPLoadStoreInst *LSI) const {
  unsigned D = DL->getIndexSizeInBits(0);
  // A default of 63 bits or less leaves nothing to narrow.
  if (D <= 63)
    return D;
  const VPValue *Ptr = LSI->getPointerOperand();
  // Walks back through pointer casts that the target performs for nothing. One with a price, or
  // with an invalid cost, ends the walk, and the address is judged from there.
  while (const auto *Cast = dyn_cast<VPInstruction>(Ptr)) {
    if (Cast->getOpcode() != Instruction::BitCast &&
        Cast->getOpcode() != Instruction::AddrSpaceCast)
      break;
    VPInstructionCost C(TTI->getCastInstrCost(Cast->getOpcode(), Cast->getType(),
                                              Cast->getOperand(0)->getType(),
                                              TTI::CastContextHint::None, Throughput));
    // Costs have no equality test here, so zero is expressed as neither below nor above it.
    if (!C.isValid() || C < VPInstructionCost(0) || VPInstructionCost(0) < C)
      break;
    Ptr = Cast->getOperand(0);
  }
  const auto *Addr = dyn_cast<VPInstruction>(Ptr);
  if (!Addr || (Addr->getOpcode() != Instruction::GetElementPtr &&
                Addr->getOpcode() != VPInstruction::Subscript))
    return D;
  const VPValue *Base = Addr->getOperand(0);
  const DivergenceAnalysisBase *DA = Plan->getVPlanDA();
  // The narrow index is an offset from one scalar base, so a base that differs between lanes rules
  // it out.
  if (VF > 1 && ((DA && DA->isDivergent(*Base)) || Base->getType()->isVectorTy()))
    return D;

  // Each index is paired with the number of bytes one step of it covers. A scale of -1 marks a
  // stride that is not known.
  SmallVector<std::pair<const VPValue *, int64_t>, 4> Pairs;
  if (const auto *GEP = dyn_cast<VPGEPInstruction>(Addr)) {
    if (GEP->getNumIndices() == 0)
      return 32;
    Type *Cur = GEP->getSourceElementType();
    for (unsigned Idx = 1; Idx < GEP->getNumOperands(); ++Idx) {
      const VPValue *Op = GEP->getOperand(Idx);
      // The first index steps over whole source elements and does not enter the type, so Cur stays
      // as it is for the next operand.
      if (Idx == 1) {
        Pairs.push_back({Op, int64_t(DL->getTypeAllocSize(Cur).getFixedValue())});
        continue;
      }
      // A struct field number has to be a constant within range. It adds a fixed offset, which
      // needs no index bits, and so it makes no pair and just selects the type to go on with.
      if (auto *ST = dyn_cast<StructType>(Cur)) {
        const VPConstantInt *C = asConstInt(Op);
        if (!C || C->getZExtValue() >= ST->getNumElements())
          return D;
        Cur = ST->getElementType(C->getZExtValue());
        continue;
      }
      if (auto *AT = dyn_cast<ArrayType>(Cur))
        Cur = AT->getElementType();
      else if (auto *VT = dyn_cast<VectorType>(Cur))
        Cur = VT->getElementType();
      else
        return D;
      Pairs.push_back({Op, int64_t(DL->getTypeAllocSize(Cur).getFixedValue())});
    }
  } else {
    const auto *Sub = cast<VPSubscriptInst>(Addr);
    if (Sub->getNumDimensions() == 0)
      return 32;
    for (unsigned Dim = 0; Dim < Sub->getNumDimensions(); ++Dim) {
      VPSubscriptInst::DimInfo Info = Sub->dim(Dim);
      const VPConstantInt *Stride = asConstInt(Info.StrideInBytes);
      // A constant negative stride ends up like an unknown one, as the loop below refuses any
      // scale under zero.
      Pairs.push_back({Info.Index, Stride ? Stride->getSExtValue() : -1});
    }
  }

  unsigned VariableIndices = 0;
  for (auto [Index, Scale] : Pairs) {
    if (Scale < 0)
      return D;
    // Constant indices are skipped whatever their size; they do not count towards the one variable
    // index.
    if (asConstInt(Index))
      continue;
    // The variable index has to come from an instruction of the plan. A value from outside gives
    // D, as does a second variable index.
    const auto *I = dyn_cast<VPInstruction>(Index);
    if (!I || ++VariableIndices > 1)
      return D;
    // A sign extension to 64 bits adds no information, so its narrower source is what gets
    // measured. A zero extension is not looked through; its 64-bit result fails the width test
    // below.
    if (I->getType()->getScalarSizeInBits() == 64 && I->getOpcode() == Instruction::SExt &&
        isa<VPInstruction>(I->getOperand(0)))
      I = cast<VPInstruction>(I->getOperand(0));
    if (!I->getType()->isIntegerTy() || I->getType()->getScalarSizeInBits() > 32 ||
        uint64_t(Scale) > CMMaxStructSizeWithDwordIndex)
      return D;
  }
  return 32;
}

//===----------------------------------------------------------------------===//
// Calls
//===----------------------------------------------------------------------===//

Intrinsic::ID VPlanTTICostModel::getIntrinsicForVPCall(const VPCallInstruction *Call) const {
  // Finds the intrinsic a call amounts to, or not_intrinsic. The callee has to be a known
  // function, and the underlying IR call, if there is one, has to call that same function;
  // otherwise the plan has changed the callee and the IR call says nothing about it. A library
  // function counts through its matching intrinsic, which takes the target library information to
  // find.
  const auto *Callee = dyn_cast<VPConstant>(Call->getCallee());
  auto *F = Callee ? dyn_cast<Function>(Callee->getConstant()) : nullptr;
  if (!F)
    return Intrinsic::not_intrinsic;
  if (CallInst *CI = Call->getUnderlyingCallInst(); CI && CI->getCalledFunction() != F)
    return Intrinsic::not_intrinsic;
  if (F->isIntrinsic())
    return F->getIntrinsicID();
  if (!TLI)
    return Intrinsic::not_intrinsic;
  return Intrinsic::ID(
      VPOTargetQueries::getIntrinsicForLibFunc(*F, Call->getUnderlyingCallInst(), *TLI));
}

// Prices a call with a known intrinsic according to how the call is to be vectorised. C1 is the
// cost of one scalar call and the basis for the serialised, unwidened and library cases.
VPInstructionCost VPlanTTICostModel::getIntrinsicInstrCost(Intrinsic::ID ID,
                                                           const VPCallInstruction *Call,
                                                           unsigned VF) const {
  FunctionType *FTy = Call->getFunctionType();
  SmallVector<Type *, 4> Params(FTy->params());
  VPInstructionCost C1 = getIntrinsicCost(ID, FTy->getReturnType(), Params);
  // An intrinsic that is free as a scalar stays free at any factor, whatever has been decided
  // about the call.
  if (C1.isValid() && !(VPInstructionCost(0) < C1) && !(C1 < VPInstructionCost(0)))
    return VPInstructionCost(0);
  unsigned Scenario = Call->getVectorizationScenario();
  switch (Scenario) {
  // A scalar model has no need of a decision; a vector one cannot price a call without it.
  case VPCallInstruction::Undecided:
    if (VF != 1)
      return VPInstructionCost::getUnknown();
    break;
  // One library call is counted for each register the result fills, at the price of a scalar one:
  // a float result at VF 16 that splits into two registers costs twice the scalar price. A struct
  // result is measured by its first member. The inner call uses VF 1, which leaves this case
  // through the break, so it does not recurse again.
  case VPCallInstruction::LibraryFunc: {
    Type *RetTy = FTy->getReturnType();
    bool HasVectorLibrary = Call->getVecProperties().VectorLibraryFn.has_value();
    if (!HasVectorLibrary || VF < 2 || RetTy->isVoidTy())
      break;
    if (auto *ST = dyn_cast<StructType>(RetTy))
      RetTy = ST->getElementType(0);
    unsigned Parts = TTI->getNumberOfParts(widenedCostType(RetTy, VF));
    return VPInstructionCost(Parts) * getIntrinsicInstrCost(ID, Call, 1);
  }
  case VPCallInstruction::Serialization:
    // One scalar call for each lane, plus taking the arguments out of their vectors and putting
    // the results back.
    return getParamSerializationCost(Call, VF) + VPInstructionCost(VF) * C1;
  case VPCallInstruction::DoNotWiden:
    return C1;
  default:
    break;
  }
  const ScalVecAnalysisBase *SVA = Plan->getVPlanSVA();
  // Widens an operand or result that analysis says is needed as a vector and leaves the others
  // scalar, as some intrinsics have operands that stay scalar. A struct of two members is widened
  // member by member, both taking the type of the first.
  auto WidenIf = [&](Type *Ty, bool Needed) -> Type * {
    if (VF == 1 || !Needed || Ty->isVoidTy())
      return Ty;
    if (isWidenableCostType(Ty))
      return widenedCostType(Ty, VF);
    if (auto *ST = dyn_cast<StructType>(Ty); ST && ST->getNumElements() == 2) {
      Type *Member = widenedCostType(ST->getElementType(0), VF);
      return StructType::get(Ty->getContext(), {Member, Member});
    }
    return Ty;
  };
  Type *RetTy = WidenIf(FTy->getReturnType(), SVA && SVA->retValNeedsVectorCode(Call));
  SmallVector<Type *, 4> Args;
  for (unsigned I = 0; I < FTy->getNumParams(); ++I)
    Args.push_back(WidenIf(FTy->getParamType(I), SVA && SVA->operandNeedsVectorCode(Call, I)));
  FastMathFlags FMF = Call->hasFastMathFlags() ? Call->getFastMathFlags() : FastMathFlags();
  // The underlying instruction describes the scalar call, so it is handed to the target at VF 1
  // alone, where the types still agree with it.
  const IntrinsicInst *II = dyn_cast_or_null<IntrinsicInst>(Call->getUnderlyingCallInst());
  IntrinsicCostAttributes ICA(ID, RetTy, Args, FMF, VF == 1 ? II : nullptr);
  return VPInstructionCost(TTI->getIntrinsicInstrCost(ICA, Throughput));
}

// The cost of running a vector call lane by lane: extracting the arguments and inserting the
// result. Types that cannot be widened have no vector to be moved through and add nothing.
VPInstructionCost VPlanTTICostModel::getParamSerializationCost(const VPCallInstruction *Call,
                                                               unsigned VF) const {
  VPInstructionCost Cost(0);
  for (unsigned I = 0; I < Call->getNumArgOperands(); ++I) {
    Type *Ty = Call->getArgOperand(I)->getType();
    if (isWidenableCostType(Ty))
      Cost += getInsertExtractElementsCost(Instruction::ExtractElement, Ty, VF);
  }
  Type *RetTy = Call->getFunctionType()->getReturnType();
  if (!RetTy->isVoidTy() && isWidenableCostType(RetTy))
    Cost += getInsertExtractElementsCost(Instruction::InsertElement, RetTy, VF);
  return Cost;
}

// Prices a call with no matching intrinsic by fixed numbers. A serialised call at VF 4 with the
// default options costs 4 × 104 = 416 besides the moves of its arguments and result.
VPInstructionCost VPlanTTICostModel::getOtherCallCost(const VPCallInstruction *Call,
                                                      unsigned VF) const {
  VPInstructionCost Base(float(VF) * CMCallCostVFBias + CMDefaultCallCost);
  switch (Call->getVectorizationScenario()) {
  case VPCallInstruction::Undecided:
    return VPInstructionCost::getUnknown();
  case VPCallInstruction::TrivialVectorIntrinsic:
    // This scenario belongs to calls of intrinsics, which getCallCost has already sent elsewhere.
    // Here it is a contradiction, and the plan gets no valid cost.
    return VPInstructionCost::getInvalid();
  case VPCallInstruction::Serialization:
    return getParamSerializationCost(Call, VF) + VPInstructionCost(VF) * Base;
  case VPCallInstruction::DoNotWiden:
    return Base;
  default:
    break;
  }
  // isUnsupportedZmmCall also reports through Pumping how many narrower calls make up the vector
  // one; the base cost is charged that many times, and at least once. Without library information
  // the question is not asked and the count stays 1.
  unsigned Pumping = 1;
  bool Unsupported = TLI && isUnsupportedZmmCall(*Call, VF, *TTI, *TLI, Pumping);
  if (!Unsupported)
    return Base * VPInstructionCost(std::max(Pumping, 1u));
  return CMProhibitZmmLowPumping ? VPInstructionCost::getInvalid() : Base;
}

// Intrinsics, including library functions that have one, come first. Any other call costs 101 at
// VF 1 with the default options, without a look at its scenario, which need not have been decided
// for a scalar plan.
VPInstructionCost VPlanTTICostModel::getCallCost(const VPCallInstruction *Call, unsigned VF) {
  if (Intrinsic::ID ID = getIntrinsicForVPCall(Call))
    return getIntrinsicInstrCost(ID, Call, VF);
  if (VF == 1)
    return VPInstructionCost(float(CMDefaultCallCost) + float(CMCallCostVFBias));
  return getOtherCallCost(Call, VF);
}

//===----------------------------------------------------------------------===//
// The plan's own opcodes
//===----------------------------------------------------------------------===//

VPInstructionCost VPlanTTICostModel::getPlanOpcodeCost(const VPInstruction *I, unsigned VF) {
  // Prices the opcodes that exist only in plans by adding up the operations each would expand to.
  // It works for throughput alone; getTTICostForVF lets no other kind reach it.
  LLVMContext &Ctx = Plan->getLLVMContext();
  TTI::OperandValueInfo UniformConst{TTI::OK_UniformConstantValue, TTI::OP_None};
  switch (I->getOpcode()) {
  // The final value is that of the last lane. For a value that is itself a vector, the last lane
  // is a subvector of the widened one.
  case VPInstruction::PrivateFinalUncond:
  case VPInstruction::PrivateFinalUncondMem: {
    Type *T = I->getOperand(0)->getType();
    if (auto *VT = dyn_cast<FixedVectorType>(T))
      return getShuffle(TTI::SK_ExtractSubvector, widenedCostType(T, VF), int(VF - 1), VT);
    return VPInstructionCost(TTI->getVectorInstrCost(Instruction::ExtractElement, widenedCostType(T, VF),
                                                     Throughput, VF - 1));
  }
  case VPInstruction::ExtractLastVectorLane:
    return VPInstructionCost(TTI->getVectorInstrCost(
        Instruction::ExtractElement, widenedCostType(I->getOperand(0)->getType(), VF), Throughput, VF - 1));
  // The last active lane is found by counting the leading zeros of the mask and subtracting from a
  // constant. With eight lanes and the mask 00010110 there are three, which gives lane 7 - 3 = 4.
  // That lane is not known in advance, so the extract is priced with index -1.
  case VPInstruction::PrivateFinalMasked:
  case VPInstruction::PrivateFinalMaskedMem: {
    Type *IVF = getIVFType(VF);
    return getIntrinsicCost(Intrinsic::ctlz, IVF, {IVF, Type::getInt1Ty(Ctx)}) +
           getArith(Instruction::Sub, IVF, UniformConst) +
           VPInstructionCost(TTI->getVectorInstrCost(Instruction::ExtractElement,
                                                     widenedCostType(I->getOperand(0)->getType(), VF),
                                                     Throughput, -1));
  }
  // Finds the lane that holds the largest index: a signed maximum over the vector of indices, a
  // broadcast of it, an equality compare, a leading-zero count on the resulting mask, and an
  // extract at an index not known in advance.
  case VPInstruction::PrivateFinalCond:
  case VPInstruction::PrivateFinalCondMem: {
    Type *ValTy = I->getOperand(1)->getType();
    Type *W = getWidenedType(ValTy, VF), *IVF = getIVFType(VF);
    return getIntrinsicCost(Intrinsic::vector_reduce_smax, ValTy, {W}) +
           getShuffle(TTI::SK_Broadcast, W) +
           VPInstructionCost(TTI->getCmpSelInstrCost(Instruction::ICmp, W, W, CmpInst::ICMP_EQ,
                                                     Throughput)) +
           getIntrinsicCost(Intrinsic::ctlz, IVF, {IVF, Type::getInt1Ty(Ctx)}) +
           VPInstructionCost(
               TTI->getVectorInstrCost(Instruction::ExtractElement, W, Throughput, -1));
  }
  case VPInstruction::CompressExpandIndex: {
    if (I->getType()->isPointerTy())
      return VPInstructionCost(0);
    Type *W = widenedCostType(I->getType(), VF);
    return getShuffle(TTI::SK_Broadcast, W) + getArith(Instruction::Add, W);
  }
  // Turns a mask into one with as many low bits set as there were active lanes. Three active lanes
  // of eight give 0xFF << 3 = 0xF8, and the exclusive or with 0xFF gives 0x07. The casts at both
  // ends move between the mask and its integer form.
  case VPInstruction::CompressExpandActiveCount: {
    Type *IVF = getIVFType(VF), *Mask = getMaskType(VF);
    return VPInstructionCost(TTI->getCastInstrCost(Instruction::BitCast, IVF, Mask,
                                                   TTI::CastContextHint::None, Throughput)) +
           getIntrinsicCost(Intrinsic::ctpop, IVF, {IVF}) +
           getArith(Instruction::Shl, IVF, UniformConst) +
           getArith(Instruction::Xor, IVF, {}, UniformConst) +
           VPInstructionCost(TTI->getCastInstrCost(Instruction::BitCast, Mask, IVF,
                                                   TTI::CastContextHint::None, Throughput));
  }
  // A fixed part, which finds the conflicts, and then VF / 2 rounds of two permutes, an add and a
  // zero check: four rounds at VF 8. U is the type of the values being combined and W that of the
  // indices.
  case VPInstruction::TreeConflict: {
    Type *T = I->getOperand(0)->getType();
    Type *W = widenedCostType(T, VF), *U = widenedCostType(I->getOperand(2)->getType(), VF);
    Type *IVF = getIVFType(VF);
    VPInstructionCost Cost =
        getConflictInsnCost(VF, T->getPrimitiveSizeInBits().getFixedValue()) +
        getIntrinsicCost(Intrinsic::ctlz, W, {W, Type::getInt1Ty(Ctx)}) +
        getArith(Instruction::Sub, W) + getAllZeroCheckInstrCost(W, IVF) + VPInstructionCost(3);
    VPInstructionCost Step = getShuffle(TTI::SK_PermuteSingleSrc, U) +
                             getArith(Instruction::Add, U) +
                             getShuffle(TTI::SK_PermuteSingleSrc, W) +
                             getAllZeroCheckInstrCost(W, IVF);
    return Cost + VPInstructionCost(VF / 2) * Step;
  }
  // This can be priced as a scalar alone; at a larger factor the cost is invalid. The scalar cost
  // is the sum over the instructions of its region, leaving out unknown ones, and an instruction
  // without a region costs zero.
  case VPInstruction::GeneralMemOptConflict: {
    if (VF != 1)
      return VPInstructionCost::getInvalid();
    VPInstructionCost Sum(0);
    if (const auto *GMOC = dyn_cast<VPGeneralMemOptConflict>(I); GMOC && GMOC->getRegion())
      for (const auto &BB : GMOC->getRegion()->blocks())
        for (const VPInstruction &J : *BB)
          if (VPInstructionCost C = getTTICostForVF(&J, 1, Throughput); !C.isUnknown())
            Sum += C;
    return Sum;
  }
  // The table applies when the vector fills 128, 256 or 512 bits. Eight i32 make 256 and cost 22.
  // Two i32 make 64 and take the flat 1000, which is far above the table's figures. A single lane
  // cannot conflict with itself.
  case VPInstruction::ConflictInsn: {
    if (VF == 1)
      return VPInstructionCost(0);
    unsigned E = I->getOperand(0)->getType()->getPrimitiveSizeInBits().getFixedValue();
    uint64_t Total = uint64_t(VF) * E;
    if (Total == 128 || Total == 256 || Total == 512)
      return getConflictInsnCost(VF, E);
    return VPInstructionCost(1000);
  }
  case VPInstruction::VectorTripCountCalculation: {
    // The trip count is rounded to the factors the model prices the plan
    // at.
    const VPValue *TC = I->getOperand(0);
    // A constant trip count can be rounded at compile time.
    if (isPlanConstant(TC))
      return VPInstructionCost(0);
    Type *Ty = TC->getType();
    uint64_t Step = uint64_t(VF) * UF;
    if (I->getNumOperands() > 1)
      return getArith(Instruction::Sub, Ty) + getArith(Instruction::URem, Ty) +
             getArith(Instruction::Sub, Ty);
    // For a step that is a power of two, rounding down clears the low bits with one And: VF 4 and
    // UF 2 give a step of 8. A step of 12, from UF 3, takes a remainder and a subtraction.
    if (isPowerOf2_64(Step))
      return getArith(Instruction::And, Ty);
    return getArith(Instruction::URem, Ty) + getArith(Instruction::Sub, Ty);
  }
  // Builds the first vector of an induction from its start and the multiples of its step. With
  // both constant the vector is itself a constant and free.
  case VPInstruction::InductionInit: {
    const auto *Init = cast<VPInductionInit>(I);
    const VPValue *Start = I->getOperand(0), *Step = I->getOperand(1);
    if (isPlanConstant(Start) && isPlanConstant(Step))
      return VPInstructionCost(0);
    unsigned Op = Init->getBinOpcode();
    Type *S = widenedCostType(Step->getType(), VF);
    VPInstructionCost Cost(0);
    if (!isPlanConstant(Start))
      Cost += getShuffle(TTI::SK_Broadcast, widenedCostType(Start->getType(), VF));
    if (!isPlanConstant(Step)) {
      // For additive inductions, lane k holds the start plus k steps, so one multiplication of the
      // broadcast step by constants gives all the offsets. Other operations have to build up the
      // lanes in turn, which takes VF - 1 scalar operations and an insert per lane.
      bool Linear = Op == Instruction::Add || Op == Instruction::FAdd || Op == Instruction::Sub ||
                    Op == Instruction::FSub || Op == Instruction::GetElementPtr;
      if (Linear) {
        Cost += getShuffle(TTI::SK_Broadcast, S);
        Cost += getArith(I->getType()->isFPOrFPVectorTy() ? Instruction::FMul : Instruction::Mul,
                         S);
      } else {
        Cost += getInsertExtractElementsCost(Instruction::InsertElement, Step->getType(), VF);
        Cost += VPInstructionCost(TTI->getArithmeticInstrCost(Op, Step->getType(), Throughput) *
                                  (VF - 1));
      }
    }
    if (!I->getType()->isPointerTy() && Init->getBinOpcode() != Instruction::GetElementPtr)
      Cost += getArith(Op, S);
    return Cost;
  }
  // The amount by which the whole vector advances in one iteration. An additive step is multiplied
  // by the factor once. Otherwise the step is raised to a power by repeated squaring, Log2(VF)
  // multiplications, which is three at VF 8. The result is broadcast in both cases.
  case VPInstruction::InductionInitStep: {
    const auto *InitStep = cast<VPInductionInitStep>(I);
    const VPValue *Step = I->getOperand(0);
    if (isPlanConstant(Step))
      return VPInstructionCost(0);
    unsigned Op = InitStep->getBinOpcode();
    unsigned M = I->getType()->isFPOrFPVectorTy() ? Instruction::FMul : Instruction::Mul;
    VPInstructionCost Cost(0);
    if (Op == Instruction::Add || Op == Instruction::FAdd || Op == Instruction::Sub ||
        Op == Instruction::FSub || Op == Instruction::GetElementPtr)
      Cost += getArith(M, Step->getType(), {},
                       {TTI::OK_UniformConstantValue, TTI::OP_PowerOf2});
    else
      Cost += VPInstructionCost(TTI->getArithmeticInstrCost(M, Step->getType(), Throughput) *
                                Log2_32(VF));
    return Cost + getShuffle(TTI::SK_Broadcast, widenedCostType(Step->getType(), VF));
  }
  // With one operand the final value is the last lane of the vector induction. With more it is
  // computed as scalars from the start, the step and the trip count, and the rest of this case
  // finds out which of those operations constants make unnecessary.
  case VPInstruction::InductionFinal: {
    const auto *Final = cast<VPInductionFinal>(I);
    if (I->getNumOperands() == 1)
      return getShuffle(TTI::SK_ExtractSubvector, widenedCostType(I->getOperand(0)->getType(), VF),
                        int(VF - 1), widenedCostType(I->getOperand(0)->getType()->getScalarType(), 1));
    // start + step × trip count.
    const VPValue *Start = I->getOperand(0), *Step = I->getOperand(1);
    unsigned Op = Final->getBinOpcode();
    VPInstructionCost Cost(0);
    const VPConstantInt *StepC = asConstInt(Step);
    bool StepIsOne = StepC && StepC->getZExtValue() == 1;
    // The loop of the final's block, walking back to the first block that
    // belongs to one, and the bound its latch compares with.
    const VPLoop *L = nullptr;
    if (VPLoopInfo *LI = Plan->getVPLoopInfo()) {
      const VPBasicBlock *BB = I->getParent();
      // The walk follows first predecessors. The set of visited blocks ends it should that path
      // run in a circle without meeting a loop.
      SmallPtrSet<const VPBasicBlock *, 8> Seen;
      while (BB && Seen.insert(BB).second && !(L = LI->getLoopFor(BB)))
        BB = BB->getNumPredecessors() ? BB->getPredecessor(0) : nullptr;
    }
    // The bound is the latch operand defined outside the loop, since the other one changes with
    // each iteration. If no bound is found, the trip count is treated as constant below and no
    // multiplication is charged.
    const VPValue *Bound = nullptr;
    if (const VPCmpInst *Latch = L ? L->getLatchComparison() : nullptr)
      for (const VPValue *Op : Latch->operands())
        if (L->isDefOutside(Op))
          Bound = Op;
    bool ConstantTripCount = !Bound || isPlanConstant(Bound);
    // The rounded trip count is an instruction even when it rounds a constant, so whether the
    // bound is constant is read from its input. A 32-bit count has to be extended before it can be
    // multiplied by a 64-bit step.
    if (const auto *VTC = dyn_cast_or_null<VPInstruction>(Bound);
        VTC && VTC->getOpcode() == VPInstruction::VectorTripCountCalculation) {
      ConstantTripCount = isPlanConstant(VTC->getOperand(0));
      if (!ConstantTripCount && Bound->getType()->isIntegerTy(32) &&
          Step->getType()->isIntegerTy(64))
        Cost += VPInstructionCost(TTI->getCastInstrCost(Instruction::SExt, Step->getType(),
                                                        Bound->getType(),
                                                        TTI::CastContextHint::None, Throughput));
    }
    if (!StepIsOne && !ConstantTripCount)
      Cost += getArith(I->getType()->isFPOrFPVectorTy() ? Instruction::FMul : Instruction::Mul,
                       Step->getType(), operandInfo(Step), {});
    // Adds the start to the offset. Pointer inductions are left out, since their final addition is
    // an address computation, which this model prices at zero.
    if (!I->getType()->isPointerTy() && Op != Instruction::GetElementPtr) {
      if (StepIsOne || ConstantTripCount) {
        if (!isPlanConstant(Start))
          Cost += getArith(Op, Start->getType(), {}, UniformConst);
      } else
        Cost += getArith(Op, Start->getType(),
                         isPlanConstant(Start) ? UniformConst : TTI::OperandValueInfo{}, {});
    }
    return Cost;
  }
  // The identity or start value is broadcast, and a second operand that is not a constant is
  // inserted into lane 0 on top of it.
  case VPInstruction::ReductionInit: {
    Type *VecTy = widenedCostType(I->getType(), VF);
    VPInstructionCost Cost = getShuffle(TTI::SK_Broadcast, VecTy);
    if (I->getNumOperands() > 1 && !isPlanConstant(I->getOperand(1)))
      Cost += VPInstructionCost(
          TTI->getVectorInstrCost(Instruction::InsertElement, VecTy, Throughput, 0));
    return Cost;
  }
  case VPInstruction::ReductionFinal:
    return getReductionFinalCost(cast<VPReductionFinal>(I), VF);
  case VPInstruction::RunningInclusiveReduction:
  case VPInstruction::RunningExclusiveReduction:
    return getRunningReductionCost(I, VF);
  default:
    return VPInstructionCost::getUnknown();
  }
}

// Prices folding a reduction vector into one value. The parts are a compare for the any-of form,
// the horizontal reduction, the combination with the start value if the reduction does not take it
// in itself, and the joining of unrolled partial results.
VPInstructionCost VPlanTTICostModel::getReductionFinalCost(const VPReductionFinal *RF,
                                                           unsigned VF) {
  unsigned Op = RF->getBinOpcode();
  Type *V = widenedCostType(RF->getOperand(0)->getType(), VF);
  Type *RetTy = RF->getType();
  bool HasStart = RF->getNumOperands() > 1 && RF->getOperand(1);
  VPInstructionCost Cost(0);
  bool IsCompare = Op == Instruction::ICmp || Op == Instruction::FCmp;
  // An any-of reduction first compares the vector with its broadcast second operand. The
  // horizontal or then tells whether a lane differs, and the select priced further down chooses
  // the final value.
  if (IsCompare && RF->getNumOperands() > 1) {
    Cost += getShuffle(TTI::SK_Broadcast, widenedCostType(RF->getOperand(1)->getType(), VF));
    Cost += VPInstructionCost(
        TTI->getCmpSelInstrCost(Op, V, CmpInst::makeCmpResultType(V), CmpInst::BAD_ICMP_PREDICATE, Throughput));
  }
  Intrinsic::ID ID = vectorReduceIntrinsic(Op);
  if (ID == Intrinsic::not_intrinsic)
    return VPInstructionCost::getUnknown();
  // LLVM's fadd and fmul reductions take the start value as their first argument. It is therefore
  // passed along here, and the separate combination below is skipped, or it would be charged
  // twice.
  bool Ordered = ID == Intrinsic::vector_reduce_fadd || ID == Intrinsic::vector_reduce_fmul;
  SmallVector<Type *, 2> Args;
  if (Ordered && HasStart)
    Args.push_back(RF->getOperand(1)->getType());
  Args.push_back(V);
  FastMathFlags FMF = RF->hasFastMathFlags() ? RF->getFastMathFlags() : FastMathFlags();
  Cost += getIntrinsicCost(ID, RetTy, Args, FMF);
  if (!Ordered && HasStart) {
    switch (Op) {
    case VPInstruction::SMax:
    case VPInstruction::UMax:
    case VPInstruction::SMin:
    case VPInstruction::UMin:
    case VPInstruction::UMinSeq:
      Cost += getIntMinMaxInstCost(Op, V);
      break;
    case VPInstruction::FMax:
    case VPInstruction::FMin:
    case VPInstruction::FMaximum:
    case VPInstruction::FMinimum:
      // Combined with the start as one scalar operation of the kind.
      Cost += getIntrinsicCost(minMaxIntrinsic(Op), RetTy, {RetTy, RetTy}, FMF);
      break;
    case Instruction::ICmp:
    case Instruction::FCmp: {
      Type *T = RF->getOperand(1)->getType();
      Cost += VPInstructionCost(TTI->getCmpSelInstrCost(Instruction::Select, T,
                                                        Type::getInt1Ty(T->getContext()),
                                                        CmpInst::BAD_ICMP_PREDICATE, Throughput));
      break;
    }
    default:
      Cost += getArith(Op, RetTy);
      break;
    }
  }
  // When unrolled copies keep partial results of their own, these are joined as vectors before the
  // horizontal step: UF 4 takes three operations.
  if (UF > 1 && PartialSums.isCandidate(RF)) {
    Intrinsic::ID MinMax = minMaxIntrinsic(Op);
    Cost += VPInstructionCost(UF - 1) * (MinMax != Intrinsic::not_intrinsic
                                             ? getIntrinsicCost(MinMax, V, {V, V})
                                             : getArith(Op, V));
  }
  return Cost;
}

// At VF 8 there are three steps, so four combining operations, and three shuffles for the
// inclusive form or four for the exclusive one. The broadcast is for the carried value.
VPInstructionCost VPlanTTICostModel::getRunningReductionCost(const VPInstruction *I,
                                                             unsigned VF) const {
  bool Exclusive = I->getOpcode() == VPInstruction::RunningExclusiveReduction;
  unsigned Op = Exclusive ? cast<VPRunningExclusiveReduction>(I)->getBinOpcode()
                          : cast<VPRunningInclusiveReduction>(I)->getBinOpcode();
  if (!isWidenableCostType(I->getType()))
    return VPInstructionCost::getUnknown();
  Type *W = widenedCostType(I->getType(), VF);
  // A prefix over VF lanes takes log2(VF) shift-and-combine steps, plus
  // one step with the carried value; the exclusive form shifts once more.
  unsigned Steps = Log2_32(VF);
  VPInstructionCost Combine;
  if (Intrinsic::ID MinMax = minMaxIntrinsic(Op); MinMax != Intrinsic::not_intrinsic)
    Combine = getIntrinsicCost(MinMax, W, {W, W},
                               I->hasFastMathFlags() ? I->getFastMathFlags() : FastMathFlags());
  else if (isBinaryOpcode(Op))
    Combine = getArith(Op, W);
  else
    // No other operation reaches a running reduction.
    return VPInstructionCost::getUnknown();
  return getShuffle(TTI::SK_Broadcast, W) + Combine * VPInstructionCost(Steps + 1) +
         getShuffle(TTI::SK_PermuteTwoSrc, W) * VPInstructionCost(Exclusive ? Steps + 1 : Steps);
}

//===----------------------------------------------------------------------===//
// Plan costs
//===----------------------------------------------------------------------===//

VPlanCostModelInterface::~VPlanCostModelInterface() = default;

namespace {

/// The blocks from `Begin` to `End` in the single-entry single-exit
/// depth-first order; when `L` is given, only those of `L` (a loop left
/// early is no single-exit region).
SmallVector<const VPBasicBlock *, 16> blockRange(const VPBasicBlock *Begin,
                                                 const VPBasicBlock *End, const VPLoop *L) {
  // A null Begin gives an empty list. The const_casts are there because the iterator takes
  // non-const blocks; nothing is modified through them.
  SmallVector<const VPBasicBlock *, 16> Order;
  if (!Begin)
    return Order;
  for (VPBasicBlock *BB : sese_depth_first(const_cast<VPBasicBlock *>(Begin),
                                           const_cast<VPBasicBlock *>(End)))
    if (!L || L->contains(BB))
      Order.push_back(BB);
  return Order;
}

/// Restores the model's peeling variant and normalisation flag.
class QueryStateGuard {
public:
  // The costs are emptied at both ends: on entry because earlier ones may have been taken under
  // another state, on exit because the query's own would be wrong under the restored one. The
  // guard has to be made before the state is changed, since it saves what it finds. Guards may be
  // nested, as in getCost, where an inner one returns the model to the outer query's state.
  explicit QueryStateGuard(VPlanTTICostModel &M)
      : M(M), PV(M.getPeelingVariant()), Free(M.isFreeNormalization()) {
    M.clearQueryCosts();
  }
  ~QueryStateGuard() {
    M.setPeelingVariant(PV);
    M.setFreeNormalization(Free);
    M.clearQueryCosts();
  }

private:
  VPlanTTICostModel &M;
  const VPlanPeelingVariant *PV;
  bool Free;
};

// No variant and the unaligned no-peeling variant both become the shared no-peeling object, so the
// model is given a pointer that is not null.
const VPlanPeelingVariant *queryVariant(const VPlanPeelingVariant *PV) {
  if (!PV || PV->getKind() == NoPeelingUnaligned)
    return &VPlanNoPeeling::LoopObject;
  return PV;
}

void printCost(raw_ostream &OS, const VPInstructionCost &C) { OS << C; }

} // namespace

// Takes the cached target cost and lets the instruction heuristics change a copy of it; the cached
// value stays free of them. What the heuristics put into Ref is not used at this level. The rest
// is the dump, which is skipped for a null stream.
template <typename IL, typename BL, typename PL>
VPInstructionCost VPlanCostModelWithHeuristics<IL, BL, PL>::getInstCost(const VPInstruction *I,
                                                                       raw_ostream *OS) {
  VPInstructionCost TTICost = Model.getQueryCost(I);
  VPInstructionCost Cost = TTICost, Ref(0);
  InstHeuristics.apply(TTICost, Cost, Ref, I, OS);
  if (OS) {
    *OS << "    Cost ";
    printCost(*OS, Cost);
    for (TargetTransformInfo::TargetCostKind Kind : CMPrintAdditionalCostKinds) {
      *OS << (Kind == TargetTransformInfo::TCK_Latency      ? " latency "
              : Kind == TargetTransformInfo::TCK_CodeSize   ? " size "
              : Kind == TargetTransformInfo::TCK_SizeAndLatency ? " size+latency "
                                                                : " throughput ");
      printCost(*OS, Model.getTTICost(I, Kind));
    }
    *OS << " for " << I->getOpcodeName();
    if (I->getUnderlyingValue() && I->getUnderlyingValue()->hasName())
      *OS << " %" << I->getUnderlyingValue()->getName();
    if (CMPrintAnalysis) {
      const ScalVecAnalysisBase *SVA = Model.getPlan()->getVPlanSVA();
      const DivergenceAnalysisBase *DA = Model.getPlan()->getVPlanDA();
      *OS << " [" << (DA && DA->isDivergent(*I) ? "divergent" : "uniform");
      if (SVA)
        *OS << (SVA->instNeedsVectorCode(I) ? " vector" : "")
            << (SVA->instNeedsFirstScalarCode(I) ? " first-scalar" : "")
            << (SVA->instNeedsLastScalarCode(I) ? " last-scalar" : "");
      *OS << ']';
    }
    *OS << '\n';
  }
  return Cost;
}

// Sums the instruction costs and applies the block heuristics to the sum. An unknown cost counts
// as nothing, so an opcode the model cannot price does not spoil the block. An invalid cost is
// added like any other.
template <typename IL, typename BL, typename PL>
VPInstructionCost VPlanCostModelWithHeuristics<IL, BL, PL>::getBlockCost(const VPBasicBlock *BB,
                                                                        raw_ostream *OS) {
  if (OS)
    *OS << "  Block " << BB->getName() << ":\n";
  VPInstructionCost Sum(0);
  for (const VPInstruction &I : *BB) {
    VPInstructionCost C = getInstCost(&I, OS);
    if (!C.isUnknown())
      Sum += C;
  }
  VPInstructionCost Cost = Sum, Ref(0);
  BlockHeuristics.apply(Sum, Cost, Ref, BB, OS);
  if (OS) {
    *OS << "  Block " << BB->getName() << " total cost: ";
    printCost(*OS, Cost);
    *OS << '\n';
  }
  return Cost;
}

template <typename IL, typename BL, typename PL>
VPInstructionCost VPlanCostModelWithHeuristics<IL, BL, PL>::getRangeCost(const VPBasicBlock *Begin,
                                                                        const VPBasicBlock *End,
                                                                        raw_ostream *OS) {
  const VPLoop *L = nullptr;
  // When the range starts at a loop header and ends inside that loop, the walk is confined to the
  // loop. Otherwise a loop with an early exit would have the blocks after it counted as part of
  // its body.
  if (VPLoopInfo *LI = Model.getPlan()->getVPLoopInfo(); LI && Begin)
    if (const VPLoop *Outer = LI->getLoopFor(Begin);
        Outer && Outer->getHeader() == Begin && Outer->contains(End))
      L = Outer;
  VPInstructionCost Sum(0);
  for (const VPBasicBlock *BB : blockRange(Begin, End, L))
    Sum += getBlockCost(BB, OS);
  return Sum;
}

// A query of its own with its own guard. It sets the peeling variant and leaves the normalisation
// flag alone, so inside getCost the code around the loop follows the same flag as the loop.
template <typename IL, typename BL, typename PL>
VPInstructionCost VPlanCostModelWithHeuristics<IL, BL, PL>::getBlockRangeCost(
    const VPBasicBlock *Begin, const VPBasicBlock *End, const VPlanPeelingVariant *PV,
    raw_ostream *OS, StringRef Label) {
  QueryStateGuard Guard(Model);
  Model.setPeelingVariant(queryVariant(PV));
  VPInstructionCost Cost = getRangeCost(Begin, End, OS);
  if (OS) {
    *OS << Label << " cost: ";
    printCost(*OS, Cost);
    *OS << '\n';
  }
  return Cost;
}

// Returns the cost of the loop and that of the code around it. It looks at the first top-level
// loop only, which needs a single latch and a preheader; without these, or for an empty plan, both
// costs are invalid. The preheader and exit ranges are priced without peeling, the loop with the
// variant given.
template <typename IL, typename BL, typename PL>
VPlanCostModelInterface::PlanCost
VPlanCostModelWithHeuristics<IL, BL, PL>::getCost(bool FreeNormalization,
                                                  const VPlanPeelingVariant *PV,
                                                  raw_ostream *OS) {
  QueryStateGuard Guard(Model);
  VPlanVector *Plan = Model.getPlan();
  VPLoopInfo *LI = Plan->getVPLoopInfo();
  if (!LI || LI->empty() || Plan->empty())
    return {VPInstructionCost::getInvalid(), VPInstructionCost::getInvalid()};
  const VPLoop *L = *LI->begin();
  const VPBasicBlock *Header = L->getHeader();
  const VPBasicBlock *Latch = L->getLoopLatch();
  const VPBasicBlock *Preheader = L->getLoopPreheader();
  if (!Latch || !Preheader)
    return {VPInstructionCost::getInvalid(), VPInstructionCost::getInvalid()};
  // The latch's successor other than the header. If there is none, the part after the loop costs
  // zero.
  const VPBasicBlock *Exit = nullptr;
  for (const VPBasicBlock *Succ : Latch->successors())
    if (Succ != Header)
      Exit = Succ;
  const VPBasicBlock *Last = nullptr;
  for (const VPBasicBlock &BB : *Plan)
    if (BB.getNumSuccessors() == 0) {
      Last = &BB;
      break;
    }

  // Set after the guard was made, so that the guard restores the caller's values and not these.
  Model.setFreeNormalization(FreeNormalization);
  Model.setPeelingVariant(queryVariant(PV));
  // This heuristic keeps state per plan, so it has to be started afresh before the plan heuristics
  // are applied below.
  if (auto *Psadbw = PlanHeuristics.template get<VPlanCostModelHeuristics::HeuristicPsadbw>())
    Psadbw->initForVPlan();
  VPInstructionCost PreLoop =
      getBlockRangeCost(&Plan->front(), Preheader, nullptr, OS, "Loop preheader");
  // The inner query has cleared the costs and put the variant back, so the loop is priced from an
  // empty cache under PV. The plan heuristics that follow can reuse these costs, as nothing clears
  // them before the exit range is priced.
  Model.setPeelingVariant(queryVariant(PV));
  VPInstructionCost Loop = getRangeCost(Header, Latch, OS);
  VPInstructionCost LoopCost = Loop, Ref(0);
  PlanHeuristics.apply(Loop, LoopCost, Ref, Plan, OS);
  VPInstructionCost PostExit =
      Exit ? getBlockRangeCost(Exit, Last, nullptr, OS, "Loop postexit") : VPInstructionCost(0);
  // The plan describes one copy of the body, so an unrolled loop costs UF times as much. An
  // invalid cost is left untouched.
  if (Model.getUF() > 1 && LoopCost.isValid())
    LoopCost *= VPInstructionCost(Model.getUF());
  // What the plan heuristics collected in Ref is charged once, outside the loop, and so is not
  // multiplied by the unroll factor.
  VPInstructionCost Outside = PostExit + PreLoop + Ref;
  if (OS) {
    *OS << "Cost pair (loop, outside): (";
    printCost(*OS, LoopCost);
    *OS << ", ";
    printCost(*OS, Outside);
    *OS << ")\n";
  }
  return {LoopCost, Outside};
}

template <typename IL, typename BL, typename PL>
bool VPlanCostModelWithHeuristics<IL, BL, PL>::isProfitableVLSGroup(const OptVLS::OVLSGroup &Group,
                                                                    VPInstructionCost *Cost) {
  return Model.isProfitableVLSGroup(Group, Cost);
}

// Returns the throughput and the latency of the operation that updates a reduction, not of the
// final itself. VF may differ from the model's. An update that is not an instruction gives two
// unknown costs, and one whose opcode has no defined latency an unknown second one.
template <typename IL, typename BL, typename PL>
VPlanCostModelInterface::PlanCost
VPlanCostModelWithHeuristics<IL, BL, PL>::getReductionOpCosts(const VPReductionFinal *RF,
                                                              unsigned VF) {
  const auto *Update = dyn_cast<VPInstruction>(RF->getOperand(0));
  // The final reads the update through the exit's loop-closed phi, which
  // has no cost of its own.
  if (const auto *Phi = dyn_cast_or_null<VPPHINode>(Update);
      Phi && Phi->getNumIncomingValues() == 1)
    Update = dyn_cast<VPInstruction>(Phi->getIncomingValue(0u));
  if (!Update)
    return {VPInstructionCost::getUnknown(), VPInstructionCost::getUnknown()};
  return {Model.getTTICostForVF(Update, VF, TargetTransformInfo::TCK_RecipThroughput),
          Model.getTTICostForVF(Update, VF, TargetTransformInfo::TCK_Latency)};
}

namespace llvm {
namespace vpo {

// A vector type is flattened rather than nested: <2 x float> at VF 4 becomes <8 x float>. LLVM
// accepts only certain element types in a vector, so types that may be structs or arrays need
// isWidenableCostType first.
Type *widenedCostType(Type *Ty, unsigned VF) {
  if (auto *VT = dyn_cast<FixedVectorType>(Ty))
    return FixedVectorType::get(VT->getElementType(), VT->getNumElements() * VF);
  return FixedVectorType::get(Ty, VF);
}

// Structs, arrays and void are refused. Callers then price the value lane by lane, skip it or call
// it unknown.
bool isWidenableCostType(Type *Ty) {
  if (auto *VT = dyn_cast<FixedVectorType>(Ty))
    return VT->getElementType()->isSingleValueType();
  return VectorType::isValidElementType(Ty);
}

namespace {

using namespace VPlanCostModelHeuristics;

// The planner's instances by planner type, with and without the SLP
// heuristic; no instance has block heuristics.
using AdvancedInstHeuristics =
    HeuristicsList<const VPInstruction, HeuristicOVLSMember, HeuristicKVLMIDivIRem>;
using CostModelAdvanced =
    VPlanCostModelWithHeuristics<AdvancedInstHeuristics, NoBlockHeuristics,
                                 HeuristicsList<const VPlanVector, HeuristicSLP,
                                                HeuristicGatherScatter, HeuristicSpillFill,
                                                HeuristicPsadbw, HeuristicUnroll>>;
using CostModelAdvancedNoSLP =
    VPlanCostModelWithHeuristics<AdvancedInstHeuristics, NoBlockHeuristics,
                                 HeuristicsList<const VPlanVector, HeuristicGatherScatter,
                                                HeuristicSpillFill, HeuristicPsadbw,
                                                HeuristicUnroll>>;
using CostModelLoopOpt =
    VPlanCostModelWithHeuristics<NoInstHeuristics, NoBlockHeuristics,
                                 HeuristicsList<const VPlanVector, HeuristicSLP,
                                                HeuristicGatherScatter, HeuristicSpillFill,
                                                HeuristicPsadbw, HeuristicUnroll>>;
using CostModelLoopOptNoSLP =
    VPlanCostModelWithHeuristics<NoInstHeuristics, NoBlockHeuristics,
                                 HeuristicsList<const VPlanVector, HeuristicGatherScatter,
                                                HeuristicSpillFill, HeuristicPsadbw,
                                                HeuristicUnroll>>;
using CostModelBase =
    VPlanCostModelWithHeuristics<NoInstHeuristics, NoBlockHeuristics,
                                 HeuristicsList<const VPlanVector, HeuristicSLP,
                                                HeuristicSpillFill, HeuristicUnroll>>;
using CostModelBaseNoSLP =
    VPlanCostModelWithHeuristics<NoInstHeuristics, NoBlockHeuristics,
                                 HeuristicsList<const VPlanVector, HeuristicSpillFill,
                                                HeuristicUnroll>>;

} // namespace

// The member templates are defined in this source file, so a form used elsewhere has to be
// instantiated here. The forms above are instantiated by makeModel's use of them and are reached
// through the interface.
template class VPlanCostModelWithHeuristics<NoInstHeuristics, NoBlockHeuristics,
                                            NoPlanHeuristics>;

} // namespace vpo
} // namespace llvm

namespace {

// Passes the arguments to the chosen instance's constructor and returns it as the interface, so
// that each branch of makeModel has the same type.
template <typename Instance>
std::unique_ptr<VPlanCostModelInterface>
make(VPlanVector *Plan, unsigned VF, unsigned UF, const TargetTransformInfo *TTI,
     const TargetLibraryInfo *TLI, const DataLayout *DL, VPlanVLSAnalysis *VLSA,
     VPInstructionCost ScalarCost) {
  return std::make_unique<Instance>(Plan, VF, UF, TTI, TLI, DL, VLSA, ScalarCost);
}

// Chooses the set of heuristics by planner type. Types 2 and 1 share the plan heuristics, and 2
// adds the two instruction heuristics; any other type gets the base set, which also lacks the
// gather/scatter and psadbw heuristics.
std::unique_ptr<VPlanCostModelInterface>
makeModel(unsigned PlannerType, bool WithSLP, VPlanVector *Plan, unsigned VF, unsigned UF,
          const TargetTransformInfo *TTI, const TargetLibraryInfo *TLI, const DataLayout *DL,
          VPlanVLSAnalysis *VLSA, VPInstructionCost ScalarCost) {
  // A scalar model has no scalar cost to be compared with and no groups of strided accesses to
  // form. The null VLSA also makes the constructor skip the collection of such groups.
  if (VF < 2) {
    ScalarCost = VPInstructionCost::getInvalid();
    VLSA = nullptr;
  }
  switch (PlannerType) {
  case 2:
    return WithSLP ? make<CostModelAdvanced>(Plan, VF, UF, TTI, TLI, DL, VLSA, ScalarCost)
                   : make<CostModelAdvancedNoSLP>(Plan, VF, UF, TTI, TLI, DL, VLSA, ScalarCost);
  case 1:
    return WithSLP ? make<CostModelLoopOpt>(Plan, VF, UF, TTI, TLI, DL, VLSA, ScalarCost)
                   : make<CostModelLoopOptNoSLP>(Plan, VF, UF, TTI, TLI, DL, VLSA, ScalarCost);
  default:
    return WithSLP ? make<CostModelBase>(Plan, VF, UF, TTI, TLI, DL, VLSA, ScalarCost)
                   : make<CostModelBaseNoSLP>(Plan, VF, UF, TTI, TLI, DL, VLSA, ScalarCost);
  }
}

} // namespace

// The returned model keeps the plan and analysis pointers without owning them, so they have to
// outlive it. Building it also runs analyses on the plan, which makes this more than a read-only
// use of Plan.
std::unique_ptr<VPlanCostModelInterface>
llvm::vpo::createCostModel(unsigned PlannerType, VPlanVector *Plan, unsigned VF, unsigned UF,
                           const TargetTransformInfo *TTI, const TargetLibraryInfo *TLI,
                           const DataLayout *DL, VPlanVLSAnalysis *VLSA,
                           VPInstructionCost ScalarCost) {
  return makeModel(PlannerType, true, Plan, VF, UF, TTI, TLI, DL, VLSA, ScalarCost);
}

// The same choice of model with HeuristicSLP left out of the plan heuristics; the remaining ones
// keep their order.
std::unique_ptr<VPlanCostModelInterface>
llvm::vpo::createNoSLPCostModel(unsigned PlannerType, VPlanVector *Plan, unsigned VF,
                                unsigned UF, const TargetTransformInfo *TTI,
                                const TargetLibraryInfo *TLI, const DataLayout *DL,
                                VPlanVLSAnalysis *VLSA, VPInstructionCost ScalarCost) {
  return makeModel(PlannerType, false, Plan, VF, UF, TTI, TLI, DL, VLSA, ScalarCost);
}

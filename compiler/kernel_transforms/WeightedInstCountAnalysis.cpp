//===- WeightedInstCountAnalysis.cpp - Static cost of a kernel ------------===//

#include "WeightedInstCountAnalysis.h"
#include "Predicator.h"
#include "Utils/CompilationUtils.h"
#include "Utils/NameMangleAPI.h"
#include "Utils/PostDominanceFrontier.h"
#include "Utils/VFABIDemangle.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/StringSet.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/PostDominators.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/Analysis/VectorUtils.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/ProfDataUtils.h"
#include "llvm/Support/Format.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <cmath>
#include <optional>

using namespace llvm;

// Estimates what one call of a function costs and, before vectorisation, which vectorisation
// factor suits it. The constructor of InstCountResultImpl runs the whole analysis: it classifies
// the blocks by Predicator's types, fills the maps of memory costs, loop iterations and block
// probabilities, and then sums instruction weight times probability times iterations. The sum and
// the vote for the factor read those maps, so the maps have to be filled first. The pass wrapper
// feeds in the function manager's analyses, and the printer shows the finished result without
// changing the IR.
AnalysisKey WeightedInstCountAnalysis::Key;

namespace {

/// Iterations of a loop whose trip count nothing proves.
constexpr float UnknownTripCount = 32.0f;

// One row of the price table, with a column for each pointer size. A Cost32 of -1 keeps the name
// out of the 32-bit table, so estimateCall then prices such a call with its general fallback of 25
// or 30.
struct FunctionCost {
  const char *Name;
  int Cost64;
  int Cost32; ///< -1: not in the 32-bit table
};

constexpr FunctionCost FunctionCostRows[] = {
    {"__ocl_load_transpose_char_4x4", 8, 8},
    {"__ocl_transpose_store_char_4x4", 8, 8},
    {"__ocl_masked_load_transpose_char_4x4", 12, 12},
    {"__ocl_masked_transpose_store_char_4x4", 12, 12},
    {"__ocl_gather_transpose_float_4x4", 200, -1},
    {"__ocl_transpose_scatter_float_4x4", 200, -1},
    {"__ocl_load_transpose_float_4x8", 70, 70},
    {"__ocl_transpose_store_float_4x8", 70, 70},
    {"__ocl_gather_transpose_float_4x8", 200, 75},
    {"__ocl_transpose_scatter_float_4x8", 200, 75},
    {"__ocl_masked_load_transpose_float_4x8", 80, 80},
    {"__ocl_masked_transpose_store_float_4x8", 80, 80},
    {"__ocl_masked_gather_transpose_float_4x8", 200, 90},
    {"__ocl_masked_transpose_scatter_float_4x8", 200, 90},
    {"__ocl_load_transpose_char_4x16", 70, 70},
    {"__ocl_gather_transpose_char_4x16", 150, 75},
    {"__ocl_transpose_scatter_char_4x16", 150, 80},
    {"__ocl_masked_gather_transpose_char_4x16", 200, 90},
    {"__ocl_masked_transpose_scatter_char_4x16", 200, 90},
    {"__ocl_gather_transpose_short_4x16", 150, 80},
    {"__ocl_masked_gather_transpose_short_4x16", 200, 90},
    {"__ocl_load_transpose_int_4x16", 70, 70},
    {"__ocl_load_transpose_float_4x16", 70, 70},
    {"__ocl_masked_load_transpose_float_4x16", 80, 80},
};

// Both tables are function-local statics, built on the first call and alive until the program
// ends. That is why InstCountResultImpl can keep a bare pointer to the one it gets.
const StringMap<int> &functionCosts(bool Pointer64) {
  auto Build = [](bool Wide) {
    StringMap<int> Costs;
    for (const FunctionCost &Row : FunctionCostRows) {
      int Cost = Wide ? Row.Cost64 : Row.Cost32;
      // Leaving the row out, rather than storing -1, makes the lookup in estimateCall miss instead
      // of returning a negative weight.
      if (Cost >= 0)
        Costs[Row.Name] = Cost;
    }
    return Costs;
  };
  static const StringMap<int> Costs64 = Build(true);
  static const StringMap<int> Costs32 = Build(false);
  return Pointer64 ? Costs64 : Costs32;
}

// Matches whole names, so the caller has to strip the mangling first: "isnan" is found, while a
// mangled spelling of it is not.
bool isRelationalBuiltin(StringRef Name) {
  static const StringSet<> Names = {"any",      "all",      "isinf",     "isnan",
                                    "select",   "signbit",  "isfinite",  "isnormal",
                                    "isordered", "bitselect", "isunordered"};
  return Names.contains(Name);
}

/// A target cost as a weight; an invalid cost weighs nothing.
float costOf(InstructionCost Cost) {
  // The value of an InstructionCost may be read only when the cost is valid, so validity is tested
  // first.
  return Cost.isValid() ? static_cast<float>(Cost.getValue()) : 0.0f;
}

// An indirect call has no callee to name and gives false, as does a value that is not a call.
bool isAllOnesCall(const Value *V) {
  const auto *Call = dyn_cast<CallInst>(V);
  const Function *Callee = Call ? Call->getCalledFunction() : nullptr;
  return Callee && Predicator::isAllOne(Callee->getName());
}

/// The mask of a shuffle selects lane 0 of the first input everywhere (a
/// broadcast), or the shuffle has no lanes.
bool isBroadcastShuffle(const ShuffleVectorInst &Shuffle) {
  // Undefined lanes are -1 in a shuffle mask, so <0, -1, 0, 0> does not count as a broadcast. An
  // empty mask does, because all_of holds for an empty range.
  return all_of(Shuffle.getShuffleMask(), [](int Lane) { return Lane == 0; });
}

// These are the element types for which getInstructionWeight gives lane extracts and same-type
// shuffles their cheaper prices.
bool isFloatOrInt32(Type *Element) {
  return Element->isFloatTy() || Element->isIntegerTy(32);
}

/// A multiply-add that the front end's contraction made of two binary
/// operators: `a * b + c` in OpenCL C is an llvm.fmuladd call.
bool isContractedMultiplyAdd(const Instruction &I) {
  // estimateDominantType counts these calls beside the binary operators; otherwise a kernel whose
  // arithmetic was contracted would cast too few votes for its floating-point type.
  const auto *Call = dyn_cast<CallInst>(&I);
  const Function *Callee = Call ? Call->getCalledFunction() : nullptr;
  return Callee && (Callee->getIntrinsicID() == Intrinsic::fmuladd ||
                    Callee->getIntrinsicID() == Intrinsic::fma);
}

/// `Candidate` wins a tie with `Current` in the dominant-type vote.
bool typeCompare(Type *Candidate, Type *Current) {
  // The rules apply in order and the first difference decides: a scalar beats a vector, then fewer
  // lanes, fewer bits, integer before floating point, and last the type ID. With equal votes for
  // i32 and float, both have 32 bits, so i32 wins.
  auto *CandidateVector = dyn_cast<FixedVectorType>(Candidate);
  auto *CurrentVector = dyn_cast<FixedVectorType>(Current);
  if (!CandidateVector != !CurrentVector)
    return !CandidateVector;
  if (CandidateVector && CandidateVector->getNumElements() != CurrentVector->getNumElements())
    return CandidateVector->getNumElements() < CurrentVector->getNumElements();
  Type *CandidateScalar = Candidate->getScalarType();
  Type *CurrentScalar = Current->getScalarType();
  unsigned CandidateBits = CandidateScalar->getPrimitiveSizeInBits().getFixedValue();
  unsigned CurrentBits = CurrentScalar->getPrimitiveSizeInBits().getFixedValue();
  if (CandidateBits != CurrentBits)
    return CandidateBits < CurrentBits;
  if (CandidateScalar->isIntegerTy() != CurrentScalar->isIntegerTy())
    return CandidateScalar->isIntegerTy();
  // Separates floating-point types of one width, such as half and bfloat. The comparison is
  // strict, so a type never beats itself.
  return CandidateScalar->getTypeID() < CurrentScalar->getTypeID();
}

/// An element-wise intrinsic on a vector of several registers, priced as
/// its form on one register once per register, as a binary operator weighs
/// the registers it takes; nothing when the call is of another shape. The
/// target prices a vector it must split at twice its parts (an fma of 128
/// floats costs 16 on 512-bit registers, one of 16 floats 1), which would
/// make a vector kernel of float8 values cost per item what its scalar
/// kernel costs, though the scalar kernel's one register runs one dependent
/// chain where the vector kernel's eight run side by side.
std::optional<float> estimateElementwiseIntrinsic(const TargetTransformInfo &TTI, VFISAKind ISA,
                                                  Intrinsic::ID ID, Type *RetTy,
                                                  ArrayRef<Type *> ParamTys) {
  // Element-wise as the vectorisers mean it: a reversal, a splice or a
  // shuffle of the whole vector is no sum of its registers' parts.
  auto *Vector = dyn_cast<FixedVectorType>(RetTy);
  if (!Vector || !isTriviallyVectorizable(ID))
    return std::nullopt;
  const unsigned Lanes = Vector->getNumElements();
  const unsigned PerRegister = InstCountResultImpl::getElementsPerRegister(Vector, ISA);
  // A vector that fits one register, or does not fill whole registers, is left to the target's own
  // price. On AVX-512, 128 floats pass with 16 per register and are later charged for 8 parts; 20
  // floats do not, since 20 % 16 is 4.
  if (PerRegister == 0 || Lanes <= PerRegister || Lanes % PerRegister != 0)
    return std::nullopt;
  // Every operand of the result's type, or the scalar the intrinsic takes
  // there (an exponent): the parts are then the same intrinsic on one
  // register's elements.
  Type *PartTy = FixedVectorType::get(Vector->getElementType(), PerRegister);
  SmallVector<Type *, 4> PartParams;
  for (auto [Index, Param] : enumerate(ParamTys)) {
    // Operands of the result's type shrink to one register. A scalar operand such as the exponent
    // of llvm.powi keeps its type, and an operand of some other type ends the attempt, because its
    // share per register is not known.
    if (Param == RetTy)
      PartParams.push_back(PartTy);
    else if (isVectorIntrinsicWithScalarOpAtArg(ID, Index, &TTI))
      PartParams.push_back(Param);
    else
      return std::nullopt;
  }
  IntrinsicCostAttributes Attributes(ID, PartTy, PartParams);
  const InstructionCost Part =
      TTI.getIntrinsicInstrCost(Attributes, TargetTransformInfo::TCK_RecipThroughput);
  // An invalid price returns nothing instead of going through costOf, which would make it 0. The
  // caller then asks the target about the whole vector.
  if (!Part.isValid())
    return std::nullopt;
  return costOf(Part) * static_cast<float>(Lanes / PerRegister);
}

} // namespace

// Elements of 32 bits or fewer share one row, so i8 and i16 count as if they were i32: <16 x i8>
// takes four registers on SSE4.2. All entries are above zero, which lets getOpWidth divide by the
// result.
unsigned InstCountResultImpl::getElementsPerRegister(Type *Ty, VFISAKind ISA) {
  // Columns: SSE4.2 (and any other instruction set), AVX, AVX2, AVX-512.
  unsigned Column = ISA == VFISAKind::AVX      ? 1
                    : ISA == VFISAKind::AVX2   ? 2
                    : ISA == VFISAKind::AVX512 ? 3
                                               : 0;
  // AVX holds 8 floats but has no 256-bit integer arithmetic, so the integer rows below stay at
  // their SSE width in the second column.
  static const unsigned Float[] = {4, 8, 8, 16};
  static const unsigned OtherFloatingPoint[] = {2, 4, 4, 8};
  static const unsigned Narrow[] = {4, 4, 8, 16};
  static const unsigned Wide[] = {2, 2, 4, 8};
  Type *Element = Ty->getScalarType();
  if (Element->isFloatTy())
    return Float[Column];
  if (Element->isFloatingPointTy())
    return OtherFloatingPoint[Column];
  // Pointers are 64 bits wide on the target.
  unsigned Bits = Element->isPointerTy() ? 64 : Element->getPrimitiveSizeInBits().getFixedValue();
  return Bits <= 32 ? Narrow[Column] : Wide[Column];
}

// Rounds up to whole registers: <12 x float> on AVX2 gives (12 + 8 - 1) / 8 = 2. A type that is
// not a fixed vector counts as one.
unsigned InstCountResultImpl::getOpWidth(Type *Ty, VFISAKind ISA) {
  auto *Vector = dyn_cast<FixedVectorType>(Ty);
  if (!Vector)
    return 1;
  unsigned PerRegister = getElementsPerRegister(Ty, ISA);
  return (Vector->getNumElements() + PerRegister - 1) / PerRegister;
}

InstCountResultImpl::InstCountResultImpl(Function &F, const TargetTransformInfo &TTI,
                                         const PostDominatorTree &PDT, LoopInfo &LI,
                                         ScalarEvolution &SE, VFISAKind ISA,
                                         bool PreVectorization)
    : m_function(F), m_TTI(TTI),
      m_ISA(CompilationUtils::getVectorVariantISAOverride().value_or(ISA)),
      m_preVectorization(PreVectorization) {
  m_functionCosts =
      &functionCosts(F.getParent()->getDataLayout().getPointerSizeInBits(0) == 64);
  // A function whose name has this prefix keeps the caller's setting, and its metadata is not
  // read. For other names a "scalar_kernel" entry switches the pre-vectorisation steps off.
  if (!F.getName().starts_with("__Vectorized_")) {
    SYCLKernelMetadataAPI::KernelInternalMetadataAPI Internal(&F);
    if (Internal.ScalarKernel.hasValue() && Internal.ScalarKernel.get())
      m_preVectorization = false;
  }
  // Has to come last, because the analysis reads the cost table and the pre-vectorisation flag set
  // above.
  analyze(PDT, LI, SE);
}

// The stored count of a loop already contains those of its parents, so looking up the innermost
// loop is enough. A block outside loops runs once per call.
float InstCountResultImpl::iterationsOf(const BasicBlock *BB, LoopInfo &LI) const {
  const Loop *L = LI.getLoopFor(BB);
  return L ? m_iterations.lookup(L) : 1.0f;
}

void InstCountResultImpl::analyze(const PostDominatorTree &PDT, LoopInfo &LI,
                                  ScalarEvolution &SE) {
  // Global constructors and destructors get a fixed weight and factor. Their blocks receive no
  // probability, so getBBProb reports 0 for them.
  if (CompilationUtils::isGlobalCtorDtor(&m_function)) {
    m_totalWeight = 1.0f;
    m_desiredVF = 1;
    return;
  }
  // The types are needed by estimateIterations, by estimateProbability and by the summing loop
  // below, so they are collected first.
  for (const BasicBlock &BB : m_function)
    m_blockType[&BB] = Predicator::getAllOnesBlockType(&BB);
  // Runs before the sum because getInstructionWeight prefers these costs to the target's. After
  // vectorisation the map stays empty and the target prices the loads and stores.
  if (m_preVectorization)
    estimateMemOpCosts(LI);
  estimateIterations(LI, SE);
  estimateProbability(PDT);

  float Weight = 0.0f;
  for (const BasicBlock &BB : m_function) {
    const unsigned Type = m_blockType.lookup(&BB);
    // A block of probability 0.5 in a loop of 32 iterations has the factor 16, so an instruction
    // of weight 2 in it adds 32.
    const float Factor = getBBProb(&BB) * iterationsOf(&BB, LI);
    const bool SkipPhis = isa<PHINode>(BB.front()) && Type == Predicator::JOIN;
    // The terminator of a region's copy is left out of the sum. Otherwise an unconditional branch
    // there would reach the last line of getInstructionWeight and add 1 times the factor.
    const bool SkipTerminator =
        !SkipPhis && (Type == Predicator::ORIGINAL || Type == Predicator::ALLONES);
    for (const Instruction &I : BB) {
      if ((SkipPhis && isa<PHINode>(I)) || (SkipTerminator && I.isTerminator()))
        continue;
      Weight += getInstructionWeight(I) * Factor;
    }
  }
  m_totalWeight = Weight;
  // The vote for the dominant type reads both iterations and probabilities, so the factor is
  // chosen after them. In code counted as after vectorisation the desired factor stays at its
  // initial 1.
  if (m_preVectorization)
    m_desiredVF = getPreferredVectorizationWidth(LI);
}

// Tests the instruction kinds in turn and returns at the first match. Kinds that are not named,
// such as comparisons, selects, returns and most casts, end at the weight of 1 on the last line.
// The result is for one execution; analyze applies the block's factor.
float InstCountResultImpl::getInstructionWeight(const Instruction &I) const {
  if (const auto *Binary = dyn_cast<BinaryOperator>(&I)) {
    Type *Ty = Binary->getOperand(0)->getType();
    // A vector operation costs one unit per register it covers, so an add of <16 x float> weighs 2
    // on AVX2 and 1 on AVX-512.
    return Ty->isVectorTy() ? static_cast<float>(getOpWidth(Ty, m_ISA)) : 1.0f;
  }
  if (const auto *Call = dyn_cast<CallInst>(&I))
    return estimateCall(*Call);
  // Address arithmetic adds nothing by itself. Before vectorisation, the way an address is formed
  // shows instead in the price of the load or store that uses it, through m_memOpCost.
  if (isa<AllocaInst>(I) || isa<GetElementPtrInst>(I) || isa<BitCastInst>(I) ||
      isa<AddrSpaceCastInst>(I) || isa<PHINode>(I))
    return 0.0f;
  if (const auto *Extract = dyn_cast<ExtractElementInst>(&I)) {
    auto *Vector = dyn_cast<FixedVectorType>(Extract->getVectorOperandType());
    if (Vector && isFloatOrInt32(Vector->getElementType())) {
      unsigned Lanes = Vector->getNumElements();
      // Extracting from 4 or 8 lanes of float or i32 weighs 1, and from 16 lanes only on AVX-512.
      // The same extract from <16 x float> on AVX2 weighs 2.
      if (Lanes == 4 || Lanes == 8 || (Lanes == 16 && m_ISA == VFISAKind::AVX512))
        return 1.0f;
    }
    return 2.0f;
  }
  // The cases run from cheap to dear, and the order matters: a broadcast or a move of whole
  // registers must be caught before the general price at the end, which would charge at least
  // twice the input's registers.
  if (const auto *Shuffle = dyn_cast<ShuffleVectorInst>(&I)) {
    if (isBroadcastShuffle(*Shuffle))
      return 1.0f;
    // Whole registers of the input taken from a multiple of their length,
    // or two inputs of whole registers joined end to end (how the vector
    // code splits a value among the calls of a narrower function and joins
    // their results): the registers are used as they are, at most a move
    // each.
    const unsigned Pieces =
        cast<FixedVectorType>(Shuffle->isConcat() ? Shuffle->getOperand(0)->getType()
                                                  : Shuffle->getType())
            ->getNumElements();
    const unsigned PerRegister = getElementsPerRegister(Shuffle->getType(), m_ISA);
    // isExtractSubvectorMask writes the first lane taken into this variable, so the condition must
    // call it before testing the remainder. On AVX2, lanes 8 to 15 of <16 x float> give Index 8
    // and 8 % 8 = 0, for a weight of 1. Lanes 4 to 11 give Index 4, fail the test and weigh 5 * 2
    // = 10.
    int Index = 0;
    if (PerRegister != 0 && Pieces % PerRegister == 0 &&
        (Shuffle->isConcat() ||
         (Shuffle->isExtractSubvectorMask(Index) && Index % int(Pieces) == 0)))
      return static_cast<float>(getOpWidth(Shuffle->getType(), m_ISA));
    Type *Input = Shuffle->getOperand(0)->getType();
    float Width = static_cast<float>(getOpWidth(Input, m_ISA));
    bool SameType = Shuffle->getType() == Input;
    // Reversing <8 x float> on AVX2 keeps the type and covers one register, so it weighs 2.
    // Reversing <4 x double> also covers one register but weighs 5, because its elements are
    // neither float nor i32.
    return SameType && isFloatOrInt32(Input->getScalarType()) ? 2 * Width : 5 * Width;
  }
  if (isa<InsertElementInst>(I)) {
    // An insert whose single use is a broadcast is priced together with that shuffle, so the pair
    // weighs 1 in total. With a second user the insert is needed for itself and weighs 2.
    if (I.hasOneUse())
      if (const auto *Shuffle = dyn_cast<ShuffleVectorInst>(*I.user_begin()))
        if (isBroadcastShuffle(*Shuffle))
          return 0.0f;
    return 2.0f;
  }
  if (isa<LoadInst>(I) || isa<StoreInst>(I)) {
    // An entry made by estimateMemOpCosts overrides the target's price. Accesses without one, such
    // as those outside loops, are priced by the target from type, alignment and address space.
    auto Estimated = m_memOpCost.find(&I);
    if (Estimated != m_memOpCost.end())
      return static_cast<float>(Estimated->second);
    const auto *Load = dyn_cast<LoadInst>(&I);
    const auto *Store = dyn_cast<StoreInst>(&I);
    Type *Ty = Load ? Load->getType() : Store->getValueOperand()->getType();
    Align Alignment = Load ? Load->getAlign() : Store->getAlign();
    Type *PointerTy = (Load ? Load->getPointerOperand() : Store->getPointerOperand())->getType();
    return costOf(m_TTI.getMemoryOpCost(I.getOpcode(), Ty, Alignment,
                                        PointerTy->getScalarType()->getPointerAddressSpace(),
                                        TargetTransformInfo::TCK_RecipThroughput));
  }
  // A branch on Predicator's all-ones test is free, like the call that computes its condition.
  // Other conditional branches weigh 4, and an unconditional one falls through to 1.
  if (const auto *Branch = dyn_cast<BranchInst>(&I))
    if (Branch->isConditional())
      return isAllOnesCall(Branch->getCondition()) ? 0.0f : 4.0f;
  return 1.0f;
}

// The checks go from special to general, and the first match sets the price. Work-item id calls
// are recognised before the callee is looked at, and an indirect call costs the same 25 as an
// unknown function with an unmangled name.
float InstCountResultImpl::estimateCall(const CallInst &Call) const {
  if (CompilationUtils::isTIDGenerator(&Call).first)
    return 1.0f;
  const Function *Callee = Call.getCalledFunction();
  if (!Callee)
    return 25.0f;

  const Intrinsic::ID ID = Callee->getIntrinsicID();
  if (ID == Intrinsic::masked_gather || ID == Intrinsic::masked_scatter) {
    // gather (pointers, mask, passthru); scatter (value, pointers, mask).
    const bool Gather = ID == Intrinsic::masked_gather;
    const unsigned PointerArg = Gather ? 0 : 1;
    Type *DataTy = Gather ? Call.getType() : Call.getArgOperand(0)->getType();
    // A constant mask is known when the code is compiled, and the target may price it differently
    // from one computed at run time.
    const bool VariableMask = !isa<Constant>(Call.getArgOperand(Gather ? 1 : 2));
    // Without an alignment attribute on the pointer argument, the access is taken to be aligned to
    // one byte.
    Align Alignment = Call.getParamAlign(PointerArg).valueOrOne();
    MemIntrinsicCostAttributes Attributes(ID, DataTy, Call.getArgOperand(PointerArg),
                                          VariableMask, Alignment, &Call);
    return costOf(
        m_TTI.getMemIntrinsicInstrCost(Attributes, TargetTransformInfo::TCK_RecipThroughput));
  }
  // Unlike gathers and scatters, these access one contiguous range, so the target needs the
  // address space rather than the pointer operand itself.
  if (ID == Intrinsic::masked_load || ID == Intrinsic::masked_store) {
    // load (pointer, mask, passthru); store (value, pointer, mask).
    const bool Load = ID == Intrinsic::masked_load;
    const unsigned PointerArg = Load ? 0 : 1;
    Type *DataTy = Load ? Call.getType() : Call.getArgOperand(0)->getType();
    Align Alignment = Call.getParamAlign(PointerArg).valueOrOne();
    unsigned AddressSpace =
        Call.getArgOperand(PointerArg)->getType()->getScalarType()->getPointerAddressSpace();
    MemIntrinsicCostAttributes Attributes(ID, DataTy, Alignment, AddressSpace);
    return costOf(
        m_TTI.getMemIntrinsicInstrCost(Attributes, TargetTransformInfo::TCK_RecipThroughput));
  }

  const StringRef Name = Callee->getName();
  // The number in a mangled name is the length of the name that follows, so vload4 begins with _Z6
  // and vstore4 with _Z7. The test uses the full name, before any stripping.
  if (Name.starts_with("vload") || Name.starts_with("vstore") || Name.starts_with("_Z6vload") ||
      Name.starts_with("_Z7vstore"))
    return 6.0f;
  // The comparisons below need the bare builtin name. An intrinsic such as llvm.floor.f32 does not
  // equal "floor", so it goes on to the target's price further down.
  const StringRef Base = NameMangleAPI::isMangledName(Name) ? NameMangleAPI::stripName(Name) : Name;
  if (Base == "clamp" || Base == "floor")
    return 2.0f;
  if (Base == "fmin" || Base == "fmax" || Base == "min" || Base == "max")
    return 1.0f;
  if (isRelationalBuiltin(Base))
    return 3.0f;
  if (Name.starts_with("fake.insert") || Name.starts_with("fake.extract"))
    return 2.0f;
  // The all-zero test costs one instruction, while the all-ones test below is free, as is the
  // branch on it in getInstructionWeight.
  if (Predicator::isAllZero(Name))
    return 1.0f;
  if (Predicator::isAllOne(Name))
    return 0.0f;
  // A function that is not an intrinsic ends here: the table decides by exact name, and an
  // unlisted name costs 30 if Predicator takes it for a masked call and 25 otherwise.
  if (ID == Intrinsic::not_intrinsic) {
    auto Known = m_functionCosts->find(Name);
    if (Known != m_functionCosts->end())
      return static_cast<float>(Known->second);
    return Predicator::isMangledCall(Name) ? 30.0f : 25.0f;
  }
  SmallVector<Type *, 4> ParamTys;
  for (const Value *Arg : Call.args())
    ParamTys.push_back(Arg->getType());
  // The price per register goes first. Only when the call does not have that shape does the target
  // price the intrinsic on its full type.
  if (std::optional<float> Parts =
          estimateElementwiseIntrinsic(m_TTI, m_ISA, ID, Call.getType(), ParamTys))
    return *Parts;
  IntrinsicCostAttributes Attributes(ID, Call.getType(), ParamTys);
  return costOf(m_TTI.getIntrinsicInstrCost(Attributes, TargetTransformInfo::TCK_RecipThroughput));
}

void InstCountResultImpl::estimateMemOpCosts(LoopInfo &LI) {
  // Addresses indexed by a work-item or group id: one that adds to the id
  // (list A: neighbouring work-items touch neighbouring elements, which the
  // vector kernel turns into a gather or scatter inside a loop) or one the
  // id reaches through a multiplication (list B: strided, cheap once
  // transposed).
  SmallVector<const Instruction *, 32> Work;
  // Seeds the walk with the users of the id calls, not with the calls themselves, so a call that
  // merely seeds the walk is not marked visited. The choice of list below depends on this.
  for (const Instruction &I : instructions(m_function)) {
    const auto *Call = dyn_cast<CallInst>(&I);
    if (!Call)
      continue;
    const Function *Callee = Call->getCalledFunction();
    if (CompilationUtils::isTIDGenerator(Call).first ||
        (Callee && CompilationUtils::isGetGroupId(Callee->getName())))
      for (const User *U : Call->users())
        if (const auto *UI = dyn_cast<Instruction>(U))
          Work.push_back(UI);
  }
  // The list is popped from the back, so reversing it makes the walk start with the earliest uses.
  std::reverse(Work.begin(), Work.end());

  SmallPtrSet<const Instruction *, 32> Visited;
  SmallVector<const GetElementPtrInst *, 16> ListA, ListB;
  SmallVector<const Instruction *, 16> Strided;
  auto PushUsers = [&](const Instruction *I) {
    for (const User *U : I->users())
      if (const auto *UI = dyn_cast<Instruction>(U))
        Work.push_back(UI);
  };
  while (!Work.empty()) {
    const Instruction *I = Work.pop_back_val();
    if (!Visited.insert(I).second)
      continue;
    if (const auto *GEP = dyn_cast<GetElementPtrInst>(I)) {
      // An address outside a loop gets no entry, and its users are not followed from here.
      if (!LI.getLoopFor(GEP->getParent()))
        continue;
      const auto *Last = dyn_cast<Instruction>(GEP->getOperand(GEP->getNumOperands() - 1));
      // The last index must already have been visited, meaning the walk reached it from an id. For
      // a[id + 1] the add was visited, so the address goes to list A. For a[id] the index is the
      // call itself, normally unvisited, so it goes to list B. Address space 3 goes to list B in
      // either case.
      if (GEP->getNumIndices() > 0 && Last && Visited.contains(Last))
        (GEP->getPointerAddressSpace() != 3 ? ListA : ListB).push_back(GEP);
      else
        ListB.push_back(GEP);
      PushUsers(GEP);
      continue;
    }
    const unsigned Opcode = I->getOpcode();
    // Multiplications and shifts stop this walk and become the seeds of the second one, so
    // addresses reached only through them are not judged by the rule for list A.
    if (Opcode == Instruction::Mul || Opcode == Instruction::FMul || Opcode == Instruction::Shl) {
      Strided.push_back(I);
      continue;
    }
    // The walk follows address arithmetic and ends at memory accesses and calls; what a load
    // returns is not treated as derived from the id.
    if (isa<LoadInst>(I) || isa<StoreInst>(I) || isa<CallInst>(I))
      continue;
    PushUsers(I);
  }

  // Outside loops a strided address keeps the target's cost, as in the
  // first walk.
  Visited.clear();
  for (const Instruction *I : Strided)
    Work.push_back(I);
  while (!Work.empty()) {
    const Instruction *I = Work.pop_back_val();
    if (!Visited.insert(I).second)
      continue;
    if (const auto *GEP = dyn_cast<GetElementPtrInst>(I)) {
      if (!LI.getLoopFor(GEP->getParent()))
        continue;
      // Here the address goes to list B without a look at its index, and the walk then goes on to
      // its users, since an address may be the base of another.
      ListB.push_back(GEP);
    }
    if (isa<LoadInst>(I) || isa<StoreInst>(I) || isa<CallInst>(I))
      continue;
    PushUsers(I);
  }

  // List B is written after list A, so an access whose address is in both ends with 2, not 30;
  // swapping the loops would reverse that. Users other than loads and stores also get entries, but
  // getInstructionWeight does not read them.
  for (const GetElementPtrInst *GEP : ListA)
    for (const User *U : GEP->users())
      if (const auto *UI = dyn_cast<Instruction>(U))
        m_memOpCost[UI] = 30;
  for (const GetElementPtrInst *GEP : ListB)
    for (const User *U : GEP->users())
      if (const auto *UI = dyn_cast<Instruction>(U))
        m_memOpCost[UI] = 2;
}

// Preorder visits a parent before its children, which the product on the last line relies on: the
// parent's total must already be stored. A loop of 10 inside one of unknown count gets 32 * 10 =
// 320.
void InstCountResultImpl::estimateIterations(LoopInfo &LI, ScalarEvolution &SE) {
  for (const Loop *L : LI.getLoopsInPreorder()) {
    unsigned TripCount = 0;
    // For the original copy of a single-block loop, the count is taken from the loop around the
    // block that Predicator pairs with its header.
    if (m_blockType.lookup(L->getHeader()) == Predicator::SINGLE_BLOCK_LOOP_ORIGINAL) {
      const BasicBlock *X = Predicator::getAllOnesSingleLoopBlock(L->getHeader());
      const Loop *Counted = X ? LI.getLoopFor(X) : nullptr;
      // ScalarEvolution accepts only an exiting block of the loop here. If the check fails, the
      // count stays 0, which means unknown.
      if (Counted && Counted->isLoopExiting(X))
        TripCount = SE.getSmallConstantTripCount(Counted, X);
    } else if (L->getLoopLatch()) {
      TripCount = SE.getSmallConstantTripCount(L);
    }
    // A loop that carries its largest count (code the vectoriser emits
    // knows it where nothing can prove it) runs no more than that.
    float Count = TripCount ? static_cast<float>(TripCount) : UnknownTripCount;
    // The recorded maximum can only lower the assumed 32: a maximum of 8 gives 8, one of 100
    // leaves 32, and zero or a negative value is ignored. A proven trip count is used unchanged.
    if (!TripCount)
      if (std::optional<int> Most =
              getOptionalIntLoopAttribute(L, "llvm.loop.zemyx.loopcount_maximum");
          Most && *Most > 0)
        Count = std::min(Count, static_cast<float>(*Most));
    const Loop *Parent = L->getParentLoop();
    m_iterations[L] = (Parent ? m_iterations.lookup(Parent) : 1.0f) * Count;
  }
}

void InstCountResultImpl::estimateProbability(const PostDominatorTree &PDT) {
  // The post-dominance frontier of a block holds the blocks whose branches decide whether it runs.
  // Each one halves the chance, so a block under two such decisions gets 0.25.
  const PostDominanceFrontier Frontiers(PDT);

  // Only vector code lowers the count by its address-dependent masks.
  SmallPtrSet<const Value *, 32> AddressDependent;
  // Collects the address computations and everything derived from them, loaded values included.
  // Marking on first sight ends the walk on cycles through phis.
  if (!m_preVectorization) {
    SmallVector<const Instruction *, 32> Work;
    for (const Instruction &I : instructions(m_function))
      if (isa<GetElementPtrInst>(I))
        Work.push_back(&I);
    while (!Work.empty()) {
      const Instruction *I = Work.pop_back_val();
      if (!AddressDependent.insert(I).second)
        continue;
      for (const User *U : I->users())
        if (const auto *UI = dyn_cast<Instruction>(U))
          Work.push_back(UI);
    }
  }

  // Copies are resolved after the main loop, because the entry block they depend on may come later
  // in the function and have no probability yet.
  SmallVector<std::pair<const BasicBlock *, const BasicBlock *>, 8> Copies;
  for (const BasicBlock &BB : m_function) {
    const PostDominanceFrontier::FrontierSet *Frontier = Frontiers.find(&BB);
    // No frontier at all is different from an empty one: the first gives 0, while an empty set
    // means that no branch decides and gives 1.
    if (!Frontier) {
      m_probability[&BB] = 0.0f;
      continue;
    }
    switch (m_blockType.lookup(&BB)) {
    // These blocks are set to 0 so that a region present in two copies is counted through its
    // original copy alone.
    case Predicator::ALLONES:
    case Predicator::SINGLE_BLOCK_LOOP_ALLONES:
    case Predicator::SINGLE_BLOCK_LOOP_EXIT:
    case Predicator::SINGLE_BLOCK_LOOP_ORIGINAL_ENTRY:
    case Predicator::SINGLE_BLOCK_LOOP_ORIGINAL_EXIT:
      m_probability[&BB] = 0.0f;
      continue;
    case Predicator::ORIGINAL:
      Copies.emplace_back(&BB, Predicator::getEntryBlockFromOriginal(&BB));
      continue;
    case Predicator::SINGLE_BLOCK_LOOP_ORIGINAL:
      Copies.emplace_back(&BB, Predicator::getEntryBlockFromLoopOriginal(&BB));
      continue;
    default:
      break;
    }
    // A block behind the side of a branch its weights say almost never
    // runs (a vector step's lanes one at a time) adds nothing.
    bool Cold = false;
    for (const BasicBlock *Controlling : *Frontier) {
      const auto *Branch = dyn_cast<BranchInst>(Controlling->getTerminator());
      uint64_t Weights[2];
      if (!Branch || !Branch->isConditional() ||
          !extractBranchWeights(*Branch, Weights[0], Weights[1]))
        continue;
      for (unsigned K = 0; K < 2; ++K) {
        const BasicBlock *Side = Branch->getSuccessor(K);
        // Weight K belongs to successor K, and the block must be that successor or post-dominate
        // it. Weights of 1 and 2000 make the first side cold, since 1024 < 2000; weights of 1 and
        // 1000 do not.
        if ((Side == &BB || PDT.dominates(&BB, Side)) && Weights[K] * 1024 < Weights[1 - K])
          Cold = true;
      }
    }
    if (Cold) {
      m_probability[&BB] = 0.0f;
      continue;
    }
    int Count = static_cast<int>(Frontier->size());
    // In vector code, some mask tests do not count as a halving. Each controlling block lowers the
    // count at most once, so it cannot go below zero and the probability cannot exceed 1.
    if (!m_preVectorization) {
      for (const BasicBlock *Controlling : *Frontier) {
        const auto *Branch = dyn_cast<BranchInst>(Controlling->getTerminator());
        if (!Branch || !Branch->isConditional())
          continue;
        const Value *Condition = Branch->getCondition();
        // A plain integer comparison keeps its halving, whatever its operands depend on.
        if (isa<ICmpInst>(Condition))
          continue;
        if (const auto *Extract = dyn_cast<ExtractElementInst>(Condition)) {
          // A branch on one lane of an i1 mask that depends on an address is taken out of the
          // count: with two controlling blocks, one of them such a branch, the block gets 0.5
          // instead of 0.25.
          if (Extract->getVectorOperandType()->getElementType()->isIntegerTy(1) &&
              AddressDependent.contains(Extract))
            --Count;
          continue;
        }
        const auto *Call = dyn_cast<CallInst>(Condition);
        const Function *Callee = Call ? Call->getCalledFunction() : nullptr;
        if (!Callee || !Predicator::isAllZero(Callee->getName()) || Call->arg_size() == 0)
          continue;
        // The all-zero test is discounted when its argument is a vector and the call depends on an
        // address, or when the argument is a constant one.
        const Value *First = Call->getArgOperand(0);
        if (First->getType()->isVectorTy() && AddressDependent.contains(Call))
          --Count;
        else if (const auto *One = dyn_cast<ConstantInt>(First); One && One->isOne())
          --Count;
      }
    }
    m_probability[&BB] = std::ldexp(1.0f, -Count);
  }
  // A copy of a region runs as often as the block that chooses between the
  // copies; a loop's copy halves the chance of its entry block.
  for (auto [Copy, Entry] : Copies) {
    if (!Entry) {
      m_probability[Copy] = 0.0f;
      continue;
    }
    // The copy reads the entry's probability before the entry is cleared: an entry at 0.5 leaves
    // 0.25 on the copy and 0 on itself. Clearing it first would make both 0.
    if (m_blockType.lookup(Entry) == Predicator::SINGLE_BLOCK_LOOP_ENTRY) {
      m_probability[Copy] = getBBProb(Entry) * 0.5f;
      m_probability[Entry] = 0.0f;
    } else {
      m_probability[Copy] = getBBProb(Entry);
    }
  }
}

// Each arithmetic instruction votes for the type of its first operand with iterations times
// probability, so one float add in a certain loop of 32 outweighs ten integer adds outside it.
Type *InstCountResultImpl::estimateDominantType(LoopInfo &LI) const {
  // MapVector keeps insertion order, so the result does not depend on where the types happen to
  // lie in memory.
  MapVector<Type *, float> Votes;
  for (const BasicBlock &BB : m_function) {
    const float Share = iterationsOf(&BB, LI) * getBBProb(&BB);
    for (const Instruction &I : BB)
      if (isa<BinaryOperator>(I) || isContractedMultiplyAdd(I))
        Votes[I.getOperand(0)->getType()] += Share;
  }
  // The starting winner is i32 with no votes, so a function without arithmetic counts as an
  // integer one, which gives 4 on AVX.
  Type *Winner = Type::getInt32Ty(m_function.getContext());
  float Best = 0.0f;
  for (auto [Ty, Weight] : Votes)
    if (Weight > Best || (Weight == Best && typeCompare(Ty, Winner))) {
      Winner = Ty;
      Best = Weight;
    }
  return Winner;
}

// On SSE the answer is fixed. On AVX, subgroups or a dominant integer type give 4 and the rest 8,
// in line with the register widths above. The other instruction sets share the code after the
// switch and do not consult the dominant type.
unsigned InstCountResultImpl::getPreferredVectorizationWidth(LoopInfo &LI) const {
  switch (m_ISA) {
  case VFISAKind::SSE:
    return 4;
  case VFISAKind::AVX: {
    SYCLKernelMetadataAPI::KernelInternalMetadataAPI Internal(&m_function);
    if (Internal.KernelHasSubgroups.hasValue() && Internal.KernelHasSubgroups.get())
      return 4;
    return estimateDominantType(LI)->isIntOrIntVectorTy() ? 4 : 8;
  }
  default:
    break;
  }
  // Vectors of 16-bit integers passed by value take twice the registers.
  for (const Argument &Arg : m_function.args()) {
    // A pointer without the byval attribute yields a null type, hence the null-tolerant cast
    // below. An argument that is never used does not limit the width.
    Type *ByVal = Arg.getType()->isPointerTy() ? Arg.getParamByValType() : nullptr;
    auto *Vector = dyn_cast_or_null<FixedVectorType>(ByVal);
    if (Vector && Vector->getElementType()->isIntegerTy(16) && !Arg.use_empty())
      return 4;
  }
  return m_ISA == VFISAKind::AVX512 ? 16 : 8;
}

void InstCountResultImpl::print(raw_ostream &OS) const {
  OS << "Weighted instruction count of " << m_function.getName() << ": weight "
     << format("%g", m_totalWeight) << ", desired VF " << m_desiredVF << "\n";
  // Walks the function instead of the probability map, whose order depends on pointer values, so
  // the output follows the block order.
  for (const BasicBlock &BB : m_function) {
    OS << "  ";
    BB.printAsOperand(OS, /*PrintType=*/false);
    OS << ": probability " << format("%g", getBBProb(&BB)) << "\n";
  }
}

// The result keeps references to the function and the target information. The post-dominator tree,
// loop info and scalar evolution are used only while the constructor runs.
InstCountResult WeightedInstCountAnalysis::run(Function &F, FunctionAnalysisManager &FAM) {
  return InstCountResult(std::make_unique<InstCountResultImpl>(
      F, FAM.getResult<TargetIRAnalysis>(F), FAM.getResult<PostDominatorTreeAnalysis>(F),
      FAM.getResult<LoopAnalysis>(F), FAM.getResult<ScalarEvolutionAnalysis>(F), m_ISA,
      m_preVectorization));
}

PreservedAnalyses WeightedInstCountAnalysisPrinter::run(Function &F,
                                                        FunctionAnalysisManager &FAM) {
  // A declaration has no blocks to analyse, so it is skipped and prints nothing.
  if (!F.isDeclaration())
    FAM.getResult<WeightedInstCountAnalysis>(F).print(m_os);
  return PreservedAnalyses::all();
}

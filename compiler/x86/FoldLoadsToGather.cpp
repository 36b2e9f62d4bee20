//===- FoldLoadsToGather.cpp - Indexed scalar loads into one gather -------===//

#include "FoldLoadsToGather.h"

#include "X86GatherQueries.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/CodeGen/TargetPassConfig.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/InitializePasses.h"
#include "llvm/Pass.h"
#include "llvm/Target/TargetMachine.h"
#include "llvm/Transforms/Utils/Local.h"

#include <optional>

using namespace llvm;

namespace {

/// One lane of a chain.
struct LoadInfo {
  Value *IndexVector;
  Value *Base;
  Type *ExtensionType; ///< the zero-extended index's type, or null
  // Scales the index: with i32 elements, index 3 means byte offset 12, so links that differ here
  // cannot share one vector of addresses.
  Type *SourceElementType;
  uint64_t Position;
  // The vector before this insert; foldChain follows it to reach the lane below.
  Value *InsertedInto;
  LoadInst *Load;
  unsigned LaneCount;
};

/// The lane `E` fills, when it inserts a load from base[zext?(W[position])]
/// whose address and index serve only it, built in `B`.
std::optional<LoadInfo> findLoad(Value *E, const BasicBlock *B) {
  auto *Insert = dyn_cast<InsertElementInst>(E);
  if (!Insert)
    return std::nullopt;
  auto *Lane = dyn_cast<ConstantInt>(Insert->getOperand(2));
  // getZExtValue asserts on a value with more than 64 active bits, so such a lane number is turned
  // away before it is read.
  if (!Lane || Lane->getValue().getActiveBits() > 64)
    return std::nullopt;
  Value *Into = Insert->getOperand(0);
  // A partly built vector with a second reader would have to live on beside the gather, so nothing
  // would be saved.
  if (!isa<UndefValue>(Into) && !Into->hasOneUse())
    return std::nullopt;
  auto *Load = dyn_cast<LoadInst>(Insert->getOperand(1));
  if (!Load || !Load->hasOneUser() || !Load->isSimple())
    return std::nullopt;
  auto *GEP = dyn_cast<GetElementPtrInst>(Load->getPointerOperand());
  // Two operands mean a pointer and a single index, which is the one address form a base plus a
  // vector of indices can express.
  if (!GEP || !GEP->hasOneUser() || GEP->getNumOperands() != 2)
    return std::nullopt;
  Value *Index = GEP->getOperand(1);
  Type *ExtensionType = nullptr;
  if (auto *Extension = dyn_cast<ZExtInst>(Index)) {
    if (!Extension->hasOneUser())
      return std::nullopt;
    ExtensionType = Extension->getType();
    Index = Extension->getOperand(0);
  }
  if (auto *IndexInstruction = dyn_cast<Instruction>(Index); IndexInstruction && IndexInstruction->getParent() != B)
    return std::nullopt;
  auto *Extract = dyn_cast<ExtractElementInst>(Index);
  if (!Extract || !Extract->hasOneUse())
    return std::nullopt;
  auto *ExtractLane = dyn_cast<ConstantInt>(Extract->getIndexOperand());
  // A gather pairs index lane k with result lane k, so lane 2 loaded through W[3] does not fit.
  if (!ExtractLane || ExtractLane->getValue().getActiveBits() > 64 ||
      ExtractLane->getZExtValue() != Lane->getZExtValue())
    return std::nullopt;
  auto *IntoType = dyn_cast<FixedVectorType>(Into->getType());
  auto *IndexVectorType = dyn_cast<FixedVectorType>(Extract->getVectorOperandType());
  // A gather has one address per result lane: four results indexed from an eight-lane vector are
  // refused even if the lanes used match.
  if (!IntoType || !IndexVectorType || IntoType->getNumElements() != IndexVectorType->getNumElements())
    return std::nullopt;
  return LoadInfo{Extract->getVectorOperand(), GEP->getPointerOperand(), ExtensionType,
                  GEP->getSourceElementType(), Lane->getZExtValue(), Into, Load,
                  IntoType->getNumElements()};
}

/// Whether an instruction from `Load` up to `Last`, both of one block, may
/// write memory.
bool writesBetween(const LoadInst *Load, const Instruction *Last) {
  // The scan has no end-of-block test, so `Load` must stand before `Last` in the same block;
  // foldChain compares the parents first. `Last` itself is not examined.
  for (auto It = Load->getIterator(); &*It != Last; ++It)
    if (It->mayWriteToMemory())
      return true;
  return false;
}

/// The gather that stands for the chain ending at `X`, or null.
Value *foldChain(InsertElementInst *X, const TargetTransformInfo &TTI) {
  BasicBlock *B = X->getParent();
  std::optional<LoadInfo> Last = findLoad(X, B);
  // A chain is entered at its top lane: of eight inserts, the one at position 7 goes on and those
  // at 0 to 6 return null here.
  if (!Last || Last->Position + 1 != Last->LaneCount)
    return nullptr;
  auto *VectorType = cast<FixedVectorType>(X->getType());
  const Align Alignment = Last->Load->getAlign();
  if (!TTI.isLegalMaskedGather(VectorType, Alignment))
    return nullptr;
  SmallVector<LoadInfo, 8> Chain{*Last};
  // With 8 lanes, the test and decrement give the body positions 6 down to 0. Because each lane
  // must turn up in its turn, the whole vector is overwritten, and whatever lane 0 was inserted
  // into has no effect on the result.
  for (uint64_t Position = Last->LaneCount - 1; Position-- > 0;) {
    std::optional<LoadInfo> Link = findLoad(Chain.back().InsertedInto, B);
    if (!Link || Link->IndexVector != Last->IndexVector || Link->Base != Last->Base ||
        Link->ExtensionType != Last->ExtensionType || Link->SourceElementType != Last->SourceElementType ||
        Link->LaneCount != Last->LaneCount || Link->Position != Position || Link->Load->getAlign() != Alignment)
      return nullptr;
    Chain.push_back(*Link);
  }
  // The size equals the lane count here, so 2 lanes fail the first test and 6 lanes the second.
  if (Chain.size() < 4 || !isPowerOf2_64(Chain.size()))
    return nullptr;
  // The gather reads memory where X stands; every load must see the same.
  // A load in another block is not followed to X.
  for (const LoadInfo &Link : Chain)
    if (Link.Load->getParent() != B || writesBetween(Link.Load, X))
      return nullptr;

  // New code goes right before X, where base and index vector are available because the scalar
  // loads feeding X already depend on them.
  IRBuilder<> Builder(X);
  Value *Index = Last->IndexVector;
  // The scalar extensions become one vector extension. A GEP sign-extends a narrow index, so
  // without this an i32 lane of 0xFFFFFFFF would address element -1 instead of 4294967295 with
  // 64-bit pointers.
  if (Last->ExtensionType)
    Index = Builder.CreateZExt(Index, FixedVectorType::get(Last->ExtensionType, Last->LaneCount));
  Value *Addresses = Builder.CreateGEP(Last->SourceElementType, Last->Base, Index);
  // No mask is passed, which makes every lane active, as each scalar load ran unconditionally.
  return Builder.CreateMaskedGather(VectorType, Addresses, Alignment);
}

} // namespace

bool FoldLoadsToGatherImpl::runImpl(TargetTransformInfo *TTI, Function &F) {
  if (preferNoGather(m_TM, F))
    return false;
  if (TTI->getNumberOfRegisters(TTI->getRegisterClassForType(true)) == 0)
    return false;
  bool Changed = false;
  for (BasicBlock &BB : F)
    for (Instruction &I : BB) {
      auto *X = dyn_cast<InsertElementInst>(&I);
      if (!X)
        continue;
      // The gather is inserted before X and X is not erased, so the walk over the block stays
      // valid.
      if (Value *Gather = foldChain(X, *TTI)) {
        X->replaceAllUsesWith(Gather);
        Gather->takeName(X);
        Changed = true;
      }
    }
  // Removes the inserts, loads and address computations left without readers. Doing it inside the
  // walk above could delete the instruction the iterator stands on.
  if (Changed)
    for (BasicBlock &BB : F)
      SimplifyInstructionsInBlock(&BB);
  return Changed;
}

PreservedAnalyses FoldLoadsToGatherPass::run(Function &F, FunctionAnalysisManager &AM) {
  if (!FoldLoadsToGatherImpl(m_TM).runImpl(&AM.getResult<TargetIRAnalysis>(F), F))
    return PreservedAnalyses::all();
  PreservedAnalyses PA;
  // Instructions change within their blocks, while blocks and branches stay, so CFG analyses still
  // hold.
  PA.preserveSet<CFGAnalyses>();
  return PA;
}

namespace {

class FoldLoadsToGatherLegacy : public FunctionPass {
public:
  static char ID;
  FoldLoadsToGatherLegacy() : FunctionPass(ID) {
    initializeFoldLoadsToGatherLegacyPass(*PassRegistry::getPassRegistry());
  }

  StringRef getPassName() const override { return "Fold loads to gather instruction"; }

  void getAnalysisUsage(AnalysisUsage &AU) const override {
    AU.addRequired<TargetTransformInfoWrapperPass>();
    AU.setPreservesCFG();
  }

  bool runOnFunction(Function &F) override {
    if (skipFunction(F))
      return false;
    auto *TPC = getAnalysisIfAvailable<TargetPassConfig>();
    // TargetPassConfig exists just in a code generation pipeline; elsewhere the machine is passed
    // on as null.
    const TargetMachine *TM = TPC ? &TPC->getTM<TargetMachine>() : nullptr;
    return FoldLoadsToGatherImpl(TM).runImpl(&getAnalysis<TargetTransformInfoWrapperPass>().getTTI(F), F);
  }
};

} // namespace

char FoldLoadsToGatherLegacy::ID = 0;

INITIALIZE_PASS_BEGIN(FoldLoadsToGatherLegacy, "fold-loads-to-gather", "Fold loads to gather instruction", false,
                      false)
INITIALIZE_PASS_DEPENDENCY(TargetTransformInfoWrapperPass)
INITIALIZE_PASS_END(FoldLoadsToGatherLegacy, "fold-loads-to-gather", "Fold loads to gather instruction", false,
                    false)

FunctionPass *llvm::createFoldLoadsToGatherLegacyPass() { return new FoldLoadsToGatherLegacy(); }

//===- X86MaskedRunSpecialization.cpp - Masked runs chosen at run time ----===//

#include "X86MaskedRunSpecialization.h"

#include "Zemyx_X86InstCombine.h"

#include "llvm/ADT/MapVector.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DebugInfo.h"
#include "llvm/IR/DebugProgramInstruction.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/InitializePasses.h"
#include "llvm/Pass.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Transforms/Utils/Local.h"
#include "llvm/Transforms/Utils/ValueMapper.h"

using namespace llvm;

static cl::opt<bool> SpecializeMaskedRuns(
    "x86-specialize-masked-runs", cl::init(true), cl::Hidden,
    cl::desc("Masked accesses under one run-time mask that store to local memory in a loop run in "
             "copies for the masks that set a leading run of a power of two lanes, plain there"));

namespace {

constexpr unsigned LocalAddressSpace = 3;
/// Masks of more lanes have no integer form the switch can test.
constexpr unsigned MaxLanes = 64;
/// Each instruction of a stretch is copied once per run length (seven
/// copies at most), so stretches stay short.
constexpr unsigned MaxStretchInstructions = 32;
constexpr unsigned MaxStretchesPerFunction = 8;

/// A masked load or store under a run-time mask of 2 to 64 lanes whose data
/// lanes lie at byte steps (so that a run of them can be accessed alone).
struct MaskedAccess {
  IntrinsicInst *Access = nullptr;
  Value *Mask = nullptr;
  bool IsStore = false;
  unsigned AddressSpace = 0;
};

std::optional<MaskedAccess> runTimeMaskedAccess(Instruction &I) {
  auto *II = dyn_cast<IntrinsicInst>(&I);
  if (!II || (II->getIntrinsicID() != Intrinsic::masked_load &&
              II->getIntrinsicID() != Intrinsic::masked_store))
    return std::nullopt;
  const bool IsStore = II->getIntrinsicID() == Intrinsic::masked_store;
  const unsigned PointerIndex = IsStore ? 1 : 0;
  Value *Mask = II->getArgOperand(PointerIndex + 1);
  auto *Data = dyn_cast<FixedVectorType>(IsStore ? II->getArgOperand(0)->getType() : II->getType());
  const unsigned Lanes = Data ? Data->getNumElements() : 0;
  if (isa<Constant>(Mask) || Lanes < 2 || Lanes > MaxLanes ||
      !hasLanesAtByteSteps(Data, II->getDataLayout()))
    return std::nullopt;
  return MaskedAccess{II, Mask, IsStore,
                      II->getArgOperand(PointerIndex)->getType()->getPointerAddressSpace()};
}

/// Whether a copy of `I` in each branch of a switch behaves as `I` does
/// where it stands: no allocation, token, exception pad, or call other than
/// an intrinsic that may be duplicated.
bool mayCopy(const Instruction &I) {
  if (isa<PHINode>(I) || isa<AllocaInst>(I) || I.isEHPad() || I.getType()->isTokenTy())
    return false;
  if (const auto *Call = dyn_cast<CallBase>(&I))
    return isa<IntrinsicInst>(Call) && !Call->cannotDuplicate() && !Call->isConvergent();
  return true;
}

/// The mask of `Lanes` lanes whose first `Run` lanes are set.
Constant *leadingRun(LLVMContext &Context, unsigned Lanes, unsigned Run) {
  SmallVector<Constant *, MaxLanes> Bits;
  for (unsigned L = 0; L < Lanes; ++L)
    Bits.push_back(ConstantInt::getBool(Context, L < Run));
  return ConstantVector::get(Bits);
}

/// The first stretch of `BB` worth specialising: from the first to the last
/// masked access of local memory under one run-time mask, at least one of
/// them a store, every instruction between them copyable. Null when there
/// is none.
std::pair<Instruction *, Instruction *> findStretch(BasicBlock &BB, Value *&Mask) {
  struct Group {
    Instruction *First = nullptr, *Last = nullptr;
    bool HasStore = false;
  };
  MapVector<Value *, Group> Groups;
  for (Instruction &I : BB) {
    std::optional<MaskedAccess> Access = runTimeMaskedAccess(I);
    if (!Access || Access->AddressSpace != LocalAddressSpace)
      continue;
    Group &G = Groups[Access->Mask];
    if (!G.First)
      G.First = &I;
    G.Last = &I;
    G.HasStore |= Access->IsStore;
  }
  for (auto &[GroupMask, G] : Groups) {
    if (!G.HasStore)
      continue;
    unsigned Count = 0;
    bool Copyable = true;
    for (auto It = G.First->getIterator(), End = std::next(G.Last->getIterator()); It != End; ++It)
      if (++Count > MaxStretchInstructions || !mayCopy(*It)) {
        Copyable = false;
        break;
      }
    if (Copyable) {
      Mask = GroupMask;
      return {G.First, G.Last};
    }
  }
  return {nullptr, nullptr};
}

/// Specialises the stretch [First, Last] on the value of `Mask`; returns the
/// block after it, which holds the rest of the original block.
BasicBlock *specializeStretch(Instruction *First, Instruction *Last, Value *Mask) {
  BasicBlock *Head = First->getParent();
  Function &F = *Head->getParent();
  LLVMContext &Context = F.getContext();
  const unsigned Lanes = cast<FixedVectorType>(Mask->getType())->getNumElements();
  BasicBlock *Original = Head->splitBasicBlock(First, "masked.run.any");
  BasicBlock *Join = Original->splitBasicBlock(std::next(Last->getIterator()), "masked.run.join");

  // A mask lane that is poison must not make the switch undefined.
  Instruction *OldBranch = Head->getTerminator();
  IRBuilder<> Builder(OldBranch);
  Builder.SetCurrentDebugLocation(First->getDebugLoc());
  IntegerType *BitsType = Builder.getIntNTy(Lanes);
  Value *Bits = Builder.CreateFreeze(Builder.CreateBitCast(Mask, BitsType), "masked.run.bits");
  SwitchInst *Switch = Builder.CreateSwitch(Bits, Original);
  OldBranch->eraseFromParent();

  struct Copy {
    BasicBlock *Block;
    ValueToValueMapTy Map;
  };
  SmallVector<std::unique_ptr<Copy>, 7> Copies;
  for (unsigned Run = 1; Run <= Lanes; Run *= 2) {
    auto C = std::make_unique<Copy>();
    C->Block = BasicBlock::Create(Context, "masked.run." + Twine(Run), &F, Join);
    C->Map[Mask] = leadingRun(Context, Lanes, Run);
    SmallVector<Instruction *, MaxStretchInstructions> Clones;
    for (Instruction &I : *Original) {
      if (I.isTerminator())
        break;
      Instruction *Clone = I.clone();
      Clone->setName(I.getName());
      Clone->insertInto(C->Block, C->Block->end());
      C->Map[&I] = Clone;
      Clones.push_back(Clone);
    }
    for (Instruction *Clone : Clones)
      RemapInstruction(Clone, C->Map, RF_NoModuleLevelChanges | RF_IgnoreMissingLocals);
    BranchInst::Create(Join, C->Block);
    Switch->addCase(ConstantInt::get(Context, APInt::getLowBitsSet(Lanes, Run)), C->Block);
    for (Instruction *Clone : Clones)
      narrowMaskedRun(*Clone);
    Copies.push_back(std::move(C));
  }

  // What the stretch defines and later code uses comes from whichever copy ran.
  for (Instruction &I : *Original) {
    if (I.isTerminator())
      break;
    auto Outside = [&](const Use &U) { return cast<Instruction>(U.getUser())->getParent() != Original; };
    SmallVector<DbgVariableRecord *, 2> DebugUsers;
    findDbgUsers(&I, DebugUsers);
    if (none_of(I.uses(), Outside) &&
        none_of(DebugUsers, [&](DbgVariableRecord *R) { return R->getParent() != Original; }))
      continue;
    PHINode *Phi = PHINode::Create(I.getType(), Copies.size() + 1, I.getName() + ".run");
    Phi->insertInto(Join, Join->getFirstNonPHIIt());
    Phi->addIncoming(&I, Original);
    for (const auto &C : Copies) {
      // A copy's value may have folded away; its map holds what stands for it.
      Value *Copied = C->Map.lookup(&I);
      Phi->addIncoming(Copied ? Copied : PoisonValue::get(I.getType()), C->Block);
    }
    I.replaceUsesWithIf(Phi, [&](Use &U) { return U.getUser() != Phi && Outside(U); });
    for (DbgVariableRecord *R : DebugUsers)
      if (R->getParent() != Original)
        R->replaceVariableLocationOp(&I, Phi);
  }
  for (const auto &C : Copies)
    SimplifyInstructionsInBlock(C->Block);
  return Join;
}

} // namespace

bool llvm::specializeMaskedRuns(Function &F, const LoopInfo &LI) {
  if (!SpecializeMaskedRuns)
    return false;
  SmallVector<BasicBlock *, 8> Blocks;
  for (BasicBlock &BB : F)
    if (LI.getLoopFor(&BB))
      Blocks.push_back(&BB);
  unsigned Stretches = 0;
  while (!Blocks.empty() && Stretches < MaxStretchesPerFunction) {
    BasicBlock *BB = Blocks.pop_back_val();
    Value *Mask = nullptr;
    auto [First, Last] = findStretch(*BB, Mask);
    if (!First)
      continue;
    // The rest of the block, in the same loop, may hold another stretch.
    Blocks.push_back(specializeStretch(First, Last, Mask));
    ++Stretches;
  }
  return Stretches != 0;
}

PreservedAnalyses X86MaskedRunSpecializationPass::run(Function &F, FunctionAnalysisManager &AM) {
  if (!specializeMaskedRuns(F, AM.getResult<LoopAnalysis>(F)))
    return PreservedAnalyses::all();
  return PreservedAnalyses::none();
}

namespace {

class X86MaskedRunSpecializationLegacy : public FunctionPass {
public:
  static char ID;
  X86MaskedRunSpecializationLegacy() : FunctionPass(ID) {
    initializeX86MaskedRunSpecializationLegacyPass(*PassRegistry::getPassRegistry());
  }

  StringRef getPassName() const override { return "Masked runs chosen at run time"; }

  void getAnalysisUsage(AnalysisUsage &AU) const override { AU.addRequired<LoopInfoWrapperPass>(); }

  bool runOnFunction(Function &F) override {
    if (skipFunction(F))
      return false;
    return specializeMaskedRuns(F, getAnalysis<LoopInfoWrapperPass>().getLoopInfo());
  }
};

} // namespace

char X86MaskedRunSpecializationLegacy::ID = 0;

INITIALIZE_PASS_BEGIN(X86MaskedRunSpecializationLegacy, "x86-masked-run-specialization",
                      "Masked runs chosen at run time", false, false)
INITIALIZE_PASS_DEPENDENCY(LoopInfoWrapperPass)
INITIALIZE_PASS_END(X86MaskedRunSpecializationLegacy, "x86-masked-run-specialization",
                    "Masked runs chosen at run time", false, false)

FunctionPass *llvm::createX86MaskedRunSpecializationLegacyPass() {
  return new X86MaskedRunSpecializationLegacy();
}

//===- VPODirectiveCleanupPass.cpp - Removing directives ------------------===//

#include "Transforms/VPODirectiveCleanupPass.h"
#include "Utils/ClauseSpecifier.h"
#include "Utils/VPOAnalysisUtils.h"
#include "Utils/VPOUtils.h"
#include "andersen/AndersensAA.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/Analysis/AssumptionCache.h"
#include "llvm/Analysis/GlobalsModRef.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ValueTracking.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/PassInstrumentation.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Transforms/Scalar/SimplifyCFG.h"

using namespace llvm;
using namespace llvm::vpo;

static cl::opt<bool> DisableVPODirectiveCleanup("disable-vpo-directive-cleanup", cl::init(false),
                                                cl::Hidden,
                                                cl::desc("Disable VPO directive cleanup"));

namespace {

/// Erases the first fence of each block between a scan directive and its
/// end, walking single successors.
bool removeScanFence(ArrayRef<Instruction *> Scans) {
  SmallVector<std::pair<BasicBlock *, BasicBlock *>, 4> Ranges;
  for (Instruction *Scan : Scans)
    if (BasicBlock *End = VPOAnalysisUtils::getEndRegionDirBB(Scan))
      Ranges.emplace_back(Scan->getParent(), End);

  bool Changed = false;
  for (auto [ScanBlock, EndBlock] : Ranges) {
    SmallPtrSet<BasicBlock *, 8> Seen;
    for (BasicBlock *BB = ScanBlock->getSingleSuccessor();
         BB && BB != EndBlock && Seen.insert(BB).second; BB = BB->getSingleSuccessor()) {
      for (Instruction &I : *BB)
        if (isa<FenceInst>(I)) {
          I.eraseFromParent();
          Changed = true;
          break;
        }
    }
  }
  return Changed;
}

/// The memory of one exclusive scan item: `Count` objects of `Ty`.
struct ScanVariable {
  Value *Ptr = nullptr;
  Type *Ty = nullptr;
  uint64_t Count = 0;
};

std::optional<uint64_t> constantCount(Value *V) {
  if (auto *C = dyn_cast<ConstantInt>(V); C && C->getValue().getActiveBits() <= 32)
    return C->getZExtValue();
  return std::nullopt;
}

/// Type and count of the variable an exclusive item names: its own typed
/// operands, else those of the typed inscan reduction with its id, else
/// the allocated type of the alloca it is.
std::optional<ScanVariable> scanVariableOf(Function &F, const OperandBundleUse &Item) {
  ClauseSpecifier Spec(Item.getTagName());
  ArrayRef<Use> Ops = Item.Inputs;
  const unsigned IdOperand = Spec.getIsTyped() ? 3 : 1;
  if (Ops.size() <= IdOperand || !Ops[0]->getType()->isPointerTy())
    return std::nullopt;
  ScanVariable Var;
  Var.Ptr = Ops[0];
  auto FromTyped = [&](ArrayRef<Use> Typed) -> std::optional<ScanVariable> {
    std::optional<uint64_t> Count = constantCount(Typed[1]);
    if (!Count || *Count == 0 || !Typed[0]->getType()->isSized())
      return std::nullopt;
    Var.Ty = Typed[0]->getType();
    Var.Count = *Count;
    return Var;
  };
  if (Spec.getIsTyped())
    return FromTyped(Ops.slice(1, 2));
  const Value *Id = Ops[IdOperand];
  for (Instruction &I : instructions(F)) {
    auto *Call = dyn_cast<CallInst>(&I);
    if (!Call || !VPOAnalysisUtils::isBeginDirective(Call))
      continue;
    for (unsigned B = 0, E = Call->getNumOperandBundles(); B < E; ++B) {
      OperandBundleUse Red = Call->getOperandBundleAt(B);
      ClauseSpecifier RedSpec(Red.getTagName());
      if (!VPOAnalysisUtils::isReductionClause(RedSpec.getId()) || !RedSpec.getIsInscan() ||
          Red.Inputs.size() < 2 || Red.Inputs[0] != Var.Ptr || Red.Inputs.back() != Id)
        continue;
      if (RedSpec.getIsTyped() && !RedSpec.getIsArrSect() && Red.Inputs.size() >= 4)
        return FromTyped(Red.Inputs.slice(1, 2));
    }
  }
  if (auto *Alloca = dyn_cast<AllocaInst>(Var.Ptr->stripPointerCasts());
      Alloca && !Alloca->isArrayAllocation() && Alloca->getAllocatedType()->isSized()) {
    Var.Ty = Alloca->getAllocatedType();
    Var.Count = 1;
    return Var;
  }
  return std::nullopt;
}

bool writesThrough(const Instruction &I, const Value *Ptr) {
  // Lifetime markers change no value.
  if (!I.mayWriteToMemory() || I.isLifetimeStartOrEnd())
    return false;
  if (const auto *Store = dyn_cast<StoreInst>(&I))
    return getUnderlyingObject(Store->getPointerOperand()) == Ptr;
  if (const auto *Call = dyn_cast<CallBase>(&I))
    return any_of(Call->args(), [&](const Use &A) {
      return A->getType()->isPointerTy() && getUnderlyingObject(A) == Ptr;
    });
  // Atomics and anything else that writes: judged by their pointer.
  return any_of(I.operands(), [&](const Use &A) {
    return A->getType()->isPointerTy() && getUnderlyingObject(A) == Ptr;
  });
}

/// Copies the variable's memory from `Src` to `Dst`.
void copyVariable(IRBuilder<> &Builder, const DataLayout &DL, const ScanVariable &Var, Value *Dst,
                  Value *Src) {
  Align DstAlign = Dst->getPointerAlignment(DL), SrcAlign = Src->getPointerAlignment(DL);
  if (Var.Count == 1 && Var.Ty->isSingleValueType()) {
    Builder.CreateAlignedStore(Builder.CreateAlignedLoad(Var.Ty, Src, SrcAlign), Dst, DstAlign);
    return;
  }
  Builder.CreateMemCpy(Dst, DstAlign, Src, SrcAlign,
                       DL.getTypeAllocSize(Var.Ty).getFixedValue() * Var.Count);
}

/// Without the vectoriser's lowering, a loop keeps its scan's phases in the
/// order the vector form reads them: the input phase, which updates the
/// variable, runs before the separator. An exclusive scan phase must read
/// the value from before this iteration's update, so the value at the top
/// of the iteration is kept, put back for the scan phase, and the updated
/// one restored when the scan phase is over (before the latch's branch and
/// before every other exit of the scan phase). A loop whose part before the
/// separator does not write the variable already reads it so and is left.
bool keepExclusiveScanOrder(Function &F, Instruction *Scan, LoopInfo &LI) {
  Loop *L = LI.getLoopFor(Scan->getParent());
  Instruction *ScanEnd = VPOAnalysisUtils::getEndRegionDir(Scan);
  auto *Call = cast<CallInst>(Scan);
  if (!L || !ScanEnd || !L->contains(ScanEnd) || !L->getLoopLatch())
    return false;
  BasicBlock *Header = L->getHeader(), *Latch = L->getLoopLatch();

  // The scan phase: what the separator's end reaches before the next
  // iteration.
  SmallPtrSet<BasicBlock *, 16> ScanPhase;
  SmallVector<BasicBlock *, 16> Work{ScanEnd->getParent()};
  while (!Work.empty()) {
    BasicBlock *BB = Work.pop_back_val();
    if (BB == Header || !L->contains(BB) || !ScanPhase.insert(BB).second)
      continue;
    append_range(Work, successors(BB));
  }
  if (!ScanPhase.contains(Latch) || ScanPhase.contains(Scan->getParent()))
    return false;

  const DataLayout &DL = F.getDataLayout();
  bool Changed = false;
  for (unsigned B = 0, E = Call->getNumOperandBundles(); B < E; ++B) {
    OperandBundleUse Item = Call->getOperandBundleAt(B);
    if (ClauseSpecifier(Item.getTagName()).getId() != QUAL_OMP_EXCLUSIVE)
      continue;
    Value *Ptr = Item.Inputs.empty() ? nullptr : Item.Inputs[0].get();
    if (!Ptr || !Ptr->getType()->isPointerTy())
      continue;
    bool InputFirst = false;
    // Without a typed clause or an alloca, the type the update stores.
    Type *Stored = nullptr;
    bool OneStoredType = true;
    for (BasicBlock *BB : L->blocks())
      if (!ScanPhase.contains(BB))
        for (Instruction &I : *BB) {
          InputFirst |= writesThrough(I, getUnderlyingObject(Ptr));
          if (auto *Store = dyn_cast<StoreInst>(&I); Store && Store->getPointerOperand() == Ptr) {
            OneStoredType &= !Stored || Stored == Store->getValueOperand()->getType();
            Stored = Store->getValueOperand()->getType();
          }
        }
    if (!InputFirst)
      continue;
    std::optional<ScanVariable> Var = scanVariableOf(F, Item);
    if (!Var && Stored && OneStoredType)
      Var = ScanVariable{Ptr, Stored, 1};
    if (!Var)
      continue;

    IRBuilder<> Builder(&*F.getEntryBlock().getFirstInsertionPt());
    Type *Storage = Var->Count == 1 ? Var->Ty : ArrayType::get(Var->Ty, Var->Count);
    AllocaInst *Before = Builder.CreateAlloca(Storage, nullptr, "scan.excl.before");
    AllocaInst *After = Builder.CreateAlloca(Storage, nullptr, "scan.excl.after");
    Builder.SetInsertPoint(&*Header->getFirstInsertionPt());
    copyVariable(Builder, DL, *Var, Before, Var->Ptr);
    Builder.SetInsertPoint(ScanEnd->getNextNode());
    copyVariable(Builder, DL, *Var, After, Var->Ptr);
    copyVariable(Builder, DL, *Var, Var->Ptr, Before);
    // Restoring twice on one path is harmless: the scan phase only reads.
    for (BasicBlock *BB : ScanPhase)
      if (BB == Latch || L->isLoopExiting(BB)) {
        Builder.SetInsertPoint(BB->getTerminator());
        copyVariable(Builder, DL, *Var, Var->Ptr, After);
      }
    Changed = true;
  }
  return Changed;
}

bool keepExclusiveScansOrder(Function &F, ArrayRef<Instruction *> Scans) {
  auto HasExclusive = [](Instruction *Scan) {
    auto *Call = cast<CallInst>(Scan);
    for (unsigned B = 0, E = Call->getNumOperandBundles(); B < E; ++B)
      if (ClauseSpecifier(Call->getOperandBundleAt(B).getTagName()).getId() == QUAL_OMP_EXCLUSIVE)
        return true;
    return false;
  };
  if (none_of(Scans, HasExclusive))
    return false;
  DominatorTree DT(F);
  LoopInfo LI(DT);
  bool Changed = false;
  for (Instruction *Scan : Scans)
    if (HasExclusive(Scan))
      Changed |= keepExclusiveScanOrder(F, Scan, LI);
  return Changed;
}

} // namespace

bool VPODirectiveCleanupPass::runImpl(Function &F) {
  if (DisableVPODirectiveCleanup)
    return false;
  // One walk finds what there is to remove; both kinds of call are of
  // reserved "llvm." names.
  SmallVector<Instruction *, 4> Scans;
  SmallVector<Instruction *, 4> ElementSizeMarkers;
  bool HasDirectives = false;
  for (Instruction &I : instructions(F)) {
    const auto *Call = dyn_cast<CallInst>(&I);
    const Function *Callee = Call ? Call->getCalledFunction() : nullptr;
    if (!Callee || !Callee->isIntrinsic())
      continue;
    if (VPOAnalysisUtils::isRegionDirective(&I)) {
      HasDirectives = true;
      if (VPOAnalysisUtils::getDirectiveID(&I) == DIR_OMP_SCAN)
        Scans.push_back(&I);
    } else if (VPOAnalysisUtils::isElementSizeMarker(&I)) {
      ElementSizeMarkers.push_back(&I);
    }
  }

  bool Changed = keepExclusiveScansOrder(F, Scans);
  Changed |= removeScanFence(Scans);
  for (Instruction *Marker : ElementSizeMarkers)
    Marker->eraseFromParent();
  Changed |= !ElementSizeMarkers.empty();
  if (HasDirectives)
    Changed |= VPOUtils::stripDirectives(F);
  VPOUtils::unsetMayHaveOpenmpDirectiveAttribute(F);
  if (!Changed || F.hasOptNone())
    return Changed;

  FunctionAnalysisManager FAM;
  FAM.registerPass([] { return PassInstrumentationAnalysis(); });
  FAM.registerPass([] { return DominatorTreeAnalysis(); });
  FAM.registerPass([] { return AssumptionAnalysis(); });
  FAM.registerPass([] { return TargetIRAnalysis(); });
  SimplifyCFGPass().run(F, FAM);
  return true;
}

PreservedAnalyses VPODirectiveCleanupPass::run(Function &F, FunctionAnalysisManager &) {
  if (!runImpl(F))
    return PreservedAnalyses::all();
  PreservedAnalyses PA = PreservedAnalyses::none();
  PA.preserve<GlobalsAA>();
  // Directives, fences and markers go, the scan copies read and write new
  // slots, and the clean-up's CFG simplification neither sinks nor hoists
  // common code: no kept pointer comes to compute another object.
  PA.preserve<AndersensAA>();
  return PA;
}

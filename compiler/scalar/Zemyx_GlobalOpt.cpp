//===- Zemyx_GlobalOpt.cpp - Function-local globals to stack slots -------===//

#include "Zemyx_GlobalOpt.h"

#include "andersen/AndersensAA.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Analysis/BasicAliasAnalysis.h"
#include "llvm/Analysis/GlobalsModRef.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Transforms/Utils/GlobalStatus.h"

using namespace llvm;

// Moves a global that a single function accesses into a stack slot of that function. The pass
// entry fetches the cached points-to result and the dominator tree; the implementation then
// screens the whole function, derives from its block shape a limit on conversions, gathers
// candidates from the module and rewrites them one at a time. A global is changed only after its
// uses have been sorted into stores and other accesses and a store is shown to dominate each other
// access. Screening comes first because dominance within one activation says nothing about a
// second activation or another thread using the same global.
static cl::opt<unsigned> PhiBBThreshold(
    "phi-bb-threshold", cl::init(3), cl::Hidden,
    cl::desc("Control the number of the BBs having more than two incoming edges (default = 3)"));

// Compared with the two-predecessor blocks divided by the instructions counted in them: 3 blocks
// with 20 instructions give 0.15, above the default, so conversions are limited; 3 blocks with 40
// give 0.075 and stay unlimited.
static cl::opt<double> CSSizeRatioThreshold("cs-size-ratio-threshold", cl::init(0.096),
                                            cl::Hidden,
                                            cl::desc("Control the ratio of code size (default = 0.096)"));

// Applies only when the ratio test limits the function, and may be halved there.
static cl::opt<unsigned>
    NumVarsThreshold("num-vars-threshold", cl::init(5), cl::Hidden,
                     cl::desc("Control the number of static vars converted (default = 5)"));

// Matters only when the number of many-predecessor blocks equals phi-bb-threshold: at 50 counted
// instructions the function is skipped, at 51 it goes on to the ratio test.
static cl::opt<unsigned> NumInsnsThreshold(
    "num-insns-threshold", cl::init(50), cl::Hidden,
    cl::desc("Control the number of instruction in complex BB (default = 50)"));

namespace {

using InstructionSet = SmallPtrSet<Instruction *, 16>;

// Borrows both analyses for one run over one function. The dominator tree stays valid between
// conversions because no block or edge is changed.
class NonLTOGlobalOptImpl {
public:
  NonLTOGlobalOptImpl(const AndersensAAResult *Andersen, DominatorTree &DT)
      : Andersen(Andersen), DT(DT) {}

  bool run(Function &F);

private:
  /// Without the points-to result every global counts as escaping.
  bool escapes(const GlobalVariable &GV) const { return !Andersen || Andersen->escapes(&GV); }

  /// Whether nothing `F` calls may reach `F` again, or another work-item
  /// that shares its globals, while a value lives in a slot; counts the
  /// instructions of two-predecessor blocks in `Counted`.
  bool screen(Function &F, unsigned &ManyPredBlocks, unsigned &TwoPredBlocks,
              unsigned &Counted) const;
  bool processInternalGlobal(Function &F, GlobalVariable *GV);
  bool isGVLegalToBePromoted(GlobalVariable *GV, InstructionSet &Stores,
                             InstructionSet &Others) const;
  bool analyzeUseOfGV(GlobalVariable *GV, const Value *V, InstructionSet &Stores,
                      InstructionSet &Others, bool InsideCast) const;
  void replaceUseOfGV(Value *GV, Value *Slot);

  const AndersensAAResult *Andersen;
  DominatorTree &DT;
};

/// Every use of `F` calls it: a function whose address is never taken is
/// entered only through calls this module makes.
bool isOnlyCalled(const Function &F) {
  if (!F.hasLocalLinkage() || !F.isDSOLocal())
    return false;
  for (const Use &U : F.uses()) {
    // Passing F as an argument is also a use by a call, so the operand itself has to be the
    // callee.
    const auto *Call = dyn_cast<CallBase>(U.getUser());
    if (!Call || !Call->isCallee(&U))
      return false;
  }
  return true;
}

bool NonLTOGlobalOptImpl::screen(Function &F, unsigned &ManyPredBlocks,
                                 unsigned &TwoPredBlocks, unsigned &Counted) const {
  // Code resumed by a second return, as after setjmp, may find a different value in a local than
  // it would in a global.
  if (F.hasFnAttribute(Attribute::ReturnsTwice))
    return false;
  const bool NoRecurse = F.doesNotRecurse();
  const bool OnlyCalled = isOnlyCalled(F);
  for (BasicBlock &BB : F) {
    unsigned Preds = 0;
    // Counts edges, not distinct blocks: a switch that sends two cases to BB appears twice among
    // its users.
    for (const User *U : BB.users())
      if (isa<Instruction>(U) && cast<Instruction>(U)->isTerminator())
        ++Preds;
    if (Preds >= 3)
      ++ManyPredBlocks;
    const bool TwoPreds = Preds == 2;
    if (TwoPreds)
      ++TwoPredBlocks;
    for (Instruction &I : BB) {
      if (isa<FenceInst>(I) || I.isAtomic())
        return false;
      if (auto *Call = dyn_cast<CallBase>(&I)) {
        if (Call->hasFnAttr(Attribute::ReturnsTwice))
          return false;
        // A work-group barrier lets other work-items read and write the
        // globals between two accesses of this one.
        if (Call->isConvergent() && !isa<IntrinsicInst>(Call))
          return false;
        // With norecurse no callee can lead back into F, so the callee checks below are not
        // needed.
        if (NoRecurse) {
          Counted += TwoPreds;
          continue;
        }
        if (isa<IntrinsicInst>(Call))
          continue;
        const Function *Callee = Call->getCalledFunction();
        // A definition may call back, and so may an unknown callee; a
        // declaration only through an address of F it was given.
        if (!Callee || !Callee->isDeclaration() || !OnlyCalled ||
            Callee->getFunctionType() != Call->getFunctionType())
          return false;
        continue;
      }
      Counted += TwoPreds;
    }
  }
  return true;
}

bool NonLTOGlobalOptImpl::run(Function &F) {
  if (F.isDeclaration())
    return false;
  unsigned P = 0, TwoPredBlocks = 0, Counted = 0;
  if (!screen(F, P, TwoPredBlocks, Counted))
    return false;

  const unsigned Threshold = PhiBBThreshold;
  bool Limited = false;
  auto ratioTest = [&] {
    Limited = static_cast<double>(TwoPredBlocks) / static_cast<double>(Counted) >
              CSSizeRatioThreshold;
  };
  if (P > Threshold)
    return false;
  if (P == Threshold) {
    if (Counted <= NumInsnsThreshold)
      return false;
    ratioTest();
  } else if (Counted != 0) {
    // Counted is zero when no block has exactly two predecessors; skipping the test then avoids a
    // division by zero and leaves the function unlimited.
    ratioTest();
  }

  Module &M = *F.getParent();
  unsigned Limit = ~0u;
  if (Limited) {
    unsigned NotEscaping = 0;
    for (GlobalVariable &GV : M.globals())
      NotEscaping += !escapes(GV);
    // With the defaults, 7 non-escaping globals and P equal to 3 keep the limit at 5; only 4 such
    // globals, or P equal to 1, cut it to 2.
    Limit = NumVarsThreshold;
    if (NotEscaping < Limit || P < Threshold)
      Limit >>= 1;
  }

  // Gathered before any rewriting, because a successful conversion erases its global from the list
  // being walked.
  SmallVector<GlobalVariable *, 8> Candidates;
  for (GlobalVariable &GV : M.globals()) {
    if (escapes(GV) || GV.isConstant() || GV.isDeclaration())
      continue;
    // analyzeGlobal returns true when it meets a use of the address it cannot track, so true
    // rejects the global.
    GlobalStatus GS;
    if (GlobalStatus::analyzeGlobal(&GV, GS) || GS.HasMultipleAccessingFunctions ||
        GS.AccessingFunction != &F || GS.Ordering != AtomicOrdering::NotAtomic)
      continue;
    Candidates.push_back(&GV);
  }
  unsigned Promoted = 0;
  for (GlobalVariable *GV : Candidates) {
    // Only successes count, so candidates that fail the legality check use up none of the limit.
    if (Promoted >= Limit)
      break;
    Promoted += processInternalGlobal(F, GV);
  }
  return Promoted != 0;
}

// Sorts the users of V, which is GV or one bitcast of it, into the two sets; false means a use the
// rewrite cannot handle. Recursion goes one level at most, since a cast of a cast is refused.
// Through a cast only whole-value stores are accepted, and replaceUseOfGV relies on that when it
// treats each user of the cast as an instruction.
bool NonLTOGlobalOptImpl::analyzeUseOfGV(GlobalVariable *GV, const Value *V,
                                         InstructionSet &Stores, InstructionSet &Others,
                                         bool InsideCast) const {
  for (const User *U : V->users()) {
    if (const auto *CE = dyn_cast<ConstantExpr>(U)) {
      if (InsideCast || CE->getOpcode() != Instruction::BitCast ||
          !CE->getType()->isPointerTy())
        return false;
      if (!analyzeUseOfGV(GV, CE, Stores, Others, /*InsideCast=*/true))
        return false;
      continue;
    }
    // A user that is another constant, for example a second global's initializer, cannot refer to
    // a stack slot.
    auto *I = dyn_cast<Instruction>(const_cast<User *>(U));
    if (!I)
      return false;
    if (auto *SI = dyn_cast<StoreInst>(I)) {
      // Only a store of the whole value makes the slot's earlier contents
      // irrelevant; the global itself must be its address.
      if (SI->getPointerOperand() != V || SI->getValueOperand() == V ||
          SI->getValueOperand()->getType() != GV->getValueType())
        return false;
      Stores.insert(I);
      continue;
    }
    if (InsideCast)
      return false;
    Others.insert(I);
  }
  return true;
}

// A single store has to dominate each other access. A store in both arms of a branch followed by a
// load after the join is refused, although each path writes, because neither store alone dominates
// the load. A global with stores and no other accesses passes.
bool NonLTOGlobalOptImpl::isGVLegalToBePromoted(GlobalVariable *GV, InstructionSet &Stores,
                                                InstructionSet &Others) const {
  if (!analyzeUseOfGV(GV, GV, Stores, Others, /*InsideCast=*/false))
    return false;
  for (Instruction *Other : Others) {
    bool Dominated = false;
    for (Instruction *Store : Stores)
      if (Store != Other && DT.dominates(Store, Other)) {
        Dominated = true;
        break;
      }
    if (!Dominated)
      return false;
  }
  return true;
}

// Expects uses already accepted by analyzeUseOfGV and a Slot of GV's pointer type. The users are
// copied first because each replacement edits the use list. An instruction that uses GV twice is
// listed twice, and the second visit finds nothing left to replace.
void NonLTOGlobalOptImpl::replaceUseOfGV(Value *GV, Value *Slot) {
  SmallVector<User *, 16> Users(GV->users());
  for (User *U : Users) {
    if (auto *I = dyn_cast<Instruction>(U)) {
      I->replaceUsesOfWith(GV, Slot);
      continue;
    }
    auto *CE = cast<ConstantExpr>(U);
    SmallVector<User *, 8> CastUsers(CE->users());
    for (User *CU : CastUsers) {
      auto *I = cast<Instruction>(CU);
      // A constant expression cannot have an instruction as its operand, so each user of the cast
      // gets a cast instruction of its own.
      auto *Cast = CastInst::CreatePointerCast(Slot, CE->getType(), "", I->getIterator());
      I->replaceUsesOfWith(CE, Cast);
    }
    // Even an unused cast constant is still a user of GV, which must have none left when it is
    // erased.
    if (CE->use_empty())
      CE->destroyConstant();
  }
}

bool NonLTOGlobalOptImpl::processInternalGlobal(Function &F, GlobalVariable *GV) {
  // Scalars, pointers and vectors pass; structs and arrays stay global.
  if (!GV->getValueType()->isSingleValueType() || GV->getAddressSpace() != 0)
    return false;
  InstructionSet Stores, Others;
  if (!isGVLegalToBePromoted(GV, Stores, Others))
    return false;
  const DataLayout &DL = F.getParent()->getDataLayout();
  BasicBlock &Entry = F.getEntryBlock();
  // At the top of the entry block the slot dominates each rewritten access.
  auto *Slot = new AllocaInst(GV->getValueType(), DL.getAllocaAddrSpace(), nullptr,
                              GV->getName(), Entry.begin());
  // This store runs on each call, whereas the global was initialised once; the dominance rule
  // keeps the other accesses from seeing the difference.
  if (GV->hasInitializer()) {
    Constant *Init = GV->getInitializer();
    if (!isa<UndefValue>(Init))
      new StoreInst(Init, Slot, std::next(Slot->getIterator()));
  }
  Value *Address = Slot;
  // A target may place allocas in another address space. Inserted directly after the alloca, the
  // cast lands ahead of the initialising store.
  if (Slot->getType() != GV->getType())
    Address = CastInst::CreatePointerCast(Slot, GV->getType(), "", std::next(Slot->getIterator()));
  replaceUseOfGV(GV, Address);
  GV->eraseFromParent();
  return true;
}

} // namespace

PreservedAnalyses NonLTOGlobalOptPass::run(Function &F, FunctionAnalysisManager &AM) {
  // A function pass can only look up a module analysis that has already been computed; without
  // one, the pass leaves before asking for the dominator tree.
  const auto &MAMProxy = AM.getResult<ModuleAnalysisManagerFunctionProxy>(F);
  const AndersensAAResult *Andersen = MAMProxy.getCachedResult<AndersensAA>(*F.getParent());
  if (!Andersen)
    return PreservedAnalyses::all();
  DominatorTree &DT = AM.getResult<DominatorTreeAnalysis>(F);
  if (!NonLTOGlobalOptImpl(Andersen, DT).run(F))
    return PreservedAnalyses::all();
  PreservedAnalyses PA;
  PA.preserveSet<CFGAnalyses>();
  PA.preserve<AAManager>();
  PA.preserve<BasicAA>();
  PA.preserve<GlobalsAA>();
  PA.preserve<ScalarEvolutionAnalysis>();
  PA.preserve<AndersensAA>();
  return PA;
}

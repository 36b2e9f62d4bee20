//===- IPCloningAnalysis.cpp - Calls better cloned than inlined -----------===//

#include "IPCloningAnalysis.h"

#include "FunctionTraits.h"
#include "PtrElementTypeInference.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/raw_ostream.h"
#include "llvm/Transforms/Utils/LoopUtils.h"

using namespace llvm;
using namespace llvm::llvm_cloning_analysis;

// Decides whether a direct call that passes PHI nodes deserves a specialised copy of its callee.
// isCallCandidateForSpecialization first gathers the qualifying PHI actuals, then removes from
// that same set the integer ones whose formal leads to no loop test or nested load; the call
// qualifies if the set is not empty afterwards. Each question about a formal builds one
// PotentialConstants, fills it by walking users under a shared budget, and then runs the
// heuristics over the collected values. The printer pass asks the question for each direct call to
// a defined function and changes no IR.
static cl::opt<bool> IPCloningLoopHeuristic("ip-cloning-loop-heuristic", cl::init(true),
                                            cl::ReallyHidden);
static cl::opt<bool> IPCloningSwitchHeuristic("ip-cloning-switch-heuristic", cl::init(true),
                                              cl::ReallyHidden);
static cl::opt<bool> IPCloningIFHeuristic("ip-cloning-if-heuristic", cl::init(true),
                                          cl::ReallyHidden);
static cl::opt<bool> IPCloningForceHeuristicsOff("ip-cloning-force-heuristics-off",
                                                 cl::init(false), cl::ReallyHidden);
static cl::opt<unsigned>
    IPCloningNumFormalUsesExploredLimit("ip-cloning-num-formal-uses-explored-limit",
                                        cl::init(30), cl::ReallyHidden);
static cl::opt<unsigned> IPSpeCloningPhiLimit("ip-spe-cloning-phi-limit", cl::init(3),
                                              cl::ReallyHidden);
static cl::opt<unsigned> IPCloningIvdepMin("ip-cloning-ivdep-min", cl::init(45),
                                           cl::ReallyHidden);

namespace {

/// The arithmetic depth past which chains are not followed.
constexpr unsigned MaxChainDepth = 3;

/// The working sets of one query of findPotentialConstsAndApplyHeuristics.
struct PotentialConstants {
  /// The formal and what would be constant, or computed from a constant,
  /// once it is one.
  SmallPtrSet<Value *, 16> All;
  /// Those reached through at least one arithmetic operator of the set.
  SmallPtrSet<Value *, 16> Deep;
  // Shared by the whole query: operators, unary users and each user examined in search of an
  // extension draw on the same count, so a formal with many uses may leave later ones unexamined.
  unsigned UsesExplored = 0;
  bool FollowChains = false;

  bool budgetReached() const { return UsesExplored >= IPCloningNumFormalUsesExploredLimit; }

  void insert(Value *V, bool IsDeep) {
    All.insert(V);
    if (IsDeep)
      Deep.insert(V);
  }

  // Extensions are recorded but not followed, so arithmetic on a widened value is not collected
  // through it. Each user looked at costs budget, whether it is an extension or not.
  void collectSextZextAsPotentialConstants(Value *U, bool IsDeep) {
    for (User *Ext : U->users()) {
      if (budgetReached())
        return;
      ++UsesExplored;
      if (isa<SExtInst>(Ext) || isa<ZExtInst>(Ext))
        insert(Ext, IsDeep);
    }
  }

  // Follows arithmetic from an operator to the operators that use it. Depths 0 to 3 are accepted,
  // so a chain holds at most four operators. For V + 1 and then (V + 1) * 2, the sum has depth 0
  // and is not deep, while the product has depth 1 and is.
  void visit(User *U, unsigned Depth) {
    // An operator is still visited when the budget is just reached.
    if (Depth > MaxChainDepth || UsesExplored > IPCloningNumFormalUsesExploredLimit)
      return;
    auto *BO = dyn_cast<BinaryOperator>(U);
    if (!BO)
      return;
    ++UsesExplored;
    // With V constant, the result folds only if the other operand is a constant too: V + 1 is
    // kept, V + W ends the chain. The budget has been charged in either case.
    if (!isa<Constant>(BO->getOperand(0)) && !isa<Constant>(BO->getOperand(1)))
      return;
    insert(BO, Depth > 0);
    collectSextZextAsPotentialConstants(BO, Depth > 0);
    if (FollowChains)
      for (User *Next : BO->users())
        visit(Next, Depth + 1);
  }

  void collectPotentialConstantsAfterCloning(Value *V) {
    insert(V, false);
    for (User *U : V->users()) {
      if (budgetReached())
        return;
      // UnaryInstruction covers casts and freezes but also loads, so a value loaded directly
      // through V counts as a potential constant. Its own arithmetic users are not visited, only
      // its extensions.
      if (isa<UnaryInstruction>(U)) {
        ++UsesExplored;
        insert(U, false);
        collectSextZextAsPotentialConstants(U, false);
        continue;
      }
      visit(U, 0);
    }
  }
};

bool isSimpleLoad(const User *U) {
  const auto *LI = dyn_cast<LoadInst>(U);
  return LI && LI->isSimple();
}

// A pointer formal must be inferred to point to an array of i8, even when it is unused. If used,
// it must be nocapture and read-only, and its users must be simple loads or GEPs whose users are
// all simple loads; a GEP without users passes.
bool isSpecializationCloningSafeArgument(Argument *A) {
  if (!A->getType()->isPointerTy())
    return true;
  auto *Array = dyn_cast_or_null<ArrayType>(inferPtrElementType(*A, false));
  if (!Array || !Array->getElementType()->isIntegerTy(8))
    return false;
  if (A->use_empty())
    return true;
  if (!A->hasNoCaptureAttr() || !A->onlyReadsMemory())
    return false;
  return all_of(A->users(), [](const User *U) {
    if (isSimpleLoad(U))
      return true;
    return isa<GetElementPtrInst>(U) && all_of(U->users(), isSimpleLoad);
  });
}

bool allPhisDefinedInSameBB(const SmallPtrSet<Value *, 8> &PHIs) {
  const BasicBlock *Block = nullptr;
  for (const Value *V : PHIs) {
    // The cast relies on the caller having inserted nothing but PHI nodes.
    const BasicBlock *BB = cast<PHINode>(V)->getParent();
    if (Block && BB != Block)
      return false;
    Block = BB;
  }
  return true;
}

/// The exit test of L in BB, or in L's unique exiting block when BB is null.
ICmpInst *getLoopTest(Loop *L, BasicBlock *BB) {
  // With a null BB the condition also assigns the unique exiting block to BB; a loop with several
  // exiting blocks has none and yields null. A given BB only has to be one of the exiting blocks.
  if (BB ? !L->isLoopExiting(BB) : !(BB = L->getExitingBlock()))
    return nullptr;
  const auto *Br = dyn_cast<BranchInst>(BB->getTerminator());
  if (!Br || !Br->isConditional())
    return nullptr;
  return dyn_cast<ICmpInst>(Br->getCondition());
}

/// F's loops, at every depth, that promise no backward dependence.
unsigned countIvdepBackLoops(LoopInfo &LI) {
  unsigned Count = 0;
  for (Loop *L : LI.getLoopsInPreorder())
    Count += findOptionMDForLoop(L, "llvm.loop.vectorize.ivdep_back") != nullptr;
  return Count;
}

/// A load of an address loaded from one computed from X, inside a loop.
bool feedsNestedLoadInLoop(User *GEP, LoopInfo *LI) {
  DenseMap<Value *, unsigned> Loads;
  SmallVector<Value *, 16> Order;
  Loads[GEP] = 0;
  Order.push_back(GEP);
  // Breadth-first walk over users, where a value's count is the number of loads on the path that
  // first reached it. From the GEP (0), a load of it has 1, a GEP on that result still 1, and a
  // load through that GEP 2, which succeeds if this last load lies in a loop. Indexing is needed
  // because Order grows during the walk.
  for (size_t Next = 0; Next < Order.size(); ++Next) {
    Value *V = Order[Next];
    // Copied rather than held by reference, since inserting into Loads below may move its entries.
    const unsigned Count = Loads[V];
    for (User *P : V->users()) {
      if (Loads.count(P))
        continue;
      const unsigned PCount = Count + isa<LoadInst>(P);
      Loads[P] = PCount;
      Order.push_back(P);
      if (isa<LoadInst>(P) && PCount >= 2 && LI &&
          LI->getLoopFor(cast<Instruction>(P)->getParent()))
        return true;
    }
  }
  return false;
}

bool applyLoopHeuristic(User *U, Value *X, LoopInfo *LI, bool Deep) {
  if (!IPCloningLoopHeuristic)
    return false;
  // X must be the base address; a GEP that uses X as an index does not count.
  if (auto *GEP = dyn_cast<GEPOperator>(U))
    return GEP->getPointerOperand() == X && feedsNestedLoadInLoop(U, LI);
  auto *Cmp = dyn_cast<ICmpInst>(U);
  if (!Cmp || (Cmp->getOperand(0) != X && Cmp->getOperand(1) != X) || !LI)
    return false;
  BasicBlock *BB = Cmp->getParent();
  Loop *L = LI->getLoopFor(BB);
  // A shallow X must feed the test of the loop's unique exiting block. A deep X may feed the test
  // of any exiting block, but the comparison must then sit in the block whose branch it controls.
  if (!L || getLoopTest(L, Deep ? BB : nullptr) != Cmp)
    return false;
  if (!Deep)
    return true;
  if (!isFortran(*BB->getParent()))
    return false;
  const unsigned IvdepLoops = countIvdepBackLoops(*LI);
  // The first condition matters when the minimum is set to 0: a function without such loops still
  // fails. With the default of 45, 44 loops are too few.
  return IvdepLoops > 0 && IvdepLoops >= IPCloningIvdepMin;
}

bool applyLoopHeuristic(Value *X, LoopInfo *LI, bool Deep) {
  return any_of(X->users(), [&](User *U) { return applyLoopHeuristic(U, X, LI, Deep); });
}

bool applyIFHeurstic(User *U) {
  return IPCloningIFHeuristic && isa<ICmpInst>(U) && any_of(U->users(), [](const User *B) {
           const auto *Br = dyn_cast<BranchInst>(B);
           return Br && Br->isConditional();
         });
}

/// The conditional tests and the switches X feeds.
std::pair<unsigned, unsigned> applyIFSwitchHeuristics(Value *X) {
  unsigned Ifs = 0;
  unsigned Switches = 0;
  // users() yields a user once per use, so a comparison of X with itself adds two to the count.
  for (User *U : X->users()) {
    Ifs += applyIFHeurstic(U);
    if (IPCloningSwitchHeuristic)
      if (const auto *SI = dyn_cast<SwitchInst>(U); SI && SI->getCondition() == X)
        ++Switches;
  }
  return {Ifs, Switches};
}

} // namespace

GetElementPtrInst *llvm_cloning_analysis::getAnyGEPAsIncomingValueForPhi(Value *V) {
  auto *Phi = dyn_cast<PHINode>(V);
  if (!Phi || Phi->getNumIncomingValues() == 0)
    return nullptr;
  // Only GEP instructions match; a GEP constant expression is passed over.
  for (BasicBlock *BB : Phi->blocks())
    if (auto *GEP = dyn_cast<GetElementPtrInst>(Phi->getIncomingValueForBlock(BB)))
      return GEP;
  return nullptr;
}

bool llvm_cloning_analysis::isConstantArgWorthyForSpecializationClone(Argument *A,
                                                                      Value *Actual) {
  if (A->getType()->isIntegerTy())
    return true;
  // A formal that is neither an integer nor a pointer ends here as false, because the inference
  // returns null for it.
  return isa_and_nonnull<ArrayType>(inferPtrElementType(*A, false)) &&
         getAnyGEPAsIncomingValueForPhi(Actual);
}

bool llvm_cloning_analysis::collectPHIsForSpecialization(Function &F, CallBase &CB,
                                                         SmallPtrSet<Value *, 8> &PHIs) {
  for (Argument &Formal : F.args()) {
    if (Formal.getArgNo() >= CB.arg_size())
      break;
    Value *Actual = CB.getArgOperand(Formal.getArgNo());
    // The set holds each PHI once, so one PHI passed for two formals takes a single place under
    // the limit.
    if (isa<PHINode>(Actual) && isConstantArgWorthyForSpecializationClone(&Formal, Actual) &&
        isSpecializationCloningSafeArgument(&Formal))
      PHIs.insert(Actual);
  }
  // With the default limit of 3, three distinct PHIs pass and four fail. On failure the set keeps
  // what was collected, so callers must look at the return value and not at the set.
  if (PHIs.empty() || PHIs.size() > IPSpeCloningPhiLimit)
    return false;
  return allPhisDefinedInSameBB(PHIs);
}

bool llvm_cloning_analysis::findPotentialConstsAndApplyHeuristics(
    Function &, Value *V, LoopInfo *LI, bool FollowChains, bool TestIfSwitch, unsigned *IfCount,
    unsigned *SwitchCount) {
  PotentialConstants Values;
  Values.FollowChains = FollowChains;
  Values.collectPotentialConstantsAfterCloning(V);
  // Switching the heuristics off makes each query succeed, so no PHI is dropped on their account.
  if (IPCloningForceHeuristicsOff)
    return true;
  for (Value *X : Values.All)
    if (applyLoopHeuristic(X, LI, Values.Deep.contains(X)))
      return true;
  if (!FollowChains || !TestIfSwitch)
    return false;
  bool Found = false;
  // No early exit, because the counts must cover all the values. They are added to what the
  // counters already hold, so the caller has to initialise them.
  for (Value *X : Values.All) {
    const auto [Ifs, Switches] = applyIFSwitchHeuristics(X);
    if (IfCount)
      *IfCount += Ifs;
    if (SwitchCount)
      *SwitchCount += Switches;
    Found |= Ifs + Switches != 0;
  }
  return Found;
}

bool llvm_cloning_analysis::applyHeuristicsForSpecialization(Function &F, CallBase &CB,
                                                             SmallPtrSet<Value *, 8> &PHIs,
                                                             LoopInfo *LI) {
  for (Argument &Formal : F.args()) {
    if (Formal.getArgNo() >= CB.arg_size())
      break;
    Value *Actual = CB.getArgOperand(Formal.getArgNo());
    // Pointer PHIs stay without a further test; collection has already checked them. A PHI passed
    // for two integer formals stays only if both pass. As chains are not followed here, no value
    // is deep and the Fortran rule for deep loop tests does not come into play.
    if (PHIs.contains(Actual) && Formal.getType()->isIntegerTy() &&
        !findPotentialConstsAndApplyHeuristics(F, &Formal, LI, false, false, nullptr, nullptr))
      PHIs.erase(Actual);
  }
  return !PHIs.empty();
}

bool llvm_cloning_analysis::isCallCandidateForSpecialization(CallBase &CB, LoopInfo *LI) {
  auto *Callee = dyn_cast<Function>(CB.getCalledOperand());
  // With opaque pointers a call may name a function of another type. Requiring equal types keeps
  // actuals and formals matched by position, which the steps below rely on.
  if (!Callee || Callee->getFunctionType() != CB.getFunctionType())
    return false;
  SmallPtrSet<Value *, 8> PHIs;
  if (!collectPHIsForSpecialization(*Callee, CB, PHIs))
    return false;
  // LI must belong to the callee, whose blocks are looked up in it. With a null LI no loop
  // heuristic succeeds, so integer PHIs are dropped unless the heuristics are forced off.
  return applyHeuristicsForSpecialization(*Callee, CB, PHIs, LI);
}

PreservedAnalyses IPCloningCandidatesPrinterPass::run(Module &M, ModuleAnalysisManager &) {
  DenseMap<Function *, std::pair<std::unique_ptr<DominatorTree>, std::unique_ptr<LoopInfo>>> Loops;
  // Builds a callee's loops on first request and reuses them for its other call sites; this holds
  // because the pass leaves the IR unchanged.
  auto GetLI = [&Loops](Function &F) -> LoopInfo * {
    auto &Entry = Loops[&F];
    if (!Entry.second) {
      Entry.first = std::make_unique<DominatorTree>(F);
      Entry.second = std::make_unique<LoopInfo>(*Entry.first);
    }
    return Entry.second.get();
  };
  for (Function &F : M)
    for (Instruction &I : instructions(F)) {
      auto *CB = dyn_cast<CallBase>(&I);
      auto *Callee = CB ? dyn_cast<Function>(CB->getCalledOperand()) : nullptr;
      // A declaration has no body from which a dominator tree could be built.
      if (!Callee || Callee->isDeclaration())
        continue;
      OS << F.getName() << " -> " << Callee->getName() << ": "
         << (isCallCandidateForSpecialization(*CB, GetLI(*Callee)) ? "clone" : "no") << "\n";
    }
  return PreservedAnalyses::all();
}

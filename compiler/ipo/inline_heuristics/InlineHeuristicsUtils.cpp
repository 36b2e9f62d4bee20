//===- InlineHeuristicsUtils.cpp - Predicates the inlining rules share ----===//

#include "InlineHeuristicsUtils.h"

#include "InliningLoopInfoCache.h"
#include "ZemyxInlineParams.h"
#include "ZemyxIntrinsicNames.h"
#include "analyses/PtrElementTypeInference.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/MemoryBuiltins.h"
#include "llvm/Analysis/ProfileSummaryInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"

#include <functional>
#include <queue>
#include <vector>

using namespace llvm;

// Compared with the result of `ArrayDimCount`, so the default of 3 drops a parameter that is
// loaded or stored somewhere through only one or two subscript levels.
static cl::opt<unsigned> InlineExposeLocalArraysMinDims(
    "inline-expose-local-arrays-min-dims", cl::init(3), cl::ReallyHidden,
    cl::desc("Minimum dimensions for expose local arrays candidate"));
// Counts caller hops above the parameter asked about: with 5, the fifth caller's parameter is
// still followed and a sixth rejects the candidate. This limit is also what ends the walk when a
// recursive function passes its own parameter on, since no visited set is kept.
static cl::opt<unsigned> InlineExposeLocalArraysMaxDepth(
    "inline-expose-local-arrays-max-depth", cl::init(5), cl::ReallyHidden,
    cl::desc("Maximum traversal depth for expose local arrays candidate"));
using namespace llvm::InlineReportTypes;

// Works together with the argument and loop limits below: outside the ODR rule, a function must
// reach all three to be huge.
static cl::opt<unsigned> HugeBBCount("inlining-huge-bb-count", cl::init(90), cl::ReallyHidden,
                                     cl::desc("Function with this many basic blocks or more may "
                                              "be huge"));
static cl::opt<unsigned> HugeODRBBCount("inlining-huge-odr-bb-count", cl::init(35),
                                        cl::ReallyHidden,
                                        cl::desc("ODR Function with this many basic blocks or "
                                                 "more is huge"));
static cl::opt<unsigned> HugeLTOODRBBCount("inlining-huge-lto-odr-bb-count", cl::init(200),
                                           cl::ReallyHidden,
                                           cl::desc("LTO ODR Function with this many basic blocks "
                                                    "or more is huge"));
static cl::opt<unsigned> HugeArgCount("inlining-huge-arg-count", cl::init(8), cl::ReallyHidden,
                                      cl::desc("Function with this many arguments or more may be "
                                               "huge"));
static cl::opt<unsigned> HugeLoopCount("inlining-huge-loop-count", cl::init(11), cl::ReallyHidden,
                                       cl::desc("Function with this many loops or more may be "
                                                "huge"));
static cl::opt<unsigned> ProfInstrHotPercentage(
    "inline-prof-instr-hot-percentage", cl::init(85), cl::Hidden,
    cl::desc("Calls within this percentage of the hottest call are hot"));
static cl::opt<unsigned> ProfInstrHotCount("inline-prof-instr-hot-count", cl::init(5),
                                           cl::Hidden,
                                           cl::desc("Number of call sites to be considered hot"));

// Two separate rules. With the data-layout heuristics off, block count alone decides, and only for
// linkonce_odr functions outside SYCL. With them on, linkage plays no part and arguments, blocks
// and loops must all be numerous.
bool llvm::isHugeFunction(Function *F, InliningLoopInfoCache *ILIC, bool LibVHQAllowed,
                          bool IsPreLTO, bool IsLTO, bool SYCLHost, bool SYCLOptimizationMode) {
  if (!F || !isInlineForKeltoOn())
    return false;
  const bool DTrans = isDTransInlineHeuristicsOn() && LibVHQAllowed;
  if (F->hasLinkOnceODRLinkage() && !SYCLHost && !SYCLOptimizationMode && !DTrans)
    return F->size() > ((IsPreLTO || IsLTO) ? HugeLTOODRBBCount : HugeODRBBCount);
  if (!DTrans)
    return false;
  // These two cheap counts come first so that loop information is not requested for functions they
  // already rule out.
  if (F->arg_size() < HugeArgCount || F->size() < HugeBBCount)
    return false;
  // Stands in when the caller has no cache. It is declared at function scope so that it outlives
  // the use of `LI` below.
  InliningLoopInfoCache Local;
  LoopInfo *LI = (ILIC ? ILIC : &Local)->getLI(F);
  // Iterating a `LoopInfo` yields outermost loops only, so a single nest eleven loops deep counts
  // as 1, while eleven loops side by side reach the default limit.
  return static_cast<unsigned>(std::distance(LI->begin(), LI->end())) >= HugeLoopCount;
}

// N matters only on the first call for a given `Facts`. If that call passes 100, a later one
// passing 10 still gets the answer for 100, so callers sharing `Facts` must agree on N. Functions
// removed or added afterwards do not change the answer either.
bool llvm::IsSmallApp(InlineModuleFacts &Facts, Module *M, unsigned N) {
  if (!Facts.SmallApp) {
    unsigned Count = 0;
    for (const Function &F : *M)
      Count += !F.isDeclaration();
    Facts.SmallApp = Count <= N;
  }
  return *Facts.SmallApp;
}

std::optional<uint64_t> llvm::profInstrumentCount(ProfileSummaryInfo *PSI, CallBase &CB,
                                                  bool Enabled) {
  // All of these gates must hold, so callers cannot tell "profile not usable" from "this call has
  // no count": both give nullopt.
  if (!isDTransInlineHeuristicsOn() || !PSI || !Enabled || !PSI->hasInstrumentationProfile())
    return std::nullopt;
  const MDNode *MD = CB.getMetadata("zemyx-profx");
  if (!MD || MD->getNumOperands() < 2)
    return std::nullopt;
  // The count is the second operand. The `_or_null` form turns an empty operand, or one that is
  // not an integer constant, into nullopt instead of a failed cast.
  const auto *Count = mdconst::dyn_extract_or_null<ConstantInt>(MD->getOperand(1));
  if (!Count)
    return std::nullopt;
  return Count->getValue().getLoBits(64).getZExtValue();
}

// Combines two limits and keeps the stricter: a call must come close enough to the hottest count
// and also rank among the few hottest. Without any counts the result is 0, and that is cached like
// any other value.
uint64_t llvm::profInstrumentThreshold(InlineModuleFacts &Facts, ProfileSummaryInfo *PSI,
                                       Module *M) {
  if (Facts.ProfInstrumentThreshold)
    return *Facts.ProfInstrumentThreshold;
  uint64_t Max = 0;
  // `std::greater` makes this a min-heap, so `top()` is the smallest of the largest counts kept so
  // far. With room for 5 and 10, 20, 30, 40, 50 stored, a 60 replaces the 10 and the top becomes
  // 20.
  std::priority_queue<uint64_t, std::vector<uint64_t>, std::greater<uint64_t>> Hottest;
  for (Function &F : *M)
    for (User *U : F.users()) {
      auto *CB = dyn_cast<CallBase>(U);
      if (!CB)
        continue;
      std::optional<uint64_t> Count = profInstrumentCount(PSI, *CB, true);
      if (!Count)
        continue;
      Max = std::max(Max, *Count);
      if (Hottest.size() < ProfInstrHotCount) {
        // Until the heap is full every count enters, so with fewer counted calls than the limit
        // the top is simply the smallest count seen. The emptiness test in the next branch matters
        // when the option is 0, because `top()` on an empty heap is undefined.
        Hottest.push(*Count);
      } else if (!Hottest.empty() && *Count > Hottest.top()) {
        Hottest.pop();
        Hottest.push(*Count);
      }
    }
  // For a hottest count of 1000 and 85 percent this is 1000 - 850 = 150. The division rounds down,
  // so a hottest count of 1 gives 1 - 0 = 1.
  uint64_t Threshold = Max - Max * ProfInstrHotPercentage / 100;
  // Takes the higher limit. Counts 1000, 900, 800, 700, 600 and 500 leave 600 on top, which beats
  // 150; counts 1000 and 20 leave 20, so 150 stands.
  if (!Hottest.empty())
    Threshold = std::max(Threshold, Hottest.top());
  Facts.ProfInstrumentThreshold = Threshold;
  return Threshold;
}

unsigned llvm::maxLoopDepth(LoopInfo *LI) {
  unsigned Depth = 0;
  for (const Loop *L : LI->getLoopsInPreorder())
    Depth = std::max(Depth, L->getLoopDepth());
  return Depth;
}

// `getExitingBlock` returns null when a loop has several exiting blocks, so loops with an extra
// break give null. The exiting block need not be the latch: a loop that tests in its header is
// accepted too.
ICmpInst *llvm::getLoopBottomTest(Loop *L) {
  BasicBlock *Exiting = L->getExitingBlock();
  if (!Exiting)
    return nullptr;
  auto *Branch = dyn_cast<BranchInst>(Exiting->getTerminator());
  if (!Branch || !Branch->isConditional())
    return nullptr;
  return dyn_cast<ICmpInst>(Branch->getCondition());
}

// Looks at the predicate alone, not at which successor leaves the loop. Operand order matters to
// the callers, which all take operand 1 as the bound, so `n > i` does not match although `i < n`
// does.
static bool isCountingPredicate(CmpInst::Predicate P) {
  return P == CmpInst::ICMP_EQ || P == CmpInst::ICMP_ULT || P == CmpInst::ICMP_ULE ||
         P == CmpInst::ICMP_SLT || P == CmpInst::ICMP_SLE;
}

/// `Add` is `P + 1`.
static bool isStepOf(const Value *Add, const PHINode *P) {
  // Only the form with the constant on the right matches, which is where LLVM's canonical form
  // puts it.
  const auto *BO = dyn_cast<BinaryOperator>(Add);
  if (!BO || BO->getOpcode() != Instruction::Add || BO->getOperand(0) != P)
    return false;
  const auto *One = dyn_cast<ConstantInt>(BO->getOperand(1));
  return One && One->isOne();
}

/// P counts from 0 by 1.
static bool isZeroBasedCounter(const PHINode *P) {
  // With exactly two incoming values, needing both flags means one value is the zero start and the
  // other the step. A phi with more entries is refused even if they agree.
  if (!P || P->getNumIncomingValues() != 2)
    return false;
  bool SeenZero = false;
  bool SeenStep = false;
  for (const Value *V : P->incoming_values()) {
    if (const auto *C = dyn_cast<ConstantInt>(V); C && C->isZero())
      SeenZero = true;
    else if (isStepOf(V, P))
      SeenStep = true;
  }
  return SeenZero && SeenStep;
}

// Accepts both usual shapes of the exit test. For `icmp ult %i, 4` the counter is the phi itself;
// for `icmp eq %i.next, 4` it is an add, which must be the phi plus one. The canonical induction
// variable is required to exist but is not compared with the tested counter.
bool llvm::isConstantTripCount(Loop *L) {
  if (!L->getCanonicalInductionVariable())
    return false;
  ICmpInst *Test = getLoopBottomTest(L);
  if (!Test || !isCountingPredicate(Test->getPredicate()))
    return false;
  // The bound must be the second operand and exactly 4; the integer's width does not matter.
  const auto *Bound = dyn_cast<ConstantInt>(Test->getOperand(1));
  if (!Bound || Bound->getValue() != 4)
    return false;
  Value *Counter = Test->getOperand(0);
  if (auto *P = dyn_cast<PHINode>(Counter))
    return isZeroBasedCounter(P);
  const auto *BO = dyn_cast<BinaryOperator>(Counter);
  if (!BO)
    return false;
  const auto *P = dyn_cast<PHINode>(BO->getOperand(0));
  return P && isStepOf(BO, P) && isZeroBasedCounter(P);
}

namespace {

/// Every use of F calls it with a constant at A's position.
bool isAlwaysPassedConstant(Function &F, const Argument &A) {
  // Each use must be the callee operand: if F's address is stored or passed on, calls not visible
  // here could supply anything, so the answer is false. The constants may differ from call to
  // call, and `Constant` covers null and global addresses as well as integers. With no uses at all
  // the result is true.
  return all_of(F.uses(), [&A](const Use &U) {
    const auto *CB = dyn_cast<CallBase>(U.getUser());
    return CB && CB->isCallee(&U) && A.getArgNo() < CB->arg_size() &&
           isa<Constant>(CB->getArgOperand(A.getArgNo()));
  });
}

/// The parameters of F that L's exit test compares, first operand first.
SmallVector<Argument *, 2> exitTestParameters(Function *F, Loop *L) {
  // Only direct operands count; a parameter that reaches the comparison through a cast or
  // arithmetic is not collected.
  SmallVector<Argument *, 2> Params;
  if (ICmpInst *Test = getLoopBottomTest(L))
    for (Value *Op : Test->operands())
      if (auto *A = dyn_cast<Argument>(Op); A && A->getParent() == F)
        Params.push_back(A);
  return Params;
}

} // namespace

// When both operands of the test are parameters, only the first is checked, unlike the innermost
// test in `hasConstTripCountArg`, which accepts either.
bool llvm::boundConstArg(Function *F, Loop *L) {
  SmallVector<Argument *, 2> Params = exitTestParameters(F, L);
  return !Params.empty() && isAlwaysPassedConstant(*F, *Params.front());
}

// Descends until it reaches innermost loops and tests each with its direct parent. In a nest of
// three, the inner and middle tests must qualify and the outermost one is not looked at. An
// innermost loop that fails has no subloops, so the recursion ends in false.
bool llvm::hasConstTripCountArg(Function *F, Loop *L) {
  if (L->isInnermost() && L->getParentLoop()) {
    SmallVector<Argument *, 2> Params = exitTestParameters(F, L);
    if (any_of(Params, [F](Argument *A) { return isAlwaysPassedConstant(*F, *A); }) &&
        boundConstArg(F, L->getParentLoop()))
      return true;
  }
  return any_of(L->getSubLoops(), [F](Loop *Sub) { return hasConstTripCountArg(F, Sub); });
}

// Counts control-flow edges, not distinct predecessors: a switch with two cases to one block adds
// 2. An if/else diamond gives 0 + 1 + 1 + 2 = 4.
unsigned llvm::totalBasicBlockPredCount(Function &F) {
  unsigned Count = 0;
  for (BasicBlock &BB : F)
    Count += static_cast<unsigned>(std::distance(pred_begin(&BB), pred_end(&BB)));
  return Count;
}

// The outputs are written while counting, so they may be set even when the result is false; read
// them only after true. They follow use-list order, which is not necessarily program order.
bool llvm::hasTwoCallSitesInSameCaller(CallBase &CB, CallBase **First, CallBase **Second) {
  unsigned Count = 0;
  for (User *U : CB.getCalledOperand()->users()) {
    auto *Call = dyn_cast<CallBase>(U);
    if (!Call || Call->getCaller() != CB.getCaller())
      continue;
    if (++Count == 1)
      *First = Call;
    else if (Count == 2)
      *Second = Call;
    else
      return false;
  }
  return Count == 2;
}

unsigned llvm::deepestIfInDomTree(DominatorTree *DT) {
  BasicBlock *Root = DT->getRoot();
  if (!Root)
    return 0;
  // Doubles as the visited set: a block can be queued by several predecessors before it is first
  // handled, and loops lead back to earlier blocks.
  DenseMap<BasicBlock *, unsigned> Depths;
  SmallVector<BasicBlock *, 16> Work{Root};
  unsigned Deepest = 0;
  auto isIf = [](const BasicBlock *BB) {
    const auto *Branch = dyn_cast<BranchInst>(BB->getTerminator());
    return Branch && Branch->isConditional();
  };
  while (!Work.empty()) {
    BasicBlock *BB = Work.pop_back_val();
    if (Depths.count(BB))
      continue;
    // Walks the immediate dominators up to the root and counts the block's own branch too. An if
    // nested in the entry's if gives 2, whereas the join after them is dominated only by the entry
    // and does not inherit the inner one.
    unsigned Depth = 0;
    for (DomTreeNode *N = DT->getNode(BB); N; N = N->getIDom())
      Depth += isIf(N->getBlock());
    Depths[BB] = Depth;
    Deepest = std::max(Deepest, Depth);
    for (BasicBlock *Succ : successors(BB))
      if (!Depths.count(Succ))
        Work.push_back(Succ);
  }
  return Deepest;
}

// V must itself be a binary operator, even for N = 0. Each step strips one operator with an
// integer constant on either side. With N = 2, `(load @g + 1) * 2` takes two steps and yields
// `@g`, while `load @g + 1` yields null.
GlobalValue *llvm::traceBack(Value *V, unsigned N) {
  if (!isa<BinaryOperator>(V))
    return nullptr;
  unsigned Steps = 0;
  while (auto *BO = dyn_cast<BinaryOperator>(V)) {
    // Three operators have been stripped and a fourth follows, so the chain is too long.
    if (Steps == 3)
      return nullptr;
    if (isa<ConstantInt>(BO->getOperand(1)))
      V = BO->getOperand(0);
    else if (isa<ConstantInt>(BO->getOperand(0)))
      V = BO->getOperand(1);
    else
      return nullptr;
    ++Steps;
  }
  // Three steps are enough whatever N is; the second comparison matters only for shorter chains.
  if (Steps < 3 && Steps < N)
    return nullptr;
  // The load must read the global directly: an address computed by a `getelementptr` instruction
  // gives null.
  auto *Load = dyn_cast<LoadInst>(V);
  return Load ? dyn_cast<GlobalValue>(Load->getPointerOperand()) : nullptr;
}

bool llvm::callsRealloc(Function *F) {
  if (!F)
    return false;
  // A name containing "realloc" is enough, which lets declarations and wrappers qualify without a
  // look at the body.
  if (F->getName().contains("realloc"))
    return true;
  for (Instruction &I : instructions(*F))
    if (auto *CB = dyn_cast<CallBase>(&I))
      if (getReallocatedOperand(CB))
        return true;
  return false;
}

bool llvm::isSubscriptCall(const Value *V) {
  // `getCalledFunction` is null for a call whose type is not its callee's:
  // such a call passes operands the subscript does not have.
  const auto *Call = dyn_cast<CallInst>(V);
  const Function *F = Call ? Call->getCalledFunction() : nullptr;
  if (!F)
    return false;
  return isZemyxSubscript(getZemyxIntrinsic(F->getName()));
}

bool llvm::isLeafFunction(const Function &F) {
  for (const Instruction &I : instructions(F)) {
    // Tested before the intrinsic check below, so even an invoke of an intrinsic disqualifies F.
    if (isa<InvokeInst>(I))
      return false;
    if (const auto *CB = dyn_cast<CallBase>(&I)) {
      const Function *Callee = CB->getCalledFunction();
      // The called function is null for indirect calls and inline assembly, and both count as real
      // calls.
      if (!Callee || !Callee->isIntrinsic())
        return false;
    }
  }
  return true;
}

// Accepts a null instruction. The predicate is ignored and the constant may be on either side, but
// it must be an integer, so a null check of a pointer loaded from a global does not match.
bool llvm::forgivableCondition(const Instruction *I) {
  const auto *Branch = dyn_cast_or_null<BranchInst>(I);
  if (!Branch || !Branch->isConditional())
    return false;
  const auto *Cmp = dyn_cast<ICmpInst>(Branch->getCondition());
  if (!Cmp)
    return false;
  auto isGlobalLoad = [](const Value *V) {
    const auto *Load = dyn_cast<LoadInst>(V);
    return Load && isa<GlobalValue>(Load->getPointerOperand());
  };
  const Value *A = Cmp->getOperand(0);
  const Value *B = Cmp->getOperand(1);
  return (isGlobalLoad(A) && isa<ConstantInt>(B)) || (isGlobalLoad(B) && isa<ConstantInt>(A));
}

bool llvm::zemyxCallTerminatesUnreachable(CallBase &CB, bool LibVHQAllowed) {
  if (!isDTransInlineHeuristicsOn() || !LibVHQAllowed)
    return false;
  Function *Callee = CB.getCalledFunction();
  // The size test must precede `front()`: a declaration has no blocks, so there would be no first
  // block to read.
  return Callee && Callee->size() == 1 && isa<UnreachableInst>(Callee->front().getTerminator());
}

bool llvm::zemyxNotHotCallee(Function &Callee, bool IsPreLTO) {
  if (!IsPreLTO)
    return false;
  unsigned Calls = 0;
  for (const User *U : Callee.users())
    Calls += isa<CallBase>(U);
  if (Calls < 2)
    return false;
  for (const Instruction &I : instructions(Callee)) {
    const auto *CB = dyn_cast<CallBase>(&I);
    const Function *Target = CB ? CB->getCalledFunction() : nullptr;
    if (!Target || Target->isIntrinsic() || !Target->isDeclaration())
      continue;
    unsigned TargetCalls = 0;
    for (const User *U : Target->users())
      TargetCalls += isa<CallBase>(U);
    // The call at `I` is itself among the target's users, so a count of 1 means no other call
    // mentions that declaration.
    if (TargetCalls == 1)
      return true;
  }
  return false;
}

bool llvm::calleeCallsCaller(const Function &Callee, const Function &Caller) {
  // Searches Caller's users instead of Callee's body. The called-operand test leaves out calls
  // that merely pass Caller as an argument.
  for (const User *U : Caller.users())
    if (const auto *CB = dyn_cast<CallBase>(U))
      if (CB->getCalledOperand() == &Caller && CB->getFunction() == &Callee)
        return true;
  return false;
}

// Changes nothing unless Extra is nonzero, Caller does not call itself directly, and its estimated
// size is below the limit. All exits before the final block leave the three outputs untouched.
void llvm::adjustCostForCallToCaller(Function *Caller, int &Cost, int &StaticBonusApplied,
                                     SmallVectorImpl<InlineReason> &NoReasons) {
  const unsigned Extra = getNewShortRecursiveFuncExtraCost();
  if (Extra == 0)
    return;
  const unsigned Limit = getInlinabilityPredictionThreshold();
  const unsigned InstrCost = getInlinabilityPredictionInstrCost();
  uint64_t Size = 0;
  for (const Instruction &I : instructions(*Caller)) {
    if (I.isDebugOrPseudoInst())
      continue;
    if (const auto *CB = dyn_cast<CallBase>(&I); CB && CB->getCalledOperand() == Caller)
      return;
    Size += InstrCost;
    // Only an early exit for large callers; a size exactly at the limit is caught after the loop.
    // With a limit of 100 and 5 per instruction, 19 instructions pass and 20 do not.
    if (Size > Limit)
      return;
  }
  if (Size >= Limit)
    return;
  // Folds the old `StaticBonusApplied` into the cost, so it must be read before it is overwritten
  // below. Cost -100, Extra 40 and an old value of 150 give Cost 90 and `StaticBonusApplied` -40.
  // The sum is formed in 64 bits and clamped because it could overflow an int.
  const int64_t Grown = int64_t(Cost) + int64_t(Extra) + int64_t(StaticBonusApplied);
  Cost = int(std::clamp<int64_t>(Grown, INT32_MIN, INT32_MAX));
  StaticBonusApplied = -int(Extra);
  NoReasons.push_back(NinlrCallsCaller);
}

// One path ending in a parameter is enough: `%n + 1` qualifies although its other operand is
// constant. Loads, calls and constants end a path, and a select's condition is not followed.
bool llvm::checkVToArg(Value *V, SmallPtrSetImpl<Value *> &Visited) {
  // Iterative along the single continuation; the branching cases (binary
  // operators, selects' true values, phis) recurse on a bounded work list.
  SmallVector<Value *, 8> Work{V};
  while (!Work.empty()) {
    Value *Cur = Work.pop_back_val();
    while (Cur) {
      if (isa<Argument>(Cur))
        return true;
      if (auto *BO = dyn_cast<BinaryOperator>(Cur)) {
        Work.push_back(BO->getOperand(1));
        Cur = BO->getOperand(0);
        continue;
      }
      if (auto *Cast = dyn_cast<CastInst>(Cur)) {
        Cur = Cast->getOperand(0);
        continue;
      }
      if (auto *Sel = dyn_cast<SelectInst>(Cur)) {
        Work.push_back(Sel->getFalseValue());
        Cur = Sel->getTrueValue();
        continue;
      }
      if (auto *Phi = dyn_cast<PHINode>(Cur)) {
        // A loop's phi usually depends on itself through its step; without this set the walk would
        // go round forever.
        if (!Visited.insert(Phi).second)
          break;
        for (Value *In : Phi->incoming_values())
          Work.push_back(In);
      }
      break;
    }
  }
  return false;
}

bool llvm::checkLoop(Loop *L) {
  ICmpInst *Test = getLoopBottomTest(L);
  if (!Test || !isCountingPredicate(Test->getPredicate()))
    return false;
  SmallPtrSet<Value *, 8> Visited;
  // Only the second operand is traced, so a test with the bound on the left does not pass.
  return checkVToArg(Test->getOperand(1), Visited);
}

bool llvm::checkLoopUBMatchArgInF(InliningLoopInfoCache &ILIC, Function *F, unsigned Count) {
  if (!F || F->isDeclaration())
    return false;
  LoopInfo *LI = ILIC.getLI(F);
  // Without this, a function with no loops would satisfy Count = 0.
  if (LI->empty())
    return false;
  unsigned Passing = 0;
  for (Loop *L : LI->getLoopsInPreorder())
    Passing += checkLoop(L);
  // The match is exact: if two of three loops pass, Count = 2 gives true and Count = 1 gives
  // false.
  return Passing == Count;
}

// Invokes are included, so a loop with no landing pad of its own still counts as having exception
// handling if a call in it can unwind to one.
static bool isEHInstruction(const Instruction &I) {
  return isa<InvokeInst, ResumeInst, CleanupReturnInst, CatchReturnInst, CatchSwitchInst,
             CleanupPadInst, CatchPadInst, LandingPadInst>(I);
}

static bool hasEHInstruction(const BasicBlock &BB) {
  return any_of(BB, [](const Instruction &I) { return isEHInstruction(I); });
}

// Uses the innermost loop around I, whose block list includes nested loops. Exception handling in
// a subloop therefore disqualifies I, while that in an enclosing loop, outside this one, does not.
bool llvm::isInNonEHLoop(Instruction &I, InliningLoopInfoCache &ILIC) {
  Loop *L = ILIC.getLI(I.getFunction())->getLoopFor(I.getParent());
  return L && none_of(L->blocks(), [](const BasicBlock *BB) { return hasEHInstruction(*BB); });
}

bool llvm::hasLoopOptInhibitingEHInstOutsideLoop(Function *F, InliningLoopInfoCache &ILIC) {
  if (!F || F->isDeclaration())
    return false;
  LoopInfo *LI = ILIC.getLI(F);
  return any_of(*F, [LI](const BasicBlock &BB) {
    return !LI->getLoopFor(&BB) && hasEHInstruction(BB);
  });
}

bool llvm::isSpecialArrayStructArg(Argument &A) {
  if (!A.getType()->isPointerTy())
    return false;
  auto *ST = dyn_cast_or_null<StructType>(inferPtrElementType(A, false));
  if (!ST)
    return false;
  std::optional<uint64_t> Length;
  for (Type *Field : ST->elements()) {
    auto *Array = dyn_cast<ArrayType>(Field);
    if (!Array)
      return false;
    Type *Element = Array->getElementType();
    if (!Element->isIntegerTy() && !Element->isFloatingPointTy())
      return false;
    // The first field sets the length and later ones must match it; element types may differ. `{[8
    // x i32], [8 x double]}` passes and `{[8 x i32], [16 x i32]}` does not.
    if (Length && *Length != Array->getNumElements())
      return false;
    Length = Array->getNumElements();
  }
  return true;
}

unsigned llvm::ArrayDimCount(Argument &A) {
  // Argument index of the base pointer in a subscript call. A value used in another position, such
  // as an index, is not followed.
  constexpr unsigned SubscriptBase = 3;
  unsigned Result = 0;
  SmallVector<std::pair<Value *, unsigned>, 8> Work{{&A, 0}};
  while (!Work.empty()) {
    auto [V, Depth] = Work.pop_back_val();
    for (User *U : V->users()) {
      const bool Accesses = isa<LoadInst>(U) ||
                            (isa<StoreInst>(U) && cast<StoreInst>(U)->getPointerOperand() == V);
      if (Accesses) {
        // Keeps the smallest depth: a load through three subscripts and a store through two give
        // 2. Direct accesses at depth 0 are ignored, which leaves 0 free to mean "none found yet".
        if (Depth != 0 && (Result == 0 || Result > Depth))
          Result = Depth;
        continue;
      }
      // Stores through V were handled above, so here V is the value being stored and its address
      // escapes.
      if (isa<StoreInst>(U))
        return 0;
      if (auto *CB = dyn_cast<CallBase>(U)) {
        if (isSubscriptCall(CB) && CB->arg_size() > SubscriptBase &&
            CB->getArgOperand(SubscriptBase) == V)
          Work.push_back({CB, Depth + 1});
        // Calls other than subscripts neither add a depth nor end the search.
        continue;
      }
      // Any other user, such as a `getelementptr`, phi or comparison, makes the shape unknown and
      // discards depths already found.
      return 0;
    }
  }
  return Result;
}

bool llvm::isLocalArrayExposureCandidate(Argument &A) {
  if (ArrayDimCount(A) < InlineExposeLocalArraysMinDims)
    return false;
  bool Found = false;
  SmallVector<std::pair<Argument *, unsigned>, 8> Work{{&A, 0}};
  while (!Work.empty()) {
    auto [Param, Depth] = Work.pop_back_val();
    Function *F = Param->getParent();
    for (const Use &U : F->uses()) {
      auto *CB = dyn_cast<CallBase>(U.getUser());
      // One use of a function on the way up that is not a direct call rejects the candidate,
      // because not all callers can be enumerated.
      if (!CB || !CB->isCallee(&U))
        return false;
      if (Param->getArgNo() >= CB->arg_size())
        continue;
      Value *Actual = CB->getArgOperand(Param->getArgNo());
      // Looks through a single `getelementptr`, so the address of an element or of a decayed array
      // still leads to its base.
      if (auto *GEP = dyn_cast<GetElementPtrInst>(Actual))
        Actual = GEP->getPointerOperand();
      if (auto *Outer = dyn_cast<Argument>(Actual)) {
        if (Depth + 1 > InlineExposeLocalArraysMaxDepth)
          return false;
        Work.push_back({Outer, Depth + 1});
      } else if (auto *AI = dyn_cast<AllocaInst>(Actual); AI && AI->getAllocatedType()->isArrayTy()) {
        // Does not return yet, because a later use may still reject the candidate. Actual
        // arguments of other kinds, such as globals, are passed over without rejecting it.
        Found = true;
      }
    }
  }
  return Found;
}

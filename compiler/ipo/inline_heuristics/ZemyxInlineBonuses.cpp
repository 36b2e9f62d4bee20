//===- ZemyxInlineBonuses.cpp - Reasons to inline -------------------------===//
//
// The bonus hook: an ordered series of tests for calls the system wants
// inlined for reasons the size-based cost cannot see (a hot profile count,
// a callee called twice in a shape that pays off, deep conditions, address
// computations over argument arrays, stack-growth helpers, preference
// marks). The first test that fires decides, with its reason and bonus.
//
//===----------------------------------------------------------------------===//

#include "InlineHeuristicsUtils.h"
#include "InliningLoopInfoCache.h"
#include "ZemyxInlineHooks.h"
#include "ZemyxInlineParams.h"
#include "analyses/FunctionTraits.h"
#include "analyses/PtrElementTypeInference.h"
#include "analyses/WholeProgramAnalysis.h"

#include "DirectiveCalls.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/Demangle/Demangle.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Transforms/Utils/LoopUtils.h"

using namespace llvm;
using namespace llvm::InlineReportTypes;

// Off by default. It opens two extra paths in worthDoubleCallSite: the loop test for local callees
// and the single-block wrapper test.
static cl::opt<bool> NewDoubleCallSiteInliningHeuristics("new-double-callsite-inlining-heuristics",
                                                         cl::init(false), cl::ReallyHidden);
// Inclusive limit on the callee's basic blocks: with the default, 10 blocks pass and 11 fail.
static cl::opt<unsigned> MaxBBInnerDoubleExternalFxn("max-bb-inner-double-external-fxn",
                                                     cl::init(10), cl::ReallyHidden);
static cl::opt<unsigned> MaxBBOuterDoubleExternalFxn("max-bb-outer-double-external-fxn",
                                                     cl::init(30), cl::ReallyHidden);
static cl::opt<unsigned> MinCalleeArgsDoubleExternal("min-callee-args-double-external",
                                                     cl::init(14), cl::ReallyHidden);
static cl::opt<unsigned> MinCalleeIvdepLoopsDoubleExternal("min-callee-ivdep-loops-double-external",
                                                           cl::init(21), cl::ReallyHidden);
// When unset, this option follows Ctx.AdvancedOpt2, not the link stage as the options read through
// isEnabled do.
static cl::opt<cl::boolOrDefault> InliningForFusionHeuristics("inlining-for-fusion-heuristics",
                                                              cl::ReallyHidden);
// An empty list means the built-in counts, exactly 8 candidate calls before the link and exactly 3
// otherwise. A non-empty list replaces both numbers, and the candidate count must then equal one
// of its entries.
static cl::list<unsigned> InlineForFusionNumCallsites("inline-for-fusion-num-callsites",
                                                      cl::CommaSeparated, cl::ReallyHidden);
static cl::opt<int> InlineForFusionMinArgRefs(
    "inline-for-fusion-min-arg-refs", cl::init(10), cl::Hidden,
    cl::desc("Min number of arguments appearing in loop candidates for fusion"));
static cl::opt<unsigned> InlineForFusionLoopNestDepth(
    "inline-for-fusion-loop-nest-depth", cl::init(3), cl::Hidden,
    cl::desc("Min depth of loop nest for link time inlining for fusion"));
static cl::opt<unsigned> InlineForFusionSmallAppFunctionLimit(
    "inline-for-fusion-small-app-function-limit", cl::init(10), cl::Hidden,
    cl::desc("Max user Function count in inlining for fusion"));
static cl::opt<unsigned> InlineForEarlyFusionNumBBs("inline-for-early-fusion-num-bbs", cl::init(30),
                                                    cl::ReallyHidden);
static cl::opt<unsigned> InlineForEarlyFusionNumSwitches("inline-for-early-fusion-num-switches",
                                                         cl::init(11), cl::ReallyHidden);
static cl::opt<unsigned> InlineForEarlyFusionNumCases("inline-for-early-fusion-num-cases",
                                                      cl::init(25), cl::ReallyHidden);
static cl::opt<unsigned> InlineForEarlyFusionNumRetPhiInputs(
    "inline-for-early-fusion-num-ret-phi-inputs", cl::init(11), cl::ReallyHidden);
static cl::opt<cl::boolOrDefault>
    InliningForDeepIfs("inlining-for-deep-ifs", cl::ReallyHidden,
                       cl::desc("Option that enables inlining for deeply nested IFs"));
static cl::opt<unsigned> InliningMinIfDepth("inlining-min-if-depth", cl::init(9),
                                            cl::ReallyHidden,
                                            cl::desc("Minimal depth of IF nest to trigger inlining"));
static cl::opt<cl::boolOrDefault> InliningForAddressComputations(
    "inlining-for-address-computations", cl::ReallyHidden,
    cl::desc("Option that enables inlining for address computations"));
static cl::opt<unsigned>
    InliningForACLoopDepth("inlining-for-ac-loop-depth", cl::init(2), cl::ReallyHidden,
                           cl::desc("Nesting level of the loop in which appears the callsite."));
static cl::opt<unsigned> InliningForACMinArgRefs(
    "inlining-for-ac-min-arg-refs", cl::init(11), cl::ReallyHidden,
    cl::desc("Minimal number of arguments appearing in array accesses inside callee."));
static cl::opt<unsigned> InliningDummyArgsMinArgCount(
    "inlining-dummy-args-min-arg-count", cl::init(8), cl::ReallyHidden,
    cl::desc("Minimum number of args for dummy-args function"));
static cl::opt<unsigned> InliningDummyArgsMinSeriesLength(
    "inlining-dummy-args-min-series-length", cl::init(5), cl::ReallyHidden,
    cl::desc("Minimum length of series for dummy-args function"));
// Counted in equal neighbouring arguments, not in equal pairs: 4 asks for a run such as x, x, x,
// x.
static cl::opt<unsigned> InliningDummyArgsMinSeriesMatch(
    "inlining-dummy-args-min-series-match", cl::init(4), cl::ReallyHidden,
    cl::desc("Minimum matching length in series for dummy-args function"));
static cl::opt<unsigned> InliningDummyArgsMinCallsiteCount(
    "inlining-dummy-args-min-callsite-count", cl::init(5), cl::ReallyHidden,
    cl::desc("Minimum callsite count for dummy-args function"));
static cl::opt<unsigned> InliningSmallAppMaxExtraCallbases(
    "inlining-small-app-max-extra-callbases", cl::init(10), cl::ReallyHidden,
    cl::desc("Maximum number of extra calls to inline in small app"));
// Minimum and maximum are both 3 by default, so a caller qualifies with exactly three matching
// calls. Raising this one above the maximum switches the rule off for calls that are not marked
// yet.
static cl::opt<unsigned> InlineTBBParallelMinCallbaseMatch(
    "inline-tbb-parallel-min-callbase-match", cl::init(3), cl::ReallyHidden,
    cl::desc("Min CallBase match for preferred inline under tbb parallel for"));
static cl::opt<unsigned> InlineTBBParallelMaxCallbaseMatch(
    "inline-tbb-parallel-max-callbase-match", cl::init(3), cl::ReallyHidden,
    cl::desc("Max CallBase match for preferred inline under tbb parallel for"));
static cl::opt<unsigned> InlineTBBParallelForMinArgMatch(
    "inline-tbb-parallel-for-min-arg-match", cl::init(2), cl::ReallyHidden,
    cl::desc("Minimum arg match for preferred inline under tbb parallel for"));
static cl::opt<unsigned> InlineTBBParallelForMinArgTotal(
    "inline-tbb-parallel-for-min-arg-total", cl::init(4), cl::ReallyHidden,
    cl::desc("Minimum arg total for preferred inline under tbb parallel for"));
static cl::opt<unsigned>
    InlineTBBParallelMaxDepth("inline-tbb-parallel-max-depth", cl::init(2), cl::ReallyHidden,
                              cl::desc("Max depth for preferred inline under tbb parallel for"));
// Counts callers looked at per function on the way up. Users that are not calls do not use up the
// width.
static cl::opt<unsigned> InlineTBBParallelForMaxWidth(
    "inline-tbb-parallel-for-max-width", cl::init(2), cl::ReallyHidden,
    cl::desc("Max width for preferred inline under tbb parallel for"));
static cl::opt<unsigned> InlineTBBParallelForMinFuncs(
    "inline-tbb-parallel-for-min-funcs", cl::init(75000), cl::ReallyHidden,
    cl::desc("Min functions for preferred inline under tbb parallel for"));
static cl::opt<unsigned> InlineForArrayStructArgMinUses(
    "inline-for-array-struct-arg-min-uses", cl::init(16), cl::Hidden,
    cl::desc("Min number of uses for array-struct-arg heuristic"));
static cl::opt<unsigned> InlineForArrayStructArgMinCallerArgs(
    "inline-for-array-struct-arg-min-caller-args", cl::init(6), cl::Hidden,
    cl::desc("Min number of caller args for array-struct-arg heuristic"));
static cl::opt<unsigned> InlineExposeLocalArraysMinArgs(
    "inline-expose-local-arrays-min-args", cl::init(10), cl::ReallyHidden,
    cl::desc("Minimum args for expose local arrays candidate"));
static cl::opt<unsigned> InlineExposeLocalArraysMinCalls(
    "inline-expose-local-arrays-min-calls", cl::init(6), cl::ReallyHidden,
    cl::desc("Minimum calls for expose local arrays candidate"));
static cl::opt<unsigned> InlineExposeLocalArraysMinArrayArgs(
    "inline-expose-local-arrays-min-array-args", cl::init(2), cl::ReallyHidden,
    cl::desc("Minimum array args for expose local arrays candidate"));
// Zero turns the heuristic off. Without that special case every Fortran function would meet a
// minimum of zero.
static cl::opt<unsigned>
    InlineAssumedShapeMinArgs("inline-assumed-shape-min-args", cl::init(2), cl::ReallyHidden,
                              cl::desc("Min args to trigger assumed shape args heuristic"));
// Given as a positive number and negated when returned, so 900 becomes a bonus of -900. Negative
// bonuses favour inlining.
static cl::opt<int> InlineAssumedShapeBonus("inline-assumed-shape-bonus", cl::init(900),
                                            cl::ReallyHidden,
                                            cl::desc("Bonus for assumed shape array heuristic"));

namespace {

// These constants are raw values cast to the report's reason type. If that enumeration is
// renumbered, the numbers here must be changed with it, because the compiler cannot notice a
// mismatch.
constexpr InlineReason InlrRecProClone = InlineReason(12);
constexpr InlineReason InlrDelayedCaller = InlineReason(17);
constexpr InlineReason InlrDoubleLocalCall = InlineReason(19);
constexpr InlineReason InlrDoubleNonLocalCall = InlineReason(20);
constexpr InlineReason InlrAggressive = InlineReason(22);
constexpr InlineReason InlrForDTrans = InlineReason(23);
constexpr InlineReason InlrLoopFusion = InlineReason(24);
constexpr InlineReason InlrDeeplyNestedIfs = InlineReason(25);
constexpr InlineReason InlrAddressComputations = InlineReason(26);
constexpr InlineReason InlrStackComputations = InlineReason(27);
constexpr InlineReason InlrPreferPartialInline = InlineReason(28);
constexpr InlineReason InlrForTiling = InlineReason(31);
constexpr InlineReason InlrRecursiveCallSplitting = InlineReason(32);
constexpr InlineReason InlrExtractedRecursion = InlineReason(13);
constexpr InlineReason InlrDummyArgs = InlineReason(29);
constexpr InlineReason InlrArrayStructArgs = InlineReason(30);
constexpr InlineReason InlrExposesLocalArrays = InlineReason(34);
constexpr InlineReason InlrSmallApp = InlineReason(33);
constexpr InlineReason InlrUnderTBBParallelFor = InlineReason(35);
constexpr InlineReason InlrAssumedShape = InlineReason(36);

/// The moderate bonus of the double-call rules.
constexpr int InlineBonusDoubleCall = -410;

// A mark on the function covers all calls to it, while a mark on the call covers that one call.
// Rules that must tell the two apart read the call's attributes directly instead.
bool hasAttr(const CallBase &CB, const Function &F, StringRef Kind) {
  return CB.getAttributes().hasFnAttr(Kind) || F.hasFnAttribute(Kind);
}

void addCallSiteAttr(CallBase &CB, StringRef Kind) {
  CB.addFnAttr(Attribute::get(CB.getContext(), Kind));
}

/// A bool-or-default option: set to true, or unset before the link.
bool isEnabled(const cl::opt<cl::boolOrDefault> &Option, bool IsPreLTO) {
  // An explicit false wins at both stages. An unset option gives true before the link and false
  // after it, so the rule then needs the option spelled out.
  return Option == cl::BOU_TRUE || (Option == cl::BOU_UNSET && IsPreLTO);
}

// The use itself has to be the callee operand. A call that merely passes F as an argument also
// appears among F's users but does not count here.
bool callsDirectly(const Use &U, const Function &F) {
  const auto *CB = dyn_cast<CallBase>(U.getUser());
  return CB && CB->isCallee(&U) && CB->getCalledOperand() == &F;
}

/// The call-like users of F inside `Caller`, up to `Limit + 1`.
SmallVector<CallBase *, 4> callsIn(Function &F, const Function &Caller, unsigned Limit) {
  // Stopping one past the limit lets a caller tell "exactly two" from "more than two" without
  // walking a long use list: with Limit 2 the result has at most three entries. The list has one
  // entry per use, so a call that uses F twice appears twice.
  SmallVector<CallBase *, 4> Calls;
  for (User *U : F.users())
    if (auto *CB = dyn_cast<CallBase>(U); CB && CB->getCaller() == &Caller) {
      Calls.push_back(CB);
      if (Calls.size() > Limit)
        break;
    }
  return Calls;
}

bool isLifetimeMarker(const User *U) {
  const auto *II = dyn_cast<IntrinsicInst>(U);
  return II && II->isLifetimeStartOrEnd();
}

/// An alloca used only by lifetime markers, by `Call` exactly once, by
/// loads and by one store of floating-point zero (bitcasts to lifetime
/// markers allowed).
bool isZeroedOutput(const Value *V, const CallBase &Call) {
  // Any user not listed here could write or leak the address, so an unknown user rejects the
  // alloca. The order of the store, the call and the loads is not examined, just their number and
  // kind.
  const auto *AI = dyn_cast<AllocaInst>(V);
  if (!AI)
    return false;
  unsigned CallUses = 0;
  unsigned ZeroStores = 0;
  for (const User *U : AI->users()) {
    if (isLifetimeMarker(U) || isa<LoadInst>(U))
      continue;
    // The user list has one entry per use, so a call that takes the same alloca in two argument
    // positions raises the count to 2 and fails the final test.
    if (U == &Call) {
      ++CallUses;
      continue;
    }
    if (const auto *SI = dyn_cast<StoreInst>(U)) {
      const auto *C = dyn_cast<ConstantFP>(SI->getValueOperand());
      // Checking the pointer operand also rejects a store of the alloca's own address. Both
      // positive and negative zero are accepted as the value.
      if (SI->getPointerOperand() != AI || !C || !C->isZero())
        return false;
      ++ZeroStores;
      continue;
    }
    if (isa<BitCastInst>(U) && all_of(U->users(), isLifetimeMarker))
      continue;
    return false;
  }
  return CallUses == 1 && ZeroStores == 1;
}

/// One argument is a load and the other an addition to what it loads.
bool isLoadAndIncrement(const Value *A, const Value *B) {
  // The loaded value must be the left operand of the addition. For example, %l and "fadd %l, 1.0"
  // match in either argument order, but "fadd 1.0, %l" does not.
  auto Matches = [](const Value *Load, const Value *Add) {
    const auto *FAdd = dyn_cast<BinaryOperator>(Add);
    return isa<LoadInst>(Load) && FAdd && FAdd->getOpcode() == Instruction::FAdd &&
           FAdd->getOperand(0) == Load;
  };
  return Matches(A, B) || Matches(B, A);
}

/// Before the link: the callee computes three outputs from three shared
/// inputs and three incremented ones, twice in one single-block caller,
/// which is itself called twice from small regions of parallel code.
bool worthyDoubleExternalCallSite1(CallBase &CB, Function &F) {
  // Both calls are checked together, whichever of the two CB is, and the marks are written after
  // the last test. A candidate that fails half-way therefore leaves no attribute behind.
  CallBase *First = nullptr;
  CallBase *Second = nullptr;
  if (!hasTwoCallSitesInSameCaller(CB, &First, &Second))
    return false;
  Function &C = *CB.getCaller();
  // The nine-argument check has to precede the loops below, which index operands 0 to 8: 0 to 2
  // are the shared inputs, 3 to 5 the load and increment pairs, 6 to 8 the outputs.
  if (C.size() != 1 || First->arg_size() != 9 || Second->arg_size() != 9)
    return false;
  for (unsigned I = 0; I < 3; ++I)
    if (First->getArgOperand(I) != Second->getArgOperand(I))
      return false;
  for (unsigned I = 3; I < 6; ++I)
    if (!isLoadAndIncrement(First->getArgOperand(I), Second->getArgOperand(I)))
      return false;
  for (unsigned I = 6; I < 9; ++I)
    if (!isZeroedOutput(First->getArgOperand(I), *First) ||
        !isZeroedOutput(Second->getArgOperand(I), *Second))
      return false;
  // Requiring exactly two uses of C is what makes Outer[0] and Outer[1] valid later: the loop
  // below either adds one entry per use or gives up.
  if (F.size() > MaxBBInnerDoubleExternalFxn || C.getNumUses() != 2)
    return false;
  SmallVector<CallBase *, 2> Outer;
  for (User *U : C.users()) {
    auto *Call = dyn_cast<CallBase>(U);
    if (!Call)
      return false;
    Function *Grand = Call->getCaller();
    if (!directive_calls::mayHaveOpenmpDirective(*Grand) ||
        Grand->size() > MaxBBOuterDoubleExternalFxn)
      return false;
    Outer.push_back(Call);
  }
  // Both inner calls and both outer calls are marked. Once one of them is inlined the use counts
  // change and this shape can no longer be recognised, so the others rely on the mark, which
  // worthDoubleCallSite accepts without testing again.
  for (CallBase *Call : {First, Second, Outer[0], Outer[1]})
    addCallSiteAttr(*Call, "inline-doubleext2");
  return true;
}

/// Before the link: a Fortran callee with many parameters and many loops
/// free of backward dependences, called twice from one caller.
bool worthyDoubleExternalCallSite3(CallBase &CB, Function &F, InliningLoopInfoCache &ILIC,
                                   InlineModuleFacts &Facts) {
  // One callee per facts object may win this rule. The winner's own calls do not get stuck here,
  // since worthDoubleCallSite accepts their marks before it asks this function.
  if (Facts.DoubleCallWorthyCallee)
    return false;
  CallBase *First = nullptr;
  CallBase *Second = nullptr;
  if (!isFortran(F) || F.arg_size() < MinCalleeArgsDoubleExternal ||
      !hasTwoCallSitesInSameCaller(CB, &First, &Second))
    return false;
  LoopInfo *LI = ILIC.getLI(&F);
  if (LI->empty())
    return false;
  unsigned Ivdep = 0;
  // The preorder walk includes nested loops, so inner and outer loops each count once when they
  // carry the metadata. With the default, 21 such loops are needed.
  for (Loop *L : LI->getLoopsInPreorder())
    Ivdep += findOptionMDForLoop(L, "llvm.loop.vectorize.ivdep_back") != nullptr;
  if (Ivdep < MinCalleeIvdepLoopsDoubleExternal)
    return false;
  // Inlining the first call leaves F with fewer than two uses, which would fail the opening test
  // of worthDoubleCallSite. The mark lets the second call pass that test and get the same answer.
  addCallSiteAttr(*First, "inline-doubleext3");
  addCallSiteAttr(*Second, "inline-doubleext3");
  Facts.DoubleCallWorthyCallee = &F;
  return true;
}

/// A caller of one block and one use that calls nothing but F.
bool isSingleBlockWrapper(Function &C, const Function &F) {
  if (C.size() != 1 || !C.hasOneUse())
    return false;
  // The single use must be something other than a direct call, for example C's address passed as
  // an argument or stored in a table.
  if (callsDirectly(*C.use_begin(), C))
    return false;
  for (Instruction &I : C.front()) {
    const auto *Call = dyn_cast<CallBase>(&I);
    if (!Call)
      continue;
    // An indirect call has no called function and ends the test. Besides F, debug value intrinsics
    // are the one call tolerated, so even a lifetime marker disqualifies the block.
    const Function *Target = Call->getCalledFunction();
    if (!Target || (Target != &F && Target->getName() != "llvm.dbg.value"))
      return false;
  }
  return true;
}

/// The double-call rules: the bonus, with its reason in `Reason`, or 0.
int worthDoubleCallSite(CallBase &CB, Function &F, const ZemyxInlineHookContext &Ctx,
                        InlineReason &Reason) {
  // Marked calls skip the requirement of exactly two direct uses, because an earlier inlining of
  // the sister call may already have broken it.
  const bool Marked = hasAttr(CB, F, "inline-doubleext2") || hasAttr(CB, F, "inline-doubleext3");
  if (!Marked && (F.getNumUses() != 2 ||
                  !all_of(F.uses(), [&F](const Use &U) { return callsDirectly(U, F); })))
    return 0;
  Function &C = *CB.getCaller();
  InliningLoopInfoCache &ILIC = *Ctx.ILIC;

  if (F.hasLinkOnceODRLinkage() || F.hasLocalLinkage()) {
    Reason = InlrDoubleLocalCall;
    LoopInfo *LI = ILIC.getLI(&F);
    // The flag also protects the calls to front() below, which would be undefined on an empty loop
    // list.
    const bool OneOuterLoop = LI->getTopLevelLoops().size() == 1;
    if (OneOuterLoop && callsIn(F, C, 2).size() == 2) {
      Loop *L = LI->getTopLevelLoops().front();
      uint64_t Successors = 0;
      for (BasicBlock *BB : L->blocks())
        Successors += BB->getTerminator()->getNumSuccessors();
      // This is the average number of successors per block, times 100, in integer arithmetic. Ten
      // blocks with 22 successors give 220 and pass; 21 successors give 210 and fail. Two-way
      // branches alone reach at most 200, so the loop needs some multiway terminator such as a
      // switch.
      if (Successors * 100 / L->getNumBlocks() > 210)
        return InlineBonusDoubleCall;
    }
    if (OneOuterLoop && hasConstTripCountArg(&F, LI->getTopLevelLoops().front()))
      return InlineBonusDoubleCall;
    if (NewDoubleCallSiteInliningHeuristics && ILIC.getLI(&C)->getLoopFor(CB.getParent()) &&
        !LI->empty() && (CB.arg_empty() || totalBasicBlockPredCount(F) > 89))
      return InlineBonusDoubleCall;
  }

  // A local callee that met none of the conditions above continues here and may still be accepted,
  // now under the non-local reason. Reason is thus written even when the result is 0, so callers
  // must read it after a nonzero bonus and not otherwise.
  Reason = InlrDoubleNonLocalCall;
  // The mark on the call counts at every stage, whereas the same mark on the function is honoured
  // only before the link, in the next test.
  if (CB.getAttributes().hasFnAttr("inline-doubleext2"))
    return InlineBonusAlways;
  if (Ctx.Params.isPreLTO()) {
    if (F.hasFnAttribute("inline-doubleext2") || worthyDoubleExternalCallSite1(CB, F))
      return InlineBonusAlways;
  }
  if (NewDoubleCallSiteInliningHeuristics && isSingleBlockWrapper(C, F))
    return InlineBonusDoubleCall;
  if (hasAttr(CB, F, "inline-doubleext3"))
    return InlineBonusAlways;
  if (Ctx.Params.isPreLTO() && worthyDoubleExternalCallSite3(CB, F, ILIC, *Ctx.Facts))
    return InlineBonusAlways;
  return 0;
}

/// Before the link: F, called twice from depth-1 loops of C, is a switch
/// ladder whose single return merges many values.
bool isEarlyFusionCandidate(Function &C, Function &F, SmallVectorImpl<CallBase *> &Calls) {
  // Entries are collected per use, and the size check before the push makes a third use fail.
  // Calls may be partly filled when the result is false, so its content means something after a
  // true result alone.
  for (User *U : F.users()) {
    auto *Call = dyn_cast<CallBase>(U);
    if (!Call || Call->getCaller() != &C || Calls.size() == 2)
      return false;
    Calls.push_back(Call);
  }
  if (Calls.size() != 2 ||
      C.hasAddressTaken(nullptr, false, false, /*IgnoreAssumeLikeCalls=*/true))
    return false;
  LoopInfo LI{DominatorTree(C)};
  // Depth 1 is an outermost loop. A call outside any loop, or in a nested one, fails.
  for (CallBase *Call : Calls) {
    const Loop *L = LI.getLoopFor(Call->getParent());
    if (!L || L->getLoopDepth() != 1)
      return false;
  }
  if (F.size() > InlineForEarlyFusionNumBBs)
    return false;
  unsigned Returns = 0;
  unsigned Switches = 0;
  unsigned Cases = 0;
  for (BasicBlock &BB : F) {
    Instruction *T = BB.getTerminator();
    if (auto *Ret = dyn_cast<ReturnInst>(T)) {
      auto *Phi = dyn_cast_or_null<PHINode>(Ret->getReturnValue());
      // A void return has no value, which the null-tolerant cast turns into a rejection. The merge
      // must have at least 11 incoming values by default.
      if (++Returns > 1 || !Phi || Phi->getNumIncomingValues() < InlineForEarlyFusionNumRetPhiInputs)
        return false;
    } else if (auto *SI = dyn_cast<SwitchInst>(T)) {
      ++Switches;
      // The default destination is not part of this count. Both minimums must hold: 11 switches
      // with two cases each give 22 cases, which is below 25 and fails.
      Cases += SI->getNumCases();
    }
  }
  return Switches >= InlineForEarlyFusionNumSwitches && Cases >= InlineForEarlyFusionNumCases;
}

/// The calls of C the fusion test considers; false when C's calls end the
/// test.
bool gatherFusionCandidates(CallBase &CB, Function &F, const ZemyxInlineHookContext &Ctx,
                            SmallVectorImpl<CallBase *> &Candidates) {
  Function &C = *CB.getCaller();
  // Before the link, each call in C other than an intrinsic must go to F and sit in CB's block.
  // One indirect call, or one call to another function, ends the whole test.
  if (Ctx.Params.isPreLTO()) {
    for (Instruction &I : instructions(C)) {
      auto *Call = dyn_cast<CallBase>(&I);
      if (!Call)
        continue;
      Function *Target = Call->getCalledFunction();
      if (!Target)
        return false;
      if (Target->isIntrinsic())
        continue;
      if (Target != &F || Call->getParent() != CB.getParent())
        return false;
      Candidates.push_back(Call);
    }
    return true;
  }
  if (!isDTransInlineHeuristicsOn() || !Ctx.LibVHQAllowed ||
      !IsSmallApp(*Ctx.Facts, C.getParent(), InlineForFusionSmallAppFunctionLimit))
    return false;
  // After the link, other callees are allowed, but F has to come out as the most frequently called
  // function with a body in C.
  DenseMap<Function *, unsigned> Counts;
  Function *Best = nullptr;
  unsigned BestCount = 0;
  for (Instruction &I : instructions(C)) {
    auto *Call = dyn_cast<CallBase>(&I);
    if (!Call)
      continue;
    Function *Target = Call->getCalledFunction();
    if (Target && Target->isIntrinsic())
      continue;
    if (!Target)
      return false;
    if (Target->isDeclaration())
      continue;
    if (Target == &F)
      Candidates.push_back(Call);
    // A tie goes to the callee that reached the top count last. For the calls F, G, F, G the
    // winner changes to F at the third call (2) and to G at the fourth (2), so F loses; F, G, G, F
    // would let F win.
    if (const unsigned Count = ++Counts[Target]; Count >= BestCount) {
      Best = Target;
      BestCount = Count;
    }
  }
  return Best == &F;
}

/// Base addresses of the loops' accesses that are parameters, counted
/// until `Limit`.
int countArgumentRefs(ArrayRef<BasicBlock *> Blocks, int R) {
  // R is the running total handed in by the caller, so the limit applies across loops. Once it is
  // reached the rest is not scanned, and the result then means "enough" rather than an exact
  // count.
  for (BasicBlock *BB : Blocks)
    for (Instruction &I : *BB) {
      if (R >= InlineForFusionMinArgRefs)
        return R;
      Value *Base = nullptr;
      if (auto *GEP = dyn_cast<GetElementPtrInst>(&I))
        Base = GEP->getPointerOperand();
      else if (isSubscriptCall(&I))
        Base = cast<CallBase>(I).getArgOperand(3);
      if (!Base)
        continue;
      // A subscript call may take another one as its base, one per dimension. Peeling them reaches
      // the address the whole chain starts from.
      while (isSubscriptCall(Base))
        Base = cast<CallBase>(Base)->getArgOperand(3);
      // Just the first incoming value is looked at, which is enough to find the starting address
      // when the loop advances a pointer from a parameter. The count check keeps the access valid
      // on an empty phi.
      if (auto *Phi = dyn_cast<PHINode>(Base); Phi && Phi->getNumIncomingValues())
        Base = Phi->getIncomingValue(0);
      R += isa<Argument>(Base);
    }
  return R;
}

// A loop's block list includes the blocks of its inner loops, so a reference counts once per loop
// level around it. Four parameter references in the innermost loop of a three-deep nest give 4 at
// the top level, 8 after the second, and reach the limit of 10 in the third.
int countSubLoopArgumentRefs(const std::vector<Loop *> &SubLoops, int R) {
  for (Loop *L : SubLoops) {
    R = countArgumentRefs(L->getBlocks(), R);
    R = countSubLoopArgumentRefs(L->getSubLoops(), R);
  }
  return R;
}

/// C is the only caller of a main program's single call of it.
bool preferFunctionLevelRegion(Function &C, const ZemyxInlineHookContext &Ctx) {
  if (!Ctx.WPI || Ctx.Params.isPreLTO() || !isDTransInlineHeuristicsOn() || !Ctx.LibVHQAllowed ||
      !C.hasOneUse())
    return false;
  const auto *Call = dyn_cast<CallBase>(*C.user_begin());
  return Call && Call->getCaller() == Ctx.WPI->getMainFunction();
}

bool worthInliningForFusion(CallBase &CB, Function &F, const ZemyxInlineHookContext &Ctx) {
  Function &C = *CB.getCaller();
  const bool IsPreLTO = Ctx.Params.isPreLTO();
  bool Fires = false;
  SmallVector<CallBase *, 2> EarlyCalls;
  // Three routes lead to a yes, tried in this order: the switch-ladder shape, a mark left by an
  // earlier success, and the full loop analysis. The mark is excluded here first so that a call
  // accepted before goes straight to the second route.
  if (IsPreLTO && !hasAttr(CB, F, "inline-fusion") && isEarlyFusionCandidate(C, F, EarlyCalls)) {
    for (CallBase *Call : EarlyCalls)
      addCallSiteAttr(*Call, "inline-fusion");
    Fires = true;
  } else if (hasAttr(CB, F, "inline-fusion")) {
    // The mark on a call is used up by the decision it causes. A mark on F itself is not removed
    // and keeps counting for its other calls.
    CB.removeFnAttr("inline-fusion");
    Fires = true;
  } else if (InliningForFusionHeuristics == cl::BOU_TRUE ||
             (InliningForFusionHeuristics == cl::BOU_UNSET && Ctx.AdvancedOpt2)) {
    SmallVector<CallBase *, 8> Candidates;
    if (!gatherFusionCandidates(CB, F, Ctx, Candidates))
      return false;
    const unsigned N = Candidates.size();
    // The number of calls must match exactly. With no list given, a link-time caller with four
    // calls to F fails just as one with two does.
    if (InlineForFusionNumCallsites.empty() ? N != (IsPreLTO ? 8u : 3u)
                                            : !is_contained(InlineForFusionNumCallsites, N))
      return false;
    for (Instruction &I : instructions(F)) {
      auto *Call = dyn_cast<CallBase>(&I);
      if (!Call || !(isa<CallInst>(Call) || isa<InvokeInst>(Call)))
        continue;
      Function *Target = Call->getCalledFunction();
      LibFunc Func;
      // F may call intrinsics and recognised library functions and nothing else. Without library
      // information, each non-intrinsic call disqualifies it.
      if (!Target || (!Target->isIntrinsic() && !(Ctx.TLI && Ctx.TLI->getLibFunc(*Target, Func))))
        return false;
    }
    LoopInfo *LI = Ctx.ILIC->getLI(&F);
    int R = 0;
    for (Loop *L : *LI) {
      // Before the link each top-level loop visited needs a constant trip count. The walk stops
      // when enough parameter references are found, so loops after that point are not asked.
      if (IsPreLTO && !isConstantTripCount(L))
        return false;
      R = countArgumentRefs(L->getBlocks(), R);
      if (R >= InlineForFusionMinArgRefs)
        break;
      // Inner loops are walked separately at link time only, where their references gain extra
      // weight. Before the link, the single pass over the outer loop's blocks already covers them
      // once.
      if (!IsPreLTO) {
        R = countSubLoopArgumentRefs(L->getSubLoops(), R);
        if (R >= InlineForFusionMinArgRefs)
          break;
      }
    }
    if (R < InlineForFusionMinArgRefs)
      return false;
    // The last condition differs by stage: before the link the caller must have at least 40
    // instructions, afterwards the callee must be a single loop nest at least three deep by
    // default.
    if (IsPreLTO ? C.getInstructionCount() < 40
                 : LI->getTopLevelLoops().size() != 1 ||
                       maxLoopDepth(LI) < InlineForFusionLoopNestDepth)
      return false;
    // All the gathered calls are marked at once. After the first is inlined the number of calls no
    // longer fits, and the mark is what gets the remaining ones accepted.
    for (CallBase *Call : Candidates)
      addCallSiteAttr(*Call, "inline-fusion");
    Fires = true;
  }
  // Reached by the routes that fired and by calls where no route applied, but not by a call that
  // failed the full analysis, which returned above.
  if (Fires && !C.hasFnAttribute("prefer-function-level-region") &&
      preferFunctionLevelRegion(C, Ctx))
    C.addFnAttr("prefer-function-level-region");
  return Fires;
}

bool containsSwitch(const Function &F) {
  return any_of(F, [](const BasicBlock &BB) { return isa<SwitchInst>(BB.getTerminator()); });
}

bool worthInliningForDeepIfs(CallBase &CB, Function &F, const ZemyxInlineHookContext &Ctx,
                             bool IsCallerRecursive) {
  Function &C = *CB.getCaller();
  // Cheap conditions come first, so that the dominator trees below are built for few calls. The
  // switch has to be in the caller, and the callee must be free of loops.
  if (!isDTransInlineHeuristicsOn() || !Ctx.LibVHQAllowed ||
      !isEnabled(InliningForDeepIfs, Ctx.Params.isPreLTO()) || &F == &C || !IsCallerRecursive ||
      !containsSwitch(C) || !Ctx.ILIC->getLI(&F)->empty())
    return false;
  // Both functions must reach the minimum depth on their own; the depths are not added. With 9 as
  // minimum, a caller of depth 12 and a callee of depth 8 fail.
  return deepestIfInDomTree(Ctx.ILIC->getDT(&C)) >= InliningMinIfDepth &&
         deepestIfInDomTree(Ctx.ILIC->getDT(&F)) >= InliningMinIfDepth;
}

bool isNonIntrinsicCall(const Instruction &I) {
  const auto *Call = dyn_cast<CallBase>(&I);
  if (!Call || !(isa<CallInst>(Call) || isa<InvokeInst>(Call)))
    return false;
  const Function *Target = Call->getCalledFunction();
  // An indirect call has no known target and counts as a real call.
  return !Target || !Target->isIntrinsic();
}

bool worthInliningForAddressComputations(CallBase &CB, Function &F,
                                         const ZemyxInlineHookContext &Ctx) {
  Function &C = *CB.getCaller();
  if (!isEnabled(InliningForAddressComputations, Ctx.Params.isPreLTO()) || &F == &C)
    return false;
  LoopInfo *CalleeLI = Ctx.ILIC->getLI(&F);
  LoopInfo *CallerLI = Ctx.ILIC->getLI(&C);
  if (CalleeLI->empty() || CallerLI->empty())
    return false;
  Loop *L = CallerLI->getLoopFor(CB.getParent());
  // The depth must be equal to the option, not at least as large: with the default, a call in a
  // third-level loop does not qualify.
  if (!L || L->getLoopDepth() != InliningForACLoopDepth)
    return false;
  unsigned OtherCalls = 0;
  for (BasicBlock *BB : L->blocks())
    for (Instruction &I : *BB) {
      const auto *Call = dyn_cast<CallBase>(&I);
      if (!Call || !(isa<CallInst>(Call) || isa<InvokeInst>(Call)))
        continue;
      if (!Call->getCalledFunction())
        return false;
      OtherCalls += isNonIntrinsicCall(I);
    }
  // CB lies in this loop and is counted too, so a total of one means that it is the loop's single
  // real call. Intrinsics are free, and an indirect call has already ended the test.
  if (OtherCalls > 1)
    return false;
  unsigned ArgRefs = 0;
  for (Instruction &I : instructions(F)) {
    const auto *GEP = dyn_cast<GetElementPtrInst>(&I);
    if (!GEP)
      continue;
    const Value *Base = GEP->getPointerOperand();
    if (isa<Argument>(Base))
      ++ArgRefs;
    else if (const auto *Phi = dyn_cast<PHINode>(Base))
      ArgRefs += count_if(Phi->incoming_values(), [](const Use &V) { return isa<Argument>(V); });
  }
  return ArgRefs >= InliningForACMinArgRefs;
}

/// F grows a global buffer: (pointer, integer) parameters; a test of a
/// global size against a computed one, whose true side stores the global
/// and reallocates.
bool isStackGrowthHelper(Function &F) {
  // The three blocks are the entry, the growing side and the return. The checks below pin each of
  // them to its role, so no other control flow can be hidden in F.
  if (F.arg_size() != 2 || !F.getArg(0)->getType()->isPointerTy() ||
      !F.getArg(1)->getType()->isIntegerTy() || F.size() != 3)
    return false;
  BasicBlock &Entry = F.getEntryBlock();
  auto *Br = dyn_cast<BranchInst>(Entry.getTerminator());
  if (!Br || !Br->isConditional())
    return false;
  BasicBlock *T = Br->getSuccessor(0);
  BasicBlock *E = Br->getSuccessor(1);
  // With three blocks in total, two distinct successors that are not the entry must be the other
  // two blocks.
  if (T == E || T == &Entry || E == &Entry)
    return false;
  auto *TBr = dyn_cast<BranchInst>(T->getTerminator());
  // The growing side has to fall through to a block holding nothing but the return.
  if (!TBr || !TBr->isUnconditional() || TBr->getSuccessor(0) != E || E->size() != 1 ||
      !isa<ReturnInst>(E->getTerminator()))
    return false;
  auto *Cmp = dyn_cast<ICmpInst>(Br->getCondition());
  // The computed size must be on the left and the loaded global on the right. The same test
  // written as a less-than with swapped operands is not recognised.
  if (!Cmp || Cmp->getPredicate() != ICmpInst::ICMP_SGT)
    return false;
  auto *Limit = dyn_cast<LoadInst>(Cmp->getOperand(1));
  auto *G = Limit ? dyn_cast<GlobalValue>(Limit->getPointerOperand()) : nullptr;
  if (!G || !traceBack(Cmp->getOperand(0), 1))
    return false;
  bool SeenStore = false;
  bool SeenCall = false;
  // Store and call may come in either order. The scan ends with success as soon as one of each is
  // seen, and before that a second store, a store elsewhere or a different call ends it with
  // failure.
  for (Instruction &I : *T) {
    if (auto *SI = dyn_cast<StoreInst>(&I)) {
      if (SeenStore || SI->getPointerOperand() != G)
        return false;
      SeenStore = true;
    } else if (auto *Call = dyn_cast<CallBase>(&I)) {
      if (SeenCall || !callsRealloc(Call->getCalledFunction()))
        return false;
      SeenCall = true;
    }
    if (SeenStore && SeenCall)
      return true;
  }
  return false;
}

bool worthInliningForStackComputations(Function &F, const ZemyxInlineHookContext &Ctx) {
  InlineModuleFacts &Facts = *Ctx.Facts;
  if (!Ctx.TLI || !isDTransInlineHeuristicsOn() || Ctx.Params.isPreLTO() || !Ctx.LibVHQAllowed)
    return false;
  // The first function that passes is the one answer for this facts object: its calls are accepted
  // from then on without looking at its body, and every other function is refused. Failures are
  // remembered too, so each body is matched once.
  if (Facts.BonusStackWorthyFunction)
    return Facts.BonusStackWorthyFunction == &F;
  if (Facts.BonusStackTestedFail.contains(&F))
    return false;
  if (isStackGrowthHelper(F)) {
    Facts.BonusStackWorthyFunction = &F;
    return true;
  }
  Facts.BonusStackTestedFail.insert(&F);
  return false;
}

/// Once per module: the functions on a cycle outlined function, F,
/// inlined clone of partial inlining.
bool preferPartialInlineHasExtractedRecursiveCall(Function &F, InlineModuleFacts &Facts) {
  // The flag is set before the scan, so a module without any outlined function is not searched
  // again for the next call.
  if (!Facts.ScannedExtractedRecursion) {
    Facts.ScannedExtractedRecursion = true;
    for (Function &G : *F.getParent()) {
      if (!G.hasFnAttribute("prefer-partial-inline-outlined-func"))
        continue;
      Facts.SawPreferPartialInlineOutlinedFunc = true;
      for (User *U1 : G.users()) {
        auto *Call1 = dyn_cast<CallBase>(U1);
        Function *C1 = Call1 ? Call1->getCaller() : nullptr;
        if (!C1 || !C1->hasFnAttribute("prefer-partial-inline-inlined-clone"))
          continue;
        for (User *U2 : C1->users()) {
          auto *Call2 = dyn_cast<CallBase>(U2);
          if (!Call2)
            continue;
          // C2 is recorded when the calls close a circle: outlined function G calls C2, C2 calls
          // the inlined clone C1, and C1 calls G. C2 itself needs no attribute, which is why it
          // has to be found through the use lists.
          Function *C2 = Call2->getCaller();
          for (User *U3 : C2->users())
            if (auto *Call3 = dyn_cast<CallBase>(U3); Call3 && Call3->getCaller() == &G)
              Facts.ExtractedRecursionCandidates.insert(C2);
        }
      }
    }
  }
  return Facts.SawPreferPartialInlineOutlinedFunc &&
         Facts.ExtractedRecursionCandidates.contains(&F);
}

/// F's call sites pass long runs of one value in a series of integer
/// pointer parameters; the call whose result picks a switch case is
/// inlined.
bool worthInliningFunctionPassedDummyArgs(CallBase &CB, Function &F, InlineModuleFacts &Facts) {
  // A callee that passed is remembered, because inlining its calls lowers the number of call sites
  // and could make it fail later. Failures are not stored and are tested again at the next call.
  if (!Facts.DummyArgsTestedPass.contains(&F)) {
    if (F.arg_size() < InliningDummyArgsMinArgCount)
      return false;
    const unsigned L = InliningDummyArgsMinSeriesLength;
    std::optional<unsigned> Start;
    unsigned Run = 0;
    for (Argument &A : F.args()) {
      Type *T = A.getType()->isPointerTy() ? inferPtrElementType(A, false) : nullptr;
      Run = T && T->isIntegerTy() ? Run + 1 : 0;
      if (Run == L) {
        // Start is the index of the first parameter in the run. With a length of 5, a run that is
        // completed by parameter 6 starts at 6 + 1 - 5 = 2.
        Start = A.getArgNo() + 1 - L;
        break;
      }
    }
    if (!Start)
      return false;
    unsigned Examined = 0;
    unsigned Tolerated = 0;
    for (User *U : F.users()) {
      auto *Call = dyn_cast<CallBase>(U);
      if (!Call)
        continue;
      // The loop below reads operands up to Start + L, so a shorter call must be turned away
      // first. With Start 2 and L 5 a call needs at least eight arguments.
      if (Call->arg_size() <= *Start + L)
        return false;
      unsigned Longest = 0;
      unsigned Current = 0;
      for (unsigned I = *Start + 1; I <= *Start + L; ++I) {
        // Current counts equal neighbours, which is one less than the number of equal arguments.
        // For x, x, x, x, y the longest count is 3, and the 1 added below turns it into a run of
        // 4.
        Current = Call->getArgOperand(I) == Call->getArgOperand(I - 1) ? Current + 1 : 0;
        Longest = std::max(Longest, Current);
      }
      // One call site with too short a run is tolerated and still counts as examined; the second
      // one rejects F.
      if (Longest + 1 < InliningDummyArgsMinSeriesMatch && ++Tolerated > 1)
        return false;
      ++Examined;
    }
    if (Examined < InliningDummyArgsMinCallsiteCount)
      return false;
    Facts.DummyArgsTestedPass.insert(&F);
  }
  // Passing the callee tests is not enough: this call's result must feed a switch directly. F's
  // other calls are refused by this rule even though F is remembered as fit.
  return any_of(CB.users(), [](const User *U) { return isa<SwitchInst>(U); });
}

/// Two actual arguments a shared inlining budget treats alike; `Same` is
/// set when they are the same value.
bool similarArguments(Value *A, Value *B, bool &Same) {
  // Locals match by kind alone, since different allocas may fill the same role. Floating-point
  // constants and parameters must be identical, and loads must read the same pointer operand.
  // Other values, such as integer constants, do not match even when equal.
  if (isa<AllocaInst>(A) && isa<AllocaInst>(B))
    return true;
  if (isSubscriptCall(A) && isSubscriptCall(B))
    return true;
  if (isa<ConstantFP>(A) || isa<Argument>(A)) {
    Same |= A == B;
    return A == B;
  }
  if (auto *LA = dyn_cast<LoadInst>(A)) {
    auto *LB = dyn_cast<LoadInst>(B);
    return LB && LA->getPointerOperand() == LB->getPointerOperand();
  }
  return isa<GetElementPtrInst>(A) && isa<GetElementPtrInst>(B);
}

bool similarCalls(CallBase &A, CallBase &B) {
  if (A.arg_size() != B.arg_size() || A.arg_empty())
    return false;
  bool Same = false;
  for (unsigned I = 0; I < A.arg_size(); ++I)
    if (!similarArguments(A.getArgOperand(I), B.getArgOperand(I), Same))
      return false;
  // Matching kinds are not enough; at least one floating-point constant or caller parameter must
  // be shared. (alloca a, n) and (alloca b, n) are alike because of n, while (alloca a) and
  // (alloca b) are not.
  return Same;
}

/// A small whole Fortran program at link time inlines a few more alike
/// calls made in loops.
bool worthInliningForSmallApp(CallBase &CB, Function &F, const ZemyxInlineHookContext &Ctx) {
  const ZemyxInlineParams &P = Ctx.Params;
  Function &C = *CB.getCaller();
  // Either source can supply the level. A missing level in the parameters counts as 0.
  const bool OptLevel3 = getForcedInlineOptLevel() > 2 || P.InlineOptLevel.value_or(0) > 2;
  if (!P.isLTO() || !Ctx.WPI || !Ctx.WPI->isWholeProgramRead() || !OptLevel3 || !isFortran(C) ||
      !isFortran(F) || !Ctx.AdvancedOpt2)
    return false;
  InlineModuleFacts &Facts = *Ctx.Facts;
  // Calls accepted as a group stay accepted, even after a sister call has been inlined and the
  // group could no longer be found.
  if (Facts.QualifiedCallBases.contains(&CB))
    return true;
  // Asks for room for the smallest group, two calls. With the default of 10, a new group can still
  // join when 8 calls are recorded but not when 9 are.
  if (Facts.QualifiedCallBases.size() + 2 > InliningSmallAppMaxExtraCallbases)
    return false;
  LoopInfo *LI = Ctx.ILIC->getLI(&C);
  SmallVector<CallBase *, 3> Calls;
  for (User *U : F.users()) {
    auto *Call = dyn_cast<CallBase>(U);
    // Calls from other functions and calls outside loops are passed over, not held against F. Of
    // those that remain, two or three are accepted and a fourth ends the test.
    if (!Call || Call->getCaller() != &C || !LI->getLoopFor(Call->getParent()))
      continue;
    if (Calls.size() == 3)
      return false;
    Calls.push_back(Call);
  }
  if (Calls.size() < 2)
    return false;
  // Each call is compared with the next one, not with all the others.
  for (unsigned I = 0; I + 1 < Calls.size(); ++I)
    if (!similarCalls(*Calls[I], *Calls[I + 1]))
      return false;
  Facts.QualifiedCallBases.insert(Calls.begin(), Calls.end());
  return true;
}

/// C is called from a parallel-loop body within `Depth` levels of callers.
bool isUnderTBBParallelFor(Function &C, unsigned Depth) {
  // Depth counts C itself as the first level. With the default of 2, C is checked at 2 and its
  // direct callers at 1, and their callers arrive with 0 and are refused unread. The limit also
  // ends the walk on recursive call graphs.
  if (Depth == 0)
    return false;
  if (C.hasFnAttribute("tbb-parallel-for"))
    return true;
  unsigned Width = 0;
  for (User *U : C.users()) {
    auto *Call = dyn_cast<CallBase>(U);
    if (!Call)
      continue;
    // After the allowed number of calling users the rest are not looked at, so the outcome can
    // depend on the order of the use list.
    if (Width++ == InlineTBBParallelForMaxWidth)
      break;
    if (isUnderTBBParallelFor(*Call->getCaller(), Depth - 1))
      return true;
  }
  return false;
}

bool worthInliningUnderTBBParallelFor(CallBase &CB, Function &F, const ZemyxInlineHookContext &Ctx) {
  if (!Ctx.Params.isLTO())
    return false;
  InlineModuleFacts &Facts = *Ctx.Facts;
  Module &M = *F.getParent();
  if (!Facts.MarkedTBBParallelFor) {
    // Set whether or not the module is large enough to scan. A module below the size limit is thus
    // settled as having no parallel loops, and the rule answers no for it from then on.
    Facts.MarkedTBBParallelFor = true;
    if (M.size() >= InlineTBBParallelForMinFuncs)
      for (Function &G : M) {
        // Matching is done on the demangled name, because the template arguments between the fixed
        // beginning and the fixed end differ with each loop body. Demangling each name is slow,
        // which is one reason to scan once.
        const std::string Name = demangle(G.getName());
        if (StringRef(Name).starts_with("tbb::detail::d1::start_for<") &&
            StringRef(Name).ends_with(">::execute(tbb::detail::d1::execution_data&)")) {
          G.addFnAttr("tbb-parallel-for");
          Facts.DoesHaveTBBParallelFor = true;
        }
      }
  }
  if (!Facts.DoesHaveTBBParallelFor)
    return false;
  // Sister calls of a group accepted earlier are taken here. Counting again would find too few
  // calls after the first has been inlined.
  if (hasAttr(CB, F, "prefer-inline-tbb"))
    return true;
  Function &C = *CB.getCaller();
  if (!isUnderTBBParallelFor(C, InlineTBBParallelMaxDepth))
    return false;
  SmallVector<CallBase *, 4> Repeated;
  for (Instruction &I : instructions(C)) {
    auto *Call = dyn_cast<CallBase>(&I);
    Function *Target = Call ? Call->getCalledFunction() : nullptr;
    // Calls to functions with few parameters, without a body or without a known target are
    // ignored. Any other call has to go to the same function as the first one, or the caller is
    // refused.
    if (!Target || Target->isIntrinsic() || Target->isDeclaration() ||
        Target->arg_size() < InlineTBBParallelForMinArgTotal)
      continue;
    if (!Repeated.empty()) {
      CallBase &First = *Repeated.front();
      if (Target != First.getCalledFunction() || Call->arg_size() != First.arg_size())
        return false;
      unsigned Matches = 0;
      // Every later call is compared with the first, position by position. With the default, two
      // identical arguments are enough.
      for (unsigned A = 0; A < Call->arg_size(); ++A)
        Matches += Call->getArgOperand(A) == First.getArgOperand(A);
      if (Matches < InlineTBBParallelForMinArgMatch)
        return false;
    }
    Repeated.push_back(Call);
    if (Repeated.size() > InlineTBBParallelMaxCallbaseMatch)
      return false;
  }
  if (Repeated.size() < InlineTBBParallelMinCallbaseMatch)
    return false;
  for (CallBase *Call : Repeated)
    addCallSiteAttr(*Call, "prefer-inline-tbb");
  // CB may not belong to the group, for example when its callee has too few parameters to be
  // counted above. Reading the mark back gives the right answer in that case.
  return CB.getAttributes().hasFnAttr("prefer-inline-tbb");
}

/// Once per module: the first function whose structure-of-arrays
/// parameters are used often enough.
bool worthInliningForArrayStructArgs(CallBase &CB, Function &F, InlineModuleFacts &Facts) {
  // The scan stops at the first function in module order that has enough uses, summed over its
  // qualifying parameters. If there is none the callee stays null, and no function compares equal
  // to it.
  if (!Facts.ScannedArrayStructArgs) {
    Facts.ScannedArrayStructArgs = true;
    for (Function &G : *F.getParent()) {
      unsigned Uses = 0;
      for (Argument &A : G.args())
        if (isSpecialArrayStructArg(A))
          Uses += A.getNumUses();
      if (Uses >= InlineForArrayStructArgMinUses) {
        Facts.ArrayStructWorthyCallee = &G;
        break;
      }
    }
  }
  return &F == Facts.ArrayStructWorthyCallee &&
         CB.getCaller()->arg_size() >= InlineForArrayStructArgMinCallerArgs;
}

unsigned directCallSites(const Function &G) {
  // Counts calls in the literal sense. Taking the address of G or passing it as an argument adds
  // nothing.
  return count_if(G.uses(), [&G](const Use &U) { return callsDirectly(U, G); });
}

/// Once per module, with the whole Fortran program at link time: the one
/// function that takes enough local arrays of its callers, and its
/// single-block callers passing them on, are marked.
void markLocalArrayExposure(Module &M, const ZemyxInlineHookContext &Ctx) {
  // The conditions are checked after the caller has recorded that the analysis ran, so a refusal
  // here is final for this facts object.
  if (Ctx.Params.isPreLTO() || !isDTransInlineHeuristicsOn() || !Ctx.WPI || !Ctx.LibVHQAllowed ||
      !Ctx.WPI->isWholeProgramRead())
    return;
  Function *Qualified = nullptr;
  SmallVector<unsigned, 2> Positions;
  for (Function &G : M) {
    if (!isFortran(G) || G.isDeclaration() || G.isIntrinsic() ||
        G.arg_size() < InlineExposeLocalArraysMinArgs ||
        directCallSites(G) < InlineExposeLocalArraysMinCalls)
      continue;
    SmallVector<unsigned, 2> Collected;
    for (Argument &A : G.args()) {
      // Collection ends at the required number, so Positions holds the first qualifying
      // parameters, not necessarily all of them.
      if (Collected.size() == InlineExposeLocalArraysMinArrayArgs)
        break;
      if (isLocalArrayExposureCandidate(A))
        Collected.push_back(A.getArgNo());
    }
    if (Collected.size() < InlineExposeLocalArraysMinArrayArgs)
      continue;
    // A second qualifying function makes the choice ambiguous. Attributes are written after the
    // loop, so leaving here marks nothing in the module.
    if (Qualified)
      return;
    Qualified = &G;
    Positions = Collected;
  }
  if (!Qualified)
    return;
  Qualified->addFnAttr("prefer-expose-local-arrays");
  for (User *U : Qualified->users()) {
    auto *Call = dyn_cast<CallBase>(U);
    Function *Caller = Call ? Call->getCaller() : nullptr;
    if (!Caller || Caller->size() != 1 || Caller->hasFnAttribute("prefer-expose-local-arrays"))
      continue;
    // One of the recorded positions is enough, provided that the caller hands over one of its own
    // parameters there. The index check covers calls with fewer arguments than the function has
    // parameters.
    if (any_of(Positions, [&](unsigned Pos) {
          auto *A = Pos < Call->arg_size() ? dyn_cast<Argument>(Call->getArgOperand(Pos)) : nullptr;
          return A && A->getParent() == Caller;
        }))
      Caller->addFnAttr("prefer-expose-local-arrays");
  }
}

bool worthInliningExposesLocalArrays(Function &F, const ZemyxInlineHookContext &Ctx) {
  // The first call that reaches this rule pays for the scan of the whole module. Later calls just
  // read the attribute.
  if (!Ctx.Facts->RanArgAnalysis) {
    Ctx.Facts->RanArgAnalysis = true;
    markLocalArrayExposure(*F.getParent(), Ctx);
  }
  return F.hasFnAttribute("prefer-expose-local-arrays");
}

int certain(InlineReasonList &YesReasons, InlineReason Reason) {
  YesReasons.push_back(Reason);
  return InlineBonusAlways;
}

} // namespace

bool llvm::zemyxHasManyAssumedShapeArguments(Function &F, bool IsLTO) {
  // Counted at link time only, so the same function reports no before the link.
  if (!isFortran(F) || InlineAssumedShapeMinArgs == 0 || !IsLTO)
    return false;
  const unsigned Count = count_if(F.args(), [](const Argument &A) {
    return A.hasAttribute("assumed_shape");
  });
  return Count >= InlineAssumedShapeMinArgs;
}

int llvm::zemyxWorthInlining(CallBase &CB, const ZemyxInlineHookContext &Ctx,
                             InlineReasonList &YesReasons, bool IsCallerRecursive) {
  auto *F = dyn_cast<Function>(CB.getCalledOperand());
  // Indirect calls, calls through a different prototype and callees without a body get no bonus.
  // The rules below depend on this: they read F's blocks and relate its parameters to the call's
  // arguments.
  if (!F || F->getFunctionType() != CB.getFunctionType() || F->isDeclaration())
    return 0;
  const bool IsPreLTO = Ctx.Params.isPreLTO();
  const bool IsLTO = Ctx.Params.isLTO();
  const bool DTransLib = isDTransInlineHeuristicsOn() && Ctx.LibVHQAllowed;
  Module &M = *CB.getModule();

  if (DTransLib && !IsPreLTO) {
    // A call without a profile count fails the test below instead of being treated as cold, and
    // continues with the other rules.
    const uint64_t Threshold = profInstrumentThreshold(*Ctx.Facts, Ctx.PSI, &M);
    if (std::optional<uint64_t> Count = profInstrumentCount(Ctx.PSI, CB, true);
        Count && *Count >= Threshold)
      return certain(YesReasons, InlrHotProfile);
  }

  InlineReason DoubleReason = InlrDoubleLocalCall;
  // This rule comes early and may return the moderate bonus, which ends the search: a later rule
  // that would have made the call certain is then not asked. The order of the tests is therefore
  // part of the result, and also decides which rules get to write marks and facts.
  if (const int Bonus = worthDoubleCallSite(CB, *F, Ctx, DoubleReason)) {
    YesReasons.push_back(DoubleReason);
    return Bonus;
  }

  if (worthInliningForFusion(CB, *F, Ctx))
    return certain(YesReasons, InlrLoopFusion);
  if (worthInliningForDeepIfs(CB, *F, Ctx, IsCallerRecursive))
    return certain(YesReasons, InlrDeeplyNestedIfs);
  if (worthInliningForAddressComputations(CB, *F, Ctx))
    return certain(YesReasons, InlrAddressComputations);
  if (worthInliningForStackComputations(*F, Ctx))
    return certain(YesReasons, InlrStackComputations);
  // The set of queued callers is optional; a null pointer skips the rule.
  if (!IsPreLTO && DTransLib && Ctx.QueuedCallers && Ctx.QueuedCallers->contains(F))
    return certain(YesReasons, InlrDelayedCaller);
  // Attribute rules like this one hold at every stage, unlike their neighbours, which are limited
  // to after the link and need the DTrans heuristics and the library permission.
  if (F->hasFnAttribute("prefer-inline-rec-pro-clone"))
    return certain(YesReasons, InlrRecProClone);
  if (!IsPreLTO && DTransLib && preferPartialInlineHasExtractedRecursiveCall(*F, *Ctx.Facts))
    return certain(YesReasons, InlrExtractedRecursion);
  if (F->hasFnAttribute("prefer-partial-inline-inlined-clone"))
    return certain(YesReasons, InlrPreferPartialInline);
  if (!IsPreLTO && DTransLib && worthInliningFunctionPassedDummyArgs(CB, *F, *Ctx.Facts))
    return certain(YesReasons, InlrDummyArgs);
  if (!IsPreLTO && DTransLib && worthInliningForArrayStructArgs(CB, *F, *Ctx.Facts))
    return certain(YesReasons, InlrArrayStructArgs);

  // The rows are tried from top to bottom, so for a call with several marks the row order decides
  // which reason is reported. The bonus is the same for all of them.
  static const struct {
    const char *Kind;
    InlineReason Reason;
  } Preferences[] = {
      {"prefer-inline-tile-choice", InlrForTiling},
      {"prefer-inline-mrc-split", InlrRecursiveCallSplitting},
      {"prefer-inline-aggressive", InlrAggressive},
      {"prefer-inline-dtrans", InlrForDTrans},
  };
  for (const auto &Row : Preferences)
    if (hasAttr(CB, *F, Row.Kind))
      return certain(YesReasons, Row.Reason);

  if (worthInliningForSmallApp(CB, *F, Ctx))
    return certain(YesReasons, InlrSmallApp);
  if (worthInliningExposesLocalArrays(*F, Ctx))
    return certain(YesReasons, InlrExposesLocalArrays);
  if (worthInliningUnderTBBParallelFor(CB, *F, Ctx))
    return certain(YesReasons, InlrUnderTBBParallelFor);

  // The mark alone does not suffice: F must also be local to the module and have a single live use
  // left. If an earlier test fires, this one is not reached.
  if (IsLTO && hasAttr(CB, *F, "prefer-inline-scdynalloca") && F->hasLocalLinkage() &&
      F->hasOneLiveUse())
    return certain(YesReasons, InlrSingleLocalCall);

  // Placed last because its bonus is limited, not certain. Any stronger reason above has had its
  // chance before the call settles for this one.
  if (zemyxHasManyAssumedShapeArguments(*F, IsLTO)) {
    YesReasons.push_back(InlrAssumedShape);
    return -InlineAssumedShapeBonus;
  }
  return 0;
}

//===- ZemyxInlineRefusals.cpp - Reasons not to inline --------------------===//
//
// The refusal hook: an ordered series of tests for calls the system prefers
// to keep, because another transformation wants them intact, because their
// caller's decision should wait for link time, or because inlining them
// would spoil loop optimisation or feed runaway recursion. The first test
// that fires refuses the call with its reason.
//
//===----------------------------------------------------------------------===//

#include "InlineHeuristicsUtils.h"
#include "InliningLoopInfoCache.h"
#include "ZemyxInlineHooks.h"
#include "ZemyxInlineParams.h"
#include "analyses/IPCloningAnalysis.h"
#include "analyses/PartialInlineCandidates.h"

#include "llvm/ADT/SmallSet.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ProfileSummaryInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"

#include <set>

using namespace llvm;
using namespace llvm::InlineReportTypes;

// Decides whether a call should be kept, through zemyxWorthNotInlining, whose tests run in a fixed
// order and end at the first refusal. The helpers above it match narrow IR shapes in the caller or
// the callee, and refuse() turns a match into a reason code and a failed InlineResult. Verdicts
// about special functions of the module are kept in InlineModuleFacts, so an answer can depend on
// the call sites examined before it. Loop and dominator data come from the InliningLoopInfoCache,
// and many tests depend on the pre-LTO flag or the DTrans settings.
static cl::opt<unsigned>
    InlineForSwitchMinCases("inline-for-switch-min-cases", cl::init(11), cl::Hidden,
                            cl::desc("Min number of switch cases required to trigger heuristic"));

namespace {

// These reasons are made from plain numbers. The number is all that tells one from another in the
// reason list, so each must stay distinct.
constexpr InlineReason NinlrPreferCloning = InlineReason(85);
constexpr InlineReason NinlrPreferMultiversioning = InlineReason(87);
constexpr InlineReason NinlrPreferIPPredOpt = InlineReason(88);
constexpr InlineReason NinlrPreferSOAToAOS = InlineReason(89);
constexpr InlineReason NinlrStackComputations = InlineReason(90);
constexpr InlineReason NinlrSwitchComputations = InlineReason(91);
constexpr InlineReason NinlrDelayInlineDecisionLTO = InlineReason(92);
constexpr InlineReason NinlrPartialInlineOutlined = InlineReason(93);
constexpr InlineReason NinlrCalleeHasEH = InlineReason(94);
constexpr InlineReason NinlrDelayInlineDecision = InlineReason(100);

// The attribute counts whether it stands on the call site or on the callee.
bool hasAttr(const CallBase &CB, const Function &Callee, StringRef Kind) {
  return CB.getAttributes().hasFnAttr(Kind) || Callee.hasFnAttribute(Kind);
}

// Gives null at the end of the block, which isAndWithSeven accepts.
const Instruction *nextNonDebug(const Instruction *I) {
  for (I = I->getNextNode(); I && isa<DbgInfoIntrinsic>(I); I = I->getNextNode())
    ;
  return I;
}

bool isAndWithSeven(const Instruction *I) {
  if (!I || I->getOpcode() != Instruction::And)
    return false;
  // The constant may be either operand. The width is tested before getZExtValue() is called, so a
  // constant too wide for 64 bits is not read.
  return any_of(I->operands(), [](const Value *Op) {
    const auto *C = dyn_cast<ConstantInt>(Op);
    return C && C->getBitWidth() == 32 && C->getZExtValue() == 7;
  });
}

/// Two consecutive `and`s with the 32-bit constant 7.
bool hasConsecutiveAndsWithSeven(const Function &F) {
  for (const Instruction &I : instructions(F)) {
    if (isa<DbgInfoIntrinsic>(I) || !isAndWithSeven(&I))
      continue;
    // The search for the second `and` stays inside the block, so a pair split across two blocks
    // does not match. Debug intrinsics between the two do not break the pair.
    if (isAndWithSeven(nextNonDebug(&I)))
      return true;
  }
  return false;
}

// Removes one cast, either an instruction or a constant expression. With two nested casts the
// inner one is left in place.
Value *stripBitCasts(Value *V) {
  if (auto *BC = dyn_cast<BitCastInst>(V))
    return BC->getOperand(0);
  if (auto *CE = dyn_cast<ConstantExpr>(V); CE && CE->getOpcode() == Instruction::BitCast)
    return CE->getOperand(0);
  return V;
}

/// The block pattern of a key stack-computation function: a global bumped
/// by arithmetic on itself, then a pointer global reallocated to a size
/// computed from it, and nothing else stored.
bool isStackComputationBlock(BasicBlock &BB) {
  // Gathers the stores and gives up at the third, so a match has exactly two, taken in block
  // order.
  SmallVector<StoreInst *, 3> Stores;
  for (Instruction &I : BB)
    if (auto *SI = dyn_cast<StoreInst>(&I)) {
      Stores.push_back(SI);
      if (Stores.size() > 2)
        return false;
    }
  if (Stores.size() != 2)
    return false;
  // The first store updates a global from itself, as in `n = n + 10`: tracing the stored value
  // back must lead to the same global it is written to.
  StoreInst *First = Stores[0];
  auto *G = dyn_cast<GlobalValue>(First->getPointerOperand());
  if (!G || traceBack(First->getValueOperand(), 3) != G)
    return false;
  StoreInst *Second = Stores[1];
  auto *P = dyn_cast<GlobalValue>(stripBitCasts(Second->getPointerOperand()));
  if (!P)
    return false;
  // The second store writes the result of a direct two-argument call to P, as in `p = realloc(p,
  // (long)n << 3)`. The first argument must be the old value loaded from the same P.
  auto *Call = dyn_cast<CallInst>(stripBitCasts(Second->getValueOperand()));
  if (!Call || !Call->getCalledFunction() || Call->arg_size() != 2)
    return false;
  auto *Load = dyn_cast<LoadInst>(stripBitCasts(Call->getArgOperand(0)));
  if (!Load || stripBitCasts(Load->getPointerOperand()) != P)
    return false;
  // The size must be a left shift by a constant. One sign extension is looked through, so in the
  // example the shifted value comes down to `n + 10`.
  auto *Shl = dyn_cast<BinaryOperator>(Call->getArgOperand(1));
  if (!Shl || Shl->getOpcode() != Instruction::Shl || !isa<ConstantInt>(Shl->getOperand(1)))
    return false;
  Value *Shifted = Shl->getOperand(0);
  if (auto *SExt = dyn_cast<SExtInst>(Shifted))
    Shifted = SExt->getOperand(0);
  // Must be the very value the first store wrote, not a fresh load of the global; this ties the
  // new size to the updated counter.
  if (Shifted != First->getValueOperand())
    return false;
  return callsRealloc(Call->getCalledFunction());
}

// Chooses at most one function per InlineModuleFacts. The options and TLI are tested before the
// facts, so a function is not recorded as failed merely because the heuristic was off.
bool preferNotToInlineForStackComputations(Function *F, TargetLibraryInfo *TLI,
                                           bool LibVHQAllowed, InlineModuleFacts &Facts) {
  if (!F || !TLI || !isDTransInlineHeuristicsOn() || !LibVHQAllowed)
    return false;
  // Once a function is chosen the block pattern is not matched again; any other function gets
  // false.
  if (Facts.StackWorthyFunction)
    return Facts.StackWorthyFunction == F;
  if (Facts.StackTestedFail.count(F))
    return false;
  // A size of one block also proves that F has a body, which getEntryBlock() needs.
  if (F->arg_empty() && F->size() == 1 && isStackComputationBlock(F->getEntryBlock())) {
    Facts.StackWorthyFunction = F;
    return true;
  }
  Facts.StackTestedFail.insert(F);
  return false;
}

/// G returns the result of an indirect call from every returning block.
bool returnsIndirectCallResult(const Function &G) {
  if (G.isDeclaration() || G.size() > 3)
    return false;
  bool SeenReturn = false;
  for (const BasicBlock &BB : G) {
    const auto *Ret = dyn_cast<ReturnInst>(BB.getTerminator());
    if (!Ret)
      continue;
    // A `ret void` has a null return value, and it fails here just like a returned value that is
    // not an indirect call.
    const auto *Call = dyn_cast_or_null<CallBase>(Ret->getReturnValue());
    if (!Call || !Call->isIndirectCall())
      return false;
    SeenReturn = true;
  }
  // False when no block returns, for example when the function ends in `unreachable`.
  return SeenReturn;
}

// Looks through a single GEP with all-zero indices, which leaves the address unchanged; a GEP on
// top of another GEP fails.
bool isParamOrZeroGEPOfParam(const Value *V, const Function &F) {
  if (const auto *GEP = dyn_cast<GetElementPtrInst>(V)) {
    if (!GEP->hasAllZeroIndices())
      return false;
    V = GEP->getPointerOperand();
  }
  const auto *A = dyn_cast<Argument>(V);
  return A && A->getParent() == &F;
}

// Matches a function of at most three parameters whose entry block ends in a switch on the result
// of a direct call, where that callee itself returns an indirect call's result. The arms must meet
// in one block that returns.
bool isKeySwitchFunction(Function &F, InliningLoopInfoCache &ILIC) {
  if (F.isDeclaration() || F.arg_size() > 3)
    return false;
  BasicBlock &Entry = F.getEntryBlock();
  auto *Switch = dyn_cast<SwitchInst>(Entry.getTerminator());
  // The default destination is not among the counted cases: with the option at 11, ten cases plus
  // a default are rejected and eleven are accepted.
  if (!Switch || Switch->getNumCases() < InlineForSwitchMinCases)
    return false;
  auto *Call = dyn_cast<CallInst>(Switch->getCondition());
  Function *G = Call ? Call->getCalledFunction() : nullptr;
  if (!G || !returnsIndirectCallResult(*G))
    return false;
  if (!all_of(Call->args(), [&F](const Use &A) { return isParamOrZeroGEPOfParam(A.get(), F); }))
    return false;
  DominatorTree *DT = ILIC.getDT(&F);
  const DomTreeNode *Root = DT->getNode(&Entry);
  unsigned Joins = 0;
  bool JoinReturns = false;
  for (const DomTreeNode *Child : Root->children()) {
    BasicBlock *BB = Child->getBlock();
    // Entry's children in the dominator tree are the switch arms and the blocks where arms meet.
    // An arm has the entry as its one predecessor edge; everything else counts as a join. Two
    // cases that go to the same block give it two edges, so that block is a join too.
    const bool Join = !BB->hasNPredecessors(1) || BB->getSinglePredecessor() != &Entry;
    if (!Join)
      continue;
    ++Joins;
    // Overwritten for each join, which is harmless because the test below demands exactly one.
    JoinReturns = isa<ReturnInst>(BB->getTerminator());
  }
  if (Joins != 1 || !JoinReturns)
    return false;
  return none_of(instructions(F), [](const Instruction &I) { return isa<InvokeInst>(I); });
}

// Accepts one caller per InlineModuleFacts, the first that matches. Others are put in the failed
// set, so the shape test and its dominator tree are not repeated for them.
bool preferNotToInlineForSwitchComputations(Function &Caller, InliningLoopInfoCache &ILIC,
                                            InlineModuleFacts &Facts) {
  if (Facts.SwitchWorthyFunction == &Caller)
    return true;
  if (!Facts.SwitchWorthyFunction && !Facts.SwitchTestedFail.count(&Caller) &&
      isKeySwitchFunction(Caller, ILIC)) {
    Facts.SwitchWorthyFunction = &Caller;
    return true;
  }
  Facts.SwitchTestedFail.insert(&Caller);
  return false;
}

/// A small caller that only tests a field reached from a parameter and
/// returns or branches on.
bool isSmallGuardedFunction(Function &F, bool IsPreLTO) {
  if (F.isDeclaration())
    return true;
  // The entry must amount to `if (p->field > 0)` with p a parameter. That is typically a GEP, a
  // load, a compare and a branch, four instructions against the limit of five.
  BasicBlock &Entry = F.getEntryBlock();
  if (Entry.size() > 5)
    return false;
  auto *Branch = dyn_cast<BranchInst>(Entry.getTerminator());
  if (!Branch || !Branch->isConditional())
    return false;
  auto *Cmp = dyn_cast<ICmpInst>(Branch->getCondition());
  if (!Cmp || Cmp->getPredicate() != CmpInst::ICMP_SGT)
    return false;
  const auto *Zero = dyn_cast<ConstantInt>(Cmp->getOperand(1));
  if (!Zero || !Zero->isZero())
    return false;
  auto *Load = dyn_cast<LoadInst>(Cmp->getOperand(0));
  auto *GEP = Load ? dyn_cast<GetElementPtrInst>(Load->getPointerOperand()) : nullptr;
  const auto *Base = GEP ? dyn_cast<Argument>(GEP->getPointerOperand()) : nullptr;
  if (!Base || Base->getParent() != &F)
    return false;
  // Before link time two more blocks are allowed, which leaves room for the branch on the
  // whole-program intrinsic accepted below.
  const unsigned Limit = IsPreLTO ? 5 : 3;
  if (F.size() > Limit)
    return false;
  for (BasicBlock &BB : F) {
    if (&BB == &Entry)
      continue;
    const Instruction *T = BB.getTerminator();
    if (const auto *Ret = dyn_cast_or_null<ReturnInst>(T)) {
      // A returning block must return a value and may hold one instruction beside the return.
      if (!Ret->getReturnValue() || BB.size() > 2)
        return false;
      continue;
    }
    const auto *Br = dyn_cast_or_null<BranchInst>(T);
    if (!Br)
      return false;
    // Blocks that branch unconditionally are accepted whatever their size, so the call under
    // decision may sit in one of them.
    if (Br->isUnconditional())
      continue;
    const auto *Cond = dyn_cast<IntrinsicInst>(Br->getCondition());
    if (!IsPreLTO || !Cond || !Cond->getCalledFunction() ||
        Cond->getCalledFunction()->getName() != "llvm.zemyx.wholeprogramsafe")
      return false;
  }
  return true;
}

/// The field index of a store address: a three-operand GEP over a structure
/// with a constant last index, based on `Base` directly or through one
/// two-operand structure GEP.
std::optional<uint64_t> fieldIndex(Value *Address, const Argument *Base) {
  auto *GEP = dyn_cast<GetElementPtrInst>(stripBitCasts(Address));
  // Three operands are the pointer and two indices. For `gep S, (gep S, %a, %i), 0, 4` the result
  // is 4: the inner GEP is peeled off to reach %a. The element index %i is not examined, so equal
  // results mean the same field, not the same address.
  if (!GEP || GEP->getNumOperands() != 3 || !GEP->getSourceElementType()->isStructTy())
    return std::nullopt;
  const auto *Index = dyn_cast<ConstantInt>(GEP->getOperand(2));
  if (!Index)
    return std::nullopt;
  Value *Ptr = GEP->getPointerOperand();
  if (auto *Outer = dyn_cast<GetElementPtrInst>(Ptr);
      Outer && Outer->getNumOperands() == 2 && Outer->getSourceElementType()->isStructTy())
    Ptr = Outer->getPointerOperand();
  if (Ptr != Base)
    return std::nullopt;
  return Index->getZExtValue();
}

/// The callee copies more than five fields of its first parameter's
/// structure inside its loop, from a call in a doubly nested loop.
bool preferToDelayInlineForCopyArrElems(CallBase &CB, Function &Callee,
                                        InliningLoopInfoCache &ILIC) {
  // The callee needs at least seven parameters.
  if (Callee.isDeclaration() || Callee.arg_size() <= 6)
    return false;
  Argument *First = Callee.getArg(0);
  if (First->use_empty())
    return false;
  // Every use of the first parameter must be a GEP from it over a structure of seven or more
  // fields. One other use, such as passing it on to a call, rejects the callee.
  for (const User *U : First->users()) {
    const auto *GEP = dyn_cast<GetElementPtrInst>(U);
    const auto *STy =
        GEP && GEP->getPointerOperand() == First
            ? dyn_cast<StructType>(GEP->getSourceElementType())
            : nullptr;
    if (!STy || STy->getNumElements() < 7)
      return false;
  }
  LoopInfo *CalleeLI = ILIC.getLI(&Callee);
  // Exactly one top-level loop is accepted; loops nested inside it are not counted.
  if (std::distance(CalleeLI->begin(), CalleeLI->end()) != 1)
    return false;
  if (ILIC.getLI(CB.getCaller())->getLoopDepth(CB.getParent()) < 2)
    return false;
  std::set<uint64_t> Copied;
  for (Instruction &I : instructions(Callee)) {
    if (isa<DbgInfoIntrinsic>(I))
      continue;
    // Each store has to write a field of the first parameter; a store to anywhere else rejects the
    // callee.
    if (auto *SI = dyn_cast<StoreInst>(&I)) {
      if (std::optional<uint64_t> Field = fieldIndex(SI->getPointerOperand(), First)) {
        Value *Stored = SI->getValueOperand();
        if (isa<BitCastInst, TruncInst>(Stored))
          Stored = cast<Instruction>(Stored)->getOperand(0);
        // Storing a parameter into a field is tolerated but does not count as a copy.
        if (isa<Argument>(Stored))
          continue;
        auto *Load = dyn_cast<LoadInst>(Stored);
        // A copy loads from a field of the same parameter, sits in a loop and writes a field not
        // yet in the set. A second copy into one field makes insert() report false, and the callee
        // is rejected.
        if (Load && fieldIndex(Load->getPointerOperand(), First) &&
            CalleeLI->getLoopFor(SI->getParent()) && Copied.insert(*Field).second)
          continue;
      }
      return false;
    }
    // Other writers, including calls that may write memory, reject the callee, so the stores
    // checked above are its sole writes.
    if (I.mayWriteToMemory())
      return false;
  }
  return Copied.size() > 5;
}

// Message should be a string literal, because InlineResult keeps the pointer and not a copy of the
// text.
std::optional<InlineResult> refuse(InlineReasonList &NoReasons, InlineReason Reason,
                                   const char *Message = "not profitable") {
  NoReasons.push_back(Reason);
  return InlineResult::failure(Message);
}

} // namespace

// For an indirect call getCalledFunction() is null, and the call site's own attribute alone
// decides.
bool llvm::preferInlineDtrans(CallBase &CB) {
  if (CB.getAttributes().hasFnAttr("prefer-inline-dtrans"))
    return true;
  const Function *Callee = CB.getCalledFunction();
  return Callee && Callee->hasFnAttribute("prefer-inline-dtrans");
}

// An empty result means no objection. Past the first test Ctx.Facts and Ctx.ILIC are dereferenced
// unconditionally, so both must be set whenever "inline-for-kelto" is on.
std::optional<InlineResult> llvm::zemyxWorthNotInlining(CallBase &CB,
                                                        const ZemyxInlineHookContext &Ctx,
                                                        InlineReasonList &NoReasons) {
  // The tests below need a known callee, so indirect calls and calls whose type differs from the
  // function's are left without an opinion.
  auto *Callee = dyn_cast<Function>(CB.getCalledOperand());
  if (!Callee || Callee->getFunctionType() != CB.getFunctionType() || !isInlineForKeltoOn())
    return std::nullopt;
  Function &Caller = *CB.getCaller();
  const bool IsPreLTO = Ctx.Params.isPreLTO();
  const bool DTrans = isDTransInlineHeuristicsOn();
  const bool DTransLib = DTrans && Ctx.LibVHQAllowed;
  InlineModuleFacts &Facts = *Ctx.Facts;
  InliningLoopInfoCache &ILIC = *Ctx.ILIC;

  // A call that an instrumentation profile never saw run.
  if (std::optional<uint64_t> Count = profInstrumentCount(Ctx.PSI, CB, Ctx.LibVHQAllowed);
      Count && *Count == 0) {
    if (!Callee->hasLinkOnceODRLinkage())
      return refuse(NoReasons, NinlrColdProfile);
    // A link-once-ODR callee is not refused for being cold. The reason stays in the list while the
    // tests go on, so NoReasons can be non-empty although no refusal follows, or can hold two
    // entries when one does.
    NoReasons.push_back(NinlrColdProfile);
  }

  if (IsPreLTO && !Callee->isDeclaration() &&
      llvm_cloning_analysis::isCallCandidateForSpecialization(CB, ILIC.getLI(Callee)))
    return refuse(NoReasons, NinlrPreferCloning);

  if (!IsPreLTO && DTransLib && Ctx.AdvancedOpt2 && !Callee->isDeclaration()) {
    if (Facts.MultiversioningCallees.count(Callee))
      return refuse(NoReasons, NinlrPreferMultiversioning);
    if (isLeafFunction(*Callee) && hasConsecutiveAndsWithSeven(*Callee) &&
        checkLoopUBMatchArgInF(ILIC, Callee, 2)) {
      // Remembering the callee refuses its later calls at the lookup above, without matching it
      // again. Callees that fail are not remembered and are tested at each call.
      Facts.MultiversioningCallees.insert(Callee);
      return refuse(NoReasons, NinlrPreferMultiversioning);
    }
  }

  if (hasAttr(CB, *Callee, "ippredopt-callsite"))
    return refuse(NoReasons, NinlrPreferIPPredOpt);

  if (IsPreLTO && DTransLib && hasAttr(CB, *Callee, "noinline-dtrans"))
    return refuse(NoReasons, NinlrPreferSOAToAOS);

  // Testing both ends keeps calls to the chosen function as well as the calls inside it, such as
  // its reallocation. The caller is tested first and can thereby become the chosen function.
  if (preferNotToInlineForStackComputations(&Caller, Ctx.TLI, Ctx.LibVHQAllowed, Facts) ||
      preferNotToInlineForStackComputations(Callee, Ctx.TLI, Ctx.LibVHQAllowed, Facts))
    return refuse(NoReasons, NinlrStackComputations);

  if (DTransLib && preferNotToInlineForSwitchComputations(Caller, ILIC, Facts))
    return refuse(NoReasons, NinlrSwitchComputations);

  if (Callee->hasFnAttribute("prefer-noinline-rec-pro-clone"))
    return refuse(NoReasons, NinlrRecursive, "recursive");

  // Delayed decisions: a small guarded caller waits for link time, where it
  // joins the queue of delayed callers.
  bool TryFieldCopies = IsPreLTO;
  if (DTransLib) {
    // The caller's shape decides here, so all its calls that reach this point are held back.
    // Before link time the refusal just defers them; afterwards the caller is also queued, if the
    // inliner supplied a queue.
    if (isSmallGuardedFunction(Caller, IsPreLTO)) {
      if (IsPreLTO)
        return refuse(NoReasons, NinlrDelayInlineDecisionLTO);
      if (Ctx.QueuedCallers)
        Ctx.QueuedCallers->insert(&Caller);
      return refuse(NoReasons, NinlrDelayInlineDecision);
    }
    if (IsPreLTO && Callee->hasFnAttribute("is-round-helper"))
      return refuse(NoReasons, NinlrDelayInlineDecisionLTO);
  }
  if (TryFieldCopies && DTransLib && preferToDelayInlineForCopyArrElems(CB, *Callee, ILIC))
    return refuse(NoReasons, NinlrDelayInlineDecisionLTO);

  if (Callee->hasFnAttribute("prefer-partial-inline-outlined-func"))
    return refuse(NoReasons, NinlrPartialInlineOutlined);

  if (IsPreLTO && DTransLib) {
    std::function<LoopInfo &(Function &)> GetLI = [&ILIC](Function &F) -> LoopInfo & {
      return *ILIC.getLI(&F);
    };
    if (isZemyxPartialInlineCandidate(Callee, GetLI, true))
      return refuse(NoReasons, NinlrDelayInlineDecisionLTO);
  }

  // preferInlineDtrans lifts this refusal alone and none of those before it. A `nounwind` callee
  // also passes, whatever its body holds.
  if (DTransLib && !preferInlineDtrans(CB) && !Callee->hasFnAttribute(Attribute::NoUnwind) &&
      isInNonEHLoop(CB, ILIC) && hasLoopOptInhibitingEHInstOutsideLoop(Callee, ILIC))
    return refuse(NoReasons, NinlrCalleeHasEH);

  // Covers direct self-recursion; a cycle through another function is not recognised by this
  // comparison.
  if (Callee == &Caller && Caller.hasFnAttribute("no-more-recursive-inlining"))
    return refuse(NoReasons, NinlrRecursive, "recursive");

  return std::nullopt;
}

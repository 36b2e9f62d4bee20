//===- InlineHeuristicsUtils.h - Predicates the inlining rules share -*- C++ -*-===//
//
// Structural questions the inlining rules ask about callers and callees:
// the huge-function test that withholds the last-call bonus, loop shapes,
// call-site counts, profile counts and small code-shape tests. Every
// predicate answers false (or 0, or null) when the shape does not match.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_IPO_INLINE_HEURISTICS_INLINEHEURISTICSUTILS_H
#define ZEMYX_IPO_INLINE_HEURISTICS_INLINEHEURISTICSUTILS_H

#include "inline_report/InlineReportTypes.h"

#include "DopeVectorTypeInfo.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <optional>

namespace llvm {

class Argument;
class CallBase;
class DominatorTree;
class Function;
class GlobalValue;
class ICmpInst;
class Instruction;
class InliningLoopInfoCache;
class Loop;
class LoopInfo;
class Module;
class ProfileSummaryInfo;
class Value;

/// Answers computed once for the module being compiled.
struct InlineModuleFacts {
  std::optional<bool> SmallApp;
  std::optional<uint64_t> ProfInstrumentThreshold;

  // The refusal heuristics' memory.
  /// Callees that prefer multiversioning to inlining.
  SmallPtrSet<Function *, 4> MultiversioningCallees;
  /// The key stack-computation function, and the functions tested without
  /// success.
  Function *StackWorthyFunction = nullptr;
  SmallPtrSet<Function *, 32> StackTestedFail;
  /// The key switch-computation caller, and the callers tested without
  /// success.
  Function *SwitchWorthyFunction = nullptr;
  SmallPtrSet<Function *, 32> SwitchTestedFail;

  // The dynamic-alloca budget.
  /// Allocas admitted under the budget while the current call is analysed.
  unsigned DynamicAllocaCount = 0;
  /// Allocas admitted into each caller by accepted inlining decisions.
  DenseMap<Function *, unsigned> DynamicAllocaCountMap;
  /// Callees found to have, or not to have, enough descriptor arguments for
  /// their allocas to be hoisted after inlining.
  SmallPtrSet<Function *, 16> MatchFunctionCache;
  SmallPtrSet<Function *, 16> NoMatchFunctionCache;
  /// The module's array-descriptor table, read when the first call is
  /// analysed: the front end writes it once, and inlining does not change it.
  std::optional<DopeVectorTypeInfo> DopeVectors;

  // The bonus heuristics' memory.
  /// The Fortran callee the double-call test fired for; it runs once.
  Function *DoubleCallWorthyCallee = nullptr;
  /// The stack-growth helper, and the functions tested without success.
  Function *BonusStackWorthyFunction = nullptr;
  SmallPtrSet<Function *, 32> BonusStackTestedFail;
  /// Extracted recursion: the module scan ran; an outlined function was
  /// seen; the functions on an outlined-function cycle.
  bool ScannedExtractedRecursion = false;
  bool SawPreferPartialInlineOutlinedFunc = false;
  SmallPtrSet<Function *, 4> ExtractedRecursionCandidates;
  /// Callees whose call sites pass runs of identical arguments.
  SmallPtrSet<Function *, 4> DummyArgsTestedPass;
  /// Calls granted the small application's budget.
  SmallPtrSet<CallBase *, 16> QualifiedCallBases;
  /// The parallel-loop scan ran, and found parallel-loop bodies.
  bool MarkedTBBParallelFor = false;
  bool DoesHaveTBBParallelFor = false;
  /// Structure-of-arrays arguments: the module scan ran; the callee found.
  bool ScannedArrayStructArgs = false;
  Function *ArrayStructWorthyCallee = nullptr;
  /// The local-array scan was attempted.
  bool RanArgAnalysis = false;
};

/// A call of "llvm.zemyx.subscript" or "llvm.zemyx.subscript.nonexact"
/// (type suffixes allowed): an array access of a front end.
bool isSubscriptCall(const Value *V);

/// F is too big for the last-call bonus. `LibVHQAllowed` is the build's
/// target setting.
bool isHugeFunction(Function *F, InliningLoopInfoCache *ILIC, bool LibVHQAllowed, bool IsPreLTO,
                    bool IsLTO, bool SYCLHost, bool SYCLOptimizationMode);

/// M has at most N defined functions; answered once per module.
bool IsSmallApp(InlineModuleFacts &Facts, Module *M, unsigned N);

/// The count of CB's "zemyx-profx" metadata, when profile counts may be used.
std::optional<uint64_t> profInstrumentCount(ProfileSummaryInfo *PSI, CallBase &CB, bool Enabled);
/// The count from which a call counts as hot; answered once per module.
uint64_t profInstrumentThreshold(InlineModuleFacts &Facts, ProfileSummaryInfo *PSI, Module *M);

/// The deepest loop nest (1 for an outermost loop); 0 without loops.
unsigned maxLoopDepth(LoopInfo *LI);
/// The comparison of L's single exiting conditional branch, or null.
ICmpInst *getLoopBottomTest(Loop *L);
/// L counts its canonical induction variable from 0 to 4.
bool isConstantTripCount(Loop *L);

/// L's exit test (or that of a subloop) bounds an innermost loop of a nest
/// by a parameter every call of F passes as a constant, and the parent
/// loop's test does the same (`boundConstArg`).
bool hasConstTripCountArg(Function *F, Loop *L);
/// L's exit test compares a parameter that every call of F passes as a
/// constant.
bool boundConstArg(Function *F, Loop *L);

/// The sum of the predecessor counts of F's blocks.
unsigned totalBasicBlockPredCount(Function &F);
/// CB's callee is called exactly twice from CB's caller; the two calls go to
/// `First` and `Second`.
bool hasTwoCallSitesInSameCaller(CallBase &CB, CallBase **First, CallBase **Second);
/// The largest number of conditional branches on a dominator-tree path from
/// the root.
unsigned deepestIfInDomTree(DominatorTree *DT);
/// The global whose load V computes from through at least N (at most three)
/// binary operators with a constant operand; null otherwise.
GlobalValue *traceBack(Value *V, unsigned N);
/// F reallocates memory.
bool callsRealloc(Function *F);
/// F calls nothing but intrinsics and has no invoke.
bool isLeafFunction(const Function &F);

/// V is computed from a parameter (through arithmetic, casts, selects and
/// phis not in `Visited`).
bool checkVToArg(Value *V, SmallPtrSetImpl<Value *> &Visited);
/// L's bottom test counts up to a bound computed from a parameter.
bool checkLoop(Loop *L);
/// F has loops and exactly Count of them (all depths) pass `checkLoop`.
bool checkLoopUBMatchArgInF(InliningLoopInfoCache &ILIC, Function *F, unsigned Count);
/// I lies in a loop with no exception-handling instruction in it.
bool isInNonEHLoop(Instruction &I, InliningLoopInfoCache &ILIC);
/// Some block of F outside every loop holds an exception-handling
/// instruction.
bool hasLoopOptInhibitingEHInstOutsideLoop(Function *F, InliningLoopInfoCache &ILIC);

/// A points to a structure whose fields are arrays of one length of
/// integers or floating-point values.
bool isSpecialArrayStructArg(Argument &A);
/// A is an array of enough dimensions that a local array of some caller up
/// the call chain is passed for.
bool isLocalArrayExposureCandidate(Argument &A);
/// The smallest number of subscript levels through which A is read or
/// written; 0 when it never is, or it escapes.
unsigned ArrayDimCount(Argument &A);

/// F is Fortran, at link time, with enough "assumed_shape" parameters.
bool zemyxHasManyAssumedShapeArguments(Function &F, bool IsLTO);

/// A conditional branch on a comparison of a global's load with a constant.
bool forgivableCondition(const Instruction *I);
/// The call's callee is a single block ending in unreachable (only with the
/// data-layout heuristics and `LibVHQAllowed`).
bool zemyxCallTerminatesUnreachable(CallBase &CB, bool LibVHQAllowed);
/// Before link-time optimisation: a callee with two or more calls that calls
/// a declaration called only from it.
bool zemyxNotHotCallee(Function &Callee, bool IsPreLTO);
/// True when some instruction of Callee calls Caller directly.
bool calleeCallsCaller(const Function &Callee, const Function &Caller);
/// The cost a caller that absorbs a callee calling it back pays: "Callee has
/// a call to caller" goes to `NoReasons` when the caller stays small enough
/// to be inlined itself.
void adjustCostForCallToCaller(Function *Caller, int &Cost, int &StaticBonusApplied,
                               SmallVectorImpl<InlineReportTypes::InlineReason> &NoReasons);

} // namespace llvm

#endif // ZEMYX_IPO_INLINE_HEURISTICS_INLINEHEURISTICSUTILS_H

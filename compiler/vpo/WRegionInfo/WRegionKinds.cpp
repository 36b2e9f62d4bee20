//===- WRegionKinds.cpp - The 41 region kinds -----------------------------===//

#include "WRegionInfo/WRegionKinds.h"

#include "Utils/VPOAnalysisUtils.h"
#include "WRegionInfo/WRegionPrintUtils.h"
#include "WRegionInfo/WRegionUtils.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/ErrorHandling.h"
#include "llvm/Support/FormattedStream.h"

using namespace llvm;
using namespace llvm::vpo;

// Read only in `mapLoopTeams`. When set, a teams-level loop that contains a parallel or generic
// loop maps to distribute before trip count or inner reductions are looked at.
static cl::opt<bool> LoopSchemeIgnoreInnerReduction(
    "vpo-paropt-omp-loop-scheme-ignore-inner-reduction", cl::init(false), cl::Hidden,
    cl::desc("Scheme to map nested OMP LOOP constructs is not affected by presence/absence "
             "of REDUCTION clause in inner LOOP constructs."));

// The comparison is strict: with the default, a constant trip count of 15 is low and 16 is not. A
// trip count that is not a known constant never counts as low.
static cl::opt<unsigned> LoopSchemeLowTripCountThreshold(
    "vpo-paropt-omp-loop-scheme-low-tripcount-threshold", cl::init(16), cl::Hidden,
    cl::desc("Scheme to map OMP LOOP constructs can make decisions based on whether a loop "
             "has low tripcount, which is defined as having a tripcount below this threshold."));

// A null pointer and a value known only at run time both give false, so callers can pass an absent
// clause expression without a test of their own.
bool vpo::isConstantIntOne(const Value *V) {
  const auto *C = dyn_cast_or_null<ConstantInt>(V);
  return C && C->isOne();
}

using K = WRegionNode;

//===----------------------------------------------------------------------===//
// Construction
//===----------------------------------------------------------------------===//

#define IR_KIND(CLASS)                                                         \
  CLASS::CLASS(BasicBlock *BB) : CLASS##Members(K::WRN_KIND_##CLASS, BB) {}
// The loop information is assigned in the body because `WRNLI` belongs to the generated members
// class, and a constructor's initialiser list can name only its own members and direct bases.
#define IR_LOOP_KIND(CLASS)                                                    \
  CLASS::CLASS(BasicBlock *BB, LoopInfo *LI) : CLASS##Members(K::WRN_KIND_##CLASS, BB) { \
    WRNLI = WRNLoopInfo(LI);                                                   \
  }
// IR_KIND serves regions built from a block alone, IR_LOOP_KIND those that also need the
// function's loop information. The constructors that follow the two #undef lines are written out
// by hand.
IR_KIND(WRNParallelNode)
IR_LOOP_KIND(WRNParallelLoopNode)
IR_LOOP_KIND(WRNParallelSectionsNode)
IR_LOOP_KIND(WRNParallelWorkshareNode)
IR_KIND(WRNTeamsNode)
IR_LOOP_KIND(WRNDistributeParLoopNode)
IR_KIND(WRNTargetNode)
IR_KIND(WRNTargetDataNode)
IR_KIND(WRNTargetEnterDataNode)
IR_KIND(WRNTargetExitDataNode)
IR_KIND(WRNTargetUpdateNode)
IR_KIND(WRNTargetVariantNode)
IR_KIND(WRNDispatchNode)
IR_KIND(WRNTaskNode)
IR_LOOP_KIND(WRNGenericLoopNode)
IR_LOOP_KIND(WRNWksLoopNode)
IR_LOOP_KIND(WRNSectionsNode)
IR_LOOP_KIND(WRNWorkshareNode)
IR_LOOP_KIND(WRNDistributeNode)
IR_LOOP_KIND(WRNInterchangeNode)
IR_LOOP_KIND(WRNTileNode)
IR_LOOP_KIND(WRNUnrollNode)
IR_LOOP_KIND(WRNStripeNode)
IR_KIND(WRNAtomicNode)
IR_KIND(WRNBarrierNode)
IR_KIND(WRNCriticalNode)
IR_KIND(WRNFlushNode)
IR_KIND(WRNPrefetchNode)
IR_KIND(WRNOrderedNode)
IR_KIND(WRNMaskedNode)
IR_KIND(WRNSingleNode)
IR_KIND(WRNTaskgroupNode)
IR_KIND(WRNTaskwaitNode)
IR_KIND(WRNTaskyieldNode)
IR_KIND(WRNInteropNode)
IR_KIND(WRNScopeNode)
IR_KIND(WRNGuardMemMotionNode)
IR_KIND(WRNScanNode)
#undef IR_KIND
#undef IR_LOOP_KIND

WRNParallelLoopNode::WRNParallelLoopNode(loopopt::HLNode *Entry)
    : WRNParallelLoopNodeMembers(K::WRN_KIND_WRNParallelLoopNode) {
  // This form has no entry block and keeps the default loop information, which holds a null
  // `LoopInfo`; the entry is the loop optimiser's node.
  EntryHLNode = Entry;
}

// The kind id travels through the task's protected constructor, so the node reports itself as a
// taskloop. On the way both generated constructors add their attributes, which leaves the node
// with the task's bits and its own.
WRNTaskloopNode::WRNTaskloopNode(BasicBlock *BB, LoopInfo *LI)
    : WRNTaskloopNodeMembers(K::WRN_KIND_WRNTaskloopNode, BB) {
  WRNLI = WRNLoopInfo(LI);
}

WRNVecLoopNode::WRNVecLoopNode(BasicBlock *BB, LoopInfo *LI, bool AutoVec)
    : WRNVecLoopNodeMembers(K::WRN_KIND_WRNVecLoopNode, BB) {
  WRNLI = WRNLoopInfo(LI);
  // Set in both constructors, so the flag is known whichever form the loop is built from.
  IsAutoVec = AutoVec;
}

WRNVecLoopNode::WRNVecLoopNode(loopopt::HLNode *Entry, bool AutoVec)
    : WRNVecLoopNodeMembers(K::WRN_KIND_WRNVecLoopNode) {
  // As in the other loop optimiser form, no block is passed on and `WRNLI` stays at its default.
  EntryHLNode = Entry;
  IsAutoVec = AutoVec;
}

// `IsCancellationPoint` is a member of this class and not of the generated one, so it can be
// initialised in the list.
WRNCancelNode::WRNCancelNode(BasicBlock *BB, bool IsCancellationPoint)
    : WRNCancelNodeMembers(K::WRN_KIND_WRNCancelNode, BB),
      IsCancellationPoint(IsCancellationPoint) {}

WRNGuardMemMotionNode::WRNGuardMemMotionNode(loopopt::HLNode *Entry)
    : WRNGuardMemMotionNodeMembers(K::WRN_KIND_WRNGuardMemMotionNode) {
  EntryHLNode = Entry;
}

// The taskloop inherits this method, hence the kind test: for a taskloop the flag is stored but
// the nowait trait is not touched. For a plain task the trait follows the flag in both directions,
// so passing false withdraws it.
void WRNTaskNode::setIsTargetTask(bool B) {
  WRNTaskNodeMembers::setIsTargetTask(B);
  if (getWRegionKindID() == K::WRN_KIND_WRNTaskNode)
    setTrait(Pred_canHaveNowait, B);
}

// The expression itself is not kept, only whether it is the constant 1; a null or run-time value
// therefore records false. `setIsTargetTask(true)` has to come first, since without the flag the
// call goes to `fatalMember`.
void WRNTaskNodeMembers::setNowaitExpr(Value *V) {
  if (!IsTargetTask)
    fatalMember("setNowaitExpr", QUAL_OMP_NOWAIT);
  IsTargetNowaitTask = isConstantIntOne(V);
}

//===----------------------------------------------------------------------===//
// Loop depth
//===----------------------------------------------------------------------===//

/// Ordered when above 0, else a collapse of at least 2, else 1.
static unsigned orderedLoopDepth(int Ordered, int Collapse) {
  // Ordered outranks collapse: Ordered 2 with Collapse 3 gives 2. Ordered 0, an ordered clause
  // without a number, falls through to collapse, so Ordered 0 with Collapse 3 gives 3.
  if (Ordered > 0)
    return Ordered;
  // Collapse values of 1, 0 or below all give 1, so the result is never 0.
  return Collapse >= 2 ? Collapse : 1;
}

unsigned WRNParallelLoopNode::getOmpLoopDepth() const { return orderedLoopDepth(Ordered, Collapse); }
unsigned WRNDistributeParLoopNode::getOmpLoopDepth() const {
  return orderedLoopDepth(Ordered, Collapse);
}
unsigned WRNWksLoopNode::getOmpLoopDepth() const { return orderedLoopDepth(Ordered, Collapse); }
// From here on the kinds pass 0 for ordered, which leaves collapse alone to decide the depth.
unsigned WRNTaskloopNode::getOmpLoopDepth() const { return orderedLoopDepth(0, Collapse); }
unsigned WRNGenericLoopNode::getOmpLoopDepth() const { return orderedLoopDepth(0, Collapse); }
unsigned WRNVecLoopNode::getOmpLoopDepth() const { return orderedLoopDepth(0, Collapse); }
unsigned WRNDistributeNode::getOmpLoopDepth() const { return orderedLoopDepth(0, Collapse); }

//===----------------------------------------------------------------------===//
// Generic loop mapping
//===----------------------------------------------------------------------===//

void WRNGenericLoopNode::mapLoop(unsigned Scheme) {
  // Both schemes reset `MappedDir` before they decide, so mapping a loop again does not depend on
  // its own earlier result.
  if (Scheme == 0)
    mapLoopScheme0();
  else
    mapLoopScheme1();
}

// A bind clause decides alone, whatever encloses the loop. Without one, only the kind of the
// immediate parent counts: directly under a target the loop becomes a parallel loop, and with no
// parent it becomes simd.
void WRNGenericLoopNode::mapLoopScheme0() {
  MappedDir = -1;
  switch (LoopBind) {
  case WRNLoopBindParallel: MappedDir = DIR_OMP_LOOP; return;
  case WRNLoopBindTeams: MappedDir = DIR_OMP_DISTRIBUTE; return;
  case WRNLoopBindThread: MappedDir = DIR_OMP_SIMD; return;
  default: break;
  }
  const WRegionNode *P = getParent();
  // `~0u` stands for no parent and matches no case, so an outermost loop takes the default.
  switch (P ? P->getWRegionKindID() : ~0u) {
  case K::WRN_KIND_WRNParallelNode: MappedDir = DIR_OMP_LOOP; break;
  case K::WRN_KIND_WRNTeamsNode:
    MappedDir = IsDoConcurrent ? DIR_OMP_DISTRIBUTE_PARLOOP : DIR_OMP_DISTRIBUTE;
    break;
  case K::WRN_KIND_WRNTargetNode:
  case K::WRN_KIND_WRNDistributeNode: MappedDir = DIR_OMP_PARALLEL_LOOP; break;
  // A parent that is itself a generic loop also ends here, as this scheme does not look at what
  // that parent was mapped to.
  default: MappedDir = DIR_OMP_SIMD; break;
  }
}

// Chooses between distribute, which leaves the parallel level to an inner construct, and
// distribute parallel loop, which takes both levels at once. A reduction on this loop settles it
// for the combined form before the inner constructs are counted.
int WRNGenericLoopNode::mapLoopTeams() const {
  if (!Red.empty())
    return DIR_OMP_DISTRIBUTE_PARLOOP;
  int GenericLoops = 0, GenericLoopsWithReduction = 0;
  // The count covers parallel and generic loop constructs together, while `GenericLoops` covers
  // the generic loops alone. The two differ exactly when something other than a generic loop was
  // counted.
  const int Count =
      WRegionUtils::countParallelOrGenericLoop(this, GenericLoops, GenericLoopsWithReduction, false);
  // Nothing inside can take up the parallel level, so this loop takes it as well.
  if (Count == 0)
    return DIR_OMP_DISTRIBUTE_PARLOOP;
  if (LoopSchemeIgnoreInnerReduction)
    return DIR_OMP_DISTRIBUTE;
  const std::optional<uint64_t> TripCount = WRNLI.getConstantTripCountOrNull();
  // The combined form needs all three: no low trip count, only generic loops inside, and a
  // reduction on at least one. Count 2, GenericLoops 2, one with reduction and 1000 iterations
  // gives distribute parallel loop. With 8 iterations, or with GenericLoops 1, the same loop gives
  // distribute.
  if ((TripCount && *TripCount < LoopSchemeLowTripCountThreshold) || Count != GenericLoops ||
      GenericLoopsWithReduction == 0)
    return DIR_OMP_DISTRIBUTE;
  return DIR_OMP_DISTRIBUTE_PARLOOP;
}

// Here the parent decides first, and the bind clause matters only under a parallel or teams parent
// or when the parent matches no case. This is the reverse of scheme 0, where bind comes before the
// parent.
void WRNGenericLoopNode::mapLoopScheme1() {
  MappedDir = -1;
  const WRNLoopBindKind Bind = LoopBind;
  if (const WRegionNode *P = getParent()) {
    // A generic loop parent counts as the construct it was mapped to, not as its own directive. It
    // must therefore be mapped already: before that it only gives -1, which names no mapping.
    const int D = P->getWRegionKindID() == K::WRN_KIND_WRNGenericLoopNode
                      ? static_cast<const WRNGenericLoopNode *>(P)->getMappedDir()
                      : P->getDirID();
    switch (D) {
    // Under these parents the loop becomes simd whatever its bind clause says. For example, a loop
    // inside a generic loop that was mapped to parallel loop becomes simd.
    case DIR_OMP_DISTRIBUTE_PARLOOP:
    case DIR_OMP_LOOP:
    case DIR_OMP_PARALLEL_LOOP:
    case DIR_OMP_PARALLEL_SECTIONS:
    case DIR_OMP_PARALLEL_WORKSHARE:
    case DIR_OMP_SECTIONS:
    case DIR_OMP_SIMD:
    case DIR_OMP_TASK:
    case DIR_OMP_TASKLOOP:
    case DIR_OMP_WORKSHARE: MappedDir = DIR_OMP_SIMD; return;
    // The parent distributes only, so the parallel level is still open. In a nest of three generic
    // loops whose outermost maps to distribute, the second becomes a parallel loop and the third
    // simd.
    case DIR_OMP_DISTRIBUTE: MappedDir = DIR_OMP_PARALLEL_LOOP; return;
    // The threads already exist here, so the loop shares its iterations among them unless it is
    // bound to a thread; a do concurrent loop maps to parallel loop instead.
    case DIR_OMP_PARALLEL:
      if (Bind == WRNLoopBindThread)
        MappedDir = DIR_OMP_SIMD;
      else
        MappedDir = IsDoConcurrent ? DIR_OMP_PARALLEL_LOOP : DIR_OMP_LOOP;
      return;
    case DIR_OMP_TEAMS:
      // A loop bound to teams and a loop without a bind clause both go on to `mapLoopTeams`.
      MappedDir = (Bind == WRNLoopBindParallel || Bind == WRNLoopBindThread)
                      ? DIR_OMP_PARALLEL_LOOP
                      : mapLoopTeams();
      return;
    // Any other parent, such as a target, adds nothing to the decision; the loop is then treated
    // like one without a parent.
    default: break;
    }
  }
  // Tested before bind, so a do concurrent loop that gets this far ignores its bind clause.
  if (IsDoConcurrent) {
    MappedDir = DIR_OMP_PARALLEL_LOOP;
    return;
  }
  switch (Bind) {
  case WRNLoopBindParallel: MappedDir = DIR_OMP_LOOP; break;
  case WRNLoopBindThread: MappedDir = DIR_OMP_SIMD; break;
  case WRNLoopBindTeams: MappedDir = mapLoopTeams(); break;
  default: MappedDir = DIR_OMP_PARALLEL_LOOP; break;
  }
}

//===----------------------------------------------------------------------===//
// Printing
//===----------------------------------------------------------------------===//

namespace {
/// The kind's lines, at the region's indentation.
struct ExtraPrinter {
  // Held by reference: a printer is made for one `printExtra` call and must not outlive the
  // stream.
  formatted_raw_ostream &OS;
  // Counted in columns, not nesting levels; `extra` does the conversion.
  int Indent;
  unsigned Verbosity;

  void val(StringRef Title, const Value *V) const { printVal(Title, V, OS, Indent, Verbosity); }
  void flag(StringRef Title, bool B) const { printBool(Title, B, OS, Indent, Verbosity); }
  // `Min` is handed on to `printInt` with the number. Callers pass 1 for counts such as COLLAPSE
  // and 0 for OFFLOAD_ENTRY_IDX.
  void num(StringRef Title, int N, int Min) const {
    printInt(Title, N, OS, Indent, Verbosity, Min);
  }
  void str(StringRef Title, StringRef S) const { printStr(Title, S, OS, Indent, Verbosity); }
  // The elements are copied into one vector type, so lists of different types can share
  // `printValList`.
  template <typename ListTy> void vals(StringRef Title, const ListTy &List) const {
    SmallVector<Value *, 4> Values(List.begin(), List.end());
    printValList(Title, Values, OS, Indent, Verbosity);
  }
  void uints(StringRef Title, const PositionSetTy &Set) const {
    printArrayOfUint(Title, Set.getArrayRef(), OS, Indent, Verbosity);
  }

  // The values are read through the virtual getters of `WRegionNode`, so one body serves each
  // parallel kind. The kind passed in must hold these four clauses.
  void parallelPart(const WRegionNode &W) const {
    val("IF_EXPR", W.getIf());
    val("NUM_THREADS", W.getNumThreads());
    str("DEFAULT", WRNDefaultName.lookup(W.getDefault()));
    str("PROCBIND", WRNProcBindName.lookup(W.getProcBind()));
  }
  void loopPart(const WRegionNode &W) const {
    num("COLLAPSE", W.getCollapse(), 1);
    // A negative value prints ORDERED as false and 0 prints it as true. A value above 0, say 2,
    // prints ORDERED(N) with that number, followed by the trip counts.
    if (W.getOrdered() <= 0) {
      flag("ORDERED", W.getOrdered() == 0);
    } else {
      num("ORDERED(N)", W.getOrdered(), 1);
      vals("ORDERED(N) Trip Counts", W.getOrderedTripCounts());
    }
    str("ORDER", WRNLoopOrderName.lookup(W.getLoopOrder()));
    // Kinds with the parallel attribute are not asked for a nowait expression, so the combined
    // parallel loops print no NOWAIT line.
    if (!(W.getAttributes() & WRegionNode::IsPar))
      val("NOWAIT", W.getNowaitExpr());
  }
  void cancellationPart(const WRegionNode &W) const {
    // The trait is tested first because `loopPart` and this part are also used by kinds that may
    // differ in what they can hold.
    if (W.canHaveCancellationPoints())
      vals("CANCELLATION.POINTS", W.getCancellationPoints());
  }
  void doConcurrent(const WRegionNode &W) const {
    flag("EXT_DO_CONCURRENT", W.getIsDoConcurrent());
  }
  /// Kinds 6 to 10: "IF_EXPR", "DEVICE", and what follows for the kinds
  /// that have more.
  void targetPart(const WRegionNode &W) const {
    val("IF_EXPR", W.getIf());
    val("DEVICE", W.getDevice());
    const unsigned Kind = W.getWRegionKindID();
    // The lines build up by kind: target data stops after two, the kinds that reach the next test
    // add NOWAIT, and only the target itself goes on to the default maps.
    if (Kind == K::WRN_KIND_WRNTargetDataNode)
      return;
    val("NOWAIT", W.getNowaitExpr());
    if (Kind != K::WRN_KIND_WRNTargetNode)
      return;
    bool Printed = false;
    // Each category with a behaviour of its own gets a line. The entry for all variables is
    // consulted only when none did, so the two forms are not printed together.
    for (unsigned C = WRNDefaultmapAggregate; C < WRNDefaultmapCategorySize; ++C) {
      const WRNDefaultmapBehavior B = W.getDefaultmap(WRNDefaultmapCategory(C));
      if (B == WRNDefaultmapAbsent)
        continue;
      OS.indent(Indent) << "DEFAULTMAP: " << WRNDefaultmapBehaviorName.lookup(B) << " : "
                        << WRNDefaultmapCategoryName.lookup(C) << "\n";
      Printed = true;
    }
    if (!Printed)
      str("DEFAULTMAP", WRNDefaultmapBehaviorName.lookup(W.getDefaultmap(WRNDefaultmapAllVars)));
    num("OFFLOAD_ENTRY_IDX", W.getOffloadEntryIdx(), 0);
    str("DEVICE_TYPE", WRNDeviceTypeName.lookup(W.getDeviceType()));
  }
};

ExtraPrinter extra(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) {
  // Two columns a level: a region at depth 3 prints its lines at column 6.
  return ExtraPrinter{OS, static_cast<int>(2 * Depth), Verbosity};
}
} // namespace

void WRNParallelNode::printExtra(formatted_raw_ostream &OS, unsigned D, unsigned V) const {
  const ExtraPrinter P = extra(OS, D, V);
  P.parallelPart(*this);
  P.cancellationPart(*this);
}

void WRNParallelLoopNode::printExtra(formatted_raw_ostream &OS, unsigned D, unsigned V) const {
  const ExtraPrinter P = extra(OS, D, V);
  P.parallelPart(*this);
  P.loopPart(*this);
  P.cancellationPart(*this);
  P.doConcurrent(*this);
}

/// The loop optimiser's form: its node printers write nothing, so only the
/// labels appear.
static void printHIRForm(const WRegionNode &W, const loopopt::HLLoop *Loop,
                         formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) {
  // A region built from LLVM IR prints nothing here.
  if (!W.getIsFromHIR())
    return;
  OS.indent(2 * Depth) << "EntryHLNode:\n";
  // At verbosity 0 only the entry and exit labels appear; the loop line needs a higher level.
  if (Verbosity) {
    OS << "\n";
    OS.indent(2 * Depth) << "HLLoop: ";
    // A null loop is reported in words rather than skipped, so the output shows that the region no
    // longer has one.
    OS << (Loop ? "\n" : "none. Loop optimized away?\n");
  }
  OS << "\n";
  OS.indent(2 * Depth) << "ExitHLNode:\n";
}

void WRNParallelLoopNode::printHIR(formatted_raw_ostream &OS, unsigned D, unsigned V) const {
  printHIRForm(*this, HLLoop, OS, D, V);
}

void WRNParallelSectionsNode::printExtra(formatted_raw_ostream &OS, unsigned D,
                                         unsigned V) const {
  const ExtraPrinter P = extra(OS, D, V);
  P.parallelPart(*this);
  P.cancellationPart(*this);
}

void WRNParallelWorkshareNode::printExtra(formatted_raw_ostream &OS, unsigned D,
                                          unsigned V) const {
  extra(OS, D, V).parallelPart(*this);
}

void WRNTeamsNode::printExtra(formatted_raw_ostream &OS, unsigned D, unsigned V) const {
  const ExtraPrinter P = extra(OS, D, V);
  P.val("THREAD_LIMIT", ThreadLimit);
  P.val("IF_EXPR", If);
  P.val("NUM_TEAMS", NumTeams);
  P.str("DEFAULT", WRNDefaultName.lookup(Default));
  P.doConcurrent(*this);
}

void WRNDistributeParLoopNode::printExtra(formatted_raw_ostream &OS, unsigned D,
                                          unsigned V) const {
  // Unlike `WRNParallelLoopNode`, this kind prints no cancellation part.
  const ExtraPrinter P = extra(OS, D, V);
  P.parallelPart(*this);
  P.loopPart(*this);
  P.doConcurrent(*this);
}

void WRNTargetNode::printExtra(formatted_raw_ostream &OS, unsigned D, unsigned V) const {
  const ExtraPrinter P = extra(OS, D, V);
  P.targetPart(*this);
  P.val("THREAD_LIMIT", ThreadLimit);
  // THREAD_LIMIT is passed to the printer even when null, whereas the two lines for values taken
  // from teams are skipped entirely when absent.
  if (ThreadLimitOnTeams)
    P.val("THREAD_LIMIT_ON_TEAMS", ThreadLimitOnTeams);
  if (NumTeams)
    P.val("NUM_TEAMS_ON_TEAMS", NumTeams);
  P.num("SUB_GROUP_SIZE", SubGroupSize, 1);
  P.doConcurrent(*this);
}

// One body is enough for these kinds because `targetPart` itself decides by kind id how far to go.
#define TARGET_PART_ONLY(CLASS)                                                \
  void CLASS::printExtra(formatted_raw_ostream &OS, unsigned D, unsigned V) const { \
    extra(OS, D, V).targetPart(*this);                                         \
  }
TARGET_PART_ONLY(WRNTargetDataNode)
TARGET_PART_ONLY(WRNTargetEnterDataNode)
TARGET_PART_ONLY(WRNTargetExitDataNode)
TARGET_PART_ONLY(WRNTargetUpdateNode)
#undef TARGET_PART_ONLY

void WRNTargetVariantNode::printExtra(formatted_raw_ostream &OS, unsigned D, unsigned V) const {
  const ExtraPrinter P = extra(OS, D, V);
  P.val("DEVICE", Device);
  P.val("NOWAIT", NowaitExpr);
  P.uints("NEED_DEVICE_PTR", NeedDevicePtr);
  P.uints("NEED_DEVICE_PTR:PTR_TO_PTR", NeedDevicePtrToPtr);
}

void WRNDispatchNode::printExtra(formatted_raw_ostream &OS, unsigned D, unsigned V) const {
  const ExtraPrinter P = extra(OS, D, V);
  P.val("DEVICE", Device);
  P.val("NOCONTEXT", Nocontext);
  P.val("NOVARIANTS", Novariants);
  P.val("NOWAIT", NowaitExpr);
  P.uints("IS_DEVICE_PTR (POSITIONAL)", IsDevicePtrPositional);
  P.uints("NEED_DEVICE_PTR", NeedDevicePtr);
  P.uints("NEED_DEVICE_PTR:PTR_TO_PTR", NeedDevicePtrToPtr);
}

void WRNInteropNode::printExtra(formatted_raw_ostream &OS, unsigned D, unsigned V) const {
  const ExtraPrinter P = extra(OS, D, V);
  P.val("DEVICE", Device);
  P.val("NOWAIT", NowaitExpr);
}

void WRNTaskNode::printExtra(formatted_raw_ostream &OS, unsigned D, unsigned V) const {
  const ExtraPrinter P = extra(OS, D, V);
  P.val("IF_EXPR", If);
  // The verbosity is raised to at least 1 for this line alone: at verbosity 0 DEFAULT is printed
  // as at 1, while the other lines keep the caller's level.
  printStr("DEFAULT", WRNDefaultName.lookup(Default), OS, P.Indent, std::max(V, 1u));
  P.val("FINAL", Final);
  P.val("PRIORITY", Priority);
  P.flag("UNTIED", Untied);
  P.flag("TARGET_TASK", IsTargetTask);
  P.flag("TARGET_TASK NOWAIT", IsTargetNowaitTask);
  P.flag("MERGEABLE", Mergeable);
  // The taskloop has no `printExtra` of its own and runs this one, so its extra clauses are
  // printed here behind a kind test.
  if (getWRegionKindID() == K::WRN_KIND_WRNTaskloopNode) {
    const bool Strict = getIsStrict();
    // The STRICT title goes only to a clause that has an expression. A strict grainsize thus
    // prints GRAINSIZE:STRICT next to a plain NUM_TASKS.
    P.val(Strict && getGrainsize() ? "GRAINSIZE:STRICT" : "GRAINSIZE", getGrainsize());
    P.val(Strict && getNumTasks() ? "NUM_TASKS:STRICT" : "NUM_TASKS", getNumTasks());
    P.num("COLLAPSE", getCollapse(), 1);
    P.flag("NOGROUP", getNogroup());
  }
  P.cancellationPart(*this);
}

void WRNGenericLoopNode::printExtra(formatted_raw_ostream &OS, unsigned D, unsigned V) const {
  const ExtraPrinter P = extra(OS, D, V);
  P.str("LOOPBIND", WRNLoopBindName.lookup(LoopBind));
  P.str("LOOPORDER", WRNLoopOrderName.lookup(LoopOrder));
  P.num("COLLAPSE", Collapse, 1);
  P.doConcurrent(*this);
}

void WRNVecLoopNode::printExtra(formatted_raw_ostream &OS, unsigned D, unsigned V) const {
  const ExtraPrinter P = extra(OS, D, V);
  P.num("SIMDLEN", Simdlen, 1);
  P.num("SAFELEN", Safelen, 1);
  P.num("COLLAPSE", Collapse, 1);
  P.val("IF", If);
  P.str("ORDER", WRNLoopOrderName.lookup(LoopOrder));
  P.doConcurrent(*this);
  // Without an inscan reduction the whole line is left out, heading included.
  if (none_of(Red, [](const ReductionItem *R) { return R->getIsInscan(); }))
    return;
  OS.indent(P.Indent) << "REDUCTION-INSCAN maps: ";
  for (const ReductionItem *R : Red) {
    if (!R->getIsInscan())
      continue;
    // Each entry pairs the inscan index with the form of the matching scan item, as in "(1:
    // INCLUSIVE) (2: EXCLUSIVE) ". If no scan item matches, the entry stays but is blank, as in
    // "(1: ) ".
    OS << "(" << R->getInscanIdx() << ": ";
    if (const ItemScan *S = WRegionUtils::getInclusiveExclusiveItemForReductionItem(this, R))
      OS << (S->getKind() == ItemBase::IK_Inclusive ? "INCLUSIVE" : "EXCLUSIVE");
    OS << ") ";
  }
  OS << "\n";
}

void WRNVecLoopNode::printHIR(formatted_raw_ostream &OS, unsigned D, unsigned V) const {
  printHIRForm(*this, HLLoop, OS, D, V);
}

void WRNWksLoopNode::printExtra(formatted_raw_ostream &OS, unsigned D, unsigned V) const {
  // The loop part already includes NOWAIT when the kind lacks the parallel attribute, so it is not
  // printed separately.
  const ExtraPrinter P = extra(OS, D, V);
  P.loopPart(*this);
  P.cancellationPart(*this);
  P.doConcurrent(*this);
}

void WRNSectionsNode::printExtra(formatted_raw_ostream &OS, unsigned D, unsigned V) const {
  const ExtraPrinter P = extra(OS, D, V);
  P.val("NOWAIT", NowaitExpr);
  P.cancellationPart(*this);
}

#define NOWAIT_ONLY(CLASS)                                                     \
  void CLASS::printExtra(formatted_raw_ostream &OS, unsigned D, unsigned V) const { \
    extra(OS, D, V).val("NOWAIT", NowaitExpr);                                 \
  }
NOWAIT_ONLY(WRNWorkshareNode)
NOWAIT_ONLY(WRNSingleNode)
NOWAIT_ONLY(WRNScopeNode)
#undef NOWAIT_ONLY

void WRNDistributeNode::printExtra(formatted_raw_ostream &OS, unsigned D, unsigned V) const {
  const ExtraPrinter P = extra(OS, D, V);
  P.num("COLLAPSE", Collapse, 1);
  P.str("ORDER", WRNLoopOrderName.lookup(LoopOrder));
  P.doConcurrent(*this);
}

void WRNUnrollNode::printExtra(formatted_raw_ostream &OS, unsigned D, unsigned V) const {
  const ExtraPrinter P = extra(OS, D, V);
  // FULL and PARTIAL exclude each other in the output; a full unroll hides any partial count.
  if (UnrollFull)
    P.flag("FULL", true);
  else
    P.num("PARTIAL", UnrollPartial, 1);
}

void WRNAtomicNode::printExtra(formatted_raw_ostream &OS, unsigned D, unsigned V) const {
  const ExtraPrinter P = extra(OS, D, V);
  P.str("ATOMIC KIND", WRNAtomicName.lookup(AtomicKind));
  P.flag("SEQ_CST", HasSeqCstClause);
}

void WRNCancelNode::printExtra(formatted_raw_ostream &OS, unsigned D, unsigned V) const {
  const ExtraPrinter P = extra(OS, D, V);
  P.flag("IS CANCELLATION POINT", IsCancellationPoint);
  P.str("CONSTRUCT TO CANCEL", WRNCancelName.lookup(CancelKind));
  P.val("IF_EXPR", If);
}

void WRNCriticalNode::printExtra(formatted_raw_ostream &OS, unsigned D, unsigned V) const {
  const ExtraPrinter P = extra(OS, D, V);
  // An unnamed critical region prints UNSPECIFIED instead of an empty name.
  P.str("User Lock Name", UserLockName.empty() ? StringRef("UNSPECIFIED") : StringRef(UserLockName));
  P.num("HINT", static_cast<int>(Hint), 1);
}

void WRNPrefetchNode::printExtra(formatted_raw_ostream &OS, unsigned D, unsigned V) const {
  extra(OS, D, V).val("IF_EXPR", If);
}

void WRNOrderedNode::printExtra(formatted_raw_ostream &OS, unsigned D, unsigned V) const {
  // A doacross ordered prints no KIND line, since `getIsThreads` and `getIsSIMD` are both false
  // for it and the choice below would wrongly read SIMD.
  if (!IsDoacross)
    extra(OS, D, V).str("KIND", getIsThreads() ? "THREADS" : "SIMD");
}

void WRNMaskedNode::printExtra(formatted_raw_ostream &OS, unsigned D, unsigned V) const {
  extra(OS, D, V).val("FILTER", Filter);
}

// The counterpart of the inscan line of `WRNVecLoopNode::printExtra`: there a reduction looks up
// its scan item, here a scan item looks up its reduction and prints the operator's name.
void WRNScanNode::printExtra(formatted_raw_ostream &OS, unsigned D, unsigned V) const {
  if (Inclusive.empty() && Exclusive.empty())
    return;
  OS.indent(2 * D) << "INSCAN-REDUCTION maps: ";
  auto PrintItem = [&](const ItemScan *I) {
    OS << "(" << I->getInscanIdx() << ": ";
    // With no matching reduction the entry keeps its index and the name is left blank.
    if (const ReductionItem *R = WRegionUtils::getReductionItemForInclusiveExclusiveItem(this, I))
      OS << VPOAnalysisUtils::getReductionOpName(
          ReductionItem::getClauseIdFromKind(R->getReductionKind()));
    OS << ") ";
  };
  // Inclusive items are printed before exclusive ones, so the output order need not follow the
  // inscan indices.
  for (const InclusiveItem *I : Inclusive)
    PrintItem(I);
  for (const ExclusiveItem *I : Exclusive)
    PrintItem(I);
  OS << "\n";
}

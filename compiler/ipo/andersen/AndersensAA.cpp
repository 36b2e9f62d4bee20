//===- AndersensAA.cpp - Model, driver, lifecycle and printing ------------===//

#include "AndersensAA.h"

#include "AndersensFunctionAA.h"
#include "AndersensModRef.h"
#include "AndersensOptions.h"
#include "analyses/WholeProgramAnalysis.h"

#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/InlineAsm.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/Debug.h"
#include "llvm/Support/raw_ostream.h"

#include <atomic>
#include <chrono>
#include <utility>

using namespace llvm;

namespace llvm {

// Builds one points-to solution for a module and keeps it usable while later passes change the
// code. The driver numbers values and objects as nodes, collects constraints between them, shrinks
// and solves the list, then derives the non-escaping globals and, if wanted, the mod/ref sets. The
// maps from values to node numbers are the shared state: a value without an entry resolves to the
// universal node, which may point anywhere. Giving up and deletion both work by removing entries.
// Handles and the mod/ref part point back at the result, so a move must redirect them.
cl::opt<bool> PrintAndersConstraints(
    "print-anders-constraints", cl::ReallyHidden, cl::init(false),
    cl::desc("Print the points-to constraints before optimisation and after solving"));
cl::opt<bool> PrintAndersPointsTo("print-anders-points-to", cl::ReallyHidden,
                                  cl::init(false),
                                  cl::desc("Print the points-to graph after solving"));
cl::opt<bool> PrintAndersPointsToUpdates(
    "print-anders-points-to-updates", cl::ReallyHidden, cl::init(false),
    cl::desc("Print each invalidation made after the points-to analysis"));
cl::opt<bool> PrintAndersAliasQueries("print-anders-alias-queries", cl::ReallyHidden,
                                      cl::init(false),
                                      cl::desc("Trace the points-to alias queries"));
cl::opt<bool> PrintAndersModRefQueries("print-anders-modref-queries", cl::ReallyHidden,
                                       cl::init(false),
                                       cl::desc("Trace the points-to mod/ref queries"));
cl::opt<bool> PrintAndersConstMemQueries(
    "print-anders-const-mem-queries", cl::ReallyHidden, cl::init(false),
    cl::desc("Trace the points-to constant-memory queries"));
cl::opt<bool> PrintNonEscapeCandidates(
    "print-non-escape-candidates", cl::ReallyHidden, cl::init(false),
    cl::desc("Print the static variables that do not escape"));
// This must be on, and AndersModRefBeforeInl off, for AndersensAA::run to get mod/ref sets; either
// one alone can suppress them.
cl::opt<bool> UseZemyxModRef("use-zemyx-mod-ref", cl::ReallyHidden, cl::init(true),
                             cl::desc("Build function mod/ref sets after the points-to analysis"));
cl::opt<bool> SkipAndersUnreachableAsserts(
    "skip-anders-unreachable-asserts", cl::ReallyHidden, cl::init(true),
    cl::desc("Treat unknown constants and instructions conservatively without reporting "
             "them"));
// Applied in CreateConstraint, the point where a constraint is appended, so a dropped one never
// counts towards the limits.
cl::opt<bool> AndersIgnoreNullPtr(
    "anders-ignore-nullptr", cl::ReallyHidden, cl::init(true),
    cl::desc("Create no points-to constraint whose source is the null pointer"));
cl::opt<int> AndersIndirectCallsLimit(
    "anders-indirect-calls-limit", cl::ReallyHidden, cl::init(2500),
    cl::desc("Above this many indirect calls none is resolved and their actuals may point "
             "anywhere (-1: no limit)"));
cl::opt<bool> AndersModRefBeforeInl(
    "anders-mod-ref-before-inl", cl::ReallyHidden, cl::init(false),
    cl::desc("Build no function mod/ref sets after the points-to analysis"));
// Only a larger count gives up: exactly 350000 constraints still go on.
cl::opt<int> AndersNumConstraintsBeforeOptLimit(
    "anders-num-constraints-before-opt-limit", cl::ReallyHidden, cl::init(350000),
    cl::desc("Give the points-to analysis up when collection yields more constraints "
             "(-1: no limit)"));
cl::opt<int> AndersNumConstraintsAfterOptLimit(
    "anders-num-constraints-after-opt-limit", cl::ReallyHidden, cl::init(140000),
    cl::desc("Give the points-to analysis up when optimisation leaves more constraints "
             "(-1: no limit)"));
// Compared as an unsigned block count, without the -1 escape of the constraint limits. One
// function above the limit ends the analysis for the whole module.
cl::opt<unsigned> AndersFunctionSizeMaxLimit(
    "anders-function-size-max-limit", cl::ReallyHidden, cl::init(15000),
    cl::desc("Give the points-to analysis up when a defined function has more basic blocks"));

} // namespace llvm

namespace {

// Registered for the command lines that set them; nothing reads them.
cl::opt<unsigned> MaxAliasQuery(
    "max-alias-query", cl::ReallyHidden, cl::init(4294967295u),
    cl::desc("This option should be used only with debug compiler. It helps to debug any "
             "stability issues in AndersensAA by limiting the number of alias queries."));
cl::opt<unsigned> MaxPtrQuery(
    "max-ptr-query", cl::ReallyHidden, cl::init(4294967295u),
    cl::desc("This option should be used only with debug compiler. It helps to debug any "
             "stability issues in AndersensAA by limiting the number of ptr queries."));

// The CFG simplification pass of this LLVM reports no new PHI nodes: the
// points-to result makes the functions a pass changes stale instead.
cl::opt<bool> InvalidateAndersRes(
    "invalidate-anders-res", cl::Hidden, cl::init(false),
    cl::desc("Accepted and ignored: functions that a pass changes without preserving "
             "the points-to result are answered conservatively"));

/// One counter for every node of the process; it only orders work within a
/// solve, so stamps need not be dense.
std::atomic<unsigned> StampCounter{0};

} // namespace

AnalysisKey AndersensAA::Key;

// The value is saved before the handle lets go of it, since getValPtr would be null afterwards.
// The handle itself stays in the result's deque, empty.
void AndersensDeletionCallbackHandle::deleted() {
  Value *V = getValPtr();
  setValPtr(nullptr);
  Result->ProcessIRValueDestructed(V);
}

// Relaxed order is enough: the counter hands out distinct numbers and publishes no other memory.
void AndersensAAResult::Node::Stamp() {
  Timestamp = StampCounter.fetch_add(1, std::memory_order_relaxed);
}

// Tells whether the two sets share a member other than Ignore, without changing either set.
bool AndersensAAResult::Node::intersectsIgnoring(Node *Other, unsigned Ignore) const {
  if (!PointsTo.intersects(Other->PointsTo))
    return false;
  // The sets do intersect, and Ignore is missing from at least one, so the common member must be a
  // different one.
  if (!PointsTo.test(Ignore) || !Other->PointsTo.test(Ignore))
    return true;
  // The ignored member is common: look for another one, element by element,
  // stepping past it rather than editing either set.
  auto A = PointsTo.begin(), AE = PointsTo.end();
  auto B = Other->PointsTo.begin(), BE = Other->PointsTo.end();
  // A merge walk that relies on both sets iterating in ascending order. With {1, 4} and {1, 7} and
  // 1 ignored, both sides step past 1, then 4 is less than 7, the first set ends and the answer is
  // false.
  while (A != AE && B != BE) {
    if (*A == Ignore) {
      ++A;
      continue;
    }
    if (*B == Ignore) {
      ++B;
      continue;
    }
    if (*A == *B)
      return true;
    if (*A < *B)
      ++A;
    else
      ++B;
  }
  return false;
}

// FunctionStates is created here so that isTrustedValue can use it without a null test.
AndersensAAResult::AndersensAAResult(const DataLayout &DL, TargetLibraryInfoGetter GetTLI,
                                     bool WholeProgramSafe)
    : DL(&DL), GetTLI(std::move(GetTLI)), WholeProgramSafe(WholeProgramSafe),
      FunctionStates(std::make_shared<AndersensFunctionStates>()) {}

// AndersensAA::run returns the result by value after the handles and mod/ref sets were made with
// its old address, so both kinds of back pointer are renewed below.
AndersensAAResult::AndersensAAResult(AndersensAAResult &&Other)
    : AAResultBase(std::move(Other)), DL(Other.DL), GetTLI(std::move(Other.GetTLI)),
      PointerWidth(Other.PointerWidth), WholeProgramSafe(Other.WholeProgramSafe),
      Nodes(std::move(Other.Nodes)), ConstraintList(std::move(Other.ConstraintList)),
      EscapeOnlyConstraints(std::move(Other.EscapeOnlyConstraints)),
      SolverOnlyConstraints(std::move(Other.SolverOnlyConstraints)),
      ValueNodeMap(std::move(Other.ValueNodeMap)), ObjectNodeMap(std::move(Other.ObjectNodeMap)),
      ReturnNodeMap(std::move(Other.ReturnNodeMap)),
      VarargNodeMap(std::move(Other.VarargNodeMap)),
      FunctionBlockSize(std::move(Other.FunctionBlockSize)),
      DirectCalls(std::move(Other.DirectCalls)), IndirectCalls(std::move(Other.IndirectCalls)),
      IndirectSet(std::move(Other.IndirectSet)), SkipAnalysis(Other.SkipAnalysis),
      IgnoreCallbackUses(Other.IgnoreCallbackUses),
      VarargPrintfWrappers(std::move(Other.VarargPrintfWrappers)),
      UnescapedGlobals(std::move(Other.UnescapedGlobals)),
      PointerCarryingAccesses(std::move(Other.PointerCarryingAccesses)),
      NonEscapingGlobals(std::move(Other.NonEscapingGlobals)),
      EscapedOperands(std::move(Other.EscapedOperands)),
      OpaqueReads(std::move(Other.OpaqueReads)),
      EscapeWorkList(std::move(Other.EscapeWorkList)),
      DeletionHandles(std::move(Other.DeletionHandles)), ModRef(std::move(Other.ModRef)),
      FunctionStates(std::move(Other.FunctionStates)), Seeded(Other.Seeded),
      CollectedConstraints(Other.CollectedConstraints),
      SolvedConstraints(Other.SolvedConstraints), OfflineSeconds(Other.OfflineSeconds),
      SolveSeconds(Other.SolveSeconds) {
  // The handles live in place in the deque; only their owner moved.
  for (AndersensDeletionCallbackHandle &Handle : DeletionHandles)
    Handle.setResult(*this);
  // The mod/ref object moved as a pointer, so its implementation still refers to the old result.
  if (ModRef)
    ModRef->impl().setResult(*this);
}

AndersensAAResult::~AndersensAAResult() = default;

bool AndersensAAResult::invalidate(Module &, const PreservedAnalyses &PA,
                                   ModuleAnalysisManager::Invalidator &) {
  // Function passes read the result through the module proxy, which needs
  // it to outlive every pass that does not preserve it. It follows what
  // those passes do instead: a function changed without the result
  // preserved is marked stale by its companion, one whose function
  // analyses were cleared (a module pass that kept nothing) is marked stale
  // as the companion goes, functions made since solving were never trusted,
  // and deleted values leave through their handles. Queries about any of
  // those are answered conservatively. The result goes only when abandoned
  // by name ("invalidate<anders-aa>"), which the pipelines do after its
  // last reader.
  return !PA.getChecker<AndersensAA>().preservedWhenStateless();
}

// Instructions and arguments are only as good as the state of their function, and a detached
// instruction has none. Other values, such as globals and constants, do not depend on a function's
// body and pass.
bool AndersensAAResult::isTrustedValue(const Value *V) const {
  const Function *F = nullptr;
  if (const auto *I = dyn_cast<Instruction>(V)) {
    if (!I->getParent())
      return false;
    F = I->getFunction();
  } else if (const auto *A = dyn_cast<Argument>(V)) {
    F = A->getParent();
  } else {
    return true;
  }
  return F && FunctionStates->isTrusted(F);
}

bool AndersensAAResult::isNonEscapingGlobal(const GlobalVariable *G) const {
  return NonEscapingGlobals.contains(G);
}

// A global is looked up in the map, while any other constant is reduced to its base first. A value
// without an entry, for instance one created after solving, gets the universal node.
unsigned AndersensAAResult::getNode(const Value *V) {
  if (const auto *C = dyn_cast<Constant>(V))
    if (!isa<GlobalValue>(C))
      return getNodeForConstantPointer(C);
  auto It = ValueNodeMap.find(V);
  return It == ValueNodeMap.end() ? UniversalNode : It->second;
}

// Also records V in the node, which is where PrintNode takes its name from. PrintNode recognises
// the fixed nodes before it reads this field, so a value recorded there is not printed.
unsigned AndersensAAResult::getNodeValue(Value *V) {
  unsigned N = getNode(V);
  Nodes[N].IRValue = V;
  return N;
}

// Peels a constant down to the global it is based on. It and getNode call each other, but a global
// ends the exchange because getNode looks globals up directly.
unsigned AndersensAAResult::getNodeForConstantPointer(const Constant *C) {
  while (true) {
    // Undefined and null pointers share the null node, so CreateConstraint can drop them as
    // sources.
    if (isa<UndefValue>(C) || isa<ConstantPointerNull>(C))
      return NullPointerNode;
    if (isa<GlobalValue>(C))
      return getNode(C);
    if (isa<BlockAddress>(C))
      return UniversalNode;
    const auto *CE = dyn_cast<ConstantExpr>(C);
    if (!CE) {
      // Vector constants are answered conservatively without a report, even when reporting is
      // switched on.
      if (C->getType()->isVectorTy())
        return UniversalNode;
      if (!SkipAndersUnreachableAsserts)
        errs() << "Constant not yet handled: " << *C << "\n";
      return UniversalNode;
    }
    switch (CE->getOpcode()) {
    case Instruction::GetElementPtr:
    case Instruction::PtrToInt:
    case Instruction::BitCast:
    case Instruction::AddrSpaceCast:
      // Offsets are ignored: the address of element 3 of array a gets the same node as a itself.
      C = CE->getOperand(0);
      continue;
    // The origin of these is not followed, so the result may point anywhere.
    case Instruction::IntToPtr:
    case Instruction::Select:
    case Instruction::ExtractElement:
      return UniversalNode;
    // A comparison yields a truth value and no address, so it contributes nothing to points-to
    // sets.
    case Instruction::ICmp:
      return NullPointerNode;
    default:
      // Reported when asked to, but never answered as the null pointer: a
      // constant the analysis cannot read may point anywhere.
      if (!SkipAndersUnreachableAsserts)
        errs() << "Constant Expr not yet handled: " << *CE << "\n";
      return UniversalNode;
    }
  }
}

// The node of the memory that V names, as opposed to getNode, which gives the node of the pointer
// value. V without an entry yields the universal node.
unsigned AndersensAAResult::getObject(const Value *V) const {
  auto It = ObjectNodeMap.find(V);
  return It == ObjectNodeMap.end() ? UniversalNode : It->second;
}

// Stands for what F returns; a function without an entry is treated as returning anything.
unsigned AndersensAAResult::getReturnNode(const Function *F) const {
  auto It = ReturnNodeMap.find(F);
  return It == ReturnNodeMap.end() ? UniversalNode : It->second;
}

// Stands for the arguments passed through F's ellipsis, with the same conservative fallback.
unsigned AndersensAAResult::getVarargNode(const Function *F) const {
  auto It = VarargNodeMap.find(F);
  return It == VarargNodeMap.end() ? UniversalNode : It->second;
}

// The filter looks at the source only, so a constraint whose destination is the null node is still
// kept.
void AndersensAAResult::CreateConstraint(Constraint::ConstraintType Type, unsigned Dest,
                                         unsigned Src, unsigned Offset) {
  if (AndersIgnoreNullPtr && Src == NullPointerNode)
    return;
  ConstraintList.push_back({Type, Dest, Src, Offset});
}

// The order matters: objects are numbered before constraints refer to them, escape facts need the
// solved sets and the constraint list, and mod/ref comes last. Exits after collection go through
// clearOnEarlyExit, so that no partial solution can be queried.
void AndersensAAResult::RunAndersensAnalysis(Module &M, bool SkipModRef) {
  SkipAnalysis = false;
  ModRef.reset();
  PointerWidth = M.getDataLayout().getPointerSizeInBits(0);
  IndirectCalls.clear();
  DirectCalls.clear();

  // Sizes are checked before any node or constraint of this run exists, so giving up here has
  // nothing to undo.
  for (Function &F : M) {
    if (F.isDeclaration() || F.empty())
      continue;
    if (F.size() > AndersFunctionSizeMaxLimit) {
      if (PrintAndersConstraints || PrintAndersPointsTo)
        dbgs() << "\nAnders disabled...exceeded FunctionSizeMaxLimit\n";
      return;
    }
    if (isVarArgPrintfWrapper(F))
      VarargPrintfWrappers.insert(&F);
  }

  IdentifyObjects(M);
  CollectConstraints(M);
  // Counted before the offline step, whereas SolvedConstraints holds what the solver really
  // received.
  CollectedConstraints = ConstraintList.size();

  // The flag was reset at the start of the run, so being set here means one of the two steps above
  // asked to give up.
  if (SkipAnalysis) {
    clearOnEarlyExit();
    if (PrintAndersConstraints)
      dbgs() << " Constraints Dump: Skipping Analysis " << "\n";
    return;
  }
  // -1 must be tested before the cast, which would turn it into 4294967295. With a limit of
  // 140000, a list of 140000 passes and one of 140001 gives up.
  const auto exceeds = [this](int Limit) {
    return Limit != -1 && ConstraintList.size() > static_cast<unsigned>(Limit);
  };
  if (exceeds(AndersNumConstraintsBeforeOptLimit)) {
    clearOnEarlyExit();
    if (PrintAndersConstraints || PrintAndersPointsTo)
      dbgs() << "\nAnders disabled...exceeded NumConstraintsBeforeOptLimit\n";
    return;
  }
  if (PrintAndersConstraints) {
    dbgs() << " Constraints Dump " << "\n";
    PrintConstraints();
  }

  using Clock = std::chrono::steady_clock;
  const auto secondsSince = [](Clock::time_point Start) {
    return std::chrono::duration<double>(Clock::now() - Start).count();
  };
  const Clock::time_point OfflineStart = Clock::now();
  // Duplicates are removed even with the offline optimisation off, so the second limit counts
  // distinct constraints on that path.
  if (AndersOfflineOpt)
    OptimizeConstraints();
  else
    removeDuplicateConstraints();
  OfflineSeconds = secondsSince(OfflineStart);
  // A second, lower default limit: it judges the list the solver would have to process, not the
  // one collected.
  if (exceeds(AndersNumConstraintsAfterOptLimit)) {
    clearOnEarlyExit();
    if (PrintAndersConstraints || PrintAndersPointsTo)
      dbgs() << "\nAnders disabled...exceeded NumConstraintsAfterOptLimit\n";
    return;
  }

  SolvedConstraints = ConstraintList.size();
  const Clock::time_point SolveStart = Clock::now();
  SolveConstraints();
  SolveSeconds = secondsSince(SolveStart);
  if (PrintAndersPointsTo) {
    dbgs() << " Points-to Graph Dump" << "\n";
    PrintPointsToGraph();
  }
  if (PrintAndersConstraints) {
    dbgs() << " Final Constraints Dump " << "\n";
    PrintConstraints();
  }

  // Made only after solving, so the early exits leave no handle behind that refers to cleared
  // nodes. The deque keeps each handle at its address as more are added.
  for (auto &Entry : ValueNodeMap)
    DeletionHandles.emplace_back(const_cast<Value *>(Entry.first), *this);

  // The escape walks read the solver's list and what the offline phase set
  // aside.
  PerformEscAnal(M);
  // Swapping with an empty vector frees the storage, which clear would keep for the life of the
  // result.
  std::vector<Constraint>().swap(EscapeOnlyConstraints);
  std::vector<bool>().swap(SolverOnlyConstraints);
  if (PrintNonEscapeCandidates)
    PrintNonEscapes();

  // One cache serves the walks of every global, so it is declared outside the loop.
  UseWalkCache Cache;
  for (GlobalVariable &G : M.globals()) {
    // Code outside the module can name a global without local linkage, so its uses here do not
    // tell the whole story.
    if (!G.hasLocalLinkage())
      continue;
    const bool PointerValue = G.getValueType()->isPointerTy();
    // A pointer variable that starts out non-null already holds an address no store accounts for.
    // A static pointer initialised to &x is skipped, one initialised to null is examined, and a
    // static int set to 5 is examined without regard to pointer contents.
    if (PointerValue && G.hasInitializer() && !G.getInitializer()->isNullValue())
      continue;
    // A true answer means that the address, or for a pointer variable what it holds, gets out.
    if (!analyzeEscapedPtrOrDerefPtr(&G, PointerValue, Cache))
      NonEscapingGlobals.insert(&G);
  }

  // The solved sets live in the nodes; the constraints are not needed again.
  std::vector<Constraint>().swap(ConstraintList);
  PointerCarryingAccesses.clear();
  std::vector<CallBase *>().swap(DirectCalls);
  std::vector<CallBase *>().swap(IndirectCalls);

  // ModRef was reset at the start, so leaving here keeps it null, which the move constructor tests
  // for.
  if (SkipModRef || !UseZemyxModRef)
    return;
  ModRef = std::make_unique<ZemyxModRef>(this, GetTLI);
  ZemyxModRefImpl &Impl = ModRef->impl();
  Impl.setDataLayout(M.getDataLayout());
  // The functions' own effects must be collected before propagate combines them across the module;
  // the handlers are registered once the sets are complete.
  for (Function &F : M)
    Impl.collectFunction(&F);
  Impl.propagate(M);
  Impl.registerHandlers();
}

// Makes the result answer as if nothing were known: with the maps empty, getNode falls back to the
// universal node. The node array is emptied too, so node numbers must not be used as indices
// afterwards.
void AndersensAAResult::clearOnEarlyExit() {
  ValueNodeMap.clear();
  std::vector<Node>().swap(Nodes);
  std::vector<Constraint>().swap(EscapeOnlyConstraints);
  std::vector<bool>().swap(SolverOnlyConstraints);
  ObjectNodeMap.clear();
  ReturnNodeMap.clear();
  VarargNodeMap.clear();
  DirectCalls.clear();
  IndirectCalls.clear();
  VarargPrintfWrappers.clear();
  UnescapedGlobals.clear();
  PointerCarryingAccesses.clear();
  NonEscapingGlobals.clear();
  std::vector<Constraint>().swap(ConstraintList);
}

// Forgets V, whether it is being deleted or, when called from invalidateNewPHI, is still alive but
// no longer described by the solution.
void AndersensAAResult::ProcessIRValueDestructed(Value *V) {
  auto It = ValueNodeMap.find(V);
  // The representative is marked, because solving may have merged several values into one node. If
  // p and q share node 12, dropping p marks 12, and q's answers are affected too.
  const unsigned N = FindNode(It == ValueNodeMap.end() ? UniversalNode : It->second);
  if (PrintAndersPointsToUpdates)
    dbgs() << "Marking node " << static_cast<const void *>(&Nodes[N]) << " as invalidated."
           << "Was used to track Value object @" << static_cast<const void *>(V) << "\n";
  Nodes[N].IsInvalidated = true;
  Nodes[N].IRValue = nullptr;
  auto Object = ObjectNodeMap.find(V);
  if (Object != ObjectNodeMap.end()) {
    // The memory node is marked under its own number, without looking up a representative.
    Node &O = Nodes[Object->second];
    if (PrintAndersPointsToUpdates)
      dbgs() << "Marking <mem> node " << static_cast<const void *>(&O) << " as invalidated\n";
    O.IsInvalidated = true;
    O.IRValue = nullptr;
    ObjectNodeMap.erase(Object);
  }
  if (It != ValueNodeMap.end())
    ValueNodeMap.erase(It);
  // A value made later at the same address must not inherit these entries.
  if (auto *F = dyn_cast<Function>(V)) {
    ReturnNodeMap.erase(F);
    VarargNodeMap.erase(F);
  }
  // The escape facts are keyed by address as well, so they go with the maps.
  UnescapedGlobals.erase(V);
  NonEscapingGlobals.erase(V);
}

// A pointer PHI without a node was added after solving, and the values computed from it were
// solved without it. Their entries are removed, so later lookups get the universal node.
void AndersensAAResult::invalidateNewPHI(BasicBlock *BB) {
  // An early exit leaves the maps and the node array empty, so there is nothing to mark.
  if (ValueNodeMap.empty())
    return;
  SmallVector<Value *, 16> Work;
  SmallPtrSet<Value *, 32> Seen;
  for (PHINode &Phi : BB->phis())
    if (Phi.getType()->isPointerTy() && !ValueNodeMap.count(&Phi))
      Work.push_back(&Phi);
  SmallVector<Value *, 32> Collected;
  while (!Work.empty()) {
    Value *V = Work.pop_back_val();
    for (User *U : V->users()) {
      // Loops make PHIs use each other in cycles; a user is taken once, so the walk ends.
      if (!Seen.insert(U).second)
        continue;
      Collected.push_back(U);
      // Such a user is still collected, but the walk does not go past it. From a PHI through an
      // address computation to a load of an integer, both instructions are collected and the
      // load's users are not.
      if (isa<CallBase>(U) || !U->getType()->isPointerTy())
        continue;
      Work.push_back(U);
    }
  }
  for (Value *V : Collected) {
    if (!ValueNodeMap.count(V))
      continue;
    if (PrintAndersPointsToUpdates)
      dbgs() << "Invalidated PHI user: " << *V << "\n";
    ProcessIRValueDestructed(V);
  }
}

// N must point into Nodes, since both the fixed nodes and the node number are found from its
// address.
void AndersensAAResult::PrintNode(const Node *N) const {
  raw_ostream &OS = dbgs();
  if (N == &Nodes[UniversalNode]) {
    OS << "<universal>";
    return;
  }
  if (N == &Nodes[NullPointerNode]) {
    OS << "<nullptr>";
    return;
  }
  if (N == &Nodes[NullObjectNode]) {
    OS << "<null>";
    return;
  }
  const Value *V = N->IRValue;
  // The value was deleted or invalidated, or the node never had one.
  if (!V) {
    OS << "artificial" << static_cast<const void *>(N);
    return;
  }
  const unsigned Number = static_cast<unsigned>(N - Nodes.data());
  if (const auto *F = dyn_cast<Function>(V)) {
    auto Ret = ReturnNodeMap.find(F);
    auto Vararg = VarargNodeMap.find(F);
    // One function can own several nodes that carry the same value; the node number tells the
    // return and vararg nodes from the function's own.
    if (Ret != ReturnNodeMap.end() && Ret->second == Number)
      OS << F->getName() << ":retval";
    else if (Vararg != VarargNodeMap.end() && Vararg->second == Number)
      OS << F->getName() << ":vararg";
    else
      OS << "Function:" << F->getName();
    return;
  }
  if (const auto *I = dyn_cast<Instruction>(V)) {
    if (I->getParent() && I->getFunction())
      OS << I->getFunction()->getName() << ":";
  } else if (const auto *A = dyn_cast<Argument>(V)) {
    if (A->getParent())
      OS << A->getParent()->getName() << ":";
  }
  if (V->hasName())
    OS << V->getName();
  else
    V->printAsOperand(OS, /*PrintType=*/false);
  // A global or stack slot has a pointer node and a memory node with the same name; the suffix
  // marks the second.
  if (isa<GlobalValue>(V) || isa<AllocaInst>(V)) {
    auto Object = ObjectNodeMap.find(V);
    if (Object != ObjectNodeMap.end() && Object->second == Number)
      OS << "<mem>";
  }
}

// Writes a constraint as an assignment. A load into p through q with offset 8 in function f reads
// "f:p = *(f:q + 8) (Load)"; a zero offset is left out along with its parentheses.
void AndersensAAResult::PrintConstraint(const Constraint &C) const {
  raw_ostream &OS = dbgs();
  const Node *D = &Nodes[C.Dest];
  const Node *S = &Nodes[C.Src];
  switch (C.Type) {
  case Constraint::Copy:
    PrintNode(D);
    OS << " = ";
    PrintNode(S);
    if (C.Offset)
      OS << " + " << C.Offset;
    OS << " (Copy) ";
    break;
  case Constraint::Load:
    PrintNode(D);
    OS << " = ";
    OS << "*";
    if (C.Offset) {
      OS << "(";
      PrintNode(S);
      OS << " + " << C.Offset << ")";
    } else {
      PrintNode(S);
    }
    OS << " (Load) ";
    break;
  case Constraint::Store:
    OS << "*";
    if (C.Offset) {
      OS << "(";
      PrintNode(D);
      OS << " + " << C.Offset << ")";
    } else {
      PrintNode(D);
    }
    OS << " = ";
    PrintNode(S);
    OS << " (Store) ";
    break;
  case Constraint::AddressOf:
    PrintNode(D);
    OS << " = ";
    OS << "&";
    PrintNode(S);
    if (C.Offset)
      OS << " + " << C.Offset;
    OS << " (Addressof) ";
    break;
  }
  OS << "\n";
}

void AndersensAAResult::PrintConstraints() const {
  dbgs() << "Constraints:\n";
  for (const Constraint &C : ConstraintList)
    PrintConstraint(C);
}

void AndersensAAResult::PrintPointsToGraph() const {
  raw_ostream &OS = dbgs();
  OS << "Points-to graph:" << Nodes.size() << "\n";
  for (unsigned I = 0, E = Nodes.size(); I != E; ++I) {
    const Node &N = Nodes[I];
    OS << "(" << I << "): ";
    if (N.isRep()) {
      // The member count comes first, then the members by number and name, as in "(12): [2] f:p
      // --> (5): x<mem>, (7): y<mem>".
      OS << "[" << N.PointsTo.count() << "] ";
      PrintNode(&N);
      OS << "\t--> ";
      bool First = true;
      for (unsigned Member : N.PointsTo) {
        if (!First)
          OS << ", ";
        First = false;
        OS << "(" << Member << "): ";
        PrintNode(&Nodes[Member]);
      }
    } else {
      // Lookups here must not compress paths: printing changes nothing.
      unsigned R = I;
      // A RepLink of zero or more names the next node on the way to the representative. With 9
      // linked to 7 and 7 to 3, node 9 is printed as the same as 3.
      while (Nodes[R].RepLink >= 0)
        R = static_cast<unsigned>(Nodes[R].RepLink);
      PrintNode(&N);
      OS << "\t--> same as ";
      OS << "(" << R << ") ";
      PrintNode(&Nodes[R]);
    }
    OS << "\n";
  }
}

AndersensAAResult AndersensAA::run(Module &M, ModuleAnalysisManager &MAM) {
  FunctionAnalysisManager &FAM =
      MAM.getResult<FunctionAnalysisManagerModuleProxy>(M).getManager();
  auto GetTLI = [&FAM](Function &F) -> const TargetLibraryInfo & {
    return FAM.getResult<TargetLibraryAnalysis>(F);
  };
  // Only a result that is already there: the decision is made once, by
  // whoever requires it before this analysis.
  const WholeProgramInfo *WPI = MAM.getCachedResult<WholeProgramAnalysis>(M);
  // Without a cached whole-program result the flag is false, the conservative choice.
  AndersensAAResult Result(M.getDataLayout(), GetTLI, WPI && WPI->isWholeProgramSafe());
  // Either the option or the setting of the analysis object is enough to leave the mod/ref sets
  // out.
  Result.RunAndersensAnalysis(M, AndersModRefBeforeInl || SkipModRef);
  return Result;
}

//===- HIRDDAnalysis.cpp - Data dependences of HIR regions and loops ------===//

#include "dd/HIRDDAnalysis.h"

#include "BlobDDRef.h"
#include "DDRefGatherer.h"
#include "HLIf.h"
#include "HLInst.h"
#include "HLLoop.h"
#include "HLNodeUtils.h"
#include "HLNodeVisitor.h"
#include "HLRegion.h"
#include "HLSwitch.h"
#include "RegDDRef.h"
#include "andersen/AndersensAA.h"
#include "andersen/StdContainerAA.h"
#include "framework/HIRFramework.h"
#include "framework/HIRFrameworkAnalysis.h"

#include "llvm/ADT/BitVector.h"
#include "llvm/Analysis/AliasAnalysis.h"
#include "llvm/Analysis/BasicAliasAnalysis.h"
#include "llvm/Analysis/GlobalsModRef.h"
#include "llvm/Analysis/ScopedNoAliasAA.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/Analysis/TypeBasedAliasAnalysis.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/Debug.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;
using namespace llvm::loopopt;

static cl::opt<bool> ForceHIRDDAnalysis("force-hir-dd-analysis", cl::init(false), cl::Hidden,
                                        cl::desc("forces graph construction for every request"));

static cl::list<DDVerificationLevel> VerifyLevels(
    "hir-dd-analysis-verify", cl::CommaSeparated, cl::Hidden,
    cl::desc("DD graph built for Levels:"),
    cl::values(clEnumValN(DDVerificationLevel::Region, "Region", "Build for entire region"),
               clEnumValN(static_cast<DDVerificationLevel>(1), "L1",
                          "Build for Loop at Level 1(Outermost)"),
               clEnumValN(static_cast<DDVerificationLevel>(2), "L2", "Build for Loop at Level 2"),
               clEnumValN(static_cast<DDVerificationLevel>(3), "L3", "Build for Loop at Level 3"),
               clEnumValN(static_cast<DDVerificationLevel>(4), "L4", "Build for Loop at Level 4"),
               clEnumValN(static_cast<DDVerificationLevel>(5), "L5", "Build for Loop at Level 5"),
               clEnumValN(static_cast<DDVerificationLevel>(6), "L6", "Build for Loop at Level 6"),
               clEnumValN(static_cast<DDVerificationLevel>(7), "L7", "Build for Loop at Level 7"),
               clEnumValN(static_cast<DDVerificationLevel>(8), "L8", "Build for Loop at Level 8"),
               clEnumValN(static_cast<DDVerificationLevel>(9), "L9", "Build for Loop at Level 9"),
               clEnumValN(DDVerificationLevel::Innermost, "Innermost",
                          "Build for innermost loops only")));

static cl::list<int> DumpNodes("hir-dd-analysis-dump-nodes", cl::CommaSeparated, cl::Hidden,
                               cl::desc("List of node numbers to dump their DD graph"));

//===----------------------------------------------------------------------===//
// Construction and states.
//===----------------------------------------------------------------------===//

HIRDDAnalysis::HIRDDAnalysis(HIRFramework &Framework, HIRLoopStatistics *,
                             std::unique_ptr<AAResults> AA)
    : HIRAnalysisBase(HIRDDAnalysisVal), Framework(&Framework), AA(std::move(AA)) {
  Graphs.max_load_factor(1.0);
}

HIRDDAnalysis::HIRDDAnalysis(HIRDDAnalysis &&) = default;
HIRDDAnalysis::~HIRDDAnalysis() = default;

HIRDDAnalysis::GraphState HIRDDAnalysis::getState(const HLNode *Node) const {
  auto It = States.find(Node);
  return It == States.end() ? GraphState::NoData : It->second;
}

/// Gives every region and loop of a subtree one state. The body of an
/// innermost loop holds neither, so it is not entered.
class HIRDDAnalysis::GraphStateUpdater : public HLNodeVisitor<GraphStateUpdater> {
public:
  GraphStateUpdater(HIRDDAnalysis &DDA, GraphState State) : DDA(DDA), State(State) {}
  using HLNodeVisitor<GraphStateUpdater>::visit;
  void visit(HLRegion *R) { DDA.States[R] = State; }
  void visit(HLLoop *L) { DDA.States[L] = State; }
  bool skipRecursion(const HLNode *N) {
    const auto *L = dyn_cast<HLLoop>(N);
    return (L && L->isInnermost()) || isa<HLInst>(N);
  }

private:
  HIRDDAnalysis &DDA;
  GraphState State;
};

void HIRDDAnalysis::setStates(const HLNode *Root, GraphState State) {
  GraphStateUpdater V(*this, State);
  V.visitRecursively(const_cast<HLNode *>(Root));
}

DDRegionGraph &HIRDDAnalysis::graphOf(const HLRegion *Region) { return Graphs[Region]; }

void HIRDDAnalysis::markLoopBodyModified(const HLLoop *Loop) { invalidateGraph(Loop, false); }

void HIRDDAnalysis::markLoopBoundsModified(const HLLoop *Loop) { invalidateGraph(Loop, true); }

void HIRDDAnalysis::markNonLoopRegionModified(const HLRegion *Region) {
  States[Region] = GraphState::Invalid;
}

void HIRDDAnalysis::invalidateGraph(const HLLoop *Loop, bool IncludeInnerLoops) {
  if (!Loop)
    return;
  if (IncludeInnerLoops)
    setStates(Loop, GraphState::Invalid);
  for (const HLLoop *L = Loop; L; L = L->getParentLoop())
    States[L] = GraphState::Invalid;
  if (const HLRegion *R = Loop->getParentRegion())
    States[R] = GraphState::Invalid;
}

void HIRDDAnalysis::resetInvalidGraphs(const HLRegion *Region) {
  if (getState(Region) != GraphState::Invalid)
    return;
  graphOf(Region).clear();
  setStates(Region, GraphState::NoData);
}

//===----------------------------------------------------------------------===//
// Requests and building.
//===----------------------------------------------------------------------===//

DDGraph HIRDDAnalysis::getGraph(const HLLoop *Loop) {
  return getGraphImpl(Loop->getParentRegion(), Loop);
}

DDGraph HIRDDAnalysis::getGraph(const HLRegion *Region) { return getGraphImpl(Region, Region); }

DDGraph HIRDDAnalysis::getGraphImpl(const HLRegion *Region, const HLNode *Node) {
  DDRegionGraph &G = graphOf(Region);
  const GraphState S = getState(Node);
  bool Reset = ForceHIRDDAnalysis || S == GraphState::Invalid;
  if (!Reset && isa<HLLoop>(Node) && S == GraphState::NoData)
    Reset = getState(Region) == GraphState::Invalid;
  if (Reset) {
    G.clear();
    setStates(Region, GraphState::NoData);
  } else if (S == GraphState::Valid) {
    return DDGraph(Node, &G);
  }
  buildGraph(G, Node);
  return DDGraph(Node, &G);
}

static bool isLvalRef(const DDRef *Ref) {
  const auto *R = dyn_cast<RegDDRef>(Ref);
  return R && R->isLval();
}

static const HLNode *nodeOf(const DDRef *Ref) { return Ref->getHLDDNode(); }

bool HIRDDAnalysis::isEdgeValid(const DDRef *A, const DDRef *B) const {
  const HLLoop *La = A->getLexicalParentLoop(), *Lb = B->getLexicalParentLoop();
  const HLNode *Scope = nullptr;
  if (La && Lb)
    Scope = HLNodeUtils::getLowestCommonAncestorLoop(La, Lb);
  if (!Scope)
    Scope = nodeOf(A)->getParentRegion();
  return getState(Scope) == GraphState::Valid;
}

/// Start (Stop) of each reference: the index of the first (last) reference
/// of its run, the consecutive references with one lexical parent loop.
static void computeLoopStartStops(ArrayRef<DDRef *> Refs, SmallVectorImpl<unsigned> &Start,
                                  SmallVectorImpl<unsigned> &Stop) {
  const unsigned N = Refs.size();
  Start.resize(N);
  Stop.resize(N);
  SmallVector<const HLLoop *, 32> Loops;
  for (DDRef *R : Refs)
    Loops.push_back(R->getLexicalParentLoop());
  for (unsigned I = 0; I < N; ++I)
    Start[I] = I && Loops[I] == Loops[I - 1] ? Start[I - 1] : I;
  for (unsigned I = N; I-- > 0;)
    Stop[I] = I + 1 < N && Loops[I] == Loops[I + 1] ? Stop[I + 1] : I;
}

namespace {
/// K[i][k]: a write of the temp between reference k and reference i kills
/// the dependence. For k < i, some reference m with k <= m < i writes in a
/// node that dominates i's node; for k > i, some m with i < m <= k writes
/// in a node that post-dominates it. N x N bits.
class KillMatrix {
public:
  explicit KillMatrix(ArrayRef<DDRef *> Refs) : N(Refs.size()), Bits(N * N) {
    for (size_t I = 0; I < N; ++I) {
      const HLNode *NI = nodeOf(Refs[I]);
      bool Killed = false;
      for (size_t M = I; M-- > 0;) {
        Killed = Killed || (isLvalRef(Refs[M]) && HLNodeUtils::dominates(nodeOf(Refs[M]), NI));
        if (Killed)
          Bits.set(I * N + M);
      }
      Killed = false;
      for (size_t M = I + 1; M < N; ++M) {
        Killed =
            Killed || (isLvalRef(Refs[M]) && HLNodeUtils::postDominates(nodeOf(Refs[M]), NI));
        if (Killed)
          Bits.set(I * N + M);
      }
    }
  }
  bool operator()(size_t I, size_t K) const { return Bits.test(I * N + K); }

private:
  size_t N;
  BitVector Bits;
};
} // namespace

void HIRDDAnalysis::buildGraph(DDRegionGraph &G, const HLNode *Node) {
  const auto *Loop = dyn_cast<HLLoop>(Node);
  DDRefGatherer::SymbaseGroups Groups;
  DDRefGatherer::gatherDDRefs(const_cast<HLNode *>(Node), true, Groups);

  const bool Innermost = Loop && Loop->isInnermost();
  const bool ReuseLevels = Loop && (Innermost || HLNodeUtils::isPerfectLoopNest(Loop));
  DDTest Tester(*AA, Node->getHLNodeUtils(), ReuseLevels);
  DirectionVector InputDV;
  InputDV.setAsInput(1, MaxLoopNestLevel);

  SmallVector<unsigned, 32> Start, Stop;
  for (auto &[Symbase, Refs] : Groups) {
    const size_t N = Refs.size();
    const bool TempGroup = Refs.front()->isTerminalRef();
    std::optional<KillMatrix> Kill;
    if (TempGroup) {
      if (Innermost) {
        Start.assign(N, 0);
        Stop.assign(N, N - 1);
      } else {
        computeLoopStartStops(Refs, Start, Stop);
      }
      Kill.emplace(Refs);
    }
    for (size_t I = 0; I < N; ++I) {
      const bool WritesI = isLvalRef(Refs[I]);
      for (size_t J = I; J < N; ++J) {
        if (!WritesI && !isLvalRef(Refs[J]))
          continue;
        if (TempGroup && J == I)
          continue;
        const HLNode *NI = nodeOf(Refs[I]), *NJ = nodeOf(Refs[J]);
        unsigned Mask = 3;
        bool OutsideLoops = false;
        if (!Loop) {
          const HLNode *P = HLNodeUtils::getLexicalLowestCommonAncestorParent(NI, NJ);
          if (isa<HLLoop>(P) || P->getParentLoop()) {
            Mask = 3;
          } else if (isa<HLRegion>(P)) {
            Mask = 1;
            OutsideLoops = true;
          } else if (const auto *If = dyn_cast<HLIf>(P)) {
            OutsideLoops = true;
            Mask = If->isThenChild(NI) == If->isThenChild(NJ) ? 1 : 0;
          } else if (const auto *Switch = dyn_cast<HLSwitch>(P)) {
            OutsideLoops = true;
            Mask = Switch->getChildCaseNum(NI) == Switch->getChildCaseNum(NJ) ? 1 : 0;
          }
        }
        if (TempGroup) {
          const KillMatrix &K = *Kill;
          // No write strictly between the two may dominate the later
          // reference or post-dominate the earlier one.
          const bool Forward = (Mask & 1) && !K(J, I + 1) && !K(I, J - 1);
          if (OutsideLoops) {
            Mask = Forward ? 1 : 0;
          } else {
            const bool Backward = !K(I, Start[I]) && (J >= Stop[I] || !K(J, Stop[I]));
            Mask = (Forward ? 1 : 0) + (Backward ? 2 : 0);
          }
        }
        if (Mask == 0 || isEdgeValid(Refs[I], Refs[J]))
          continue;
        ++NumTestedPairs;
        DirectionVectorInfo Info;
        if (!Tester.findDependencies(Refs[I], Refs[J], InputDV, Info))
          continue;
        if (!Info.ForwardDV.empty() && Info.ForwardDV.front() != NONE && (Mask & 1))
          G.addEdge(DDEdge(Refs[I], Refs[J], Info.ForwardDV, Info.ForwardDist,
                           Info.DominatedTempRead, false));
        if (!Info.BackwardDV.empty() && Info.BackwardDV.front() != NONE && (Mask & 2))
          G.addEdge(DDEdge(Refs[J], Refs[I], Info.BackwardDV, Info.BackwardDist, false,
                           Info.FirstIterPeelingRemovesDep));
      }
    }
  }
  setStates(Node, GraphState::Valid);
}

//===----------------------------------------------------------------------===//
// Queries.
//===----------------------------------------------------------------------===//

RefinedDependence HIRDDAnalysis::refineDV(const DDEdge *Edge, unsigned StartLevel,
                                          unsigned EndLevel, bool ForFusion) const {
  RefinedDependence Result;
  const DDRef *R = ForFusion ? Edge->getSrc() : Edge->getSink();
  const auto *Mem = dyn_cast<RegDDRef>(R);
  if (!Mem || !Mem->isMemRef())
    return Result;
  const bool Single = StartLevel == EndLevel && !ForFusion;
  const DirectionVector &EdgeDV = Edge->getDV();
  const bool Backward = !Edge->isForwardDep(false);
  if (Single && Backward && StartLevel >= 1 && StartLevel <= EdgeDV.size() &&
      EdgeDV[StartLevel - 1] == EQ) {
    Result.Independent = true;
    return Result;
  }
  DDTest Tester(*AA, R->getHLDDNode()->getHLNodeUtils(), false);
  Result.DV.setAsInput(StartLevel, EndLevel);
  std::unique_ptr<Dependences> D =
      ForFusion ? Tester.depends(Edge->getSink(), Edge->getSrc(), Result.DV, false, StartLevel)
                : Tester.depends(Edge->getSrc(), Edge->getSink(), Result.DV, false, 0);
  if (!D) {
    Result.Independent = true;
    return Result;
  }
  if (Single && Backward && StartLevel <= D->Levels && D->getDirection(StartLevel) == GT) {
    Result.Independent = true;
    return Result;
  }
  Result.Refined = true;
  Result.DV.resize(D->Levels);
  Result.Dist.resize(D->Levels);
  for (unsigned L = 1; L <= D->Levels; ++L) {
    Result.DV[L - 1] = D->getDirection(L);
    Result.Dist[L - 1] = DDTest::mapDVToDist(D->getDirection(L), L, *D);
  }
  return Result;
}

bool HIRDDAnalysis::doRefsAlias(const RegDDRef *A, const RegDDRef *B, unsigned Level) const {
  DDTest Tester(*AA, A->getHLDDNode()->getHLNodeUtils(), false);
  // The no-alias scopes that hold per iteration are those of the pair's
  // common loops.
  Tester.establishNestingLevels(A, B);
  return !Tester.queryAAIndep(A, B, Level == 0 ? 1 : Level);
}

bool HIRDDAnalysis::areRefsMustAliasOrPartialAlias(const RegDDRef *A, const RegDDRef *B) const {
  MemoryLocation LA = const_cast<RegDDRef *>(A)->getMemoryLocation();
  MemoryLocation LB = const_cast<RegDDRef *>(B)->getMemoryLocation();
  if (!LA.Ptr || !LB.Ptr)
    return false;
  AliasResult R = AA->alias(LA, LB);
  return R == AliasResult::MustAlias || R == AliasResult::PartialAlias;
}

//===----------------------------------------------------------------------===//
// Diagnostics.
//===----------------------------------------------------------------------===//

/// Requests the graph of every region (level 0), of every loop of one
/// level, or of every innermost loop (10).
class HIRDDAnalysis::GraphVerifier : public HLNodeVisitor<GraphVerifier> {
public:
  GraphVerifier(HIRDDAnalysis &DDA, unsigned Level) : DDA(DDA), Level(Level) {}
  using HLNodeVisitor<GraphVerifier>::visit;
  void visit(HLRegion *R) {
    if (Level == DDVerificationLevel::Region)
      DDA.getGraphImpl(R, R);
  }
  void visit(HLLoop *L) {
    if (Level == L->getNestingLevel() ||
        (Level == DDVerificationLevel::Innermost && L->isInnermost()))
      DDA.getGraphImpl(L->getParentRegion(), L);
  }
  bool skipRecursion(const HLNode *N) { return isa<HLInst>(N); }

private:
  HIRDDAnalysis &DDA;
  unsigned Level;
};

void HIRDDAnalysis::forceBuild() {
  for (DDVerificationLevel V : VerifyLevels)
    for (HLRegion *R : Framework->getRegions()) {
      GraphVerifier Verifier(*this, V);
      Verifier.visitRecursively(R);
    }
}

namespace {
/// Prints the views of the regions and loops numbered `Number` (-1: all).
class GraphDumper : public HLNodeVisitor<GraphDumper> {
public:
  GraphDumper(HIRDDAnalysis &DDA, int Number, raw_ostream &OS)
      : DDA(DDA), Number(Number), OS(OS) {}
  using HLNodeVisitor<GraphDumper>::visit;
  void visit(HLRegion *R) {
    if (selected(R->getIndex()))
      dump(R->getIndex(), DDA.getGraph(R));
  }
  void visit(HLLoop *L) {
    if (selected(L->getNumber()))
      dump(L->getNumber(), DDA.getGraph(L));
  }
  bool skipRecursion(const HLNode *N) { return isa<HLInst>(N); }

private:
  bool selected(unsigned NodeNumber) const {
    return Number == -1 || (Number >= 0 && NodeNumber == static_cast<unsigned>(Number));
  }
  void dump(unsigned NodeNumber, const DDGraph &G) {
    OS << "Graph for node <" << NodeNumber << ">\n";
    G.print(OS);
  }

  HIRDDAnalysis &DDA;
  int Number;
  raw_ostream &OS;
};
} // namespace

void HIRDDAnalysis::printAnalysis(raw_ostream &OS) {
  if (DumpNodes.empty()) {
    forceBuild();
    OS << "DD graph for function " << Framework->getFunction().getName() << ":\n";
    // Region order, not the map's: the output must not depend on addresses.
    for (HLRegion *R : Framework->getRegions()) {
      auto It = Graphs.find(R);
      if (It == Graphs.end())
        continue;
      // Regions are told apart by the number the HIR printer shows.
      OS << "Region " << R->getIndex() << ":\n";
      It->second.print(OS);
      OS << "\n";
    }
    return;
  }
  for (int Number : DumpNodes)
    for (HLRegion *R : Framework->getRegions()) {
      GraphDumper Dumper(*this, Number, dbgs());
      Dumper.visitRecursively(R);
    }
}

//===----------------------------------------------------------------------===//
// The pass.
//===----------------------------------------------------------------------===//

AnalysisKey HIRDDAnalysisPass::Key;

bool HIRDDAnalysis::invalidate(Function &F, const PreservedAnalyses &PA,
                               FunctionAnalysisManager::Invalidator &Inv) {
  auto PAC = PA.getChecker<HIRDDAnalysisPass>();
  if (!PAC.preserved() && !PAC.preservedSet<AllAnalysesOn<Function>>())
    return true;
  // States and graphs are keyed by the framework's nodes.
  if (Inv.invalidate<HIRFrameworkAnalysis>(F, PA))
    return true;
  return AA && AA->invalidate(F, PA, Inv);
}

HIRDDAnalysis HIRDDAnalysisPass::run(Function &F, FunctionAnalysisManager &FAM) {
  auto AA = std::make_unique<AAResults>(FAM.getResult<TargetLibraryAnalysis>(F));
  // Only results already cached: the pipeline decides what is in the stack.
  if (auto *R = FAM.getCachedResult<ScopedNoAliasAA>(F)) {
    AA->addAAResult(*R);
    AA->addAADependencyID(ScopedNoAliasAA::ID());
  }
  if (auto *R = FAM.getCachedResult<TypeBasedAA>(F)) {
    AA->addAAResult(*R);
    AA->addAADependencyID(TypeBasedAA::ID());
  }
  if (auto *R = FAM.getCachedResult<StdContainerAA>(F)) {
    AA->addAAResult(*R);
    AA->addAADependencyID(StdContainerAA::ID());
  }
  auto &MAMProxy = FAM.getResult<ModuleAnalysisManagerFunctionProxy>(F);
  if (auto *R = MAMProxy.getCachedResult<AndersensAA>(*F.getParent())) {
    AA->addAAResult(*R);
    MAMProxy.registerOuterAnalysisInvalidation<AndersensAA, HIRDDAnalysisPass>();
  }
  if (auto *R = MAMProxy.getCachedResult<GlobalsAA>(*F.getParent())) {
    AA->addAAResult(*R);
    MAMProxy.registerOuterAnalysisInvalidation<GlobalsAA, HIRDDAnalysisPass>();
  }
  if (auto *R = FAM.getCachedResult<BasicAA>(F)) {
    AA->addAAResult(*R);
    AA->addAADependencyID(BasicAA::ID());
  }
  HIRFramework &Framework = FAM.getResult<HIRFrameworkAnalysis>(F).get();
  return HIRDDAnalysis(Framework, nullptr, std::move(AA));
}

PreservedAnalyses HIRDDAnalysisPrinterPass::run(Function &F, FunctionAnalysisManager &FAM) {
  FAM.getResult<HIRDDAnalysisPass>(F).printAnalysis(OS);
  return PreservedAnalyses::all();
}
